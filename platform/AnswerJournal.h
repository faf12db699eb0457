#pragma once

#include "records/JournalFormat.h"

#include <QByteArray>
#include <QString>

// An append-only text file, one line per answer (records/JournalFormat.h),
// after a header line naming the columns. Every line is handed to the OS as
// it is appended; what the OS refuses (a full disk) is kept, in order, and
// handed over with the next line.
class TAnswerJournal
{
public:
    TAnswerJournal() = default;
    ~TAnswerJournal();
    TAnswerJournal(const TAnswerJournal &) = delete;
    TAnswerJournal &operator=(const TAnswerJournal &) = delete;

    enum class TCreated { Yes, NameTaken, Failed };
    // Creates the file, never one that exists, and queues the header in
    // front of whatever is queued. The file is readable by the user alone.
    TCreated Create(const QString &path);
    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }

    // Queues a line and hands everything queued to the OS.
    void Append(const QByteArray &line);
    // Hands what is queued to the OS; true when nothing is left queued.
    bool Flush();
    // Flushes, then has the OS write the file to disk.
    void Sync();
    // Syncs and closes; a new file is created for the next lines. What could
    // not be written is dropped: whoever owns the journal offers it first.
    void Close();
    bool HasQueued() const { return !m_queued.isEmpty(); }
    // The answer lines not yet wholly handed to the OS.
    int QueuedAnswers() const;
    // Whether any answer was appended since the journal was last closed.
    bool HasAnswers() const { return !m_answers.isEmpty(); }
    // What the file holds when every line is in: the header and every answer
    // line appended since the journal was last closed.
    QByteArray Contents() const;
    // Lets what waits go (the examiner kept it elsewhere or gave it up).
    void DropQueued();
    // The system's error number of the last refused write or create; 0 when none.
    int LastError() const { return m_lastError; }

private:
    int m_fd = -1;
    QString m_path;
    QByteArray m_queued;
    QByteArray m_answers;        // every answer line since the last close
    qsizetype m_headerQueued = 0; // how much of the header line is still queued
    int m_lastError = 0;
};
