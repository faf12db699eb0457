/*
 * Writes the answer journal's lines and reads a journal back from its bytes. The reader is lenient
 * about layout: the first line that is not blank settles the separator and, if it is a header, the
 * columns' order. It is strict about content: the first line that does not parse refuses the whole
 * journal and gives that line's number. Only a last line without its line feed is dropped without
 * a refusal.
 */
#include "records/JournalFormat.h"
#include "records/RecordReader.h"

#include "records/TextScan.h"

#include <array>
#include <charconv>

// The answer journal's format is kept in this one file, for writing and for
// reading: a header line naming the columns, then one line per confirmed
// answer.

namespace {

// The longest time an answer can take and still be read as one: a year. The
// questionnaire's clock gives milliseconds since the pair was shown, and a
// pair left on screen overnight or over a holiday is still a real answer; a
// figure beyond a year (or infinite) is no time the program wrote.
constexpr double MaxAnswerMilliseconds = 365.0 * 24 * 60 * 60 * 1000;

// The order is shared: the writer's columns, the default positions in ReadAnswerJournal and the
// rows of Words all follow it, so a new column has to be added in each.
enum TJournalColumn { jcPart, jcPair, jcLeft, jcRight, jcScore, jcMilliseconds, jcCount };

// Takes off spaces and the CR left when lines are split at LF. Tabs stay: removing one at the edge
// would drop an empty cell and shift the columns.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// With spaces a run counts as one separator and no cell is empty. With another separator each one
// counts, so "1;;3" gives "1", "" and "3" and later cells keep their positions. The cells are
// views into the line.
std::vector<std::string_view> Cells(std::string_view line, char separator)
{
    std::vector<std::string_view> cells;
    if (separator == ' ') {
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            const std::size_t start = at;
            while (at < line.size() && line[at] != ' ')
                ++at;
            if (at > start)
                cells.push_back(line.substr(start, at - start));
        }
        return cells;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        cells.push_back(Trimmed(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return cells;
        start = end + 1;
    }
}

char SeparatorOf(std::string_view header)
{
    // The tab has to be tried first: the header written here has a comma inside its last name, and
    // splitting at commas would break it apart.
    for (const char candidate : {'\t', ';', ','}) {
        if (header.find(candidate) != std::string_view::npos)
            return candidate;
    }
    return ' ';
}

bool HasLetter(std::string_view text)
{
    for (const char c : text) {
        // Bytes from 0x80 up count as letters, so a Cyrillic header in UTF-8 is recognised. A line
        // of digits and separators is not a header.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

// Which column holds which value, from the header's names in English or
// Russian; each column is taken by the first value whose words it holds.
bool ColumnsFromHeader(const std::vector<std::string_view> &names, std::array<int, jcCount> &columns)
{
    // Fragments, looked for anywhere in a name. Cyrillic ones are listed in both cases because the
    // lowering below touches ASCII letters only.
    static const std::array<std::vector<std::string_view>, jcCount> Words{{
        {"part", "част", "Част"},
        {"pair", "ordinal", "пар", "Пар", "номер", "Номер", "№"},
        {"left", "лев", "Лев", "слева", "Слева"},
        {"right", "прав", "Прав", "справа", "Справа"},
        {"score", "button", "оцен", "Оцен", "балл", "Балл", "кноп", "Кноп"},
        {"ms", "milli", "time", "latency", "мс", "врем", "Врем"},
    }};
    // The order in which values claim a column. A name such as "left of pair" holds words of two
    // values and goes to the left factor, since that is tried before the pair.
    static constexpr std::array<TJournalColumn, jcCount> Order{jcLeft, jcRight, jcScore, jcPart, jcPair,
                                                               jcMilliseconds};
    columns.fill(-1);
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string name(names[index]);
        for (char &c : name)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        for (const TJournalColumn column : Order) {
            // A value keeps the first column that matched it; a later match does not replace it.
            if (columns[column] >= 0)
                continue;
            bool match = false;
            for (const std::string_view word : Words[column])
                match = match || name.find(word) != std::string::npos;
            if (match) {
                columns[column] = static_cast<int>(index);
                break;
            }
        }
    }
    // All six values must be found. On false the positions may be partly filled, so the caller has
    // to set them again before use.
    for (const int column : columns) {
        if (column < 0)
            return false;
    }
    return true;
}

bool InRange(std::string_view text, int low, int high, int &value)
{
    return ParseInt(text, value) && value >= low && value <= high;
}

bool ParseAnswer(const std::vector<std::string_view> &cells, const std::array<int, jcCount> &columns,
                 TJournalEntry &answer)
{
    // A line with too few cells yields an empty one here instead of a read past the end. Extra
    // cells are ignored.
    const auto cell = [&](TJournalColumn column) {
        const auto index = static_cast<std::size_t>(columns[column]);
        return index < cells.size() ? cells[index] : std::string_view();
    };
    // The two factors must differ, since a factor is not paired with itself, but the left one may
    // have the higher number.
    if (!InRange(cell(jcPart), 1, 2, answer.Part) || !InRange(cell(jcPair), 1, 66, answer.PairOrdinal)
        || !InRange(cell(jcLeft), 1, TAnswerMatrix::Size, answer.LeftFactor)
        || !InRange(cell(jcRight), 1, TAnswerMatrix::Size, answer.RightFactor)
        || answer.LeftFactor == answer.RightFactor || !InRange(cell(jcScore), 1, 9, answer.Score))
        return false;
    const std::string_view ms = cell(jcMilliseconds);
    const auto [end, error] = std::from_chars(ms.data(), ms.data() + ms.size(), answer.Milliseconds);
    // The number must fill the whole cell, so "12x" fails although its start parses. The upper
    // limit is left to ReadAnswerJournal.
    return !ms.empty() && error == std::errc() && end == ms.data() + ms.size() && answer.Milliseconds >= 0;
}

TJournalReadResult Refuse(std::string_view fileName, int line, std::string reason)
{
    TJournalReadResult result;
    result.Refusal = {std::string(fileName), line, std::move(reason)};
    return result;
}

} // namespace

std::string JournalHeaderLine()
{
    // ColumnsFromHeader has to know these names by its fragments; a renamed column should still
    // contain one of them.
    return "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n";
}

std::string JournalLine(const TJournalAnswer &answer)
{
    std::string line;
    for (const int value : {answer.Part, answer.Pair, answer.LeftFactor, answer.RightFactor, answer.Score}) {
        line += std::to_string(value);
        line += '\t';
    }
    // The reader refuses negative times, so writing 0 keeps the journal readable.
    line += std::to_string(answer.Milliseconds < 0 ? 0 : answer.Milliseconds);
    line += "\r\n";
    return line;
}

TJournalReadResult ReadAnswerJournal(std::string_view fileName, std::string_view bytes, std::size_t fileSize)
{
    // The larger size decides, so a big file of which only a part was handed over is refused too.
    if (std::max(fileSize, bytes.size()) > RecordSizeLimit)
        return Refuse(fileName, 0, "журнал ответов слишком велик");
    // Left in place, the mark would pass for letters, and a journal without a header would lose
    // its first answer as one.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);

    TJournalFile journal;
    std::array<int, jcCount> columns{0, 1, 2, 3, 4, 5};
    char separator = 0;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        // A cut line could still parse with a wrong time, 1234 shortened to 12, so it is not
        // tried.
        if (end == std::string_view::npos)
            break; // the last line, cut short
        const std::string_view line = Trimmed(bytes.substr(start, end - start));
        start = end + 1;
        // Blank lines are counted too, so the number in a refusal matches the file.
        ++lineNumber;
        if (line.empty())
            continue;
        if (separator == 0) {
            separator = SeparatorOf(line);
            if (HasLetter(line)) {
                if (!ColumnsFromHeader(Cells(line, separator), columns)) {
                    const std::size_t count = Cells(line, separator).size();
                    // Unknown names are forgiven when there are exactly six columns: they are then
                    // taken in the order the writer uses.
                    if (count != jcCount)
                        return Refuse(fileName, lineNumber, "не удалось узнать столбцы журнала ответов");
                    columns = {0, 1, 2, 3, 4, 5};
                }
                continue;
            }
        }
        TJournalEntry answer;
        if (!ParseAnswer(Cells(line, separator), columns, answer))
            return Refuse(fileName, lineNumber,
                          "строка журнала ответов не читается: «" + PrintableText(line) + "»");
        if (!(answer.Milliseconds <= MaxAnswerMilliseconds)) // NaN and infinities too
            return Refuse(fileName, lineNumber,
                          "время ответа больше года (31536000000 мс) или не число: «" + PrintableText(line) + "»");
        // Repeated answers to a pair are kept, in file order.
        journal.Answers.push_back(answer);
    }
    // An empty file or a header alone gives a journal without answers, not a refusal.
    TJournalReadResult result;
    result.Journal = std::move(journal);
    return result;
}
