/*
 * Makes norms out of a set of examinations, stores them as a tab-separated text file, reads such a
 * file back and places one subject's shares against them. BuildNorms feeds NormFileText,
 * ReadNormFile returns the same structure, and ScoreAgainstNorms uses it from either source. The
 * builder and the reader keep one rule in common: a part has factors exactly when its n is 2 or
 * more, and scoring tests for the factors, not for n. Numbers are written so that they read back
 * unchanged, because percentile ranks depend on exact comparison with shares from the same
 * ComputeScores.
 */
#include "profile/Norms.h"

#include "profile/Group.h"
#include "records/RecordReader.h"
#include "records/TextScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace {

// Written at the start of a norm file; the reader drops it if it is there and does not insist on
// it.
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The shortest text that reads back as the same double: a norm file's
// percentiles must compare equal to a subject's share computed the same way.
std::string Exact(double value)
{
    // The shortest form of a double takes far fewer than 64 characters, so the result is used
    // without testing for an error. to_chars also ignores the locale, which keeps the decimal
    // point a point.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// Checks the bytes by decoding them: lead byte, continuation bytes, then the resulting code point.
// An empty text is valid.
bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned least = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the length of the sequence, its own bits of the code, and the
            // least code that needs this length. A code under that limit is an overlong form,
            // which UTF-8 forbids.
            length = 2, least = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, least = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, least = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text must be refused before the loop below reads
        // its continuation bytes.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // A continuation byte adds six bits: D0 90 starts with 0x10 and becomes 0x400 | 0x10 =
            // 0x410.
            code = (code << 6) | (next & 0x3F);
        }
        // C0 AF would decode to 0x2F, below the least 0x80 for two bytes, and is refused here. So
        // are codes past 0x10FFFF and the surrogates D800..DFFF.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Empty fields are kept: two tabs in a row give an empty field between them, and an empty line
// gives one empty field. The result thus has at least one entry, and the reader can take fields[0]
// unchecked. The views point into the line and live no longer than its bytes.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

bool ParseReal(std::string_view text, double &value)
{
    if (text.empty() || text.front() == '+')
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up, so "1.5x" fails. from_chars accepts "inf" and "nan", hence
    // the test for a finite value. After a failure the value may already have been overwritten and
    // must not be used.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ParseWhole(std::string_view text, int &value)
{
    // Nine digits at most give 999999999, which fits a 32-bit int. Signs and spaces are not
    // digits, so a negative count cannot get through.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Tests the form, a month of 1..12 and a day of 1..31; the length of the particular month is not
// looked at.
bool ValidDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string AtLine(int line, const std::string &reason)
{
    return "строка " + std::to_string(line) + ": " + reason;
}

// Needs at least two values, because the SD divides by n - 1; BuildNorms skips smaller parts
// before calling. The values come by copy, as they are sorted on the way.
TFactorNorm NormOf(std::vector<double> values)
{
    TFactorNorm norm;
    const auto n = static_cast<double>(values.size());
    double sum = 0;
    for (const double v : values)
        sum += v;
    norm.Mean = sum / n;
    double squares = 0;
    for (const double v : values)
        squares += (v - norm.Mean) * (v - norm.Mean);
    norm.Sd = std::sqrt(squares / (n - 1));
    std::sort(values.begin(), values.end());
    // k runs from P0, the smallest value, to P100, the largest, so the first and last entries are
    // the range used for the mean below.
    for (int k = 0; k < NormPercentiles; ++k)
        norm.Percentiles[static_cast<std::size_t>(k)] = SamplePercentile(values, k);
    // The sum of equal shares divided by their number may miss them by a unit in the last place.
    norm.Mean = std::clamp(norm.Mean, norm.Percentiles.front(), norm.Percentiles.back());
    return norm;
}

// An SD this small is of equal shares that rounding left apart: no z.
constexpr double SdTolerance = 1e-9;

} // namespace

// Interpolates linearly between the two nearest sorted values. k is a percentage and must lie
// within 0..100, or the index would leave the values. The order of the input does not matter,
// since the copy is sorted here.
double SamplePercentile(std::vector<double> values, double k)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The place of the percentile among the sorted values, counted from 0. For 10, 20, 30, 40 and
    // k = 50 it is 1.5, giving 20 + 0.5 * 10 = 25.
    const double h = (static_cast<double>(values.size()) - 1) * k / 100;
    const auto low = static_cast<std::size_t>(std::floor(h));
    // At k = 100 low is already the last index; without this limit the next one would lie past the
    // end.
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (h - static_cast<double>(low)) * (values[high] - values[low]);
}

TNorms BuildNorms(const std::vector<TExamination> &examinations, std::string date)
{
    TNorms norms;
    norms.Date = std::move(date);
    std::array<std::vector<TPerFactor<double>>, 2> shares;
    for (const TExamination &exam : DistinctExaminations(examinations)) {
        // Without a whole part one the examination is left out of both parts, part two included,
        // so the n of part two cannot exceed that of part one. ScoreAgainstNorms applies the same
        // condition to the subject.
        if (!exam.PartOneWhole())
            continue;
        shares[0].push_back(ComputeScores(exam.PartOne.Matrix).Shares);
        if (exam.PartTwo)
            shares[1].push_back(ComputeScores(exam.PartTwo->Matrix).Shares);
    }
    for (std::size_t p = 0; p < 2; ++p) {
        TPartNorms &part = norms.Parts[p];
        // n is kept even when it is 0 or 1. The file then still states it, and the absent factors
        // show that the part has no norms.
        part.N = static_cast<int>(shares[p].size());
        if (part.N < 2)
            continue;
        part.Factors.emplace();
        for (std::size_t f = 0; f < ProfileFactors; ++f) {
            std::vector<double> values;
            // Turns the shares round: they are stored by examination, while a norm needs the
            // values of one factor across the examinations.
            for (const TPerFactor<double> &s : shares[p])
                values.push_back(s[f]);
            (*part.Factors)[f] = NormOf(std::move(values));
        }
    }
    return norms;
}

std::string NormFileText(const TNorms &norms)
{
    // Field by field, appended in place: g++ 12 at -O3 takes "x" + std::string (an insert at the front
    // of a temporary) for an overlapping copy and warns (-Wrestrict) falsely.
    std::string text(Bom);
    // The fields are views, some of them of temporary strings made in the call. Those live until
    // the call ends, and their text is copied here before that.
    const auto line = [&text](std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (const std::string_view field : fields) {
            if (!first)
                text += '\t';
            text += field;
            first = false;
        }
        text += '\n';
    };
    line({NormFileMagic, std::to_string(NormFileVersion)});
    text += "# Нормы опросника: доли факторов (R/660, %) по частям; n - число обследованных,\n";
    text += "# share: часть, фактор, среднее, SD (n - 1), процентили P0..P100.\n";
    line({"date", norms.Date});
    // Both counts are written, even a zero, because the reader refuses a file that lacks either of
    // them.
    for (int p = 1; p <= 2; ++p)
        line({"n", std::to_string(p), std::to_string(norms.Parts[static_cast<std::size_t>(p - 1)].N)});
    for (int p = 1; p <= 2; ++p) {
        const TPartNorms &part = norms.Parts[static_cast<std::size_t>(p - 1)];
        // A part below two examinations gets no share lines; the reader treats share lines with
        // such an n as an error.
        if (!part.Factors)
            continue;
        for (int f = 1; f <= ProfileFactors; ++f) {
            const TFactorNorm &norm = (*part.Factors)[static_cast<std::size_t>(f - 1)];
            // Five fields come first and the percentiles after them, in the order by which the
            // reader tells mean, SD and percentiles apart.
            line({"share", std::to_string(p), std::to_string(f), Exact(norm.Mean), Exact(norm.Sd)});
            text.pop_back(); // the percentiles follow on the same line
            for (const double value : norm.Percentiles) {
                text += '\t';
                text += Exact(value);
            }
            text += '\n';
        }
    }
    return text;
}

// Goes through the file line by line and stops at the first error, returning a reason and no
// norms, so a half-read norm does not reach the caller. After the first line the order of lines is
// free. What depends on the whole file, such as missing lines or n against the factors, is tested
// after the loop.
TNormsReadResult ReadNormFile(std::string_view bytes)
{
    const auto refuse = [](std::string reason) { return TNormsReadResult{std::nullopt, std::move(reason)}; };
    // Size is checked before the bytes are looked at, which bounds the work done on a wrong file.
    if (bytes.size() > NormFileSizeLimit)
        return refuse("файл норм слишком велик (больше 1 МБ)");
    if (bytes.substr(0, Bom.size()) == Bom)
        bytes.remove_prefix(Bom.size());
    if (bytes.empty())
        return refuse("файл норм пуст");

    TNorms norms;
    std::array<bool, 2> countGiven{};
    std::array<std::array<bool, ProfileFactors>, 2> shareGiven{};
    // Factors wait here because a share line may come before the n of its part. They move into the
    // norms once n is known to allow them.
    std::array<TPerFactor<TFactorNorm>, 2> factors{};
    bool dateGiven = false;
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A last line without a line break is still read: start is then set to the end and the
        // loop finishes after it.
        start = end == std::string_view::npos ? bytes.size() : end + 1;
        ++number;
        // Takes off the one CR of a CRLF line end; a CR left elsewhere in the line is refused
        // below.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Checking after the split is sound, since the byte of a line break does not occur inside
        // a longer UTF-8 sequence. It also lets the message name the line.
        if (!ValidUtf8(line))
            return refuse(AtLine(number, "текст не в кодировке UTF-8"));
        // The length 2 is given because the set contains a NUL, at which a plain literal would
        // end.
        if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
            return refuse(AtLine(number, "недопустимый символ в строке"));
        const std::vector<std::string_view> fields = Fields(line);
        if (number == 1) {
            if (fields.size() != 2 || fields[0] != NormFileMagic)
                return refuse(AtLine(1, "это не файл норм (первая строка должна быть «torvel12-norms<TAB>1»)"));
            // The version is compared as text, so "01" is refused as well.
            if (fields[1] != std::to_string(NormFileVersion))
                return refuse(AtLine(1, "версия формата норм «" + PrintableText(fields[1])
                                            + "» не поддерживается (читается версия 1)"));
            continue;
        }
        // Blank lines and comments are skipped from the second line on, but they still count in
        // the line numbers of messages.
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view key = fields[0];
        if (key == "date") {
            if (dateGiven)
                return refuse(AtLine(number, "дата указана второй раз"));
            if (fields.size() != 2 || !ValidDate(fields[1]))
                return refuse(AtLine(number, "дата должна быть в виде ГГГГ-ММ-ДД"));
            norms.Date = std::string(fields[1]);
            dateGiven = true;
        } else if (key == "n") {
            int part = 0;
            int n = 0;
            // The order of these tests matters: the number of fields before they are read, and the
            // part before it serves as an index.
            if (fields.size() != 3 || !ParseWhole(fields[1], part) || (part != 1 && part != 2))
                return refuse(AtLine(number, "ожидается «n», номер части (1 или 2) и число обследованных"));
            if (!ParseWhole(fields[2], n))
                return refuse(AtLine(number, "число обследованных должно быть целым числом не меньше 0"));
            if (countGiven[static_cast<std::size_t>(part - 1)])
                return refuse(AtLine(number, "n части " + std::to_string(part) + " указано второй раз"));
            countGiven[static_cast<std::size_t>(part - 1)] = true;
            norms.Parts[static_cast<std::size_t>(part - 1)].N = n;
        } else if (key == "share") {
            int part = 0;
            int factor = 0;
            // As above, the count of fields comes first. The factor's range is tested here because
            // factor - 1 becomes an array index just below.
            if (fields.size() != 5 + NormPercentiles || !ParseWhole(fields[1], part) || (part != 1 && part != 2)
                || !ParseWhole(fields[2], factor) || factor < 1 || factor > ProfileFactors)
                return refuse(AtLine(number, "ожидается «share», часть (1 или 2), фактор (1..12), среднее, SD и "
                                             "101 процентиль через табуляцию"));
            const auto p = static_cast<std::size_t>(part - 1);
            const auto f = static_cast<std::size_t>(factor - 1);
            if (shareGiven[p][f])
                return refuse(AtLine(number, "фактор " + std::to_string(factor) + " части " + std::to_string(part)
                                                 + " указан второй раз"));
            shareGiven[p][f] = true;
            TFactorNorm &norm = factors[p][f];
            // Field 3 is the mean, field 4 the SD and field 5 is P0, so field 105 is P100.
            for (std::size_t k = 3; k < fields.size(); ++k) {
                double value = 0;
                if (!ParseReal(fields[k], value))
                    return refuse(AtLine(number, "«" + PrintableText(fields[k]) + "» - не число"));
                if (k == 3)
                    norm.Mean = value;
                else if (k == 4)
                    norm.Sd = value;
                else
                    norm.Percentiles[k - 5] = value;
            }
            if (norm.Sd < 0)
                return refuse(AtLine(number, "SD не может быть отрицательным"));
            // PercentileRankOf searches the percentiles by halving and so needs them in rising
            // order; equal neighbours are allowed.
            if (!std::is_sorted(norm.Percentiles.begin(), norm.Percentiles.end()))
                return refuse(AtLine(number, "процентили должны идти по неубыванию"));
            // Rounding may leave a mean of equal shares a unit in the last place outside them.
            const double slack = 1e-9 * std::max(1.0, std::fabs(norm.Mean));
            // The slack grows with the mean: for a mean of 8.5 it is 8.5e-9, and for means below 1
            // it stays at 1e-9.
            if (norm.Mean < norm.Percentiles.front() - slack || norm.Mean > norm.Percentiles.back() + slack)
                return refuse(AtLine(number, "среднее вне диапазона от P0 до P100"));
        } else {
            // An unknown key is an error and not skipped, so a misspelt line cannot pass
            // unnoticed.
            return refuse(AtLine(number, "неизвестная строка «" + PrintableText(key) + "»"));
        }
    }
    if (!dateGiven)
        return refuse("в файле норм нет даты (строка «date»)");
    for (std::size_t p = 0; p < 2; ++p) {
        const std::string part = std::to_string(p + 1);
        if (!countGiven[p])
            return refuse("в файле норм нет n части " + part);
        // Repeated share lines were refused above, so this counts different factors, and 12 of
        // them means a full set.
        const int given = static_cast<int>(std::count(shareGiven[p].begin(), shareGiven[p].end(), true));
        if (norms.Parts[p].N < 2 && given > 0)
            return refuse("нормы части " + part + " даны при n меньше 2");
        if (norms.Parts[p].N >= 2 && given < ProfileFactors)
            return refuse("в файле норм части " + part + " есть не все 12 факторов");
        // Sets the factors under the same condition as BuildNorms, so that norms read from a file
        // behave in scoring like freshly built ones.
        if (norms.Parts[p].N >= 2)
            norms.Parts[p].Factors = factors[p];
    }
    return {std::move(norms), {}};
}

// Finds the place of a value on the curve P0..P100, from 0 to 100 with fractions between
// percentiles. The percentiles must be sorted. A value equal to P0 or P100 is not outside the
// curve and goes on to the search.
double PercentileRankOf(double value, const std::array<double, NormPercentiles> &percentiles)
{
    if (value < percentiles.front())
        return 0;
    if (value > percentiles.back())
        return 100;
    const auto first = std::lower_bound(percentiles.begin(), percentiles.end(), value);
    const auto last = std::upper_bound(percentiles.begin(), percentiles.end(), value);
    // If P20 to P24 all equal the value, first is 20 and last is 25, and the rank is (20 + 24) / 2
    // = 22. When the whole curve is one value, the rank is 50.
    if (first != last) // a run of percentiles equal to the value: its middle
        return (static_cast<double>(first - percentiles.begin()) + static_cast<double>(last - percentiles.begin() - 1)) / 2;
    // Here the value lies strictly between two neighbours, so k is at least 0 and the divisor is
    // not zero. With P40 = 8.0 and P41 = 8.4, a value of 8.1 gives 40 + 0.1 / 0.4 = 40.25.
    const auto k = static_cast<std::size_t>(first - percentiles.begin() - 1);
    return static_cast<double>(k) + (value - percentiles[k]) / (percentiles[k + 1] - percentiles[k]);
}

TNormScore ScoreAgainst(double share, const TFactorNorm &norm)
{
    TNormScore score;
    score.Share = share;
    // Without a usable spread z and sten stay empty, which BuildNormScoresText shows as dashes.
    // The percentile rank below is still given.
    if (norm.Sd > SdTolerance) {
        score.Z = (share - norm.Mean) / norm.Sd;
        // A share on a sten's boundary must not fall below it by rounding: z to nine places first.
        const double z = std::round(*score.Z * 1e9) / 1e9;
        // floor(2z + 6) is 2z + 5.5 rounded with halves going up: z = 0 gives 6 and z = -0.25
        // gives 5. Beyond the ends the clamp holds, so z = 3 gives 10 instead of 12.
        score.Sten = std::clamp(static_cast<int>(std::floor(2 * z + 6)), 1, 10);
    }
    score.PercentileRank = PercentileRankOf(share, norm.Percentiles);
    return score;
}

TNormScores ScoreAgainstNorms(const TExamination &examination, const TNorms &norms)
{
    TNormScores scores;
    // An incomplete part one gives no scores for either part, even if part two was recorded.
    if (!examination.PartOneWhole())
        return scores;
    // Reads partNorms.Factors without a test, so the calls below must check it first.
    const auto part = [&](const TRecordedPart &recorded, const TPartNorms &partNorms) {
        TPartNormScores result;
        result.NormN = partNorms.N;
        const TScores subject = ComputeScores(recorded.Matrix);
        for (std::size_t f = 0; f < ProfileFactors; ++f)
            result.Factors[f] = ScoreAgainst(subject.Shares[f], (*partNorms.Factors)[f]);
        return result;
    };
    if (norms.Parts[0].Factors)
        scores.PartOne = part(examination.PartOne, norms.Parts[0]);
    // Part two needs both sides: the subject's answers and norms for that part. If either is
    // absent, its result stays empty.
    if (examination.PartTwo && norms.Parts[1].Factors)
        scores.PartTwo = part(*examination.PartTwo, norms.Parts[1]);
    return scores;
}
