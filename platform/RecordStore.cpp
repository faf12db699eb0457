#include "platform/RecordStore.h"

#include "survey/ResultsRecord.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qsizetype MaxCodeLength = 40;
constexpr qint64 MsPerDay = 86'400'000;
constexpr int MaxCounter = 9999;

// "YYYY-MM-DD_HHMMSS_<code>": sorts by the registration's moment. The time is
// taken to the nearest millisecond and the milliseconds dropped, as every
// time text of the program does.
QString StemFor(const TDate &date, double timeOfDay, const QString &subjectCode)
{
    qint64 ms = std::isfinite(timeOfDay) ? std::llround(timeOfDay * MsPerDay) : 0;
    ms = std::clamp<qint64>(ms, 0, MsPerDay - 1);
    const int seconds = static_cast<int>(ms / 1000);
    return QString::asprintf("%04d-%02d-%02d_%02d%02d%02d_", std::clamp(date.Year, 0, 9999),
                             std::clamp(date.Month, 0, 99), std::clamp(date.Day, 0, 99),
                             seconds / 3600, seconds / 60 % 60, seconds % 60)
           + TRecordStore::SafeCodePart(subjectCode);
}

QString NameWithCounter(const QString &stem, int counter)
{
    return counter == 1 ? stem + QStringLiteral(".txt")
                        : stem + QLatin1Char('_') + QString::number(counter) + QStringLiteral(".txt");
}

// The prefix of every temporary file that belongs to the file `name`. The
// leading dot keeps it from ever being taken for a record file.
QString TempPrefix(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".tmp-");
}

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name is taken when a file of that name exists, or its journal does (an
// examination that has not saved its record yet), or a temporary file of it
// (another run is writing its first version, or a run that crashed left
// one): a new examination then takes the next counter. `ownJournal` and
// `ownTemp` are this examination's own.
bool NameTaken(const QString &folder, const QString &name, const QString &ownTemp, const QString &ownJournal = {})
{
    if (Exists(folder + QLatin1Char('/') + name))
        return true;
    const QString journal = folder + QLatin1Char('/') + TRecordStore::JournalNameFor(name);
    if (journal != ownJournal && Exists(journal))
        return true;
    // A prefix test without case, as the name filter made it; a wildcard filter
    // compiles a regular expression on every call.
    const QString prefix = TempPrefix(name);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString entry = QFileInfo(it.next()).fileName();
        if (entry != ownTemp && entry.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString FolderReason(const QString &folder, const QString &osText)
{
    return QStringLiteral("Не удалось создать папку «%1»: %2").arg(QDir::toNativeSeparators(folder), osText);
}

QString NoAccessReason(const QString &folder, const QString &osText)
{
    return QStringLiteral("Нет доступа к папке «%1»: %2").arg(QDir::toNativeSeparators(folder), osText);
}

QString WriteReason(const QString &file, const QString &osText)
{
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(file), osText);
}

#ifndef Q_OS_WIN

// The system's error number; 0 is success.
using TError = int;

// The common reasons in the examiner's language, then the system's own text.
QString OsText(int error)
{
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

// Writes the bytes into a new temporary file beside the target, synced and
// closed, readable by the user alone. Returns 0 or an errno; `creating` says
// whether the file could not even be made.
int WriteTemp(const QString &folder, const QString &targetName, const QByteArray &bytes, QString &tempPath,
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

// No file could be made in the folder: no access to it, or another reason
// about the file itself.
QString CreateReason(const QString &folder, const QString &file, int error)
{
    return (error == EACCES || error == EPERM || error == EROFS) ? NoAccessReason(folder, OsText(error))
                                                                 : WriteReason(file, OsText(error));
}

// Makes the renaming itself durable. Some file systems cannot sync a folder
// (EINVAL); there the file's own sync is all there is.
int SyncFolder(const QString &folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == EINVAL ? 0 : error;
}

// Gives the complete temporary file the first free name, exclusively: a hard
// link fails when the name exists, so two runs cannot take the same one and
// the name never shows an incomplete file. Where the file system has no hard
// links, the name is reserved by an exclusive create and then replaced.
// The search starts at `counter`, the one the examination's journal has
// reserved. Returns 0 and the chosen path and counter, or an errno.
int PublishNew(const QString &folder, const QString &stem, const QString &tempPath, const QString &ownJournal,
               int &counter, QString &file)
{
    const QString ownTemp = QFileInfo(tempPath).fileName();
    for (; counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(stem, counter);
        if (NameTaken(folder, name, ownTemp, ownJournal))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (::link(Native(tempPath).constData(), Native(path).constData()) == 0) {
            ::unlink(Native(tempPath).constData());
            file = path;
            return 0;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return errno;
        const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        ::close(fd);
        if (::rename(Native(tempPath).constData(), Native(path).constData()) != 0) {
            const int error = errno;
            ::unlink(Native(path).constData());
            return error;
        }
        file = path;
        return 0;
    }
    return EEXIST;
}

// Replaces the target by the complete temporary file in one step.
int MoveOver(const QString &tempPath, const QString &target)
{
    return ::rename(Native(tempPath).constData(), Native(target).constData()) == 0 ? 0 : errno;
}

void RemoveFile(const QString &path)
{
    ::unlink(Native(path).constData());
}

#else

// The system's error code; 0 (ERROR_SUCCESS) is success.
using TError = DWORD;

// The common reasons in the examiner's language, then the system's own text
// (in the language of the system's installation).
QString OsText(DWORD error)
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

// Writes the bytes into a new temporary file beside the target, flushed to
// the disk and closed. Returns 0 or the system's error; `creating` says
// whether the file could not even be made.
DWORD WriteTemp(const QString &folder, const QString &targetName, const QByteArray &bytes, QString &tempPath,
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

// No file could be made in the folder: no access to it, or another reason
// about the file itself.
QString CreateReason(const QString &folder, const QString &file, DWORD error)
{
    return (error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_WRITE_PROTECT)
               ? NoAccessReason(folder, OsText(error))
               : WriteReason(file, OsText(error));
}

// The renames are written through to the disk (MOVEFILE_WRITE_THROUGH): the
// folder needs no sync of its own.
DWORD SyncFolder(const QString &)
{
    return 0;
}

// Gives the complete temporary file the first free name, exclusively: a move
// without leave to replace fails when the name exists, so two runs cannot
// take the same one and the name never shows an incomplete file. The search
// starts at `counter`, the one the examination's journal has reserved.
// Returns 0 and the chosen path and counter, or the system's error.
DWORD PublishNew(const QString &folder, const QString &stem, const QString &tempPath, const QString &ownJournal,
                 int &counter, QString &file)
{
    const QString ownTemp = QFileInfo(tempPath).fileName();
    for (; counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(stem, counter);
        if (NameTaken(folder, name, ownTemp, ownJournal))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (::MoveFileExW(Native(tempPath).c_str(), Native(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
            file = path;
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

// Replaces the target by the complete temporary file in one step. A file that
// another program holds open for a moment (a virus scanner, the search
// indexer) refuses the replacement: a few tries within half a second.
DWORD MoveOver(const QString &tempPath, const QString &target)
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

#endif

// Writes the bytes to a file the examiner chose, atomically.
bool WriteCopy(const QByteArray &bytes, const QString &path, QString &reason)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QString tempPath;
    bool creating = false;
    TError error = WriteTemp(folder, target.fileName(), bytes, tempPath, creating);
    if (error != 0) {
        reason = creating ? CreateReason(folder, path, error) : WriteReason(path, OsText(error));
        return false;
    }
    error = MoveOver(tempPath, path);
    if (error != 0)
        RemoveFile(tempPath);
    else
        error = SyncFolder(folder);
    if (error != 0) {
        reason = WriteReason(path, OsText(error));
        return false;
    }
    return true;
}

// Why the journal could not take its lines, from the C library's error
// number that its file calls leave.
QString JournalReason(const QString &file, int error)
{
#ifdef Q_OS_WIN
    DWORD code = 0;
    switch (error) {
    case ENOSPC:
        code = ERROR_DISK_FULL;
        break;
    case EACCES:
        code = ERROR_ACCESS_DENIED;
        break;
    case ENOENT:
        code = ERROR_PATH_NOT_FOUND;
        break;
    case EEXIST:
        code = ERROR_FILE_EXISTS;
        break;
    default:
        return WriteReason(file, QString::fromLocal8Bit(std::strerror(error)));
    }
    return WriteReason(file, OsText(code));
#else
    return WriteReason(file, OsText(error));
#endif
}

} // namespace

TRecordStore::TRecordStore(const QString &folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder.isEmpty() ? DefaultFolder() : folder).absoluteFilePath()))
{
}

QString TRecordStore::DefaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/TORVEL.12Viri");
}

void TRecordStore::BeginExamination(const TDate &date, double timeOfDay, const QString &subjectCode)
{
    m_journal.Close();
    m_current = TExamination{StemFor(date, timeOfDay, subjectCode), QString(), 1};
}

QString TRecordStore::JournalNameFor(const QString &recordName)
{
    QString stem = recordName;
    if (stem.endsWith(QStringLiteral(".txt")))
        stem.chop(4);
    return stem + QStringLiteral(".journal.txt");
}

void TRecordStore::JournalAnswer(const TJournalAnswer &answer)
{
    // While the folder cannot be written, the lines are kept, in order.
    if (!m_journal.IsOpen())
        OpenJournal();
    m_journal.Append(TAnswerJournal::LineFor(answer));
}

// The journal takes the name its record has, or will have: the record's own
// once it is saved, else the first counter free of records, journals and
// temporary files, reserved by creating the journal exclusively.
bool TRecordStore::OpenJournal()
{
    if (m_current.Stem.isEmpty())
        return false;
    QString &reason = m_journalOpenError;
    reason.clear();
    if (!EnsureFolder(m_folder, reason))
        return false;
    for (int counter = m_current.Counter; counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(m_current.Stem, counter);
        if (m_current.File.isEmpty() && NameTaken(m_folder, name, QString()))
            continue;
        const QString journal = m_folder + QLatin1Char('/') + JournalNameFor(name);
        switch (m_journal.Create(journal)) {
        case TAnswerJournal::TCreated::Yes:
            m_current.Counter = counter;
            return true;
        case TAnswerJournal::TCreated::NameTaken:
            if (!m_current.File.isEmpty()) {
                // the record's own journal name is taken by a file of somebody else's
                reason = JournalReason(journal, m_journal.LastError());
                return false;
            }
            continue;
        case TAnswerJournal::TCreated::Failed:
            reason = JournalReason(journal, m_journal.LastError());
            return false;
        }
    }
    reason = JournalReason(m_folder + QLatin1Char('/') + JournalNameFor(NameWithCounter(m_current.Stem, MaxCounter)),
                           EEXIST);
    return false;
}

bool TRecordStore::OpenJournalIfWaiting()
{
    return m_journal.IsOpen() || !m_journal.HasQueued() || OpenJournal();
}

bool TRecordStore::SyncJournal()
{
    OpenJournalIfWaiting();
    m_journal.Sync();
    return !m_journal.HasQueued();
}

QString TRecordStore::JournalError() const
{
    if (!m_journal.HasQueued())
        return {};
    if (!m_journal.IsOpen())
        return m_journalOpenError;
    return JournalReason(m_journal.Path(), m_journal.LastError());
}

QString TRecordStore::JournalFileName() const
{
    return m_journal.IsOpen() ? QFileInfo(m_journal.Path()).fileName()
                              : JournalNameFor(NameWithCounter(m_current.Stem, m_current.Counter));
}

bool TRecordStore::SaveJournalCopy(const QString &path, QString &reason) const
{
    return !m_journal.HasAnswers() || WriteCopy(m_journal.Contents(), path, reason);
}

void TRecordStore::ForgetUnsaved()
{
    m_error.clear();
    m_failed = TExamination{};
    m_journal.DropQueued();
}

// Letters and digits of any script stay, after composing each letter with its
// accents (NFC), so that a "Й" typed as "И" plus a breve stays one letter;
// accents with nothing to compose with are dropped. '-' stays. Every other
// character - separators, dots, blanks, control and format characters,
// symbols, lone surrogates - and '_' itself become one '_' per run, never at
// either end. None of what remains is special to Windows or Linux file
// systems, and the name begins with the date, so no reserved device name
// ("CON") can arise. At most 40 UTF-16 units, cut before a whole character.
QString TRecordStore::SafeCodePart(const QString &subjectCode)
{
    const QString code = subjectCode.normalized(QString::NormalizationForm_C);
    QString safe;
    bool gap = false;
    for (qsizetype i = 0; i < code.size();) {
        char32_t ch = code.at(i).unicode();
        qsizetype units = 1;
        if (code.at(i).isHighSurrogate() && i + 1 < code.size() && code.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(code.at(i), code.at(i + 1));
            units = 2;
        }
        const QStringView character = QStringView(code).mid(i, units);
        i += units;
        if (QChar::isMark(ch))
            continue;
        if (!QChar::isLetterOrNumber(ch) && ch != U'-') {
            gap = !safe.isEmpty();
            continue;
        }
        const qsizetype needed = (gap ? 1 : 0) + units;
        if (safe.size() + needed > MaxCodeLength)
            break;
        if (gap)
            safe += QLatin1Char('_');
        safe += character;
        gap = false;
    }
    return safe.isEmpty() ? QStringLiteral("subject") : safe;
}

bool TRecordStore::Save(const TResultsRecord &record)
{
    if (m_current.Stem.isEmpty()) {
        // Saved before any registration was announced: name it after now.
        const QDateTime now = QDateTime::currentDateTime();
        const TDate today{now.date().year(), now.date().month(), now.date().day()};
        BeginExamination(today, now.time().msecsSinceStartOfDay() / double(MsPerDay), QString());
    }
    OpenJournalIfWaiting();
    m_journal.Sync();
    const std::string text = record.Text();
    QString reason;
    m_lastSaveOk = WriteAndReplace(QByteArray(text.data(), static_cast<qsizetype>(text.size())), reason);
    m_error = m_lastSaveOk ? QString() : reason;
    if (!m_lastSaveOk)
        m_failed = m_current;
    return m_lastSaveOk;
}

QString TRecordStore::UnsavedFileName() const
{
    return m_failed.File.isEmpty() ? NameWithCounter(m_failed.Stem, m_failed.Counter)
                                   : QFileInfo(m_failed.File).fileName();
}

bool TRecordStore::SaveAgain(const TResultsRecord &record)
{
    if (HasUnsavedRecord() && m_failed.Stem != m_current.Stem) {
        m_journal.Close();
        m_current = m_failed;
    }
    return Save(record);
}

bool TRecordStore::WriteAndReplace(const QByteArray &bytes, QString &reason)
{
    if (!EnsureFolder(m_folder, reason))
        return false;

    QString &current = m_current.File;
    const QString targetName =
        current.isEmpty() ? NameWithCounter(m_current.Stem, m_current.Counter) : QFileInfo(current).fileName();
    const QString shownTarget = current.isEmpty() ? m_folder + QLatin1Char('/') + targetName : current;
    QString tempPath;
    bool creating = false;
    TError error = WriteTemp(m_folder, targetName, bytes, tempPath, creating);
    if (error != 0) {
        reason = creating ? CreateReason(m_folder, shownTarget, error) : WriteReason(shownTarget, OsText(error));
        return false;
    }

    if (current.isEmpty()) {
        QString file;
        error = PublishNew(m_folder, m_current.Stem, tempPath, m_journal.Path(), m_current.Counter, file);
        if (error != 0) {
            RemoveFile(tempPath);
            reason = WriteReason(shownTarget, OsText(error));
            return false;
        }
        current = file;
    } else {
        error = MoveOver(tempPath, current);
        if (error != 0) {
            RemoveFile(tempPath);
            reason = WriteReason(current, OsText(error));
            return false;
        }
    }

    error = SyncFolder(m_folder);
    if (error != 0) {
        reason = WriteReason(current, OsText(error));
        return false;
    }
    return true;
}

bool TRecordStore::SaveCopy(const TResultsRecord &record, const QString &path, QString &reason)
{
    const std::string text = record.Text();
    return WriteCopy(QByteArray(text.data(), static_cast<qsizetype>(text.size())), path, reason);
}

