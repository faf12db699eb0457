/*
 * Turns finished group figures, a comparison of two groups, or one subject's norm scores into text
 * models, and then lays those models out as plain text. The Build functions compute little: they
 * choose which figure, dash or sentence stands in a place and put numbers into phrases as figures,
 * to be referred to from the pattern by %1, %2 and so on. The Summary functions work from the
 * finished model alone, so a Build function has to run first. Parts and factors are counted from 1
 * in the texts and from 0 in the arrays, and the loops convert between the two.
 */
#include "profile/GroupText.h"

#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands in a table cell whose figure is undefined. The lines written by PartLines use a sentence
// instead, which can also say why.
const std::string Missing = "-";

// A figure that would show as zero is zero: never "-0,00".
TFigure Number(double value, int decimals = 0, TFigureStyle style = fsPlain)
{
    // Half of the last decimal place shown: with two decimals this is 0.005, so -0.004 is stored
    // as 0.0 while -0.006 keeps its value and sign.
    const double unit = std::pow(10.0, -decimals) / 2;
    return {std::fabs(value) < unit ? 0.0 : value, decimals, style, {}};
}

// A phrase made of words alone. With no figures to fill in, the text itself serves as the pattern.
TPhrase Plain(std::string text)
{
    return {std::move(text), {}};
}

// A cell that is nothing but a number still goes in as a figure, so its decimals and style stay
// with it until it is rendered.
TPhrase One(TFigure figure)
{
    return {"%1", {std::move(figure)}};
}

// An empty optional gives the dash. A value of 0 is a real figure and is shown as zero.
TPhrase Maybe(const std::optional<double> &value, int decimals)
{
    return value ? One(Number(*value, decimals)) : Plain(Missing);
}

// Takes the part number counted from 1, not an array index.
std::string PartName(int part)
{
    return "Часть " + std::to_string(part);
}

// p with four places, below 0.0001 as "< 0,0001".
TPhrase PValue(double p)
{
    // The figure stored here is the threshold, not p: a p of 0.00003 gives "< %1" with 0.0001. A p
    // of exactly 0.0001 takes the other branch and is shown as it is.
    if (p < 0.0001)
        return {"< %1", {Number(0.0001, 4)}};
    return One(Number(p, 4));
}

// "p = 0,0123" or "p < 0,0001" inside a phrase: the pattern and its figures appended.
void AppendP(TPhrase &phrase, double p)
{
    // Just the figure of this phrase is used below. Its own pattern says %1, which in the longer
    // phrase already belongs to another figure.
    const TPhrase value = PValue(p);
    // Placeholders count from 1, so the next one is the number of figures plus one: after two
    // figures p becomes %3. It has to be taken before the figure is appended.
    const std::size_t next = phrase.Figures.size() + 1;
    // This bound must stay equal to the one in PValue, or the sign written here would not fit the
    // figure taken from there.
    phrase.Pattern += p < 0.0001 ? "p < %" + std::to_string(next) : "p = %" + std::to_string(next);
    phrase.Figures.push_back(value.Figures.front());
}

// Joins the numbers as they come: 2 and 5 give "2, 5". Nothing is added to them, so they must
// already be factor numbers counted from 1.
std::string FactorList(const std::vector<int> &factors)
{
    std::string text;
    for (std::size_t i = 0; i < factors.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(factors[i]);
    return text;
}

// Rows follow the factor numbers, not the ranks. The factor's text has to remain the last column,
// because the plain text summary cuts off the last column of these tables.
TProfileTable SharesTable(const TGroupPart &part, int number)
{
    TProfileTable table;
    table.Title = PartName(number) + (number == 1 ? " (важность)" : " (выраженность)") + ": доли факторов по группе, n = "
                  + std::to_string(part.N);
    table.Columns = {"№", "среднее, %", "SD", "95% интервал", "ранг", "AIP, %", "AIJ, %", "Брэдли-Терри, %", "Фактор"};
    // f is the printed number and the index into FactorTexts, whose entry 0 is not used here; i is
    // the same factor's place in the arrays of figures, one less.
    for (int f = 1; f <= ProfileFactors; ++f) {
        const auto i = static_cast<std::size_t>(f - 1);
        const TGroupShare &share = part.Shares[i];
        std::vector<TPhrase> row{One(Number(f))};
        row.push_back(One(Number(share.Mean, 2)));
        row.push_back(Maybe(share.Sd, 2));
        // An interval needs both bounds; with either one absent the cell is a dash, not half an
        // interval.
        if (share.Low && share.High)
            row.push_back({"%1..%2", {Number(*share.Low, 2), Number(*share.High, 2)}});
        else
            row.push_back(Plain(Missing));
        // The rank is put together directly, because it has its own style, and so it skips the
        // rounding to zero done in Number.
        row.push_back(One({share.Rank, 1, fsRank, {}}));
        // The weights are fractions of 1, while the columns are in percent: 0.125 is shown as
        // 12.5.
        row.push_back(One(Number(100 * part.AipWeights[i], 2)));
        row.push_back(One(Number(100 * part.AijWeights[i], 2)));
        // Worths are read only after a successful fit; otherwise the cell is a dash and PartLines
        // gives the reason.
        row.push_back(part.BradleyTerry.Fitted ? One(Number(100 * part.BradleyTerry.Worths[i], 2)) : Plain(Missing));
        row.push_back(Plain(std::string(FactorTexts[f])));
        table.Rows.push_back(std::move(row));
    }
    return table;
}

// Writes the lines in a fixed order: agreement and its test, concordance, the AIJ consistency
// figures, Bradley-Terry. Where a statistic is undefined a sentence takes its line, so the reader
// learns the reason instead of missing a line.
std::vector<TPhrase> PartLines(const TGroupPart &part)
{
    std::vector<TPhrase> lines;
    const TAgreement &a = part.Agreement;
    if (a.U) {
        lines.push_back({"согласие u Кендалла по предпочтениям в парах = %1 (пар: %2; ответы 5 не учтены: %3 из %4)",
                         {Number(*a.U, 3, fsSigned), Number(a.PairsCounted), Number(a.Ties), Number(a.Answers)}});
    } else {
        lines.push_back(Plain("согласие u Кендалла не определено: ни в одной паре нет двух ответов, кроме 5"));
    }
    // The test has an optional of its own, apart from u: as the two sentences say, u needs a pair
    // with two answers other than 5, the test a pair with three. So u may be given while the test
    // is not.
    if (a.ChiSquare) {
        // The pattern ends in a comma and a space because AppendP continues it. The degrees of
        // freedom are shown with two decimals here, unlike the whole number in the concordance
        // line below.
        TPhrase test{"проверка согласия: χ² = %1, df = %2, ", {Number(*a.ChiSquare, 2), Number(a.DegreesOfFreedom, 2)}};
        AppendP(test, a.PValue);
        // AppendP has added a third figure by now, so this count becomes %4. The number must be
        // read before the push below, and reordering these steps would shift the placeholders.
        test.Pattern += " (пар с тремя и более ответами, кроме 5: %" + std::to_string(test.Figures.size() + 1) + ")";
        test.Figures.push_back(Number(a.PairsTested));
        lines.push_back(std::move(test));
    } else {
        lines.push_back(Plain("проверка согласия не проводится: ни в одной паре нет трёх ответов, кроме 5"));
    }

    const TConcordance &c = part.Concordance;
    if (c.W) {
        TPhrase w{"конкордация W Кендалла по рангам сумм = %1, χ² = %2, df = %3, ",
                  {Number(*c.W, 3), Number(c.ChiSquare, 2), Number(c.DegreesOfFreedom)}};
        AppendP(w, c.PValue);
        // W can be undefined for two reasons. The group size is tested first, so the sentence
        // about equal sums is left for groups of two or more.
        lines.push_back(std::move(w));
    } else if (part.N < 2) {
        lines.push_back(Plain("конкордация W не определена: нужно не меньше двух обследований"));
    } else {
        lines.push_back(Plain("конкордация W не определена: у каждого обследованного все 12 сумм равны "
                              "(например, все ответы 5)"));
    }

    // This line has no condition: a part handed to this function is expected to carry its AIJ
    // figures.
    lines.push_back({"AIJ (средняя геометрическая матриц): λmax = %1, CI = %2, CR = %3 (RI = %4)",
                     {Number(part.AijLambdaMax, 3), Number(part.AijConsistencyIndex, 3),
                      Number(part.AijConsistencyRatio, 3), Number(part.RandomIndex, 3)}});

    const TBradleyTerry &bt = part.BradleyTerry;
    if (bt.Fitted) {
        TPhrase line{"Брэдли-Терри: логарифм правдоподобия %1, итераций %2", {Number(bt.LogLikelihood, 2),
                                                                             Number(bt.Iterations)}};
        // A fit that stopped before converging still counts as fitted. Its worths stay in the
        // table, and this remark is what marks them as approximate.
        if (!bt.Converged)
            line.Pattern += " (итерации не сошлись: веса приблизительны)";
        lines.push_back(std::move(line));
    } else {
        // Without a finite estimate the line names the factors in Unbeaten as the cause. The table
        // shows dashes for the worths in the same case, since both test Fitted.
        lines.push_back(Plain("Брэдли-Терри: конечной оценки нет - фактор(ы) " + FactorList(bt.Unbeaten)
                              + " ни разу не уступили остальным (граф «i предпочтён j хотя бы раз» не сильно "
                                "связен), веса не приводятся"));
    }
    return lines;
}

std::string PartsOf(const TExamination &exam)
{
    // Part one decides first: an examination with a finished part two but gaps in part one is
    // still listed as having no results, and its part two is not mentioned.
    if (!exam.PartOneWhole())
        return "нет: в части 1 не все ответы";
    return exam.PartTwo ? "1 и 2" : "1";
}

} // namespace

// Fills the model in the order it is read: header, warnings, parts, notes, members. Shares and
// Parts gain their entries in the same pass of the loop, and GroupTextSummary relies on equal
// indices meaning the same part.
TGroupText BuildGroupText(const TGroupFigures &group, const std::string &title)
{
    TGroupText text;
    text.Title = title;
    std::string members = std::to_string(group.Members.size());
    if (group.CopiesFolded > 0)
        members += " (копии одной записи учтены один раз: " + std::to_string(group.CopiesFolded) + ")";
    text.Header.push_back({"Обследований", members});
    // An absent part is given as n = 0, so both header rows are there whatever the group holds.
    text.Header.push_back({"Часть 1, n", std::to_string(group.PartOne ? group.PartOne->N : 0)});
    text.Header.push_back({"Часть 2, n", std::to_string(group.PartTwo ? group.PartTwo->N : 0)});
    if (group.WithoutFigures > 0)
        text.Header.push_back({"Без результатов (в части 1 не все ответы)", std::to_string(group.WithoutFigures)});

    for (const TSharedGroupCode &shared : group.SharedCodes) {
        // The files where they are known: an anonymised examination has none.
        std::string files;
        // The count in the warning covers the nameless entries too, while the list skips them.
        // Files "a", "" and "b" give a count of 3 followed by ": a, b"; with no names at all the
        // colon is left out as well.
        for (const std::string &file : shared.Files) {
            if (!file.empty())
                files += (files.empty() ? ": " : ", ") + StoredText(file);
        }
        // Stored texts go into a phrase without figures, where a "%1" of theirs stays as it is.
        text.Warnings.push_back(Plain("код «" + StoredText(shared.Code) + "» у " + std::to_string(shared.Files.size())
                                      + " разных обследований" + files));
    }
    // Pointers to the optionals let one loop serve both parts without copying their figures.
    const std::optional<TGroupPart> *parts[] = {&group.PartOne, &group.PartTwo};
    for (int p = 1; p <= 2; ++p) {
        const std::optional<TGroupPart> &part = *parts[p - 1];
        if (!part) {
            text.Warnings.push_back(Plain(PartName(p) + ": нет ни одного обследования"));
            // A skipped part leaves no empty place behind: when the group has just part two, its
            // table is Shares[0]. The part is therefore known from its title, not from its index.
            continue;
        }
        // One examination is enough for a table, so this warns and goes on; the undefined cells
        // become dashes.
        if (part->N == 1)
            text.Warnings.push_back(Plain(PartName(p) + ": одно обследование - SD, интервалы и конкордация W "
                                                        "не определены"));
        text.Shares.push_back(SharesTable(*part, p));
        text.Parts.push_back({PartName(p), PartLines(*part)});
    }

    text.Notes = {
        Plain("Среднее - средняя доля R/660 фактора по группе, SD - выборочное (n - 1), 95% интервал среднего - "
              "среднее ± t(0,975; n - 1)·SD/√n; ранг 1 - наибольшая средняя доля."),
        Plain("AIP - средние геометрические весов обследованных (собственных векторов), нормированные к 100 %; "
              "AIJ - собственный вектор поэлементного среднего геометрического матриц отношений."),
        Plain("u Кендалла: по каждой паре учитываются только ответы, кроме 5 (ответ 5 - равенство - исключается "
              "в своей паре); χ² - сумма статистик пар с их числом ответов, df суммируются."),
        Plain("W Кендалла - согласованность ранжирований факторов по суммам R с поправкой на равные суммы; "
              "χ² = m(n - 1)W, df = 11."),
        Plain("Брэдли-Терри: P(i предпочтён j) = πi/(πi + πj), ответ 5 - по половине победы каждому; "
              "оценка существует, только если граф предпочтений сильно связен."),
    };

    text.Members.Title = "Состав группы";
    text.Members.Columns = {"Код", "Дата", "Части"};
    // No file column when no member has one (an anonymised group).
    const bool withFiles = std::any_of(group.Members.begin(), group.Members.end(),
                                       [](const TExamination &exam) { return !exam.FileName.empty(); });
    // The same flag decides the heading here and the cell in the loop below, which keeps rows as
    // long as the heading. A member without a file name in a group that has some gets an empty
    // cell.
    if (withFiles)
        text.Members.Columns.push_back("Файл");
    // Sorting pointers leaves the group itself untouched and copies no examinations. They point
    // into group.Members, which outlives this function's use of them.
    std::vector<const TExamination *> byCode;
    for (const TExamination &exam : group.Members)
        byCode.push_back(&exam);
    // The sort is stable, so examinations sharing a code keep the order they have in the group.
    std::stable_sort(byCode.begin(), byCode.end(), [](const TExamination *a, const TExamination *b) {
        return a->SubjectCode < b->SubjectCode;
    });
    for (const TExamination *exam : byCode) {
        text.Members.Rows.push_back({Plain(StoredText(exam->SubjectCode)), Plain(StoredText(exam->DateText)),
                                     Plain(PartsOf(*exam))});
        if (withFiles)
            text.Members.Rows.back().push_back(Plain(StoredText(exam->FileName)));
    }
    return text;
}

TGroupComparisonText BuildGroupComparisonText(const TGroupFigures &first, const std::string &firstTitle,
                                              const TGroupFigures &second, const std::string &secondTitle)
{
    TGroupComparisonText text;
    text.Title = "Сравнение групп: 1 - " + firstTitle + ", 2 - " + secondTitle;
    const std::optional<TGroupPart> *a[] = {&first.PartOne, &first.PartTwo};
    const std::optional<TGroupPart> *b[] = {&second.PartOne, &second.PartTwo};
    for (int p = 1; p <= 2; ++p) {
        const std::optional<TGroupPart> &one = *a[p - 1];
        const std::optional<TGroupPart> &two = *b[p - 1];
        // A part that neither group has gives no table. If one group has it, the table is made and
        // the other group's side shows n = 0 and dashes.
        if (!one && !two)
            continue;
        TProfileTable table;
        table.Title = PartName(p) + ": средние доли, %";
        table.Columns = {"№", "n 1", "среднее 1", "SD 1", "n 2", "среднее 2", "SD 2", "Δ (2 - 1), п.п.", "Фактор"};
        for (int f = 1; f <= ProfileFactors; ++f) {
            const auto i = static_cast<std::size_t>(f - 1);
            std::vector<TPhrase> row{One(Number(f))};
            // The order here must match the headings: n, mean and SD of the first group, then of
            // the second.
            for (const std::optional<TGroupPart> *part : {&one, &two}) {
                row.push_back(One(Number(*part ? (*part)->N : 0)));
                row.push_back(*part ? One(Number((*part)->Shares[i].Mean, 2)) : Plain(Missing));
                row.push_back(*part ? Maybe((*part)->Shares[i].Sd, 2) : Plain(Missing));
            }
            // The difference is taken from the unrounded means, so it may not match the shown
            // ones: 8.334 and 8.336 appear as 8.33 and 8.34, yet their difference of 0.002 is
            // shown as zero.
            row.push_back(one && two ? One(Number(two->Shares[i].Mean - one->Shares[i].Mean, 2, fsSigned))
                                     : Plain(Missing));
            row.push_back(Plain(std::string(FactorTexts[f])));
            table.Rows.push_back(std::move(row));
        }
        text.Tables.push_back(std::move(table));
    }
    text.Notes.push_back(Plain("Δ - разность средних долей второй и первой группы; каждая группа считается "
                               "отдельно, со своим n в каждой части."));
    return text;
}

// Scores and norms come in separately and must belong together: the scores give the rows, while
// the norms give the date, the n of both parts and the reason why a part has no scores.
TNormScoresText BuildNormScoresText(const TNormScores &scores, const TNorms &norms)
{
    TNormScoresText text;
    text.Title = "Сравнение с нормами";
    text.Header.push_back({"Нормы составлены", norms.Date});
    for (int p = 1; p <= 2; ++p)
        text.Header.push_back({PartName(p) + ", n нормы", std::to_string(norms.Parts[static_cast<std::size_t>(p - 1)].N)});
    const std::optional<TPartNormScores> *parts[] = {&scores.PartOne, &scores.PartTwo};
    for (int p = 1; p <= 2; ++p) {
        const std::optional<TPartNormScores> &part = *parts[p - 1];
        const TPartNorms &partNorms = norms.Parts[static_cast<std::size_t>(p - 1)];
        // An unscored part gets a note in place of a table. If the norms hold factors for it, the
        // gap is put down to the subject; if not, to the norms.
        if (!part) {
            text.Notes.push_back(Plain(PartName(p) + ": "
                                       + (partNorms.Factors ? "не пройдена" : "в нормах нет этой части (n меньше 2)")));
            continue;
        }
        // A small norm group adds a caution but does not hold back the scores. An n equal to the
        // advised minimum gets no note.
        if (part->NormN < NormAdvisedMinimum)
            text.Notes.push_back({PartName(p) + ": в норме всего %1 обследованных (меньше %2) - оценки приблизительны",
                                  {Number(part->NormN), Number(NormAdvisedMinimum)}});
        TProfileTable table;
        table.Title = PartName(p) + ": доли против норм";
        table.Columns = {"№", "%", "z", "стен", "процентиль", "Фактор"};
        for (int f = 1; f <= ProfileFactors; ++f) {
            const TNormScore &score = part->Factors[static_cast<std::size_t>(f - 1)];
            // z and sten may be absent when the norm has no usable spread; the percentile rank
            // does not depend on the SD and is filled in regardless.
            table.Rows.push_back({One(Number(f)), One(Number(score.Share, 2)),
                                  score.Z ? One(Number(*score.Z, 2, fsSigned)) : Plain(Missing),
                                  score.Sten ? One(Number(*score.Sten)) : Plain(Missing),
                                  One(Number(score.PercentileRank, 0)), Plain(std::string(FactorTexts[f]))});
        }
        text.Tables.push_back(std::move(table));
    }
    // The formulas come after the notes on single parts, which the loop has already added.
    text.Notes.push_back(Plain("z = (доля - среднее нормы)/SD нормы («-»: SD нормы 0); стен = 2z + 5,5, округлённое "
                               "до целого, от 1 до 10; процентиль - место доли на кривой процентилей нормы P0..P100 "
                               "(0 - ниже всех, 100 - выше всех)."));
    return text;
}

namespace {

// The leading line break sets a blank line between this block and the one before, provided the
// text so far ends with a line break.
void Title(std::string &out, const std::string &title)
{
    out += "\n" + title + "\n";
}

// Gives the factor texts once, by number, to make up for the column cut from the share tables
// above it.
void FactorsList(std::string &out)
{
    Title(out, "Факторы");
    for (int f = 1; f <= ProfileFactors; ++f)
        out += "  " + std::to_string(f) + ". " + std::string(FactorTexts[f]) + "\n";
}

// Lines of phrases, each indented on a line of its own.
void PhraseLines(std::string &out, const std::vector<TPhrase> &lines)
{
    for (const TPhrase &line : lines)
        out += "  " + PhraseText(line) + "\n";
}

// The tables of a comparison or of norm scores, each under its title and
// without its last column, then the notes.
void TablesAndNotes(std::string &out, const std::vector<TProfileTable> &tables, const std::vector<TPhrase> &notes)
{
    for (const TProfileTable &table : tables) {
        Title(out, table.Title);
        // The second argument is the number of columns to print. A table needs at least one column
        // here, because the subtraction is unsigned and would wrap round at zero.
        out += TableText(table, table.Columns.size() - 1);
    }
    PhraseLines(out, notes);
}

} // namespace

std::string GroupTextSummary(const TGroupText &text)
{
    std::string out = text.Title + "\n";
    for (const TLabelledText &field : text.Header)
        out += field.Label + ": " + field.Value + "\n";
    for (const TPhrase &warning : text.Warnings)
        out += "Внимание: " + PhraseText(warning) + "\n";
    for (std::size_t p = 0; p < text.Shares.size(); ++p) {
        Title(out, text.Shares[p].Title);
        out += TableText(text.Shares[p], text.Shares[p].Columns.size() - 1);
        // Shares and Parts are separate vectors in the model, so the index is checked before the
        // part's lines are read.
        if (p < text.Parts.size())
            PhraseLines(out, text.Parts[p].Lines);
    }
    if (!text.Notes.empty()) {
        Title(out, "Пояснения");
        PhraseLines(out, text.Notes);
    }
    Title(out, text.Members.Title);
    // The members table is printed in full width: its last column is a file or the parts counted,
    // not a factor text.
    out += TableText(text.Members, text.Members.Columns.size());
    FactorsList(out);
    return out;
}

std::string GroupComparisonSummary(const TGroupComparisonText &text)
{
    std::string out = text.Title + "\n";
    // Nothing here lists the factors, so in this text the rows are known by their numbers alone.
    TablesAndNotes(out, text.Tables, text.Notes);
    return out;
}

std::string NormScoresSummary(const TNormScoresText &text)
{
    std::string out = text.Title + "\n";
    for (const TLabelledText &field : text.Header)
        out += field.Label + ": " + field.Value + "\n";
    TablesAndNotes(out, text.Tables, text.Notes);
    return out;
}
