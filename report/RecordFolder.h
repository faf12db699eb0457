#pragma once

#include "records/Leftovers.h"
#include "records/RecordReader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a file read as an examination is: a record, or what a run that ended
// in the middle of its work left, which the questionnaire's next start
// recovers or keeps: a store temporary that never got its record's name, or
// an answer journal without its record.
enum TLoadedKind { lkRecord, lkTemporary, lkJournal };

// One record file as the examiner's tool found it: read, or refused with the
// reason (which names the file and, where it can, the line).
struct TLoadedRecord
{
    QString Path;
    TLoadedKind Kind = lkRecord;
    std::optional<TExamination> Examination;
    std::optional<TJournalFile> Journal; // the answer journal beside it, when there and readable
    QString Refusal;                       // the record's refusal
    QString JournalRefusal;                // a journal that is there but could not be read
    QStringList Copies;                    // other files that hold the same examination (MergeCopies)
    QStringList EarlierCopies;             // files that hold it as saved after part 1 (MergeCopies)
    QStringList SameCode;                  // other examinations' files with the same stored code (FlagSharedCodes)
    bool PlainFile = false;                // read as a regular file that is no link (NamesARecordRead)

    bool Ok() const { return Examination.has_value(); }
    bool Recoverable() const { return Kind != lkRecord; }
};

// Reads one file as a record, and its answer journal. A store temporary of a
// record is read as the record it was to become (its stamp and journal
// that record's); an answer journal whose record is not beside it gives the
// examination rebuilt from its answers; any other name is read as a record.
TLoadedRecord LoadRecordFile(const QString &path);

// For the list and standard error: "не завершено, можно восстановить: " and
// what a recoverable file holds (empty for a record file).
QString RecoverableState(const TLoadedRecord &record);

// Every record under the paths: a file is read as it is; a folder is searched
// with its subfolders, and of its files the records are read, and what a run
// that ended in the middle of its work left: the store temporaries of
// records, and the answer journals without their record (a journal whose
// record's temporary reads as a record goes with that temporary instead).
// Other journals, other temporaries and anything else are passed over. A
// path that does not exist is listed as refused, and so is every entry of a
// folder that looks like a record or may hide records but cannot be read: a
// FIFO, a link that leads nowhere or round in a loop, a folder without
// permission, a name that is not UTF-8, a path longer than the system opens.
// Sorted by the registration's moment from the file name, then by path.
std::vector<TLoadedRecord> LoadRecords(const QStringList &paths);

// What LoadRecords does after reading its files one by one (LoadRecordFile):
// drops the answer journals whose record's store temporary was read, as
// that temporary holds the examination. For a reader that reads the files
// itself, in LoadRecords' order.
void DropJournalsOfReadTemporaries(std::vector<TLoadedRecord> &records);

// Folds copies of one record (read records with the same
// ExaminationIdentity, in two folders or under two names) into the first of
// them, whose Copies then name the others' paths, in order. Refused files
// and different examinations that share a code stay rows of their own.
// A record saved after part 1 whose complete state is read too
// (IsEarlierState: a delivered copy of an earlier save) is folded into that
// complete record, whose EarlierCopies then name it.
void MergeCopies(std::vector<TLoadedRecord> &records);

// After MergeCopies: gives each read examination whose stored subject code
// (byte for byte, not empty) another examination has too the paths of those
// others in SameCode. True when any code is shared.
bool FlagSharedCodes(std::vector<TLoadedRecord> &records);

// One line per shared code for standard error: the code and the files of
// the examinations that have it.
QStringList SharedCodeLines(const std::vector<TLoadedRecord> &records);

// The testing room's workstation a file came from: the first folder under
// the opened folder (of `roots`, the deepest that holds it) that the file
// lies in, as a share holds <share>/<workstation>/; empty for a file at the
// top of an opened folder or outside them all.
QString WorkstationOf(const QString &path, const QStringList &roots);

// The files that LoadRecords would read, in its order; and the paths that
// do not exist. Besides the records and what a dead run left, a folder's
// list holds what it cannot read and must name: FIFOs and links named as
// records, folders it may not enter, paths longer than the system opens. Entries whose names are not
// UTF-8 (folders, or named as records) come back refused in `unnamed`.
QStringList FindRecordFiles(const QStringList &paths, QStringList *missing = nullptr,
                            std::vector<TLoadedRecord> *unnamed = nullptr);
