#include "platform/AtomicFile.h"
#include "platform/AtomicFileOs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// The record files' system calls on Windows: the Win32 file calls, and the C
// runtime's for the answer journal.

namespace AtomicFile {

namespace {

std::wstring Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

enum class TKind { Nothing, Folder, File };

// What stands at a path.
TKind KindOf(const QString &path)
{
    const DWORD attributes = ::GetFileAttributesW(Native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TKind::Nothing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TKind::Folder : TKind::File;
}

// Creates the missing parents of a folder, outermost first; on failure the
// reason names the first one that could not be made and the system's error.
bool EnsureParents(const QString &folder, QString &reason)
{
    QStringList missing;
    QString parent = QFileInfo(folder).absolutePath();
    TKind kind = TKind::Nothing;
    while ((kind = KindOf(parent)) == TKind::Nothing) {
        missing.prepend(parent);
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            break;
        parent = up;
    }
    if (kind == TKind::File) {
        reason = FolderReason(missing.isEmpty() ? folder : missing.first(), OsText(ERROR_DIRECTORY));
        return false;
    }
    for (const QString &made : missing) {
        if (!::CreateDirectoryW(Native(made).c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS && KindOf(made) == TKind::Folder)
                continue; // made by another run just now
            reason = FolderReason(made, OsText(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error));
            return false;
        }
    }
    return true;
}

// Opens a new temporary file beside the target, never one that exists: a
// temporary file left by a crash is neither reused nor overwritten.
HANDLE CreateTemp(const QString &folder, const QString &targetName, QString &tempPath, DWORD &error)
{
    static std::atomic<unsigned> counter{0};
    const QString prefix = folder + QLatin1Char('/') + TempPrefix(targetName)
                           + QString::number(::GetCurrentProcessId()) + QLatin1Char('-');
    for (int attempt = 0; attempt < 1000; ++attempt) {
        tempPath = prefix + QString::number(++counter);
        const HANDLE file = ::CreateFileW(Native(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    tempPath.clear();
    return INVALID_HANDLE_VALUE;
}

} // namespace

// The common reasons in the examiner's language, then the system's own text
// (in the language of the system's installation).
QString OsText(TOsError error)
{
    const char *russian = nullptr;
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        russian = "нет прав на запись";
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        russian = "файл занят другой программой";
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        russian = "на диске нет места";
        break;
    case ERROR_WRITE_PROTECT:
        russian = "файловая система доступна только для чтения";
        break;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        russian = "ошибка ввода-вывода";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        russian = "папка не найдена";
        break;
    case ERROR_DIRECTORY:
        russian = "путь к папке занят файлом";
        break;
    default:
        break;
    }
    wchar_t *buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString system = length > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                                : QStringLiteral("код %1").arg(error);
    ::LocalFree(buffer);
    if (system.endsWith(QLatin1Char('.')))
        system.chop(1); // a sentence of its own in the system's text, a part of ours here
    return russian ? QString::fromUtf8(russian) + QStringLiteral(" (") + system + QLatin1Char(')') : system;
}

TOsError FromRuntimeError(int error)
{
    switch (error) {
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    default:
        return 0;
    }
}

bool RefusedByFolder(TOsError error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_WRITE_PROTECT;
}

TOsError NamesTakenError()
{
    return ERROR_FILE_EXISTS;
}

// Creates the folder when it is missing, with the access list it inherits:
// inside the user's documents, the user's alone.
bool EnsureFolder(const QString &folder, QString &reason)
{
    switch (KindOf(folder)) {
    case TKind::Folder:
        return true;
    case TKind::File:
        reason = FolderReason(folder, OsText(ERROR_DIRECTORY));
        return false;
    case TKind::Nothing:
        break;
    }
    if (!EnsureParents(folder, reason))
        return false;
    if (!::CreateDirectoryW(Native(folder).c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && KindOf(folder) == TKind::Folder)
            return true; // made by another run just now
        reason = FolderReason(folder, OsText(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error));
        return false;
    }
    return true;
}

// Writes the bytes into a new temporary file beside the target, flushed to
// the disk and closed. Returns 0 or the system's error; `creating` says
// whether the file could not even be made.
TOsError WriteTemp(const QString &folder, const QString &targetName, const QByteArray &bytes, QString &tempPath,
                   bool &creating)
{
    DWORD error = 0;
    const HANDLE file = CreateTemp(folder, targetName, tempPath, error);
    creating = file == INVALID_HANDLE_VALUE;
    if (creating)
        return error;
    error = 0; // names taken on the way there
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && error == 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<qsizetype>(left, qsizetype(1) << 30));
        if (!::WriteFile(file, data, chunk, &written, nullptr))
            error = ::GetLastError();
        else if (written == 0)
            error = ERROR_WRITE_FAULT;
        data += written;
        left -= written;
    }
    if (error == 0 && !::FlushFileBuffers(file))
        error = ::GetLastError();
    if (!::CloseHandle(file) && error == 0)
        error = ::GetLastError();
    if (error != 0)
        ::DeleteFileW(Native(tempPath).c_str());
    return error;
}

// The renames are written through to the disk (MOVEFILE_WRITE_THROUGH): the
// folder needs no sync of its own.
TOsError SyncFolder(const QString &)
{
    return 0;
}

// A move without leave to replace fails when the name exists, so two runs
// cannot take the same one.
TOsError ClaimName(const QString &tempPath, const QString &path, bool &taken)
{
    taken = false;
    if (::MoveFileExW(Native(tempPath).c_str(), Native(path).c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = ::GetLastError();
    taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return error;
}

// Replaces the target by the complete temporary file in one step. A file that
// another program holds open for a moment (a virus scanner, the search
// indexer) refuses the replacement: a few tries within half a second.
TOsError MoveOver(const QString &tempPath, const QString &target)
{
    DWORD error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::MoveFileExW(Native(tempPath).c_str(), Native(target).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            break;
        ::Sleep(50);
    }
    return error;
}

void RemoveFile(const QString &path)
{
    ::DeleteFileW(Native(path).c_str());
}

// A process that cannot be opened is not there, or another user's; one that
// has ended signals its handle at once.
bool ProcessRunning(unsigned long long id)
{
    if (id == 0 || id > MAXDWORD)
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process)
        return false;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

} // namespace AtomicFile

namespace JournalFile {

int OpenNew(const QString &path)
{
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long long WriteSome(int fd, const char *data, qsizetype size)
{
    return ::_write(fd, data, static_cast<unsigned>(size));
}

void SyncFile(int fd)
{
    ::_commit(fd);
}

void CloseFile(int fd)
{
    ::_close(fd);
}

} // namespace JournalFile
