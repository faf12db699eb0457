#include "platform/AnswerJournal.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

int OpenNew(const QString &path)
{
#ifdef Q_OS_WIN
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
#endif
}

long long WriteSome(int fd, const char *data, qsizetype size)
{
#ifdef Q_OS_WIN
    return ::_write(fd, data, static_cast<unsigned>(size));
#else
    return ::write(fd, data, static_cast<size_t>(size));
#endif
}

void SyncFile(int fd)
{
#ifdef Q_OS_WIN
    ::_commit(fd);
#else
    ::fsync(fd);
#endif
}

void CloseFile(int fd)
{
#ifdef Q_OS_WIN
    ::_close(fd);
#else
    ::close(fd);
#endif
}

} // namespace

TAnswerJournal::~TAnswerJournal()
{
    Close();
}

QByteArray TAnswerJournal::HeaderLine()
{
    return QByteArrayLiteral("Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n");
}

QByteArray TAnswerJournal::LineFor(const TJournalAnswer &answer)
{
    QByteArray line;
    for (const long long value : {static_cast<long long>(answer.Part), static_cast<long long>(answer.Pair),
                                  static_cast<long long>(answer.LeftFactor),
                                  static_cast<long long>(answer.RightFactor), static_cast<long long>(answer.Score)}) {
        line += QByteArray::number(value);
        line += '\t';
    }
    line += QByteArray::number(answer.Milliseconds < 0 ? 0 : answer.Milliseconds);
    line += "\r\n";
    return line;
}

TAnswerJournal::TCreated TAnswerJournal::Create(const QString &path)
{
    // The lines that waited for the file stay queued behind the header.
    if (m_fd >= 0)
        Close();
    const int fd = OpenNew(path);
    if (fd < 0) {
        m_lastError = errno;
        return m_lastError == EEXIST ? TCreated::NameTaken : TCreated::Failed;
    }
    m_fd = fd;
    m_path = path;
    m_queued.prepend(HeaderLine());
    m_headerQueued = HeaderLine().size();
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
    return static_cast<int>(m_queued.count('\n')) - (m_headerQueued > 0 ? 1 : 0);
}

void TAnswerJournal::DropQueued()
{
    m_queued.clear();
    m_headerQueued = 0;
}

bool TAnswerJournal::Flush()
{
    if (m_fd < 0)
        return m_queued.isEmpty();
    qsizetype done = 0;
    while (done < m_queued.size()) {
        const long long written = WriteSome(m_fd, m_queued.constData() + done, m_queued.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_lastError = written < 0 ? errno : ENOSPC;
            break; // a full disk: the rest waits for the next line
        }
        done += static_cast<qsizetype>(written);
    }
    m_queued.remove(0, done);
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
    SyncFile(m_fd);
}

void TAnswerJournal::Close()
{
    if (m_fd >= 0) {
        Sync();
        CloseFile(m_fd);
    }
    m_fd = -1;
    m_path.clear();
    m_queued.clear();
    m_answers.clear();
    m_headerQueued = 0;
    m_lastError = 0;
}
