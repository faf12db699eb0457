/*
 * Queues answer lines in memory and pushes them to the file's descriptor, keeping whatever the OS
 * has not yet accepted. Append feeds two buffers: m_queued, which Flush shortens from the front as
 * bytes go out, and m_answers, which holds the lines until Close so that Contents can rebuild the
 * file. Lines may arrive before Create; they wait behind the header it puts in front.
 */
#include "platform/AnswerJournal.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>

TAnswerJournal::~TAnswerJournal()
{
    Close();
}

TAnswerJournal::TCreated TAnswerJournal::Create(const QString &path)
{
    // The lines that waited for the file stay queued behind the header.
    if (m_fd >= 0)
        Close();
    const int fd = JournalFile::OpenNew(path);
    if (fd < 0) {
        // On failure the queue is left as it was, so Create can be called again with another path.
        m_lastError = errno;
        return m_lastError == EEXIST ? TCreated::NameTaken : TCreated::Failed;
    }
    m_fd = fd;
    m_path = path;
    const QByteArray header = QByteArray::fromStdString(JournalHeaderLine());
    m_queued.prepend(header);
    m_headerQueued = header.size();
    return TCreated::Yes;
}

void TAnswerJournal::Append(const QByteArray &line)
{
    m_queued += line;
    m_answers += line;
    Flush();
}

int TAnswerJournal::QueuedAnswers() const
{
    // A line counts until its newline is out: with 30 bytes of the header and two answers queued
    // there are three newlines, less one for the header, so 2.
    return static_cast<int>(m_queued.count('\n')) - (m_headerQueued > 0 ? 1 : 0);
}

void TAnswerJournal::DropQueued()
{
    m_queued.clear();
    m_headerQueued = 0;
}

QByteArray TAnswerJournal::Contents() const
{
    return QByteArray::fromStdString(JournalHeaderLine()) + m_answers;
}

bool TAnswerJournal::Flush()
{
    if (m_fd < 0)
        return m_queued.isEmpty();
    qsizetype done = 0;
    while (done < m_queued.size()) {
        const long long written = JournalFile::WriteSome(m_fd, m_queued.constData() + done, m_queued.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_lastError = written < 0 ? errno : ENOSPC;
            break; // a full disk: the rest waits for the next line
        }
        done += static_cast<qsizetype>(written);
    }
    m_queued.remove(0, done);
    // If 50 bytes go out of a 40-byte header and a 20-byte answer, 10 stay queued and 40 - 50 is
    // clamped to 0.
    m_headerQueued = std::max<qsizetype>(0, m_headerQueued - done);
    if (m_queued.isEmpty())
        m_lastError = 0;
    return m_queued.isEmpty();
}

void TAnswerJournal::Sync()
{
    if (m_fd < 0)
        return;
    Flush();
    JournalFile::SyncFile(m_fd);
}

void TAnswerJournal::Close()
{
    if (m_fd >= 0) {
        // Must come before the resets below, as it needs both the descriptor and the queue.
        Sync();
        JournalFile::CloseFile(m_fd);
    }
    m_fd = -1;
    m_path.clear();
    m_queued.clear();
    m_answers.clear();
    m_headerQueued = 0;
    m_lastError = 0;
}
