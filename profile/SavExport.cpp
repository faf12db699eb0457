/*
 * Turns examinations into the bytes of an SPSS data file in two steps: a table of variables and
 * cells is filled in memory, then ReadStat writes it out. WideSav and LongSav declare their
 * variables, build the rows with TRow and hand the table to WriteTable. The whole table comes
 * first because a string variable's width and the number of rows are given to the library before
 * the first row. Variables and cells meet by position alone, so a variable added or moved needs
 * the same change where its cells are produced.
 */
#include "profile/SavExport.h"

#include "profile/FactorLabels.h"
#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "profile/Verdict.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include <readstat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <variant>

namespace {

// The value labels a numeric variable may carry.
enum TLabels { lbNone, lbParts, lbButtons, lbFactors, lbYesNo, lbComplete };

// One column as WriteTable declares it to the library. Decimals and value labels are read for
// number columns only; a text column's width is not kept here, as it is measured from the rows.
struct TSavVariable
{
    std::string Name;
    // Held whole here; WriteTable cuts it to the format's limit.
    std::string Label;
    bool Text = false;
    int Decimals = 0; // of a number's print format
    readstat_measure_t Measure = READSTAT_MEASURE_SCALE;
    // Names a kind of label set, not the set itself: columns with the same value share one set in
    // the file.
    TLabels Labels = lbNone;
};

// A cell: missing, a number or a text.
using TSavCell = std::variant<std::monostate, double, std::string>;

// A whole file's variables and rows, before the library writes them.
struct TSavTable
{
    std::vector<TSavVariable> Variables;
    // Each row needs one cell per variable, in the order of Variables: WriteTable reads
    // row[column] without checking the row's length.
    std::vector<std::vector<TSavCell>> Rows;

    void Number(std::string name, std::string label, int decimals = 0,
                readstat_measure_t measure = READSTAT_MEASURE_SCALE, TLabels labels = lbNone)
    {
        Variables.push_back({std::move(name), std::move(label), false, decimals, measure, labels});
    }
    void Text(std::string name, std::string label)
    {
        Variables.push_back({std::move(name), std::move(label), true, 0, READSTAT_MEASURE_NOMINAL, lbNone});
    }
};

// A label within `maxBytes`, cut on a character's boundary; blanks at the
// cut are dropped (readers drop them anyway).
std::string LabelText(std::string_view text, std::size_t maxBytes)
{
    std::string label = CutUtf8(text, maxBytes);
    if (label.size() < text.size()) {
        // Reached only when something was cut off; a label that fits keeps its trailing blanks.
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
    }
    return label;
}

// The caption of the button that gives the left factor's cell `score`, and
// the side it favours.
std::string ButtonLabel(int score)
{
    // The captions are indexed against the score: score 9 takes caption 1, score 5 caption 5 and
    // score 1 caption 9.
    const std::string caption(ScaleCaptions[10 - score]);
    // A tie has to leave here, since the comparison below would count a 5 as favouring the right
    // factor.
    if (score == 5)
        return caption + " (5): ни один фактор не предпочтён";
    return caption + " (" + std::to_string(score) + ") в пользу " + (score > 5 ? "левого" : "правого") + " фактора";
}

// `factor` runs from 1 and indexes FactorTexts without a shift. The number and the short label
// stand before the long text, so that cutting the result at the end costs the text first.
std::string FactorLabelText(int factor)
{
    return std::to_string(factor) + " " + std::string(FactorLabel(factor)) + ": " + std::string(FactorTexts[factor]);
}

// A per-factor variable's label: what it holds, then the factor's label and text.
std::string PerFactorLabel(std::string_view what, int factor)
{
    return std::string(what) + ", фактор " + FactorLabelText(factor);
}

// Makes the label set `which` on the writer and hands it back through `set`, for WriteTable to
// attach to the columns that ask for it. The set belongs to the writer and is freed with it.
int SetValueLabels(readstat_writer_t *writer, TLabels which, readstat_label_set_t *&set)
{
    // Indexed by TLabels, so these names must stay in the order of the enumerators.
    static const char *const Names[] = {"", "parts", "buttons", "factors", "yesno", "complete"};
    // The set's type has to agree with the columns that carry it, and WriteTable declares number
    // columns as doubles.
    set = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, Names[which]);
    const auto label = [&](double value, const std::string &text) {
        readstat_label_double_value(set, value, LabelText(text, SavValueLabelBytes).c_str());
    };
    switch (which) {
    case lbParts:
        label(1, "Часть 1: важность фактора при выборе новой работы");
        label(2, "Часть 2: выраженность фактора на нынешней работе");
        break;
    case lbButtons:
        for (int score = 1; score <= 9; ++score)
            label(score, ButtonLabel(score));
        break;
    case lbFactors:
        for (int factor = 1; factor <= ProfileFactors; ++factor)
            label(factor, FactorLabelText(factor));
        break;
    case lbYesNo:
        label(0, "нет");
        label(1, "да");
        break;
    case lbComplete:
        label(0, "только часть 1");
        label(1, "обе части");
        break;
    case lbNone:
        break;
    }
    return 0;
}

// The library calls this with each piece of the file. `context` is the pointer given to
// readstat_begin_writing_sav, the string `out` of WriteTable. Returning the whole length reports
// the piece as written; a different number would count as a write error.
ssize_t AppendBytes(const void *data, size_t length, void *context)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), length);
    return static_cast<ssize_t>(length);
}

// True means stop: `error` then holds the Russian prefix and the library's own message. A success
// leaves `error` as it was.
bool Failed(readstat_error_t result, std::string &error)
{
    if (result == READSTAT_OK)
        return false;
    error = std::string("файл SPSS не составлен: ") + readstat_error_message(result);
    return true;
}

// Declares all variables, begins the file, has the metadata checked, then writes the rows and ends
// the file; the library depends on this order. The first tested call that fails ends the work with
// its reason in `error`.
bool WriteTable(const TSavTable &table, std::string &bytes, std::string &error)
{
    // Frees the writer, with the variables and label sets made on it, on every return, the early
    // ones included.
    const std::unique_ptr<readstat_writer_t, decltype(&readstat_writer_free)> owner(readstat_writer_init(),
                                                                                     readstat_writer_free);
    readstat_writer_t *writer = owner.get();
    // The file gathers here rather than in `bytes`, so a failure halfway leaves the caller's
    // string untouched.
    std::string out;
    if (Failed(readstat_set_data_writer(writer, AppendBytes), error))
        return false;
    // One slot per TLabels value, null until a column first needs that set; the size relies on
    // lbComplete being the last enumerator. In the long layout left_factor and right_factor thus
    // share one set, and a set that no column uses is never made.
    readstat_label_set_t *sets[lbComplete + 1] = {};
    std::vector<readstat_variable_t *> variables;
    for (std::size_t column = 0; column < table.Variables.size(); ++column) {
        const TSavVariable &v = table.Variables[column];
        readstat_variable_t *variable = nullptr;
        if (v.Text) {
            // The widest value in bytes, at least one.
            std::size_t width = 1;
            // The width is fixed when the variable is declared, hence a pass over all rows for
            // each text column. It counts bytes, not letters: a value of six Cyrillic letters
            // needs 12. Missing cells do not count.
            for (const std::vector<TSavCell> &row : table.Rows) {
                if (const auto *text = std::get_if<std::string>(&row[column]))
                    width = std::max(width, text->size());
            }
            variable = readstat_add_variable(writer, v.Name.c_str(), READSTAT_TYPE_STRING, width);
        } else {
            variable = readstat_add_variable(writer, v.Name.c_str(), READSTAT_TYPE_DOUBLE, 0);
            // The SPSS print format, total width and then decimals: 4 decimals give F12.4, none
            // give F8.0. It rules how the number is shown; the cell itself is written as an
            // unrounded double.
            const std::string format = "F" + std::to_string(v.Decimals > 0 ? 12 : 8) + "." + std::to_string(v.Decimals);
            readstat_variable_set_format(variable, format.c_str());
            if (v.Labels != lbNone) {
                if (!sets[v.Labels])
                    SetValueLabels(writer, v.Labels, sets[v.Labels]);
                readstat_variable_set_label_set(variable, sets[v.Labels]);
            }
        }
        readstat_variable_set_label(variable, LabelText(v.Label, SavVariableLabelBytes).c_str());
        readstat_variable_set_measure(variable, v.Measure);
        variables.push_back(variable);
    }
    // The number of rows is promised here and must equal the number written below. The two checks
    // that follow come after this call because it is what sets the writer to the .sav format,
    // whose rules they apply.
    if (Failed(readstat_begin_writing_sav(writer, &out, static_cast<long>(table.Rows.size())), error))
        return false;
    if (Failed(readstat_validate_metadata(writer), error))
        return false;
    for (const readstat_variable_t *variable : variables) {
        if (Failed(readstat_validate_variable(writer, variable), error))
            return false;
    }
    for (const std::vector<TSavCell> &row : table.Rows) {
        if (Failed(readstat_begin_row(writer), error))
            return false;
        for (std::size_t column = 0; column < variables.size(); ++column) {
            readstat_variable_t *variable = variables[column];
            const TSavCell &cell = row[column];
            readstat_error_t result = READSTAT_OK;
            // The cell's own type picks the call, not the column's. A number in a text column, or
            // a text in a number column, is therefore refused by the library and fails the whole
            // export.
            if (const auto *number = std::get_if<double>(&cell))
                result = readstat_insert_double_value(writer, variable, *number);
            else if (const auto *text = std::get_if<std::string>(&cell))
                result = readstat_insert_string_value(writer, variable, text->c_str());
            else
                result = readstat_insert_missing_value(writer, variable);
            if (Failed(result, error))
                return false;
        }
        if (Failed(readstat_end_row(writer), error))
            return false;
    }
    if (Failed(readstat_end_writing(writer), error))
        return false;
    // Only after readstat_end_writing has succeeded is the file complete, so the result is handed
    // over here and not earlier.
    bytes = std::move(out);
    return true;
}

// Builds one row cell by cell, in the variables' order.
class TRow
{
public:
    TRow &Text(std::string text)
    {
        m_cells.emplace_back(std::move(text));
        return *this;
    }
    TRow &Number(double value)
    {
        m_cells.emplace_back(value);
        return *this;
    }
    // A figure that is not there still has to take its place: skipping the cell would move each
    // later value of the row under the wrong variable.
    TRow &Missing(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_cells.emplace_back(std::monostate());
        return *this;
    }
    // Moves the cells out, so a TRow serves for one row; both exports make a new one each time.
    std::vector<TSavCell> Take() { return std::move(m_cells); }

private:
    std::vector<TSavCell> m_cells;
};

// Declares 87 variables: 13 on the examination and the part, 72 figures of the part, and 2
// comparing both parts. WideSav and FigureCellsOf append their cells in exactly this order.
void WideVariables(TSavTable &table)
{
    table.Text("file", "Файл записи (путь)");
    table.Text("datetime", "Дата и время из имени файла");
    table.Text("date", "Дата обследования (как в записи)");
    table.Text("code", "Код обследуемого");
    table.Text("name", "Фамилия И.О. обследуемого");
    table.Text("start_time", "Время начала (как в записи)");
    table.Text("end_time", "Время окончания (как в записи)");
    table.Number("complete", "Обследование полное (обе части)", 0, READSTAT_MEASURE_NOMINAL, lbComplete);
    table.Number("rebuilt_from_journal", "Восстановлено по журналу ответов", 0, READSTAT_MEASURE_NOMINAL, lbYesNo);
    table.Text("identity", "Идентификатор обследования (одинаков у копий одной записи)");
    table.Number("part", "Часть опросника", 0, READSTAT_MEASURE_NOMINAL, lbParts);
    table.Text("duration", "Длительность части (как в записи)");
    table.Number("duration_s", "Длительность части, с");
    // All twelve columns of one figure come before the next figure's (R1..R12, then
    // share1..share12), as the loops of FigureCellsOf write them.
    for (int f = 1; f <= ProfileFactors; ++f)
        table.Number("R" + std::to_string(f), PerFactorLabel("Сумма строки R (11..99)", f));
    for (int f = 1; f <= ProfileFactors; ++f)
        table.Number("share" + std::to_string(f), PerFactorLabel("Доля R от 660, %", f), 4);
    for (int f = 1; f <= ProfileFactors; ++f)
        table.Number("rank" + std::to_string(f), PerFactorLabel("Ранг (1 - наибольшая R)", f), 1,
                     READSTAT_MEASURE_ORDINAL);
    for (int f = 1; f <= ProfileFactors; ++f)
        table.Number("weight" + std::to_string(f), PerFactorLabel("Вес (главный собственный вектор)", f), 6);
    table.Number("d", "d: циклические тройки (0..70)");
    table.Number("tied_unordered", "Тройки с равенствами, не упорядоченные");
    table.Number("zeta", "ζ = 1 - d/70, коэффициент согласованности Кендалла", 4);
    table.Number("chi2", "χ² Кендалла для выбора без равенств (для справки)", 3);
    table.Number("chi2_df", "Степени свободы χ²", 3);
    table.Number("p", "p: вероятность случайным ответам дать d не больше этого", 6);
    table.Number("lambda_max", "λmax: наибольшее собственное число", 4);
    table.Number("CI", "CI = (λmax - 12)/11", 4);
    table.Number("RI", "RI: случайный индекс этой шкалы", 4);
    table.Number("CR", "CR = CI/RI", 4);
    table.Number("all_equal", "Все ответы одинаковы", 0, READSTAT_MEASURE_NOMINAL, lbYesNo);
    table.Number("one_side_only", "Все ответы на одной стороне шкалы", 0, READSTAT_MEASURE_NOMINAL, lbYesNo);
    table.Number("dominant_score", "Самая частая кнопка", 0, READSTAT_MEASURE_ORDINAL, lbButtons);
    table.Number("dominant_count", "Пар с самой частой кнопкой");
    table.Number("too_fast", "Быстрее секунды на пару", 0, READSTAT_MEASURE_NOMINAL, lbYesNo);
    table.Number("expected_d", "Ожидаемое d случайных ответов с теми же равенствами (T/4)", 2);
    table.Text("p_method", "Как найдено p: exact, simulated или пусто");
    table.Number("p_draws", "Число случайных наборов при оценке p");
    table.Text("verdict", "Оценка пригодности части");
    table.Text("verdict_reasons", "Причины оценки пригодности");
    table.Number("answers_timed", "Ответов со временем в журнале");
    table.Number("answer_median_ms", "Медиана времени ответа, мс", 1);
    table.Number("answer_fastest_ms", "Самый быстрый ответ, мс", 1);
    table.Number("answers_under_1s", "Ответов быстрее 1 с");
    table.Number("spearman", "Спирмен: ранговая корреляция профилей двух частей", 4);
    table.Number("share_to_move", "Доля веса для совпадения профилей двух частей, п.п.", 4);
}

// How many cells FigureCellsOf appends: 4 x 12 per factor, 15 from d to too_fast, 3 for
// expected_d, p_method and p_draws, 2 for the verdict and 4 for the answer times, 72 in all. A
// part without figures gets this many missing cells, so a figure added there must be counted here,
// or spearman and share_to_move land in the wrong columns.
constexpr int FigureCells = 4 * ProfileFactors + 15 + 3 + 2 + 4;

// Appends the figures of one part, from R1 to answers_under_1s. Each branch adds as many cells as
// its alternative, so the count is FigureCells whatever the part lacks.
void FigureCellsOf(TRow &row, const TPartProfile &part, const TVerdictThresholds &thresholds)
{
    for (const int sum : part.Scores.RowSums)
        row.Number(sum);
    for (const double share : part.Scores.Shares)
        row.Number(share);
    for (const double rank : part.Scores.Ranks)
        row.Number(rank);
    for (const double weight : part.Priorities.Weights)
        row.Number(weight);
    const TTriads &triads = part.Triads;
    row.Number(triads.StrictCycles).Number(triads.TiedUnordered).Number(triads.Zeta);
    row.Number(triads.ChiSquare).Number(triads.DegreesOfFreedom);
    // Without a method there is no probability to report, so p is left missing instead of writing
    // what PValue happens to hold.
    if (triads.Chance.Method == cmNone)
        row.Missing();
    else
        row.Number(triads.Chance.PValue);
    const TPriorities &priorities = part.Priorities;
    row.Number(priorities.LambdaMax).Number(priorities.ConsistencyIndex);
    row.Number(priorities.RandomIndex).Number(priorities.ConsistencyRatio);
    const TPatternFlags &flags = part.Flags;
    row.Number(flags.AllEqual ? 1 : 0).Number(flags.OneSideOnly ? 1 : 0).Number(flags.DominantScore);
    row.Number(flags.DominantCount).Number(flags.TooFast ? 1 : 0);
    row.Number(triads.Chance.ExpectedCycles);
    row.Text(triads.Chance.Method == cmNone ? "" : triads.Chance.Method == cmSimulated ? "simulated" : "exact");
    // Draws belong to a simulated p alone; an exact one leaves the cell missing, not 0.
    if (triads.Chance.Method == cmSimulated)
        row.Number(triads.Chance.Draws);
    else
        row.Missing();
    const TVerdict verdict = JudgePart(part, thresholds);
    row.Text(std::string(VerdictLevelText(verdict.Level))).Text(VerdictReasonsText(part, verdict));
    if (part.Times)
        row.Number(part.Times->Count).Number(part.Times->MedianMs).Number(part.Times->FastestMs)
            .Number(part.Times->UnderOneSecond);
    else
        row.Missing(4);
}

} // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes)
{
    // Besides saving work, this keeps text[end] below within the text.
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // text[end] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character, so `end` moves back to that character's first byte, which is left out as well.
    // For «аб» (4 bytes) and maxBytes 3, text[3] continues «б» and text[2] begins it, so «а»
    // remains, 2 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// Builds the profile once per examination and takes the rows of both parts from it. A part without
// figures still gets its row, with the examination's columns filled and the figures missing.
bool WideSav(const std::vector<TExamination> &examinations, const TScoresInputs &inputs, std::string &bytes,
             std::string &error)
{
    TSavTable table;
    WideVariables(table);
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        const TExamination &exam = examinations[i];
        // The list of journals may be shorter than the examinations; those past its end count as
        // having none.
        const TJournalFile *journal = i < inputs.Journals.size() ? inputs.Journals[i] : nullptr;
        // A part 1 without all its answers has no figures (and no part 2 beside it).
        const std::optional<TProfile> profile =
            exam.PartOneWhole()
                ? std::optional(BuildProfile(exam, journal, NineButtonRandomIndex12, TProfileDetail::NoDisagreements))
                : std::nullopt;
        for (int part = 1; part <= (exam.PartTwo ? 2 : 1); ++part) {
            const TRecordedPart &recorded = part == 1 ? exam.PartOne : *exam.PartTwo;
            TRow row;
            row.Text(exam.FileName).Text(exam.Stamp ? exam.Stamp->SortableText() : std::string());
            row.Text(exam.DateText).Text(exam.SubjectCode).Text(exam.SubjectName).Text(exam.StartTimeText);
            row.Text(exam.EndTimeText).Number(exam.Complete() ? 1 : 0).Number(exam.Rebuilt ? 1 : 0);
            row.Text(ExaminationIdentity(exam)).Number(part).Text(recorded.DurationText);
            if (recorded.DurationSeconds)
                row.Number(*recorded.DurationSeconds);
            else
                row.Missing();
            // Points into `profile`, which outlives the rows of this examination. Null when there
            // is no profile, or when the profile has no part 2 for this row.
            const TPartProfile *figures =
                !profile ? nullptr : part == 1 ? &profile->PartOne : profile->PartTwo ? &*profile->PartTwo : nullptr;
            if (figures)
                FigureCellsOf(row, *figures, inputs.Thresholds);
            else
                row.Missing(FigureCells);
            // These two figures compare the parts, so both rows of an examination repeat them.
            // Spearman is tested on its own because a comparison can exist without it.
            if (profile && profile->Comparison && profile->Comparison->Spearman)
                row.Number(*profile->Comparison->Spearman);
            else
                row.Missing();
            if (profile && profile->Comparison)
                row.Number(profile->Comparison->ShareToMove);
            else
                row.Missing();
            table.Rows.push_back(row.Take());
        }
    }
    // A text variable of a figure left missing holds an empty text.
    for (std::vector<TSavCell> &row : table.Rows) {
        // Missing(FigureCells) knows nothing of column types, and the text columns p_method,
        // verdict and verdict_reasons lie among its 72 cells. The column's index finds the type in
        // table.Variables.
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (table.Variables[column].Text && std::holds_alternative<std::monostate>(row[column]))
                row[column] = std::string();
        }
    }
    return WriteTable(table, bytes, error);
}

// One row for each answer that AnswerRows gives, so a pair without an answer has no row here
// either.
bool LongSav(const std::vector<TExamination> &examinations, const std::vector<const TJournalFile *> &journals,
             std::string &bytes, std::string &error)
{
    TSavTable table;
    table.Text("file", "Файл записи (путь)");
    table.Text("code", "Код обследуемого");
    table.Text("name", "Фамилия И.О. обследуемого");
    table.Text("identity", "Идентификатор обследования (одинаков у копий одной записи)");
    table.Number("part", "Часть опросника", 0, READSTAT_MEASURE_NOMINAL, lbParts);
    table.Number("pair", "Номер пары в порядке показа (1..66)", 0, READSTAT_MEASURE_ORDINAL);
    table.Number("left_factor", "Фактор слева (строка матрицы)", 0, READSTAT_MEASURE_NOMINAL, lbFactors);
    table.Number("right_factor", "Фактор справа (столбец матрицы)", 0, READSTAT_MEASURE_NOMINAL, lbFactors);
    table.Number("answer", "Ответ: 9 - «Абсолютно» в пользу левого фактора, 5 - равенство, 1 - в пользу правого", 0,
                 READSTAT_MEASURE_ORDINAL, lbButtons);
    table.Number("time_ms", "Время ответа по журналу, мс");
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        const TExamination &exam = examinations[i];
        // Worked out once per examination and repeated on each of its rows, so that the answers of
        // one record can be grouped by it.
        const std::string identity = ExaminationIdentity(exam);
        for (const TAnswerRow &answer : AnswerRows(exam, i < journals.size() ? journals[i] : nullptr)) {
            TRow row;
            row.Text(exam.FileName).Text(exam.SubjectCode).Text(exam.SubjectName).Text(identity);
            row.Number(answer.Part).Number(answer.Pair).Number(answer.Left).Number(answer.Right).Number(answer.Score);
            // The only cell that can be missing in this layout, and a number, so no pass is needed
            // here to turn missing texts into empty ones.
            if (answer.Milliseconds)
                row.Number(*answer.Milliseconds);
            else
                row.Missing();
            table.Rows.push_back(row.Take());
        }
    }
    return WriteTable(table, bytes, error);
}
