#pragma once

#include "records/RecordNames.h"
#include "survey/SurveyState.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads back the record files that the questionnaire keeps, one examination
// per file, and the answer journals it keeps beside them. Works on bytes the
// caller has read; opens no file itself.

// A real record is a few kilobytes. A file longer than this is refused as a
// whole without being parsed, so a caller may read only the first
// RecordSizeLimit + 1 bytes of a file and hand those over with its true size.
inline constexpr std::size_t RecordSizeLimit = 1 << 20;

// The code page a record file was written in: the questionnaire writes
// UTF-8; older Windows programs wrote the Windows Cyrillic code page.
enum TRecordEncoding {
    reUtf8,
    reWindows1251,
};

// One part of an examination as the record holds it.
struct TRecordedPart
{
    std::string DurationText;   // as written, following the regional settings
    TAnswerMatrix Matrix;       // diagonal 0, mirror cells add up to 10
    // The duration in whole seconds, read from DurationText's three numbers
    // (hours, minutes, seconds; any separator). Empty when the text does not
    // hold exactly three such numbers.
    std::optional<int> DurationSeconds;
};

// How many pairs of each part an examination rebuilt from its answer journal
// alone holds (its record was never written).
struct TJournalRebuild
{
    int PartOneAnswers = 0; // 0..66
    int PartTwoAnswers = 0; // 0..66; part 2 is there only with all 66 of both parts
};

// One examination read from a record file. Texts are exactly as stored,
// blanks included.
struct TExamination
{
    std::string FileName;       // as handed to the reader
    // The file's code page; the texts here are UTF-8 whatever it was.
    TRecordEncoding Encoding = reUtf8;
    std::string DateText;
    std::string SubjectCode;
    std::string SubjectName;
    std::string StartTimeText;
    TRecordedPart PartOne;
    std::optional<TRecordedPart> PartTwo;   // empty: interrupted after part 1
    std::string EndTimeText;                // empty when PartTwo is
    std::optional<TRecordStamp> Stamp;      // from the file name
    std::optional<TJournalRebuild> Rebuilt; // set when rebuilt from the answer journal alone

    bool Complete() const { return PartTwo.has_value(); }
    // Whether part 1 has an answer for every pair: not so only for one rebuilt
    // from a journal that lacks some, which has no figures but its answers.
    bool PartOneWhole() const { return !Rebuilt || Rebuilt->PartOneAnswers == 66; }
};

// The examination a record holds, as one short text (16 hexadecimal digits):
// a digest of its registration (date, code, name, start time), both parts'
// durations and answers and its end time. Copies of one record file agree
// on it whatever their names, folders, code pages or line ends; two
// examinations that only share a code do not, nor does a copy saved after
// part 1 beside the complete record.
std::string ExaminationIdentity(const TExamination &examination);

// Why a file was not read.
struct TReadRefusal
{
    std::string FileName;
    int Line = 0;           // 1-based line of the file; 0 for the file as a whole
    std::string Reason;     // Russian, one sentence, no file name in it

    // "<file>: строка <n>: <reason>" (or "<file>: <reason>" for line 0), on
    // one line: control characters of the file name are shown escaped.
    std::string Message() const;
};

struct TRecordReadResult
{
    std::optional<TExamination> Examination;  // set when the file was read
    TReadRefusal Refusal;                     // set when it was not

    bool Ok() const { return Examination.has_value(); }
};

// Parses one record file: 39 lines (complete) or 22 lines (part 1 only), each
// ended by CR LF (a file with LF alone is read too; a UTF-8 byte order mark
// is passed over). Refuses, with the line: bytes that are not UTF-8, an empty
// or truncated file, wrong fixed texts, a matrix row that is not twelve
// values 0..9 each led by two blanks, a diagonal cell that is not 0, mirror
// cells that do not add up to 10, anything after the end time. `fileSize` is
// the file's true size when the caller read only a prefix (0: bytes.size()).
// Bytes that are not UTF-8 are read as Windows-1251 when the file has no byte
// order mark, no byte 0x98 (undefined there), no line that is UTF-8 by itself
// with a character beyond ASCII (a file of both), and every fixed text then
// matches exactly, part 1's at least; otherwise they are refused as not UTF-8.
// Such a file's other faults are refused with the code page named. A UTF-8
// file is never read as Windows-1251.
TRecordReadResult ReadRecord(std::string_view fileName, std::string_view bytes, std::size_t fileSize = 0);

// One confirmed answer from an answer journal.
struct TJournalEntry
{
    int Part = 0;           // 1 or 2
    int PairOrdinal = 0;    // 1..66, in the order the pairs were shown
    int LeftFactor = 0;
    int RightFactor = 0;
    int Score = 0;          // 1..9
    double Milliseconds = 0;// from the pair being shown to the confirmation
};

struct TJournalFile
{
    std::vector<TJournalEntry> Answers;    // in file order
};

struct TJournalReadResult
{
    std::optional<TJournalFile> Journal;
    TReadRefusal Refusal;

    bool Ok() const { return Journal.has_value(); }
};

// Parses an answer journal: a header line naming the columns, then one line
// per answer. Columns are found by their names in the header, separated by
// tab, ';' or ','. A last line without its line break (cut short by a crash)
// is passed over; any other line that does not parse refuses the journal, as
// does a time that is not a number of milliseconds from 0 to a day.
// Without a header line the six columns are taken in the order of
// TJournalEntry. `fileSize` as for ReadRecord.
TJournalReadResult ReadAnswerJournal(std::string_view fileName, std::string_view bytes, std::size_t fileSize = 0);
