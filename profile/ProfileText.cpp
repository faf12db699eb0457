/*
 * Turns an examination and the profile computed from it into the titles, tables and notes of a
 * printed profile. Most numbers stay as figures (value, decimals, style, unit) beside a pattern
 * with placeholders %1, %2 and so on, so that the number format is chosen only when the text is
 * written out. BuildAnswersText makes what needs no computed figures: the header and the matrices.
 * BuildProfileText starts from its result and, unless NoFigures was set there, adds verdicts,
 * scores, patterns, comparison and consistency. Writing out goes from AppendPhraseText through
 * AppendFigureText to RoundedDigits, which settles the rounding. The builders share no changing
 * state, only constants.
 */
#include "profile/ProfileText.h"

#include "profile/NumberText.h"

#include "records/TextScan.h"

#include "records/RecordReader.h"
#include "survey/RussianPlural.h"
#include "survey/SurveyTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Stands wherever there is no value: a part not taken, a pair without an answer, a figure that is
// empty or not finite.
const std::string Missing = "-";

// The unit is appended directly after the digits, so it has to bring its own space, as " с" does.
TFigure Number(double value, int decimals = 0, std::string unit = {})
{
    return {value, decimals, fsPlain, std::move(unit)};
}

// With no figures in the phrase, AppendPhraseText finds no valid placeholder, so a '%' in the text
// comes out unchanged.
TPhrase Plain(std::string text)
{
    return {std::move(text), {}};
}

// The count is held as a double, which is exact up to 2^53.
TPhrase Count(long long value)
{
    return {"%1", {Number(static_cast<double>(value))}};
}

TPhrase OneFigure(TFigure figure)
{
    return {"%1", {std::move(figure)}};
}

// The digits of a non-negative finite number with `decimals` places and a
// point, rounded half away from zero, in `buffer`; returns their end. to_chars
// rounds the exact binary value correctly, halves to even; a half is exactly
// m * 10^d = k + 1/2, that is m * 2^(d+1) an odd whole number, and is taken
// up by a nudge to the next double above it.
using TDigits = std::array<char, 400>;
const char *RoundedDigits(double magnitude, int decimals, TDigits &buffer)
{
    // The figures' usual sizes by whole numbers (there every half is below 2^52 doubled).
    if (const char *end = QuickFixedDigits(magnitude, decimals, rnHalfAway, '.', buffer.data()))
        return end;
    // Example with 2 decimals: 0.125 * 2^3 = 1, odd and whole, so it is a true half and the nudge
    // makes it 0.13 where halves-to-even would give 0.12. 1.005 is stored slightly below its
    // decimal value, 8 times it is not whole, and it correctly stays 1.00.
    const double doubled = std::ldexp(magnitude, decimals + 1);
    if (doubled < 0x1p52 && doubled == std::floor(doubled) && std::fmod(doubled, 2) == 1)
        magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, decimals);
    // A finite double has at most 309 digits before the point, so 400 characters are enough up to
    // 90 decimals; only a larger request gets here.
    if (result.ec != std::errc()) {
        // Too long for the buffer: what is left of it, as the buffer was given zeroed.
        buffer.fill('\0');
        return std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, decimals)
            .ptr;
    }
    return result.ptr;
}

// `value` with `decimals` places, the thousands separated and the format's mark, appended.
void AppendPlainText(std::string &out, double value, int decimals, const TNumberFormat &format)
{
    TDigits buffer;
    // RoundedDigits takes no negative numbers, so the sign is taken off here and written
    // separately.
    const char *end = RoundedDigits(std::abs(value), decimals, buffer);
    const auto size = static_cast<std::size_t>(end - buffer.data());
    // With 0 decimals there is no point and find returns npos; the minimum turns that into "all
    // characters are whole digits".
    const std::size_t point = std::min(std::string_view(buffer.data(), size).find('.'), size);
    if (value < 0)
        out += '-';
    if (point <= 3) {
        out.append(buffer.data(), point); // no thousands to separate
    } else {
        // A separator goes before digit i when the number of digits still to come is a multiple of
        // 3. For 1234567, point is 7, so it goes before i = 1 and i = 4: 1 234 567.
        for (std::size_t i = 0; i < point; ++i) {
            if (i > 0 && (point - i) % 3 == 0)
                out += format.GroupSeparator;
            out += buffer[i];
        }
    }
    // The '.' in the buffer is skipped and the format's own mark is written in its place.
    if (point < size) {
        out += format.DecimalMark;
        out.append(buffer.data() + point + 1, size - point - 1);
    }
}

// Whether `value` (positive) with `decimals` places shows a digit other than 0.
bool ShowsAsNonZero(double value, int decimals)
{
    // Uses the same rounding as AppendPlainText, so the sign always agrees with the digits shown:
    // 0.004 with 2 places gives 0.00 and counts as zero, 0.006 gives 0.01 and does not.
    TDigits buffer;
    const char *end = RoundedDigits(value, decimals, buffer);
    return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())).find_first_not_of("0.")
           != std::string_view::npos;
}

std::string DurationText(const std::optional<TRecordedPart> &part)
{
    return part ? StoredText(part->DurationText) : Missing;
}

std::string CompletenessText(const TExamination &examination)
{
    // A rebuilt examination is described by its answer counts, so this has to be tested before
    // Complete(), whose two answers know nothing of single pairs.
    if (examination.Rebuilt) {
        // %3 is used twice but given once, since placeholders are looked up by number. The phrase
        // is turned into a string here, in PhraseText's default format, because a header line
        // holds plain text and no figures.
        return PhraseText({"восстановлено по журналу ответов, записи нет: ответов в части 1 - %1 из %3, "
                           "в части 2 - %2 из %3 (пары без ответа не учтены)",
                           {Number(examination.Rebuilt->PartOneAnswers), Number(examination.Rebuilt->PartTwoAnswers),
                            Number(ProfilePairs)}});
    }
    return examination.Complete() ? "полное" : "неполное: пройдена только часть 1";
}

std::vector<TLabelledText> HeaderOf(const TExamination &examination)
{
    // Texts read from the record pass through StoredText. The end time is shown only for a
    // complete examination, and the encoding is mentioned only when it is not UTF-8.
    return {
        {"Дата", StoredText(examination.DateText)},
        {"Код", StoredText(examination.SubjectCode)},
        {"Фамилия И.О.", StoredText(examination.SubjectName)},
        {"Время начала", StoredText(examination.StartTimeText)},
        {"Часть 1, длительность", StoredText(examination.PartOne.DurationText)},
        {"Часть 2, длительность", DurationText(examination.PartTwo)},
        {"Время окончания", examination.Complete() ? StoredText(examination.EndTimeText) : Missing},
        {"Обследование", CompletenessText(examination)
                     + (examination.Encoding == reUtf8 ? "" : ", файл в кодировке Windows-1251")},
    };
}

// Each row must have as many cells as there are columns: 1 number, 4 cells for each part, 2
// differences and the factor's text make 12. A missing part or comparison therefore fills its
// cells with "-" instead of leaving them out.
TProfileTable ScoresOf(const TProfile &profile)
{
    TProfileTable table;
    table.Title = "Баллы по факторам (часть 1 - важность, часть 2 - выраженность)";
    table.Columns = {"№",   "R 1", "% 1",    "ранг 1",   "вес 1, %",  "R 2",
                     "% 2", "ранг 2", "вес 2, %", "Δ %, п.п.", "Δ ранга", "Фактор"};
    for (int f = 1; f <= ProfileFactors; ++f) {
        // Factors count from 1 but the profile's arrays from 0; FactorTexts below is indexed by
        // the factor number itself.
        const auto i = static_cast<std::size_t>(f - 1);
        std::vector<TPhrase> row{Count(f)};
        // Taking an optional lets both parts share this code; PartOne is converted to a temporary
        // optional, which copies it. The figure functions run only when the part is there, so they
        // may use it without a check.
        const auto partCells = [&](const std::optional<TPartProfile> &part) {
            const auto cell = [&](auto figure) {
                row.push_back(part ? OneFigure(figure(*part)) : Plain(Missing));
            };
            cell([&](const TPartProfile &p) { return Number(p.Scores.RowSums[i]); });
            cell([&](const TPartProfile &p) { return Number(p.Scores.Shares[i], 2); });
            // fsRank drops the decimals of a whole rank: 3 is shown as 3, a shared rank as 2,5.
            cell([&](const TPartProfile &p) { return TFigure{p.Scores.Ranks[i], 1, fsRank, {}}; });
            // The weights add up to 1; times 100 they can be read beside the shares, where equal
            // factors would each have 8.33.
            cell([&](const TPartProfile &p) { return Number(100.0 * p.Priorities.Weights[i], 2); });
        };
        partCells(profile.PartOne);
        partCells(profile.PartTwo);
        if (profile.Comparison) {
            row.push_back(OneFigure({profile.Comparison->ShareDifferences[i], 2, fsSigned, {}}));
            // Rank 1 is the highest, so a positive difference means that the factor stands lower
            // in part 2: from rank 2 to rank 5 gives +3.
            row.push_back(OneFigure({profile.Comparison->RankDifferences[i], 1, fsSigned, {}}));
        } else {
            row.push_back(Plain(Missing));
            row.push_back(Plain(Missing));
        }
        row.push_back(Plain(std::string(FactorTexts[f])));
        table.Rows.push_back(std::move(row));
    }
    return table;
}

// The answer as the button the subject pressed: its caption, and the factor it
// leans to (the row factor above 5, the column factor below).
TPhrase PairPhrase(const TDisagreement &pair)
{
    // The captions run against the scores: score 9 takes caption 1, score 5 caption 5, score 1
    // caption 9. The score has to be 1..9, which holds for a complete matrix.
    const std::string caption = "«" + std::string(ScaleCaptions[10 - pair.Score]) + "»";
    // Caption and lean become part of the pattern, so neither may contain a '%' followed by 1 to
    // 4, which would be replaced by a figure. Score 5 leans to neither factor and adds nothing.
    const std::string lean = pair.Score == 5 ? std::string()
                                             : " в пользу фактора " + std::to_string(pair.Score > 5 ? pair.Row : pair.Column);
    return {"%1-%2: " + caption + lean + " (отношение %3, по весам %4)",
            {Number(pair.Row), Number(pair.Column), Number(pair.Ratio, 2), Number(pair.WeightRatio, 2)}};
}

// Kendall's degrees of freedom n(n-1)(n-2)/(n-4)^2 for n = 12: 20.625.
constexpr double KendallDegreesOfFreedom =
    ProfileFactors * (ProfileFactors - 1.0) * (ProfileFactors - 2) / ((ProfileFactors - 4) * (ProfileFactors - 4));

// Russian needs three forms, as used with 1, with 2 to 4 and with 5 or more: 1 тройка, 2 тройки, 5
// троек, and 21 тройка again.
const TNounForms Triples{"тройка", "тройки", "троек"};
const TNounForms Pairs{"пара", "пары", "пар"};

// A count and its noun: "34 пары", the count written as every figure is.
TPhrase Counted(long long count, const TNounForms &forms)
{
    return {"%1 " + std::string(NounFor(count, forms)), {Number(static_cast<double>(count))}};
}

// T / 4 with the places it has: 55, 37,5, 38,25.
TFigure Quarters(double value)
{
    // The value is a whole T divided by 4, so 4 * value restores T and the remainder gives the
    // places: T = 220 gives 55 with none, 150 gives 37,5 with one, 153 gives 38,25 with two.
    const long long quarters = std::llround(4 * value);
    return Number(value, quarters % 4 == 0 ? 0 : quarters % 2 == 0 ? 1 : 2);
}

TPhrase PValuePhrase(const TCycleChance &chance)
{
    // PValue is 1 without any test having been made in this case, so words have to replace the
    // number before it is looked at.
    if (chance.Method == cmNone)
        return Plain("не определено: в каждой тройке есть пара с ответом 5");
    // Below the floor only the bound is shown, as "< floor", and not digits that would claim more
    // than is known.
    if (PValueBelowFloor(chance))
        return {"< %1", {Number(PValueFloor, 4)}};
    return OneFigure(Number(chance.PValue, PValueDecimals(chance)));
}

TPhrase PMethodPhrase(const TCycleChance &chance)
{
    // The simulated case leaves the switch for the return below it, so every path returns. With no
    // default label, a compiler can warn when a new method is added to the enumeration but not
    // here.
    switch (chance.Method) {
    case cmNone:
        return Plain("не проверяется: d = 0 при любых ответах");
    case cmTournament:
        return Plain("точно: по всем вариантам ответов без равенств");
    case cmEnumerated:
        return Plain("точно: перебором всех направлений пар вне равенств");
    case cmSimulated:
        break;
    }
    // The standard error gets one place more than p, so that its second significant digit shows
    // too: an error of 0.0016 gives p 3 places and the error 4.
    return {"моделированием: %1 " + std::string(NounFor(chance.Draws, {"случайный набор", "случайных набора",
                                                                        "случайных наборов"}))
                + ", стандартная ошибка %2",
            {Number(chance.Draws), Number(chance.StandardError, PValueDecimals(chance) + 1)}};
}

TProfileTable ConsistencyOf(const TProfile &profile)
{
    TProfileTable table;
    table.Title = "Согласованность ответов (описательно, не оценка)";
    table.Columns = {"Показатель", "Часть 1", "Часть 2"};
    // Adds one row by applying the same function to both parts. Without a part 2 the function is
    // not called for it and the cell holds "-".
    const auto add = [&](TPhrase label, const auto &value) {
        table.Rows.push_back({std::move(label), value(profile.PartOne),
                              profile.PartTwo ? value(*profile.PartTwo) : Plain(Missing)});
    };
    add({"Циклические тройки d (максимум %1)", {Number(MaxCircularTriads)}},
        [](const TPartProfile &p) { return Count(p.Triads.StrictCycles); });
    add(Plain("Тройки без ответа 5, T (только они могут быть циклическими)"),
        [](const TPartProfile &p) { return Counted(p.Triads.Chance.StrictTriples, Triples); });
    add(Plain("Ожидаемое d при случайных ответах, T/4"),
        [](const TPartProfile &p) { return OneFigure(Quarters(p.Triads.Chance.ExpectedCycles)); });
    add(Plain("p: вероятность столь малого d при случайных ответах"),
        [](const TPartProfile &p) { return PValuePhrase(p.Triads.Chance); });
    add(Plain("Как найдено p"), [](const TPartProfile &p) { return PMethodPhrase(p.Triads.Chance); });
    add(Plain("Тройки с равенствами, не укладывающиеся в порядок"),
        [](const TPartProfile &p) { return Count(p.Triads.TiedUnordered); });
    add(Plain("Коэффициент согласованности ζ = 1 - d/70"),
        [](const TPartProfile &p) { return OneFigure(Number(p.Triads.Zeta, 3)); });
    // The degrees of freedom depend only on the number of factors, so those of part 1 serve the
    // label of both columns.
    add({"χ² Кендалла для справки (ν = %1; без учёта равенств)", {Number(profile.PartOne.Triads.DegreesOfFreedom, 3)}},
        [](const TPartProfile &p) { return OneFigure(Number(p.Triads.ChiSquare, 2)); });
    add(Plain("λmax (главное собственное число)"),
        [](const TPartProfile &p) { return OneFigure(Number(p.Priorities.LambdaMax, 3)); });
    add(Plain("Индекс согласованности CI = (λmax - 12)/11"),
        [](const TPartProfile &p) { return OneFigure(Number(p.Priorities.ConsistencyIndex, 3)); });
    // RI is printed next to CR because BuildProfile lets its caller choose the random index, and
    // CR means nothing without the one used.
    add(Plain("Отношение согласованности CR = CI/RI"), [](const TPartProfile &p) {
        return TPhrase{"%1 (RI = %2)", {Number(p.Priorities.ConsistencyRatio, 3), Number(p.Priorities.RandomIndex, 3)}};
    });

    // Only pairs that differ from the weights, as many rows as the part
    // with the most of them; a part with none says so in its first row.
    const auto shown = [](const TPartProfile &p) { return p.Priorities.WorstPairCount; };
    // At least one row, so that a part without differences has a place to say so. With 0 pairs in
    // part 1 and 2 in part 2 there are two rows, and part 1 has its message in the first and an
    // empty cell in the second. The profile must have been computed with TProfileDetail::Full:
    // NoDisagreements leaves the counts 0 as well, and the table would then report that there are
    // no differences.
    const int rows = std::max({1, shown(profile.PartOne), profile.PartTwo ? shown(*profile.PartTwo) : 0});
    for (int k = 0; k < rows; ++k) {
        add({"Расхождение с весами, %1-е по величине", {Number(k + 1)}}, [k](const TPartProfile &p) {
            if (k < p.Priorities.WorstPairCount)
                return PairPhrase(p.Priorities.WorstPairs[static_cast<std::size_t>(k)]);
            return Plain(k == 0 ? "расхождений с весами нет" : "");
        });
    }
    // WorstPairsEqual is 1 when the last pair shown stands alone, so only a value above 1 means a
    // tie. The row is left out when neither part has one.
    const auto equal = [](const TPartProfile &p) { return p.Priorities.WorstPairsEqual > 1; };
    if (equal(profile.PartOne) || (profile.PartTwo && equal(*profile.PartTwo))) {
        add(Plain("Равные расхождения"), [equal](const TPartProfile &p) {
            if (!equal(p))
                return Plain("нет");
            const TPriorities &w = p.Priorities;
            // Counted supplies "%1 пары" with its one figure, and the text is then built around
            // it. The figure pushed below becomes the second, which is why it is %2. For 4 equal
            // pairs with 2 not shown: "одинаково расходятся 4 пары, не показано: 2".
            TPhrase phrase = Counted(w.WorstPairsEqual, Pairs);
            // The singular verb is needed although the count is above 1, since 21 takes the
            // singular in Russian.
            phrase.Pattern = "одинаково " + std::string(NounFor(w.WorstPairsEqual, {"расходится", "расходятся", "расходятся"}))
                             + " " + phrase.Pattern;
            if (w.WorstPairsEqualUnshown == 0) {
                phrase.Pattern += ", все показаны";
            } else {
                phrase.Pattern += ", не показано: %2";
                phrase.Figures.push_back(Number(w.WorstPairsEqualUnshown));
            }
            return phrase;
        });
    }
    return table;
}

// What each figure of the consistency table means and which way is good, one line each.
std::vector<TPhrase> ConsistencyNotes()
{
    // Figures passed as placeholders follow their constants and the number format. Numbers written
    // inside the texts, such as 55, d/70 and 0,05, do not, and have to be changed by hand together
    // with the scale or the number of factors.
    return {
        Plain("d - тройки факторов, предпочтения в которых идут по кругу (1 > 2 > 3 > 1); меньше - согласованнее. "
              "Пара с ответом 5 - равенство: тройки с ней в d не входят, поэтому d сравнивается с T/4, а не с 55."),
        {"p - вероятность получить d не больше этого, отвечая наугад: ответы 5 испытуемого сохранены, каждая "
         "другая пара в любую сторону с вероятностью ½; меньше - согласованнее (обычная граница 0,05). Точно или "
         "моделированием не менее чем по %1 наборам ответов с постоянным зерном.",
         {Number(SimulatedDraws)}},
        Plain("Тройки с равенствами, не укладывающиеся в порядок (например, 1 = 2, 2 = 3, но 1 > 3) - меньше лучше; "
              "в d не входят."),
        Plain("ζ - 1 - d/70: 1 - ни одной циклической тройки; больше - согласованнее."),
        {"χ² Кендалла - приближение для ответов без равенств, ν = %1 - его параметр (число степеней свободы); "
         "равенства занижают d и делают χ² обманчиво хорошим, поэтому p по нему не считается.",
         {Number(KendallDegreesOfFreedom, 3)}},
        Plain("CI - насколько ответы отходят от весов: 0 - точно по весам; меньше - согласованнее."),
        {"CR - CI, делённый на CI случайных ответов RI; обычно приемлемым считают CR не больше %1. RI = %2 - средний CI "
         "случайных нажатий девяти кнопок этой шкалы (отношения 1, 3, 5, 7, 9 и обратные); опубликованное %3 "
         "получено для отношений 1..9 и обратных, среди которых крайних меньше.",
         {Number(0.10, 2), Number(NineButtonRandomIndex12, 3), Number(SaatyRandomIndex12, 2)}},
        Plain("Расхождения с весами - пары, ответ на которые дальше всего от отношения весов двух факторов; "
              "назван ответ, выбранный испытуемым, и фактор, в пользу которого он дан."),
    };
}

const TNounForms Answers{"ответ", "ответа", "ответов"};

std::vector<TPhrase> PatternLines(const TPartProfile &part)
{
    // The flags can hold together: 66 answers of 7 are both all equal and all on one side, and
    // give two lines.
    std::vector<TPhrase> lines;
    const TPatternFlags &flags = part.Flags;
    if (flags.AllEqual)
        lines.push_back({"все %1 " + std::string(NounFor(ProfilePairs, Answers)) + " одинаковы (балл %2)",
                         {Number(ProfilePairs), Number(flags.DominantScore)}});
    if (flags.OneSideOnly)
        lines.push_back(Plain("все ответы по одну сторону шкалы"));
    // When all answers are equal, one button also has more than half of them; the line is left out
    // then because the first one has already said it.
    if (flags.OneButtonForMost && !flags.AllEqual)
        lines.push_back({"одна кнопка в большинстве пар: балл %1 - %2 " + std::string(NounFor(flags.DominantCount, Answers))
                             + " из %3",
                         {Number(flags.DominantScore), Number(flags.DominantCount), Number(ProfilePairs)}});
    if (flags.TooFast && flags.DurationSeconds)
        lines.push_back({"часть пройдена за %1: меньше секунды на пару", {Number(*flags.DurationSeconds, 0, " с")}});
    // Has to come before the answer times are added: they are not a pattern, and their line would
    // keep this message from appearing.
    if (lines.empty())
        lines.push_back(Plain("особых образцов ответов нет"));
    if (part.Times) {
        // Times are kept in milliseconds and shown in seconds with one decimal.
        lines.push_back({"время ответа: медиана %1, самый быстрый %2, быстрее секунды %3 из %4",
                         {Number(part.Times->MedianMs / 1000.0, 1, " с"), Number(part.Times->FastestMs / 1000.0, 1, " с"),
                          Number(part.Times->UnderOneSecond), Number(part.Times->Count)}});
    }
    return lines;
}

std::vector<TPhrase> ComparisonLines(const TPartComparison &c)
{
    const std::string spearman = "Ранговая корреляция Спирмена между частями: ";
    // When all ranks of a part are equal they have no spread, and a correlation would divide by
    // zero; the optional is then empty and words take its place.
    return {
        c.Spearman ? TPhrase{spearman + "%1", {Number(*c.Spearman, 3)}} : Plain(spearman + "не определена (все ранги равны)"),
        {"Доля веса, которую нужно перенести, чтобы профили совпали: %1", {Number(c.ShareToMove, 2, " п.п.")}},
    };
}

TProfileTable MatrixOf(std::string title, const TAnswerMatrix &matrix)
{
    TProfileTable table;
    table.Title = std::move(title);
    // The empty first heading stands above the column of row numbers, so that heading j lies over
    // the answers to factor j.
    table.Columns.emplace_back();
    for (int j = 1; j <= TAnswerMatrix::Size; ++j)
        table.Columns.push_back(std::to_string(j));
    // The diagonal is written as 0, because a factor is not compared with itself; off the diagonal
    // a 0 means a missing answer and is written as "-".
    for (int i = 1; i <= TAnswerMatrix::Size; ++i) {
        std::vector<TPhrase> row{Count(i)};
        // Both cells of a pair without an answer are 0 (only in a part rebuilt from its journal).
        for (int j = 1; j <= TAnswerMatrix::Size; ++j)
            row.push_back(i != j && matrix(i, j) == 0 ? Plain(Missing) : Count(matrix(i, j)));
        table.Rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

bool PValueBelowFloor(const TCycleChance &chance)
{
    // Tests UpperBound and not PValue, so a small estimate alone is not enough to be reported as
    // below the floor.
    return chance.Method != cmNone && chance.UpperBound < PValueFloor;
}

int PValueDecimals(const TCycleChance &chance)
{
    // Without a usable standard error there is nothing to derive the places from, so 4 are used.
    // The negated comparison also catches NaN and keeps zero away from the logarithm.
    if (chance.Method != cmSimulated || !(chance.StandardError > 0))
        return 4;
    // The place of the error's first significant digit: for 0.02 the logarithm is about -1.7, its
    // floor -2, so 2 places; for 0.0016 it is 3. Further digits of p would only be noise. The
    // clamp keeps at least 1 place and at most 6.
    const int first = static_cast<int>(-std::floor(std::log10(chance.StandardError)));
    return std::clamp(first, 1, 6);
}

int PValueCsvDecimals(const TCycleChance &chance)
{
    if (chance.Method == cmNone)
        return 0;
    if (chance.Method == cmSimulated)
        return PValueDecimals(chance);
    // Zero has no logarithm, so it gets the least number of places used for exact values.
    if (!(chance.PValue > 0))
        return 6;
    // Keeps six significant digits of a small exact p: 0.00032 has exponent -4 and gets 9 places,
    // 0.000320000. Larger values still get 6 places, and 20 is the limit, beyond which digits are
    // lost.
    const int exponent = static_cast<int>(std::floor(std::log10(chance.PValue)));
    return std::clamp(5 - exponent, 6, 20);
}

void AppendFigureText(std::string &out, const TFigure &figure, const TNumberFormat &format)
{
    // Returns before the unit is appended, so a missing value reads "-" and not "- %". It also
    // keeps infinities and NaN from RoundedDigits, which needs finite numbers.
    if (!figure.Value || !std::isfinite(*figure.Value)) {
        out += Missing;
        return;
    }
    const double value = *figure.Value;
    // Mean ranks are computed as doubles, hence the tolerance. Other ranks, such as 2.5, go on to
    // the general branch with their decimals.
    if (figure.Style == fsRank && std::abs(value - std::round(value)) < 1e-9) {
        out += std::to_string(std::lround(value));
    } else {
        // A '+' before a positive number whose text is not that of 0.
        if (figure.Style == fsSigned && value > 0 && ShowsAsNonZero(value, figure.Decimals))
            out += '+';
        AppendPlainText(out, value, figure.Decimals, format);
    }
    out += figure.Unit;
}

std::string FigureText(const TFigure &figure, const TNumberFormat &format)
{
    std::string text;
    AppendFigureText(text, figure, format);
    return text;
}

void AppendPhraseText(std::string &out, const TPhrase &phrase, const TNumberFormat &format)
{
    const std::string &pattern = phrase.Pattern;
    // The text between figures is appended a run at a time.
    std::size_t run = 0;
    // A placeholder is '%' and one digit, so a phrase can address at most nine figures, and "%10"
    // would read as %1 followed by a 0. A '%' without a valid number, as in "% - доля", stays in
    // the run and is copied as text.
    for (std::size_t i = pattern.find('%'); i != std::string::npos; i = pattern.find('%', i + 1)) {
        const int number = i + 1 < pattern.size() ? pattern[i + 1] - '0' : 0;
        if (number >= 1 && number <= static_cast<int>(phrase.Figures.size())) {
            out.append(pattern, run, i - run);
            AppendFigureText(out, phrase.Figures[static_cast<std::size_t>(number - 1)], format);
            // Steps over the digit, so that the next run begins after the placeholder. Only the
            // pattern is searched, not the output, so a '%' in a figure's unit is not taken for a
            // placeholder.
            ++i;
            run = i + 1;
        }
    }
    // Copies what follows the last placeholder, or the whole pattern if there was none. The run
    // may start right at the end, which appends nothing.
    out.append(pattern, run, std::string::npos);
}

std::string PhraseText(const TPhrase &phrase, const TNumberFormat &format)
{
    std::string text;
    AppendPhraseText(text, phrase, format);
    return text;
}

std::string StoredText(std::string_view text)
{
    // One escaping for every output: the command line's, the window's, the PDF's.
    return PrintableText(text);
}

// The mean of 55 in the text is the total 660 shared among 12 factors; like the range 11..99 it is
// written out and does not follow the constants.
TPhrase ScoreNote()
{
    return {"R - сумма баллов строки фактора (11..99, в среднем 55); % - доля R от %1 (равная доля %2); "
            "ранг 1 - наибольшая сумма, равные делят средний ранг; "
            "вес - главный собственный вектор мультипликативной шкалы; Δ - часть 2 минус часть 1.",
            {Number(ProfileTotal), Number(EqualShare, 2, " %")}};
}

TPhrase NoFiguresNote(const TExamination &examination)
{
    return {"Часть 1 пройдена не до конца (ответов %1 из %2): показатели не вычисляются; данные ответы - "
            "в матрице части 1 (\"-\" - пары без ответа).",
            {Number(examination.Rebuilt ? examination.Rebuilt->PartOneAnswers : ProfilePairs), Number(ProfilePairs)}};
}

// Needs no computed profile, so it also serves an examination whose part 1 was not finished.
TProfileText BuildAnswersText(const TExamination &examination)
{
    TProfileText text;
    text.Title = std::string(SurveyText::ApplicationTitle) + " - профиль трудовой мотивации";
    text.File = {"Файл", StoredText(examination.FileName)};
    text.Header = HeaderOf(examination);
    text.Matrices.push_back(
        MatrixOf("Матрица части 1 (строка - фактор слева, столбец - фактор справа)", examination.PartOne.Matrix));
    if (examination.PartTwo)
        text.Matrices.push_back(MatrixOf("Матрица части 2", examination.PartTwo->Matrix));
    // Besides being shown, this note is the signal on which BuildProfileText stops.
    if (!examination.PartOneWhole())
        text.NoFigures = NoFiguresNote(examination);
    return text;
}

// The profile has to be the one computed from this examination: header and matrices come from the
// one, all figures from the other, and nothing here compares them.
TProfileText BuildProfileText(const TExamination &examination, const TProfile &profile,
                              const TVerdictThresholds &thresholds)
{
    TProfileText text = BuildAnswersText(examination);
    // Figures are defined only for complete matrices, so with part 1 unfinished the profile is not
    // read at all and the text keeps just the header, the matrices and the note.
    if (text.NoFigures)
        return text;
    text.VerdictTitle = "Пригодность ответов для интерпретации";
    // The verdicts and the printed thresholds must come from the same object, or the text would
    // explain limits that were not applied.
    text.Verdicts = PartVerdicts(profile, thresholds);
    text.VerdictThresholds = ThresholdsPhrase(thresholds);
    text.Scores = ScoresOf(profile);
    text.ScoreNote = ScoreNote();
    text.PatternsTitle = "Особенности ответов";
    text.Patterns.push_back({"Часть 1", PatternLines(profile.PartOne)});
    if (profile.PartTwo)
        text.Patterns.push_back({"Часть 2", PatternLines(*profile.PartTwo)});
    // The title is set in either case; with only one part the comparison lines stay empty.
    text.ComparisonTitle = "Две части вместе";
    if (profile.Comparison)
        text.Comparison = ComparisonLines(*profile.Comparison);
    text.Consistency = ConsistencyOf(profile);
    text.ConsistencyNotes = ConsistencyNotes();
    return text;
}
