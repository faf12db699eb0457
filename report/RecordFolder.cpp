#include "report/RecordFolder.h"

#include "platform/QtText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A whole-file refusal in the reader's own form, so every message looks alike.
QString FileRefusal(const QString &path, const char *reason)
{
    TReadRefusal refusal{Utf8(Shown(path)), 0, reason};
    return Q(refusal.Message());
}

// Reads at most `limit` bytes; the true size comes back in `size`.
bool ReadPrefix(const QString &path, qint64 limit, QByteArray &bytes, qint64 &size, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    size = file.size();
    bytes = file.read(limit);
    if (bytes.isNull() && file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString SortKey(const QString &path)
{
    const std::optional<TRecordStamp> stamp = StampFromFileName(Utf8(QFileInfo(path).fileName()));
    return (stamp ? Q(stamp->SortableText()) : QString()) + QLatin1Char('\n') + path;
}

void SortByMoment(QStringList &paths)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString &path : paths)
        keyed.emplace_back(SortKey(path), path);
    std::sort(keyed.begin(), keyed.end());
    paths.clear();
    for (auto &entry : keyed)
        paths << entry.second;
}

} // namespace

TLoadedRecord LoadRecordFile(const QString &path)
{
    TLoadedRecord loaded;
    loaded.Path = path;
    QByteArray bytes;
    qint64 size = 0;
    QString error;
    if (!QFileInfo(path).isFile()) {
        loaded.Refusal = FileRefusal(path, QFileInfo::exists(path) ? "это не файл" : "нет такого файла или папки");
        return loaded;
    }
    if (!ReadPrefix(path, static_cast<qint64>(RecordSizeLimit) + 1, bytes, size, error)) {
        loaded.Refusal = FileRefusal(path, "не удалось прочитать файл") + QStringLiteral(" (%1)").arg(error);
        return loaded;
    }
    TRecordReadResult read = ReadRecord(Utf8(Shown(path)), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        static_cast<std::size_t>(size));
    if (!read.Ok()) {
        loaded.Refusal = Q(read.Refusal.Message());
        return loaded;
    }
    loaded.Examination = std::move(read.Examination);

    const QFileInfo info(path);
    const QString journalPath = info.dir().filePath(Q(JournalFileNameFor(Utf8(info.fileName()))));
    if (QFileInfo(journalPath).isFile()) {
        if (!ReadPrefix(journalPath, static_cast<qint64>(RecordSizeLimit) + 1, bytes, size, error)) {
            loaded.JournalRefusal = FileRefusal(journalPath, "не удалось прочитать файл") + QStringLiteral(" (%1)").arg(error);
        } else {
            TJournalReadResult journal = ReadAnswerJournal(
                Utf8(Shown(journalPath)), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                static_cast<std::size_t>(size));
            if (journal.Ok())
                loaded.Journal = std::move(journal.Journal);
            else
                loaded.JournalRefusal = Q(journal.Refusal.Message());
        }
    }
    return loaded;
}

QStringList FindRecordFiles(const QStringList &paths, QStringList *missing)
{
    QStringList found;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList inFolder;
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (ClassifyFolderFile(Utf8(it.fileName())) == fkRecord)
                    inFolder << file;
            }
            found << inFolder;
        } else if (info.exists()) {
            found << path;
        } else if (missing) {
            *missing << path;
        }
    }
    found.removeDuplicates();
    SortByMoment(found);
    return found;
}

std::vector<TLoadedRecord> LoadRecords(const QStringList &paths)
{
    QStringList missing;
    const QStringList files = FindRecordFiles(paths, &missing);
    std::vector<TLoadedRecord> records;
    records.reserve(static_cast<std::size_t>(files.size() + missing.size()));
    for (const QString &path : missing)
        records.push_back(LoadRecordFile(path));
    for (const QString &file : files)
        records.push_back(LoadRecordFile(file));
    return records;
}
