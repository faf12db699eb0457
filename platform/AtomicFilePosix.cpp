#include "platform/AtomicFile.h"
#include "platform/AtomicFileOs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The record files' system calls on POSIX systems.

namespace AtomicFile {

namespace {

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// Creates the missing parents of a folder, outermost first; on failure the
// reason names the first one that could not be made and the system's error.
bool EnsureParents(const QString &folder, QString &reason)
{
    QStringList missing;
    struct stat st {};
    for (QString parent = QFileInfo(folder).absolutePath(); ::stat(Native(parent).constData(), &st) != 0;) {
        missing.prepend(parent);
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            break;
        parent = up;
    }
    for (const QString &parent : missing) {
        if (::mkdir(Native(parent).constData(), 0777) != 0 && errno != EEXIST) {
            reason = FolderReason(parent, OsText(errno));
            return false;
        }
    }
    return true;
}

// Opens a new temporary file beside the target, never one that exists: a
// temporary file left by a crash is neither reused nor overwritten.
int CreateTemp(const QString &folder, const QString &targetName, QString &tempPath, int &error)
{
    static std::atomic<unsigned> counter{0};
    const QString prefix = folder + QLatin1Char('/') + TempPrefix(targetName)
                           + QString::number(::getpid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < 1000; ++attempt) {
        tempPath = prefix + QString::number(++counter);
        const int fd = ::open(Native(tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    error = errno;
    tempPath.clear();
    return -1;
}

int WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

// The common reasons in the examiner's language, then the system's own text.
TOsError FromRuntimeError(int error)
{
    return static_cast<TOsError>(error);
}

QString OsText(TOsError code)
{
    const int error = static_cast<int>(code);
    const char *russian = nullptr;
    switch (error) {
    case EACCES:
    case EPERM:
        russian = "нет прав на запись";
        break;
    case ENOSPC:
        russian = "на диске нет места";
        break;
    case EROFS:
        russian = "файловая система доступна только для чтения";
        break;
    case EDQUOT:
        russian = "превышена дисковая квота";
        break;
    case EIO:
        russian = "ошибка ввода-вывода";
        break;
    case ENOENT:
        russian = "папка не найдена";
        break;
    case ENOTDIR:
        russian = "путь к папке занят файлом";
        break;
    default:
        break;
    }
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    return russian ? QString::fromUtf8(russian) + QStringLiteral(" (") + system + QLatin1Char(')') : system;
}

bool RefusedByFolder(TOsError error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

TOsError NamesTakenError()
{
    return EEXIST;
}

// Creates the folder when it is missing: its parents as usual, the folder
// itself for the user alone (the files hold subjects' names). A folder that
// exists keeps the permissions it has.
bool EnsureFolder(const QString &folder, QString &reason)
{
    struct stat st {};
    if (::stat(Native(folder).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        reason = FolderReason(folder, OsText(ENOTDIR));
        return false;
    }
    if (!EnsureParents(folder, reason))
        return false;
    if (::mkdir(Native(folder).constData(), 0700) != 0) {
        const int error = errno;
        if (error == EEXIST && ::stat(Native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return true; // made by another run just now
        reason = FolderReason(folder, OsText(error == EEXIST ? ENOTDIR : error));
        return false;
    }
    ::chmod(Native(folder).constData(), 0700); // the umask may have taken more away
    return true;
}

// Writes the bytes into a new temporary file beside the target, synced and
// closed, readable by the user alone. Returns 0 or an errno; `creating` says
// whether the file could not even be made.
TOsError WriteTemp(const QString &folder, const QString &targetName, const QByteArray &bytes, QString &tempPath,
                   bool &creating)
{
    int error = 0;
    const int fd = CreateTemp(folder, targetName, tempPath, error);
    creating = fd < 0;
    if (creating)
        return error;
    ::fchmod(fd, 0600); // exactly the user's, whatever the umask
    error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(Native(tempPath).constData());
    return error;
}

// Makes the renaming itself durable. Some file systems cannot sync a folder
// (EINVAL); there the file's own sync is all there is.
TOsError SyncFolder(const QString &folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == EINVAL ? 0 : error;
}

// A hard link fails when the name exists, so two runs cannot take the same
// one. Where the file system has no hard links, the name is reserved by an
// exclusive create and then replaced.
TOsError ClaimName(const QString &tempPath, const QString &path, bool &taken)
{
    taken = false;
    if (::link(Native(tempPath).constData(), Native(path).constData()) == 0) {
        ::unlink(Native(tempPath).constData());
        return 0;
    }
    taken = errno == EEXIST;
    if (taken || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK))
        return errno;
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        taken = errno == EEXIST;
        return errno;
    }
    ::close(fd);
    if (::rename(Native(tempPath).constData(), Native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(Native(path).constData());
        return error;
    }
    return 0;
}

// Replaces the target by the complete temporary file in one step.
TOsError MoveOver(const QString &tempPath, const QString &target)
{
    return ::rename(Native(tempPath).constData(), Native(target).constData()) == 0 ? 0 : errno;
}

void RemoveFile(const QString &path)
{
    ::unlink(Native(path).constData());
}

// A signal 0 is checked and never sent; a process of another user's refuses
// it (EPERM), and a temporary in the user's own folder is none of its.
bool ProcessRunning(unsigned long long id)
{
    if (id == 0 || id > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(id), 0) == 0;
}

} // namespace AtomicFile

namespace JournalFile {

int OpenNew(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
}

long long WriteSome(int fd, const char *data, qsizetype size)
{
    return ::write(fd, data, static_cast<size_t>(size));
}

void SyncFile(int fd)
{
    ::fsync(fd);
}

void CloseFile(int fd)
{
    ::close(fd);
}

} // namespace JournalFile
