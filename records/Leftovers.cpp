/*
 * Sorts out what an interrupted save or examination leaves behind. It decides the fate of a
 * temporary record by comparing it with the record it was meant to become, tells whether a record
 * name is in use, and rebuilds an examination from its answer journal. The code here works on
 * bytes and names passed in and touches no files itself; the caller carries out the action
 * returned.
 */
#include "records/Leftovers.h"

#include "records/RecordNames.h"
#include "records/TextScan.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr int MatrixSize = TAnswerMatrix::Size;
// Each pair of different factors once: 12 factors would give 12 * 11 / 2 = 66.
constexpr int PairsPerPart = MatrixSize * (MatrixSize - 1) / 2;

// Only ASCII letters are folded; other bytes must match exactly.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// The part's matrix from its answers, and how many of its pairs were answered.
int FillPart(const TJournalFile &journal, int part, TAnswerMatrix &matrix)
{
    std::array<bool, MatrixSize * MatrixSize> answered{};
    int count = 0;
    for (const TJournalEntry &answer : journal.Answers) {
        const int row = answer.LeftFactor;
        const int column = answer.RightFactor;
        // The reader lets no other answer through; one made by hand is passed over.
        if (answer.Part != part || row < 1 || row > MatrixSize || column < 1 || column > MatrixSize || row == column
            || answer.Score < 1 || answer.Score > 9)
            continue;
        matrix(row, column) = static_cast<std::uint8_t>(answer.Score);
        // The mirrored cells add up to 10: a 7 for the row puts a 3 in the opposite cell. A
        // repeated pair overwrites both cells, so its last answer stands.
        matrix(column, row) = static_cast<std::uint8_t>(10 - answer.Score);
        // The smaller factor comes first, so a pair shown either way round has one index and is
        // counted once. With 12 factors, 2 and 5 in either order give 16.
        const auto pair = static_cast<std::size_t>((std::min(row, column) - 1) * MatrixSize + std::max(row, column) - 1);
        if (!answered.at(pair)) {
            answered.at(pair) = true;
            ++count;
        }
    }
    return count;
}

} // namespace

TLeftoverAction LeftoverAction(std::string_view temporaryBytes, std::size_t temporarySize,
                               const std::optional<std::string_view> &targetBytes)
{
    // Readability comes first: a temporary file that does not read as a record is left alone
    // whatever the target holds. After that, a free name is taken, an identical copy removed, and
    // a differing one given the next name.
    if (!ReadRecord("", temporaryBytes, temporarySize).Ok())
        return laLeave;
    if (!targetBytes)
        return laTakeName;
    return *targetBytes == temporaryBytes ? laRemove : laTakeNextName;
}

bool RecordNameTaken(const std::vector<std::string> &entries, std::string_view name,
                     std::string_view ownTemporary)
{
    const std::string journal = JournalFileNameFor(name);
    const std::string prefix = TemporaryFilePrefix(name);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string &entry) {
        // A journal or another temporary file holds the name even when the record does not exist
        // yet. The caller's own temporary is passed over, or it would make its own name look
        // taken.
        return entry == name || entry == journal || (entry != ownTemporary && StartsWithNoCase(entry, prefix));
    });
}

TExamination ExaminationFromJournal(std::string_view journalFileName, const TJournalFile &journal)
{
    TExamination exam;
    exam.FileName = std::string(journalFileName);
    exam.Stamp = StampFromFileName(journalFileName);
    // Without a stamp in the name, the date, the time and the subject code are not filled in.
    if (exam.Stamp) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%02d.%02d.%04d", exam.Stamp->Day, exam.Stamp->Month,
                      exam.Stamp->Year);
        exam.DateText = text.data();
        std::snprintf(text.data(), text.size(), "%d:%02d:%02d", exam.Stamp->Hour, exam.Stamp->Minute,
                      exam.Stamp->Second);
        exam.StartTimeText = text.data();
        // "YYYY-MM-DD_HHMMSS_<code>[_N].journal.txt": the code follows the stamp.
        const std::optional<TRecordNameParts> parts =
            RecordNameParts(RecordFileNameForJournal(BaseName(journalFileName)));
        const std::size_t stampLength = RecordStem(*exam.Stamp, "").size();
        // The strict comparison leaves the code unset when nothing follows the stamp.
        if (parts && parts->Stem.size() > stampLength)
            exam.SubjectCode = parts->Stem.substr(stampLength);
    }
    TJournalRebuild rebuilt;
    rebuilt.PartOneAnswers = FillPart(journal, 1, exam.PartOne.Matrix);
    TRecordedPart partTwo;
    rebuilt.PartTwoAnswers = FillPart(journal, 2, partTwo.Matrix);
    // Part two is attached only when both parts are complete. Otherwise its answers show only in
    // the count, while part one's matrix is kept however few answers it has.
    if (rebuilt.PartOneAnswers == PairsPerPart && rebuilt.PartTwoAnswers == PairsPerPart)
        exam.PartTwo = std::move(partTwo);
    exam.Rebuilt = rebuilt;
    return exam;
}
