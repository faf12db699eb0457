#pragma once

#include "platform/AnswerJournal.h"
#include "survey/FormatSettings.h"

#include <QString>

#include <functional>

class TResultsRecord;

// Keeps each examination's record in a file of its own, in a per-user folder.
// Every save replaces the file atomically: a crash leaves either the previous
// complete version or the new one. Beside the record, the examination's
// answer journal gets one line per confirmed answer.
class TRecordStore
{
public:
    // folder empty: the standard one (Documents/TORVEL.12Viri).
    explicit TRecordStore(const QString &folder = QString());
    virtual ~TRecordStore() = default;
    TRecordStore(const TRecordStore &) = delete;
    TRecordStore &operator=(const TRecordStore &) = delete;

    static QString DefaultFolder();
    QString Folder() const { return m_folder; }

    // Starts a new examination: the next saves go to a new file named after
    // the registration's date and time and the subject code in a safe form,
    // and the next answers to a new journal. The previous journal is synced
    // and closed; answers it could not take are dropped, so whoever begins a
    // new examination offers them first (HasUnsavedExamination).
    void BeginExamination(const TDate &date, double timeOfDay, const QString &subjectCode);
    // Writes the record, every entry followed by CR LF, in UTF-8, and syncs
    // the journal. Returns false and keeps the reason when it could not be written.
    bool Save(const TResultsRecord &record);
    // Told after each save that reached the disk (the delivery to a shared
    // folder follows it); empty: nobody.
    std::function<void()> Saved;
    // Writes the record again where the failed save was to go (the
    // examination it belongs to, even when another has begun since).
    bool SaveAgain(const TResultsRecord &record);
    // Writes the record to a file the examiner chose, atomically; false and
    // the reason when it could not be written.
    static bool SaveCopy(const TResultsRecord &record, const QString &path, QString &reason);

    // Whether the latest state of the record is not on disk: the most recent
    // save failed. A later save that succeeds clears it.
    bool HasUnsavedRecord() const { return !m_error.isEmpty(); }
    QString LastError() const { return m_error; } // why the most recent save failed; empty when it did not
    // The name of the file the failed save was to write.
    QString UnsavedFileName() const;
    // Whether the most recent save reached the disk (false before any save).
    bool LastSaveSucceeded() const { return m_lastSaveOk; }
    QString CurrentFile() const { return m_current.File; } // full path, empty before the first save

    // Appends one confirmed answer to the examination's journal; the line has
    // reached the OS when this returns, unless the folder cannot be written
    // (then it is kept and written with the next answer that can be).
    void JournalAnswer(const TJournalAnswer &answer);
    // Syncs the journal to disk (with each save, and when the window closes),
    // creating it first when its lines have waited for the folder; true when
    // no answer waits in memory any more.
    bool SyncJournal();
    QString JournalFile() const { return m_journal.Path(); } // empty before the first answer
    // The answers of the examination that the journal's file could not take
    // yet, and why (empty when none waits).
    int WaitingJournalAnswers() const { return m_journal.QueuedAnswers(); }
    QString JournalError() const;
    // The examination's whole journal as its file holds it once every line is in.
    QByteArray JournalContents() const { return m_journal.Contents(); }
    // The name the examination's journal has, or will have.
    QString JournalFileName() const;
    // Writes the examination's whole journal (what is on disk and what waits)
    // to a file the examiner chose, atomically; false and the reason when it
    // could not be written. Nothing to write when no answer was journalled.
    bool SaveJournalCopy(const QString &path, QString &reason) const;

    // Whether anything of the examination is only in memory: the latest
    // state of the record, or answers the journal could not take.
    bool HasUnsavedExamination() const { return HasUnsavedRecord() || WaitingJournalAnswers() > 0; }
    // The file holding an earlier state of the unsaved record (part 1, when
    // part 2's save failed); empty when none is on disk.
    QString UnsavedRecordEarlierFile() const { return HasUnsavedRecord() ? m_failed.File : QString(); }
    // The examiner has kept the unsaved state elsewhere or let it go: the
    // alarm is cleared and the waiting journal lines are dropped.
    void ForgetUnsaved();

    // The subject code reduced to letters, digits, '-' and '_', bounded in length.
    static QString SafeCodePart(const QString &subjectCode);

protected:
    // Writes the record's bytes to the examination's file (a stand-in for a
    // full disk overrides it).
    virtual bool WriteAndReplace(const QByteArray &bytes, QString &reason);

private:
    // What names one examination's files.
    struct TExamination
    {
        QString Stem;    // file name without extension
        QString File;    // the record's full path, empty before its first save
        int Counter = 1; // the name's counter, reserved by the journal or the record
    };

    bool OpenJournal();
    bool OpenJournalIfWaiting();

    QString m_folder;
    TExamination m_current;
    TExamination m_failed; // the examination whose latest save failed
    QString m_error;
    bool m_lastSaveOk = false;
    TAnswerJournal m_journal;
    QString m_journalOpenError; // why the journal could not be created; empty once it is
};
