/*
 * Builds file names from stamps, codes and counters and takes them apart again. One picture string
 * lays out the stamp both when it is written and when it is read, and the builders and parsers
 * share the same suffix constants, so a change to one of these moves both directions together. The
 * parsers return an empty result for names of another shape. The functions keep no state between
 * calls, so they can be called in any order.
 */
#include "records/RecordNames.h"

#include "records/TextScan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// "YYYY-MM-DD_HHMMSS_": 'd' a digit, anything else itself. Written by
// RecordStem and read by StampFromFileName.
constexpr std::string_view StampPicture = "dddd-dd-dd_dddddd_";
constexpr std::string_view RecordExtension = ".txt";
// Ends in RecordExtension, so a journal's name also passes the test for a record; whoever tells
// them apart must test this one first.
constexpr std::string_view JournalExtension = ".journal.txt";
constexpr std::string_view TemporaryMark = ".tmp-";
constexpr long long MsPerDay = 86'400'000;

} // namespace

std::string TRecordStamp::SortableText() const
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    return text.data();
}

TRecordStamp StampOf(const TDate &date, double timeOfDay)
{
    // A time that is not finite counts as midnight, since llround has no defined result for it.
    // For 0.5 the product is 43,200,000 ms, which is 12:00:00.
    long long ms = std::isfinite(timeOfDay) ? std::llround(timeOfDay * MsPerDay) : 0;
    // A time just below 1 can round up to 86,400,000 ms, which would read 24:00:00, an hour
    // StampFromFileName refuses. The clamp turns it into 23:59:59.
    ms = std::clamp<long long>(ms, 0, MsPerDay - 1);
    const int seconds = static_cast<int>(ms / 1000);
    return {date.Year, date.Month, date.Day, seconds / 3600, seconds / 60 % 60, seconds % 60};
}

std::string RecordStem(const TRecordStamp &stamp, std::string_view safeCode)
{
    // The fields' digits in the picture's order, each bounded to its width so
    // that the picture always holds.
    std::array<char, 32> digits{};
    // Makes exactly 14 digits, one for each 'd' of the picture, so `next` below stays within them:
    // "20240305090700" becomes "2024-03-05_090700_".
    std::snprintf(digits.data(), digits.size(), "%04d%02d%02d%02d%02d%02d", std::clamp(stamp.Year, 0, 9999),
                  std::clamp(stamp.Month, 0, 99), std::clamp(stamp.Day, 0, 99), std::clamp(stamp.Hour, 0, 99),
                  std::clamp(stamp.Minute, 0, 99), std::clamp(stamp.Second, 0, 99));
    std::string stem;
    std::size_t next = 0;
    for (const char c : StampPicture)
        stem += c == 'd' ? digits[next++] : c;
    stem += safeCode;
    return stem;
}

std::optional<TRecordStamp> StampFromFileName(std::string_view fileName)
{
    const std::string_view name = BaseName(fileName);
    if (name.size() < StampPicture.size())
        return std::nullopt;
    for (std::size_t i = 0; i < StampPicture.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (StampPicture[i] == 'd' ? !digit : name[i] != StampPicture[i])
            return std::nullopt;
    }
    // The picture check above has proved that these positions hold digits, so ParseInt's result is
    // not looked at. The offsets follow StampPicture and must change with it.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        ParseInt(name.substr(at, length), value);
        return value;
    };
    TRecordStamp stamp{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(13, 2), number(15, 2)};
    static constexpr std::array<int, 12> DaysInMonth{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it serves as an index into DaysInMonth below.
    if (stamp.Month < 1 || stamp.Month > 12 || stamp.Day < 1 || stamp.Hour > 23 || stamp.Minute > 59
        || stamp.Second > 59)
        return std::nullopt;
    // The table gives February 29 days; outside leap years the next line takes 28. So 2000-02-29
    // is valid and 1900-02-29 is not.
    const bool leap = (stamp.Year % 4 == 0 && stamp.Year % 100 != 0) || stamp.Year % 400 == 0;
    const int days = stamp.Month == 2 && !leap ? 28 : DaysInMonth[static_cast<std::size_t>(stamp.Month - 1)];
    if (stamp.Day > days)
        return std::nullopt;
    return stamp;
}

std::string RecordFileName(std::string_view stem, int counter)
{
    std::string name(stem);
    if (counter != 1) {
        name += '_';
        name += std::to_string(counter);
    }
    name += RecordExtension;
    return name;
}

std::string JournalFileNameFor(std::string_view recordFileName)
{
    std::string_view stem = recordFileName;
    // A name without the extension is kept whole and only gets the journal's suffix added.
    if (EndsWithNoCase(stem, RecordExtension))
        stem.remove_suffix(RecordExtension.size());
    std::string name(stem);
    name += JournalExtension;
    return name;
}

std::string RecordFileNameForJournal(std::string_view journalFileName)
{
    std::string_view stem = journalFileName;
    if (EndsWithNoCase(stem, JournalExtension))
        stem.remove_suffix(JournalExtension.size());
    std::string name(stem);
    name += RecordExtension;
    return name;
}

std::optional<TRecordNameParts> RecordNameParts(std::string_view recordFileName)
{
    if (!EndsWithNoCase(recordFileName, RecordExtension) || recordFileName.size() == RecordExtension.size())
        return std::nullopt;
    std::string_view stem = recordFileName.substr(0, recordFileName.size() - RecordExtension.size());
    const std::size_t mark = stem.rfind('_');
    int counter = 0;
    if (mark != std::string_view::npos && mark > 0) {
        const std::string_view digits = stem.substr(mark + 1);
        // A tail that RecordFileName would not write stays part of the stem: "A_12.txt" gives "A"
        // and 12, but "A_1.txt" gives "A_1" and 1, and "A_02.txt" gives "A_02" and 1.
        if (!digits.empty() && digits.front() != '0' && digits.size() <= 4 && ParseInt(digits, counter)
            && counter >= 2 && counter <= MaxNameCounter)
            return TRecordNameParts{std::string(stem.substr(0, mark)), counter};
    }
    return TRecordNameParts{std::string(stem), 1};
}

std::string TemporaryFilePrefix(std::string_view name)
{
    std::string prefix(".");
    prefix += name;
    prefix += TemporaryMark;
    return prefix;
}

std::optional<TTemporaryName> TemporaryNameParts(std::string_view fileName)
{
    const std::string_view name = BaseName(fileName);
    // The last mark counts, so a target name that itself holds ".tmp-" comes back whole. With
    // `mark` at 2 or more, at least one character is left for that name: ".a.tmp-12-3" gives "a"
    // and process 12.
    const std::size_t mark = name.rfind(TemporaryMark);
    if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    // "<process>-<n>", both decimal.
    const std::string_view tail = name.substr(mark + TemporaryMark.size());
    const std::size_t dash = tail.find('-');
    const auto decimal = [](std::string_view digits) {
        // Nineteen decimal digits always fit in 64 bits, so the sum below cannot overflow.
        return !digits.empty() && digits.size() <= 19
               && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !decimal(tail.substr(0, dash)) || !decimal(tail.substr(dash + 1)))
        return std::nullopt;
    TTemporaryName parts;
    parts.TargetName = std::string(name.substr(1, mark - 1));
    for (const char c : tail.substr(0, dash))
        parts.WriterProcess = parts.WriterProcess * 10 + static_cast<unsigned>(c - '0');
    return parts;
}

TFolderFileKind ClassifyFolderFile(std::string_view fileName)
{
    const std::string_view name = BaseName(fileName);
    if (name.empty())
        return fkOther;
    // The dot is tested before the extensions, so a hidden "*.txt" is never listed as a record.
    if (name.front() == '.')
        return name.find(TemporaryMark) != std::string_view::npos ? fkTemporary : fkOther;
    if (EndsWithNoCase(name, JournalExtension))
        return fkAnswerJournal;
    if (EndsWithNoCase(name, RecordExtension))
        return fkRecord;
    return fkOther;
}
