#include "platform/LeftoverRecords.h"

#include "platform/AtomicFileOs.h"
#include "records/Leftovers.h"
#include "records/RecordNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The bytes of a regular file (never through a link), at most one more than
// a record can hold, and its true size; empty when it is no such file or
// cannot be read.
std::optional<QByteArray> RegularFileBytes(const QString &path, qint64 &size)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    size = file.size();
    QByteArray bytes = file.read(static_cast<qint64>(RecordSizeLimit) + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::string_view View(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Gives the temporary the first free name after the one it was to take;
// returns the name taken, or empty with the reason.
QString TakeNextName(const QString &folder, const QString &temporary, const TRecordNameParts &target,
                     std::vector<std::string> &entries, QString &reason)
{
    const std::string ownName = QFileInfo(temporary).fileName().toStdString();
    for (int counter = target.Counter + 1; counter <= MaxNameCounter; ++counter) {
        const std::string name = RecordFileName(target.Stem, counter);
        if (RecordNameTaken(entries, name, ownName))
            continue;
        QString path = folder + QLatin1Char('/') + QString::fromStdString(name);
        bool taken = false;
        const AtomicFile::TOsError error = AtomicFile::ClaimName(temporary, path, taken);
        if (error == 0) {
            entries.push_back(name);
            return path;
        }
        if (!taken) {
            reason = AtomicFile::OsText(error);
            return {};
        }
    }
    reason = AtomicFile::OsText(AtomicFile::NamesTakenError());
    return {};
}

// What becomes of one temporary of a writer that is no longer running.
QString Recover(const QString &folder, const QString &temporary, const TTemporaryName &parts,
                std::vector<std::string> &entries)
{
    qint64 size = 0;
    const std::optional<QByteArray> bytes = RegularFileBytes(temporary, size);
    if (!bytes)
        return {}; // a link, a folder, a device: no temporary of the store's
    const QString targetName = QString::fromStdString(parts.TargetName);
    const QString target = folder + QLatin1Char('/') + targetName;

    std::optional<QByteArray> there;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        qint64 targetSize = 0;
        there = RegularFileBytes(target, targetSize);
        if (!there || targetSize != there->size())
            there = QByteArray(); // not a record file that could be the same
    }
    const std::optional<std::string_view> targetBytes =
        there ? std::optional<std::string_view>(View(*there)) : std::nullopt;

    QString reason;
    QString taken;
    switch (LeftoverAction(View(*bytes), static_cast<std::size_t>(size), targetBytes)) {
    case laLeave: {
        const TReadRefusal refusal = ReadRecord("", View(*bytes), static_cast<std::size_t>(size)).Refusal;
        const QString where = refusal.Line > 0 ? QStringLiteral("строка %1: ").arg(refusal.Line) : QString();
        return QStringLiteral("временный файл «%1» оставлен как есть: это не запись обследования (%2%3)")
            .arg(Shown(temporary), where, QString::fromStdString(refusal.Reason));
    }
    case laRemove:
        AtomicFile::RemoveFile(temporary);
        return QStringLiteral("удалён временный файл «%1»: та же запись уже есть в «%2»")
            .arg(Shown(temporary), Shown(target));
    case laTakeName: {
        bool nameTaken = false;
        const AtomicFile::TOsError error = AtomicFile::ClaimName(temporary, target, nameTaken);
        if (error == 0) {
            taken = target;
            entries.push_back(parts.TargetName);
            break;
        }
        if (!nameTaken) {
            reason = AtomicFile::OsText(error);
            break;
        }
        [[fallthrough]]; // taken just now by another run
    }
    case laTakeNextName:
        taken = TakeNextName(folder, temporary, *RecordNameParts(parts.TargetName), entries, reason);
        break;
    }
    if (taken.isEmpty())
        return QStringLiteral("не удалось восстановить запись обследования из «%1»: %2").arg(Shown(temporary), reason);
    AtomicFile::SyncFolder(folder);
    QString line = QStringLiteral("восстановлена запись обследования «%1» из временного файла «%2», оставленного "
                                  "прерванным сохранением")
                       .arg(Shown(taken), QFileInfo(temporary).fileName());
    if (taken != target)
        line += QStringLiteral(" (имя «%1» занято другим файлом)").arg(targetName);
    return line;
}

} // namespace

QStringList RecoverLeftoverRecords(const QString &folder)
{
    QStringList said;
    // Names only, in a fixed order (two temporaries of one name are taken
    // in the order of their names).
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    names.sort();
    std::vector<std::pair<QString, TTemporaryName>> temporaries;
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('.')))
            continue;
        std::optional<TTemporaryName> parts = TemporaryNameParts(name.toStdString());
        if (parts && ClassifyFolderFile(parts->TargetName) == fkRecord)
            temporaries.emplace_back(name, std::move(*parts));
    }
    if (temporaries.empty())
        return said;
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (const QString &name : names)
        entries.push_back(name.toStdString());

    const auto self = static_cast<unsigned long long>(QCoreApplication::applicationPid());
    for (const auto &[name, parts] : temporaries) {
        // This run has written nothing yet: a temporary under its own number
        // was left by an earlier run that had the same one.
        if (parts.WriterProcess != self && AtomicFile::ProcessRunning(parts.WriterProcess))
            continue;
        const QString line = Recover(folder, folder + QLatin1Char('/') + name, parts, entries);
        if (!line.isEmpty())
            said << line;
    }
    return said;
}
