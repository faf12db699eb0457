#pragma once

#include "survey/FormatSettings.h"

#include <optional>
#include <string>
#include <string_view>

// The names of the record files, for writing them and for reading them back:
// the one place that says how a record, its answer journal and the store's
// temporary files are named. Plain text; opens no file.

// The registration's moment as it stands at the start of a record's file
// name: "YYYY-MM-DD_HHMMSS_<code>.txt".
struct TRecordStamp
{
    int Year = 0;
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31
    int Hour = 0;   // 0..23
    int Minute = 0;
    int Second = 0;

    // "YYYY-MM-DD HH:MM:SS": sorts as text in time order.
    std::string SortableText() const;
    auto operator<=>(const TRecordStamp &) const = default;
};

// The stamp of a registration's date and time of day (a fraction of a day).
// The time is taken to the nearest millisecond and the milliseconds dropped,
// as every time text of the program does.
TRecordStamp StampOf(const TDate &date, double timeOfDay);

// The stem of an examination's files, "YYYY-MM-DD_HHMMSS_<code>": sorts by
// the registration's moment. `safeCode` is the subject code already reduced
// to what a file name may hold.
std::string RecordStem(const TRecordStamp &stamp, std::string_view safeCode);

// The stamp at the start of a file name (directories in front are ignored),
// when the name carries a valid one.
std::optional<TRecordStamp> StampFromFileName(std::string_view fileName);

// The record's file name for the stem and the name's counter: "<stem>.txt"
// for 1, "<stem>_2.txt" from 2 on, up to MaxNameCounter.
inline constexpr int MaxNameCounter = 9999;
std::string RecordFileName(std::string_view stem, int counter);

// The name of the answer journal that belongs to a record file (same folder):
// "X.txt" -> "X.journal.txt", the extension matched without case.
std::string JournalFileNameFor(std::string_view recordFileName);
// The record file an answer journal belongs to: "X.journal.txt" -> "X.txt".
std::string RecordFileNameForJournal(std::string_view journalFileName);

// The stem and the counter of a record's file name, as RecordFileName makes
// them: "<stem>_N.txt" has N (2..MaxNameCounter, no leading zero), any other
// "<stem>.txt" has 1. Empty for a name that does not end in ".txt".
struct TRecordNameParts
{
    std::string Stem;
    int Counter = 1;
};
std::optional<TRecordNameParts> RecordNameParts(std::string_view recordFileName);

// The prefix of every temporary file that belongs to the file `name`,
// ".<name>.tmp-". The leading dot keeps it from ever being taken for a record
// file.
std::string TemporaryFilePrefix(std::string_view name);

// A store temporary's name read back, ".<name>.tmp-<process>-<n>" (folders in
// front are ignored): the file it was to become, and the number of the
// process that wrote it.
struct TTemporaryName
{
    std::string TargetName;
    unsigned long long WriterProcess = 0;
};
std::optional<TTemporaryName> TemporaryNameParts(std::string_view fileName);

// What a file of the results folder is, from its name alone.
enum TFolderFileKind {
    fkRecord,        // a record file: "*.txt" that is none of the below
    fkAnswerJournal, // the answer journal kept beside a record
    fkTemporary,     // a temporary file of the store (".<name>.tmp-...")
    fkOther          // anything else (exports, notes): passed over
};
TFolderFileKind ClassifyFolderFile(std::string_view fileName);
