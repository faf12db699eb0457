#include "platform/AnswerJournal.h"

#include "platform/AtomicFile.h"

#include <cerrno>

TAnswerJournal::~TAnswerJournal()
{
    Close();
}

TAnswerJournal::TCreated TAnswerJournal::Create(const QString &path)
{
    Close();
    const int fd = JournalFile::OpenNew(path);
    if (fd < 0)
        return errno == EEXIST ? TCreated::NameTaken : TCreated::Failed;
    m_fd = fd;
    m_path = path;
    m_queued.prepend(QByteArray::fromStdString(JournalHeaderLine()));
    return TCreated::Yes;
}

void TAnswerJournal::Append(const QByteArray &line)
{
    m_queued += line;
    Flush();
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
        if (written <= 0)
            break; // a full disk: the rest waits for the next line
        done += static_cast<qsizetype>(written);
    }
    m_queued.remove(0, done);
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
        Sync();
        JournalFile::CloseFile(m_fd);
    }
    m_fd = -1;
    m_path.clear();
    m_queued.clear();
}
