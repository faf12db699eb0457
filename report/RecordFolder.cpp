#include "report/RecordFolder.h"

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

QString FromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A whole-file refusal in the reader's own form, so every message looks alike.
QString FileRefusal(const QString &path, const char *reason)
{
    TReadRefusal refusal{Utf8(Shown(path)), 0, reason};
    return FromUtf8(refusal.Message());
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

// The record a store temporary was to become, when the file is one.
std::optional<std::string> TemporaryTarget(const QString &fileName)
{
    std::optional<TTemporaryName> parts = TemporaryNameParts(Utf8(fileName));
    if (!parts || ClassifyFolderFile(parts->TargetName) != fkRecord)
        return std::nullopt;
    return std::move(parts->TargetName);
}

// A temporary sorts as the record it was to become.
QString SortKey(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<std::string> target = TemporaryTarget(name);
    const std::optional<TRecordStamp> stamp = StampFromFileName(target ? *target : Utf8(name));
    return (stamp ? FromUtf8(stamp->SortableText()) : QString()) + QLatin1Char('\n') + path;
}

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The record file that an answer journal belongs to, in the journal's folder.
QString RecordBeside(const QFileInfo &journal)
{
    return journal.dir().filePath(FromUtf8(RecordFileNameForJournal(Utf8(journal.fileName()))));
}

bool JournalWithoutRecord(const QFileInfo &info)
{
    return ClassifyFolderFile(Utf8(info.fileName())) == fkAnswerJournal && !Exists(RecordBeside(info));
}

void ReadJournal(const QString &journalPath, TLoadedRecord &loaded)
{
    QByteArray bytes;
    qint64 size = 0;
    QString error;
    if (!ReadPrefix(journalPath, static_cast<qint64>(RecordSizeLimit) + 1, bytes, size, error)) {
        loaded.JournalRefusal = FileRefusal(journalPath, "не удалось прочитать файл") + QStringLiteral(" (%1)").arg(error);
        return;
    }
    TJournalReadResult journal = ReadAnswerJournal(
        Utf8(Shown(journalPath)), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        static_cast<std::size_t>(size));
    if (journal.Ok())
        loaded.Journal = std::move(journal.Journal);
    else
        loaded.JournalRefusal = FromUtf8(journal.Refusal.Message());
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
    const QFileInfo info(path);
    const std::optional<std::string> target = TemporaryTarget(info.fileName());
    if (target)
        loaded.Kind = lkTemporary;
    else if (JournalWithoutRecord(info))
        loaded.Kind = lkJournal;
    if (loaded.Kind == lkJournal) {
        ReadJournal(path, loaded);
        if (!loaded.Journal) {
            loaded.Refusal = loaded.JournalRefusal;
            loaded.JournalRefusal.clear();
            return loaded;
        }
        loaded.Examination = ExaminationFromJournal(Utf8(Shown(path)), *loaded.Journal);
        return loaded;
    }
    if (!ReadPrefix(path, static_cast<qint64>(RecordSizeLimit) + 1, bytes, size, error)) {
        loaded.Refusal = FileRefusal(path, "не удалось прочитать файл") + QStringLiteral(" (%1)").arg(error);
        return loaded;
    }
    TRecordReadResult read = ReadRecord(Utf8(Shown(path)), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        static_cast<std::size_t>(size));
    if (!read.Ok()) {
        loaded.Refusal = FromUtf8(read.Refusal.Message());
        return loaded;
    }
    loaded.Examination = std::move(read.Examination);
    // A temporary's stamp and journal are those of the record it was to become.
    if (target)
        loaded.Examination->Stamp = StampFromFileName(*target);

    const QString journalPath =
        info.dir().filePath(FromUtf8(JournalFileNameFor(target ? *target : Utf8(info.fileName()))));
    if (QFileInfo(journalPath).isFile())
        ReadJournal(journalPath, loaded);
    return loaded;
}

QString RecoverableState(const TLoadedRecord &record)
{
    if (!record.Recoverable() || !record.Ok())
        return {};
    const TExamination &exam = *record.Examination;
    QString what;
    if (record.Kind == lkTemporary) {
        what = QStringLiteral("запись во временном файле, не получившая своего имени «%1» (%2)")
                   .arg(FromUtf8(TemporaryTarget(QFileInfo(record.Path).fileName()).value_or(std::string())),
                        exam.Complete() ? QStringLiteral("полная") : QStringLiteral("только часть 1"));
    } else {
        const TJournalRebuild rebuilt = exam.Rebuilt.value_or(TJournalRebuild{});
        what = QStringLiteral("только журнал ответов, записи нет: ответов в части 1 - %1 из 66, в части 2 - %2 из 66; "
                              "матрицы восстановлены по журналу")
                   .arg(rebuilt.PartOneAnswers)
                   .arg(rebuilt.PartTwoAnswers);
    }
    return QStringLiteral("не завершено, можно восстановить: ") + what;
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
                const TFolderFileKind kind = ClassifyFolderFile(Utf8(it.fileName()));
                if (kind == fkRecord || (kind == fkTemporary && TemporaryTarget(it.fileName()))
                    || (kind == fkAnswerJournal && JournalWithoutRecord(it.fileInfo())))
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
    // A journal whose record's temporary was read goes with that temporary.
    QStringList readTemporaries;
    for (const TLoadedRecord &record : records) {
        const QFileInfo info(record.Path);
        if (record.Kind == lkTemporary && record.Ok())
            readTemporaries << info.dir().filePath(FromUtf8(*TemporaryTarget(info.fileName())));
    }
    std::erase_if(records, [&](const TLoadedRecord &record) {
        return record.Kind == lkJournal && readTemporaries.contains(RecordBeside(QFileInfo(record.Path)));
    });
    return records;
}
