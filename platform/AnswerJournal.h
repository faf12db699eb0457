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
    // not be written is dropped.
    void Close();
    bool HasQueued() const { return !m_queued.isEmpty(); }

private:
    int m_fd = -1;
    QString m_path;
    QByteArray m_queued;
};
