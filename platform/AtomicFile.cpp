/*
 * Puts the steps of a durable save in order and turns system errors into Russian messages.
 * WriteNewFile and OverwriteFile both start with a complete temporary file from WriteTempFor; the
 * first then claims a free name through PublishNew, the second moves the file over its target.
 * Both end by syncing the folder, and a step that fails gives false and a reason. No state is kept
 * here between calls.
 */
#include "platform/AtomicFile.h"

#include "platform/AtomicFileOs.h"
#include "records/RecordNames.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace AtomicFile {

namespace {

QString NoAccessReason(const QString &folder, const QString &osText)
{
    return QStringLiteral("Нет доступа к папке «%1»: %2").arg(QDir::toNativeSeparators(folder), osText);
}

QString WriteReason(const QString &file, const QString &osText)
{
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(file), osText);
}

// No file could be made in the folder: no access to it, or another reason
// about the file itself.
QString CreateReason(const QString &folder, const QString &file, TOsError error)
{
    return RefusedByFolder(error) ? NoAccessReason(folder, OsText(error)) : WriteReason(file, OsText(error));
}

// Writes the temporary file for `targetName`; on failure, the reason names
// `shownTarget`.
bool WriteTempFor(const QString &folder, const QString &targetName, const QString &shownTarget,
                  const QByteArray &bytes, QString &tempPath, QString &reason)
{
    bool creating = false;
    const TOsError error = WriteTemp(folder, targetName, bytes, tempPath, creating);
    if (error == 0)
        return true;
    // Only a failure to make the temporary file can be the folder's refusal; once it exists,
    // errors concern its bytes and name the target.
    reason = creating ? CreateReason(folder, shownTarget, error) : WriteReason(shownTarget, OsText(error));
    return false;
}

// Gives the complete temporary file the first free name from `counter` on.
// Returns 0 and the chosen path and counter, or the system's error.
TOsError PublishNew(const QString &folder, const QString &tempPath, const TNameChoice &names, int &counter,
                    QString &file)
{
    const QString ownTemp = QFileInfo(tempPath).fileName();
    // The counter is the caller's variable and ends at the name taken: with 1 and 2 held and 3
    // free, it comes back as 3. A start above LastCounter tries nothing and gives NamesTakenError.
    for (; counter <= names.LastCounter; ++counter) {
        const QString name = names.NameFor(counter);
        if (names.Taken(name, ownTemp))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        bool taken = false;
        const TOsError error = ClaimName(tempPath, path, taken);
        if (error == 0) {
            file = path;
            return 0;
        }
        // Only a name that turns out to be held, perhaps since Taken looked, leads on to the next
        // counter; any other error ends the search.
        if (!taken)
            return error;
    }
    return NamesTakenError();
}

} // namespace

QString TempPrefix(const QString &targetName)
{
    return QString::fromStdString(TemporaryFilePrefix(targetName.toStdString()));
}

QString FolderReason(const QString &folder, const QString &osText)
{
    return QStringLiteral("Не удалось создать папку «%1»: %2").arg(QDir::toNativeSeparators(folder), osText);
}

bool WriteNewFile(const QString &folder, const QByteArray &bytes, const TNameChoice &names, int &counter,
                  QString &file, QString &reason)
{
    // Built before PublishNew can advance the counter, so messages up to that point name the first
    // candidate.
    const QString shownTarget = folder + QLatin1Char('/') + names.NameFor(counter);
    QString tempPath;
    if (!WriteTempFor(folder, names.NameFor(counter), shownTarget, bytes, tempPath, reason))
        return false;
    TOsError error = PublishNew(folder, tempPath, names, counter, file);
    if (error != 0) {
        RemoveFile(tempPath);
        reason = WriteReason(shownTarget, OsText(error));
        return false;
    }
    error = SyncFolder(folder);
    // The file already stands under its final name, so it is not removed, and the reason gives
    // that name instead of the first candidate.
    if (error != 0) {
        reason = WriteReason(file, OsText(error));
        return false;
    }
    return true;
}

bool OverwriteFile(const QString &folder, const QString &path, const QByteArray &bytes, QString &reason)
{
    QString tempPath;
    if (!WriteTempFor(folder, QFileInfo(path).fileName(), path, bytes, tempPath, reason))
        return false;
    TOsError error = MoveOver(tempPath, path);
    // Once the move succeeds, tempPath no longer names the data, so cleanup belongs to a failed
    // move alone; the folder is synced only when there is a rename to make durable.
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

QString JournalReason(const QString &file, int runtimeError)
{
    const TOsError code = FromRuntimeError(runtimeError);
    // A code of 0 means the system has no equivalent, as for EIO on Windows, and the C runtime's
    // text is used alone; ENOSPC there becomes ERROR_DISK_FULL and goes through OsText.
    return WriteReason(file, code != 0 ? OsText(code) : QString::fromLocal8Bit(std::strerror(runtimeError)));
}

} // namespace AtomicFile
