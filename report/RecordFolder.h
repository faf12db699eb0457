#pragma once

#include "records/RecordReader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One record file as the examiner's tool found it: read, or refused with the
// reason (which names the file and, where it can, the line).
struct TLoadedRecord
{
    QString Path;
    std::optional<TExamination> Examination;
    std::optional<TJournalFile> Journal; // the answer journal beside it, when there and readable
    QString Refusal;                       // the record's refusal
    QString JournalRefusal;                // a journal that is there but could not be read

    bool Ok() const { return Examination.has_value(); }
};

// Reads one file as a record, whatever its name, and its answer journal.
TLoadedRecord LoadRecordFile(const QString &path);

// Every record under the paths: a file is read as it is; a folder is searched
// with its subfolders, and of its files only the records are read (answer
// journals, temporary files and anything else are passed over). A path that
// does not exist is listed as refused. Sorted by the registration's moment
// from the file name, then by path.
std::vector<TLoadedRecord> LoadRecords(const QStringList &paths);

// The files that LoadRecords would read, in its order; and the paths that
// do not exist.
QStringList FindRecordFiles(const QStringList &paths, QStringList *missing = nullptr);
