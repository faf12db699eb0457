#include "platform/RecordStore.h"

#include "survey/ResultsRecord.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>

#ifdef Q_OS_WIN
#include <QSaveFile>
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

// A name is taken when a file of that name exists, or when a temporary file
// of it does (another run is writing its first version, or a run that crashed
// left one): a new examination then takes the next counter.
bool NameTaken(const QString &folder, const QString &name, const QString &ownTemp)
{
    const QFileInfo target(folder + QLatin1Char('/') + name);
    if (target.exists() || target.isSymLink())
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

QString OsText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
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
    QDir().mkpath(QFileInfo(folder).absolutePath());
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
// Returns 0 and the chosen path, or an errno.
int PublishNew(const QString &folder, const QString &stem, const QString &tempPath, QString &file)
{
    const QString ownTemp = QFileInfo(tempPath).fileName();
    for (int counter = 1; counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(stem, counter);
        if (NameTaken(folder, name, ownTemp))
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

#endif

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
    m_stem = StemFor(date, timeOfDay, subjectCode);
    m_file.clear();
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

bool TRecordStore::Fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    m_lastSaveOk = false;
    return false;
}

bool TRecordStore::Save(const TResultsRecord &record)
{
    if (m_stem.isEmpty()) {
        // Saved before any registration was announced: name it after now.
        const QDateTime now = QDateTime::currentDateTime();
        const TDate today{now.date().year(), now.date().month(), now.date().day()};
        BeginExamination(today, now.time().msecsSinceStartOfDay() / double(MsPerDay), QString());
    }
    const std::string text = record.Text();
    QString reason;
    if (!WriteAndReplace(QByteArray(text.data(), static_cast<qsizetype>(text.size())), reason))
        return Fail(reason);
    m_lastSaveOk = true;
    return true;
}

#ifndef Q_OS_WIN

bool TRecordStore::WriteAndReplace(const QByteArray &bytes, QString &reason)
{
    if (!EnsureFolder(m_folder, reason))
        return false;

    const QString targetName = m_file.isEmpty() ? NameWithCounter(m_stem, 1) : QFileInfo(m_file).fileName();
    const QString shownTarget = m_file.isEmpty() ? m_folder + QLatin1Char('/') + targetName : m_file;
    QString tempPath;
    int error = 0;
    const int fd = CreateTemp(m_folder, targetName, tempPath, error);
    if (fd < 0) {
        reason = (error == EACCES || error == EPERM || error == EROFS) ? NoAccessReason(m_folder, OsText(error))
                                                                       : WriteReason(shownTarget, OsText(error));
        return false;
    }
    ::fchmod(fd, 0600); // exactly the user's, whatever the umask
    error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(Native(tempPath).constData());
        reason = WriteReason(shownTarget, OsText(error));
        return false;
    }

    if (m_file.isEmpty()) {
        QString file;
        error = PublishNew(m_folder, m_stem, tempPath, file);
        if (error != 0) {
            ::unlink(Native(tempPath).constData());
            reason = WriteReason(shownTarget, OsText(error));
            return false;
        }
        m_file = file;
    } else if (::rename(Native(tempPath).constData(), Native(m_file).constData()) != 0) {
        error = errno;
        ::unlink(Native(tempPath).constData());
        reason = WriteReason(m_file, OsText(error));
        return false;
    }

    error = SyncFolder(m_folder);
    if (error != 0) {
        reason = WriteReason(m_file, OsText(error));
        return false;
    }
    return true;
}

#else

// Windows: the first save reserves the name with an exclusive create, then
// QSaveFile writes a temporary file, flushes it to disk and replaces the
// target in one step. The folder keeps the ACLs it inherits.
bool TRecordStore::WriteAndReplace(const QByteArray &bytes, QString &reason)
{
    if (!QDir().mkpath(m_folder)) {
        reason = FolderReason(m_folder, QStringLiteral("отказано в доступе или путь занят файлом"));
        return false;
    }

    QString target = m_file;
    const bool first = target.isEmpty();
    for (int counter = 1; first && counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(m_stem, counter);
        if (NameTaken(m_folder, name, QString()))
            continue;
        QFile reserve(m_folder + QLatin1Char('/') + name);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserve.close();
            target = reserve.fileName();
            break;
        }
        if (!reserve.exists()) {
            reason = NoAccessReason(m_folder, reserve.errorString());
            return false;
        }
    }
    if (target.isEmpty()) {
        reason = WriteReason(m_folder, QStringLiteral("нет свободного имени файла"));
        return false;
    }

    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    if (!ok) {
        reason = WriteReason(target, out.errorString());
        out.cancelWriting();
        if (first)
            QFile::remove(target); // only the empty reservation is there
        return false;
    }
    m_file = target;
    return true;
}

#endif
