/*
 * Lays out a finished TProfileText as lines of plain text, with columns lined up by blanks. The
 * last TextSummary picks which model to build from an examination and passes it to the first,
 * which writes the sections in a fixed order into one string; Title and Table append to that
 * string. The wording comes from the model, except for the heading of the closing list of factors.
 */
#include "profile/ProfileText.h"

#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include <algorithm>

// The text model laid out as plain text, for a terminal or a text file.

namespace {

// Characters on the screen: UTF-8 bytes that begin a character.
std::size_t Width(const std::string &text)
{
    // Counting bytes would pad Cyrillic wrongly: «Доля» is 8 bytes but 4 characters, the other 4
    // being continuation bytes.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Spaces(std::size_t count)
{
    return std::string(count, ' ');
}

// Columns two spaces apart, each as wide as its widest cell: the first
// column to the left, the others to the right when they hold numbers only
// and to the left when any of them holds words.
void Table(std::string &out, const TProfileTable &table, std::size_t columns)
{
    std::vector<std::vector<std::string>> cells;
    // `columns` must not exceed the number of headings when there are any, since the copy takes
    // exactly that many. Rows may be shorter or longer: extra cells are dropped.
    if (!table.Columns.empty())
        cells.emplace_back(table.Columns.begin(), table.Columns.begin() + static_cast<std::ptrdiff_t>(columns));
    for (const std::vector<TPhrase> &row : table.Rows) {
        std::vector<std::string> texts;
        for (std::size_t c = 0; c < columns && c < row.size(); ++c)
            texts.push_back(PhraseText(row[c]));
        cells.push_back(std::move(texts));
    }
    std::vector<std::size_t> widths(columns, 0);
    bool words = false;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            widths[c] = std::max(widths[c], Width(cells[r][c]));
            const bool head = r == 0 && !table.Columns.empty();
            // A blank inside a cell is what marks words, and one such cell turns the whole table
            // to the left, not just its column. The headings do not count, as they may hold blanks
            // above plain numbers.
            words = words || (c > 0 && !head && cells[r][c].find(' ') != std::string::npos);
        }
    }
    for (const std::vector<std::string> &row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Never negative, because widths[c] is the largest width in the column. With a width
            // of 5, the number 12 gets three blanks before it.
            const std::string pad = Spaces(widths[c] - Width(row[c]));
            line += "  " + (c == 0 || words ? row[c] + pad : pad + row[c]);
        }
        // Drops the padding after the last cell. In a line of blanks alone the search gives npos,
        // and npos + 1 is 0, so the line becomes empty.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
}

void Title(std::string &out, const std::string &title)
{
    out += "\n" + title + "\n";
}

} // namespace

std::string TextSummary(const TProfileText &text)
{
    std::string out = text.Title + "\n";
    out += text.File.Label + ": " + text.File.Value + "\n";
    for (const TLabelledText &field : text.Header)
        out += field.Label + ": " + field.Value + "\n";

    if (text.NoFigures) {
        // No figures: the answers alone.
        out += "\n" + PhraseText(*text.NoFigures) + "\n";
    } else {
        Title(out, text.VerdictTitle);
        for (const TPartVerdictText &part : text.Verdicts) {
            out += "  " + part.Part + ": " + part.Verdict + " - ";
            for (std::size_t i = 0; i < part.Reasons.size(); ++i)
                out += (i == 0 ? "" : "; ") + PhraseText(part.Reasons[i]);
            out += "\n";
        }
        out += "  " + PhraseText(text.VerdictThresholds) + "\n";

        // The factors' texts are listed at the end, not in the table.
        Title(out, text.Scores.Title);
        // Leaves out the last column, the factors' texts. The table must have a heading, since the
        // size is unsigned and 0 - 1 would wrap around.
        Table(out, text.Scores, text.Scores.Columns.size() - 1);
        out += "  " + PhraseText(text.ScoreNote) + "\n";

        Title(out, text.PatternsTitle);
        for (const TPartLines &part : text.Patterns) {
            out += "  " + part.Part + ": ";
            for (std::size_t i = 0; i < part.Lines.size(); ++i)
                out += (i == 0 ? "" : "; ") + PhraseText(part.Lines[i]);
            out += "\n";
        }
        if (!text.Comparison.empty()) {
            Title(out, text.ComparisonTitle);
            for (const TPhrase &line : text.Comparison)
                out += "  " + PhraseText(line) + "\n";
        }

        Title(out, text.Consistency.Title);
        Table(out, text.Consistency, text.Consistency.Columns.size());
        for (const TPhrase &note : text.ConsistencyNotes)
            out += "  " + PhraseText(note) + "\n";
    }
    // Outside the branch above, so the answers are printed even when there are no figures.
    for (const TProfileTable &matrix : text.Matrices) {
        Title(out, matrix.Title);
        Table(out, matrix, matrix.Columns.size());
    }

    Title(out, "Факторы");
    for (int f = 1; f <= ProfileFactors; ++f)
        out += "  " + std::to_string(f) + ". " + std::string(FactorTexts[f]) + "\n";
    return out;
}

std::string TableText(const TProfileTable &table, std::size_t columns)
{
    std::string out;
    Table(out, table, columns);
    return out;
}

std::string TextSummary(const TExamination &examination, const TJournalFile *journal,
                        const TVerdictThresholds &thresholds)
{
    // Figures need every answer of part 1; without them no profile is built, and the model made
    // has the answers alone.
    if (!examination.PartOneWhole())
        return TextSummary(BuildAnswersText(examination));
    return TextSummary(BuildProfileText(examination, BuildProfile(examination, journal), thresholds));
}
