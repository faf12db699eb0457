#pragma once

#include "survey/FormatSettings.h"

#include <QString>

class TResultsRecord;

// Keeps each examination's record in a file of its own, in a per-user folder.
// Every save replaces the file atomically: a crash leaves either the previous
// complete version or the new one.
class TRecordStore
{
public:
    // folder empty: the standard one (Documents/TORVEL.12Viri).
    explicit TRecordStore(const QString &folder = QString());

    static QString DefaultFolder();
    QString Folder() const { return m_folder; }

    // Starts a new examination: the next saves go to a new file named after
    // the registration's date and time and the subject code in a safe form.
    void BeginExamination(const TDate &date, double timeOfDay, const QString &subjectCode);
    // Writes the record, every entry followed by CR LF, in UTF-8.
    // Returns false and keeps the reason when it could not be written.
    bool Save(const TResultsRecord &record);

    // Stays true once any save has failed, even when a later one succeeds, so
    // that the examiner is told when the window closes.
    bool HasFailed() const { return !m_error.isEmpty(); }
    QString LastError() const { return m_error; }   // the first failure's reason
    // Whether the most recent save reached the disk (false before any save).
    bool LastSaveSucceeded() const { return m_lastSaveOk; }
    QString CurrentFile() const { return m_file; }  // full path, empty before the first save

    // The subject code reduced to letters, digits, '-' and '_', bounded in length.
    static QString SafeCodePart(const QString &subjectCode);

private:
    bool Fail(const QString &reason);
    bool WriteAndReplace(const QByteArray &bytes, QString &reason);

    QString m_folder;
    QString m_stem;   // file name without extension, for the current examination
    QString m_file;
    QString m_error;
    bool m_lastSaveOk = false;
};
