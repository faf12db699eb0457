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
    QString reason;
#ifndef Q_OS_WIN
    if (!EnsureFolder(m_folder, reason))
        return false;
#else
    if (!QDir().mkpath(m_folder))
        return false;
#endif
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
            if (!m_current.File.isEmpty())
                return false; // the record's own journal name is taken by a file of somebody else's
            continue;
        case TAnswerJournal::TCreated::Failed:
            return false;
        }
    }
    return false;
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
    if (!m_journal.IsOpen() && m_journal.HasQueued())
        OpenJournal();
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

#ifndef Q_OS_WIN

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
    int error = WriteTemp(m_folder, targetName, bytes, tempPath, creating);
    if (error != 0) {
        reason = creating ? CreateReason(m_folder, shownTarget, error) : WriteReason(shownTarget, OsText(error));
        return false;
    }

    if (current.isEmpty()) {
        QString file;
        error = PublishNew(m_folder, m_current.Stem, tempPath, m_journal.Path(), m_current.Counter, file);
        if (error != 0) {
            ::unlink(Native(tempPath).constData());
            reason = WriteReason(shownTarget, OsText(error));
            return false;
        }
        current = file;
    } else if (::rename(Native(tempPath).constData(), Native(current).constData()) != 0) {
        error = errno;
        ::unlink(Native(tempPath).constData());
        reason = WriteReason(current, OsText(error));
        return false;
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
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const std::string text = record.Text();
    QString tempPath;
    bool creating = false;
    int error = WriteTemp(folder, target.fileName(), QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                          tempPath, creating);
    if (error != 0) {
        reason = creating ? CreateReason(folder, path, error) : WriteReason(path, OsText(error));
        return false;
    }
    if (::rename(Native(tempPath).constData(), Native(path).constData()) != 0) {
        error = errno;
        ::unlink(Native(tempPath).constData());
    } else {
        error = SyncFolder(folder);
    }
    if (error != 0) {
        reason = WriteReason(path, OsText(error));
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

    QString target = m_current.File;
    const bool first = target.isEmpty();
    for (int &counter = m_current.Counter; first && counter <= MaxCounter; ++counter) {
        const QString name = NameWithCounter(m_current.Stem, counter);
        if (NameTaken(m_folder, name, QString(), m_journal.Path()))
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
    m_current.File = target;
    return true;
}

bool TRecordStore::SaveCopy(const TResultsRecord &record, const QString &path, QString &reason)
{
    const std::string text = record.Text();
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    const bool ok = out.open(QIODevice::WriteOnly)
                    && out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())
                    && out.commit();
    if (!ok)
        reason = WriteReason(path, out.errorString());
    return ok;
}

#endif
