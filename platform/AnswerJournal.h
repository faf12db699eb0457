#pragma once

#include <QByteArray>
#include <QString>

// One confirmed answer as the journal keeps it.
struct TJournalAnswer
{
    int Part = 1;               // 1 or 2
    int Pair = 1;               // ordinal of the pair within its part, 1..66
    int LeftFactor = 1;         // the factor shown on the left (the matrix row)
    int RightFactor = 2;        // the factor shown on the right (the matrix column)
    int Score = 0;              // what the row's cell got, 1..9
    long long Milliseconds = 0; // from the pair being shown to its confirmation
};

// An append-only text file, one line per answer, UTF-8, each line ending in
// CR LF, after a header line naming the columns; the columns are separated by
// one tab. Every line is handed to the OS as it is appended; what the OS
// refuses (a full disk) is kept, in order, and handed over with the next line.
class TAnswerJournal
{
public:
    TAnswerJournal() = default;
    ~TAnswerJournal();
    TAnswerJournal(const TAnswerJournal &) = delete;
    TAnswerJournal &operator=(const TAnswerJournal &) = delete;

    static QByteArray HeaderLine();
    static QByteArray LineFor(const TJournalAnswer &answer);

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
    QByteArray Contents() const { return HeaderLine() + m_answers; }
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
