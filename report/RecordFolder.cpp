#include "report/RecordFolder.h"

#include "platform/FolderNames.h"
#include "platform/QtText.h"
#include "profile/ProfileText.h"
#include "report/Parallel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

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
#if !defined(_WIN32)
    // Four system calls, as any reader needs: open, one stat for the size
    // (and that it is no folder), one read of that size, close.
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = QString::fromLocal8Bit(std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno));
        ::close(fd);
        return false;
    }
    size = static_cast<qint64>(info.st_size);
    bytes.resize(size > 0 && size < limit ? size : limit);
    qint64 done = 0;
    // A regular file gives all it has in one read; the loop is for what does not.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0 || (done += n) == size)
            break;
    }
    ::close(fd);
    bytes.resize(done);
    return true;
#else
    QFile file(path);
    // Unbuffered: the bytes go straight into `bytes`, sized to the file, not to the limit.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    size = file.size();
    // The file's own size when it is known and within the limit; one read then takes it all.
    bytes.resize(size > 0 && size < limit ? size : limit);
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0) {
        error = file.errorString();
        return false;
    }
    bytes.resize(read);
    return true;
#endif
}

// The record a store temporary was to become, when the file is one.
std::optional<std::string> TemporaryTarget(const QString &fileName)
{
    std::optional<TTemporaryName> parts = TemporaryNameParts(Utf8(fileName));
    if (!parts || ClassifyFolderFile(parts->TargetName) != fkRecord)
        return std::nullopt;
    return std::move(parts->TargetName);
}

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The record file that an answer journal belongs to, in the journal's folder.
QString RecordBeside(const QFileInfo &journal)
{
    return journal.dir().filePath(Q(RecordFileNameForJournal(Utf8(journal.fileName()))));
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
        loaded.JournalRefusal = Q(journal.Refusal.Message());
}

// The longest path the system opens, in bytes; deeper entries of a folder
// cannot be read by name, and are refused rather than passed over.
#if defined(PATH_MAX) && !defined(_WIN32)
constexpr qsizetype PathLimit = PATH_MAX - 1;
#else
constexpr qsizetype PathLimit = 0; // none the reader need mind
#endif

// Where a chain of links ends: in a loop (true) or at a name where nothing is.
bool LinksRoundInALoop(const QString &path, QString &end)
{
    QStringList seen;
    QFileInfo link(path);
    // As many links in a row as the system follows before it gives up.
    for (int step = 0; step < 40 && link.isSymLink(); ++step) {
        seen << link.absoluteFilePath();
        link.setFile(link.symLinkTarget());
        if (seen.contains(link.absoluteFilePath()))
            return true;
    }
    end = link.absoluteFilePath();
    return link.isSymLink();
}

// Why `path` is no regular file that can be read by its name, in the
// examiner's words; empty when it is one.
QString NotAFileReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        QString end;
        if (LinksRoundInALoop(path, end))
            return QStringLiteral("ссылка замкнута в кольцо: ссылки ведут по кругу, файла за ними нет");
        return QStringLiteral("ссылка никуда не ведёт: нет файла «%1»").arg(Shown(end));
    }
    if (!info.exists()) {
        if (path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("имя файла или папки не в кодировке UTF-8, по нему файл не открыть; переименуйте его");
        if (PathLimit > 0 && QFile::encodeName(path).size() > PathLimit)
            return QStringLiteral("путь длиннее %1 байт, по нему файл не открыть; перенесите папку ближе к корню")
                .arg(PathLimit);
        return QStringLiteral("нет такого файла или папки");
    }
    if (info.isDir()) {
        if (!info.isReadable() || !info.isExecutable())
            return QStringLiteral("папка не читается: нет прав на чтение, записи в ней не видны");
        return QStringLiteral("это папка, а не файл");
    }
    if (!info.isFile())
        return QStringLiteral("это не обычный файл (канал, устройство или сокет)");
    return {};
}

#if defined(_WIN32)
// Whether the walk's own entry is a regular file and no link: what the
// folder's listing tells by itself (its entry type), with no stat of the file.
bool ListedAsPlainFile(const QDirIterator &it)
{
    const QFileInfo &listed = it.fileInfo();
    return listed.isFile() && !listed.isSymLink();
}
#endif

// A record-looking entry of a folder, other than a regular file (those are
// told by their names alone), that the reader must name: a folder it cannot
// enter (no permission, a name or a path the system cannot open), anything
// named as a record, and what a run that ended in the middle of its work
// left: a store temporary of a record, an answer journal (listed here; the
// walk keeps it only when its record is not beside it). Readable folders are
// entered by the walk.
bool FolderEntryToList(const QString &path, const QString &name, bool listedFolder)
{
    const QFileInfo info(path); // afresh: the walk's own may hold the folder's listing only
    if (info.isDir()) // a link to a folder is not entered, as before
        return !info.isSymLink() && (!info.isReadable() || !info.isExecutable());
    if (!info.exists() && !info.isSymLink() && listedFolder)
        return true;
    switch (ClassifyFolderFile(Utf8(name))) {
    case fkRecord:
    case fkAnswerJournal:
        return true;
    case fkTemporary:
        return TemporaryTarget(name).has_value();
    default:
        return false;
    }
}

#if defined(_WIN32)
bool FolderEntryToList(const QDirIterator &it)
{
    return FolderEntryToList(it.filePath(), it.fileName(), it.fileInfo().isDir());
}
#endif

// The listing of the folders walked: every entry's path as the walk gave it,
// with whether it is a plain file (ListedAsPlainFile).
using TListing = QHash<QString, bool>;

// The path of `name` beside the file at `path`, in the form the walk gives
// the folder's entries: the same text as the listing's key of that name.
QString PathBeside(const QString &path, const QString &name)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name;
}

// Whether the listed file at `path` is an answer journal whose record the listing does not hold beside it.
bool JournalWithoutRecordIn(const TListing &listing, const QString &path)
{
    const std::string name = Utf8(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    return ClassifyFolderFile(name) == fkAnswerJournal
           && !listing.contains(PathBeside(path, Q(RecordFileNameForJournal(name))));
}

// A file to read, with the listing of the folders walked (null: none walked).
struct TListedFile
{
    QString Path;
    const TListing *Listing = nullptr;
};

// The entries of `folder` that no Qt string can name, when they are folders
// or named as records: refused, so that they are not passed over unsaid.
void RefuseUnnamed(const QString &folder, const std::vector<TUnnamedEntry> &entries, std::vector<TLoadedRecord> &refused)
{
    for (const TUnnamedEntry &entry : entries) {
        if (!entry.Folder && ClassifyFolderFile(entry.Name.toStdString()) != fkRecord)
            continue;
        const TReadRefusal refusal{Utf8(Shown(folder + QLatin1Char('/'))) + entry.Name.toStdString(), 0,
                                   entry.Folder ? "имя папки не в кодировке UTF-8, записи в ней не видны; "
                                                  "переименуйте её"
                                                : "имя файла не в кодировке UTF-8, по нему файл не открыть; "
                                                  "переименуйте его"};
        const std::string message = refusal.Message();
        TLoadedRecord record;
        // The path as the message shows it, its bytes escaped: no file is opened by it.
        record.Path = Q(message.substr(0, message.size() - refusal.Reason.size() - 2));
        record.Refusal = Q(message);
        refused.push_back(std::move(record));
    }
}

// A temporary sorts as the record it was to become; a name without a stamp
// before every stamped one. The stamp's fields are digits of fixed widths in
// the name (StampFromFileName), so that this number orders them as their
// sortable text (TRecordStamp::SortableText) does, with no text made.
qint64 SortKey(const QString &path)
{
#if defined(_WIN32)
    const QString name = QFileInfo(path).fileName();
#else
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); // QFileInfo's fileName, with no object made
#endif
    const std::optional<std::string> target = TemporaryTarget(name);
    const std::optional<TRecordStamp> stamp = StampFromFileName(target ? *target : Utf8(name));
    if (!stamp)
        return 0;
    qint64 key = stamp->Year;
    for (const int field : {stamp->Month, stamp->Day, stamp->Hour, stamp->Minute, stamp->Second})
        key = key * 100 + field;
    return key + 1;
}


} // namespace

namespace {

// Reads one file as LoadRecordFile does; what the folder's listing already
// told of it (a regular file; a journal beside it or none) is not asked of the
// system again. A journal the walk listed is one without its record.
TLoadedRecord LoadListedFile(const TListedFile &file)
{
    const QString &path = file.Path;
    TLoadedRecord loaded;
    loaded.Path = path;
    QByteArray bytes;
    qint64 size = 0;
    QString error;
    const auto entry = file.Listing ? file.Listing->constFind(path) : TListing::const_iterator();
    const bool listed = file.Listing && entry != file.Listing->constEnd();
    const bool plain = listed && entry.value();
    if (!plain) {
        const QString notAFile = NotAFileReason(path);
        if (!notAFile.isEmpty()) {
            loaded.Refusal = Q(TReadRefusal{Utf8(Shown(path)), 0, Utf8(notAFile)}.Message());
            return loaded;
        }
    }
    loaded.PlainFile = plain || !QFileInfo(path).isSymLink();
    const QFileInfo info(path);
    const std::optional<std::string> target = TemporaryTarget(info.fileName());
    if (target)
        loaded.Kind = lkTemporary;
    else if (listed ? JournalWithoutRecordIn(*file.Listing, path) : JournalWithoutRecord(info))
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
        loaded.Refusal = Q(read.Refusal.Message());
        return loaded;
    }
    loaded.Examination = std::move(read.Examination);
    // A temporary's stamp and journal are those of the record it was to become.
    if (target)
        loaded.Examination->Stamp = StampFromFileName(*target);

    const QString journalName = Q(JournalFileNameFor(target ? *target : Utf8(info.fileName())));
    if (listed) {
        // The listing holds every entry of the folder: no journal there, none to look for.
        const QString journalPath = PathBeside(path, journalName);
        const auto journal = file.Listing->constFind(journalPath);
        if (journal != file.Listing->constEnd() && (journal.value() || QFileInfo(journalPath).isFile()))
            ReadJournal(journalPath, loaded);
        return loaded;
    }
    const QString journalPath = info.dir().filePath(journalName);
    if (QFileInfo(journalPath).isFile())
        ReadJournal(journalPath, loaded);
    return loaded;
}

} // namespace

TLoadedRecord LoadRecordFile(const QString &path)
{
    return LoadListedFile({path, nullptr});
}

QString RecoverableState(const TLoadedRecord &record)
{
    if (!record.Recoverable() || !record.Ok())
        return {};
    const TExamination &exam = *record.Examination;
    QString what;
    if (record.Kind == lkTemporary) {
        what = QStringLiteral("запись во временном файле, не получившая своего имени «%1» (%2)")
                   .arg(Q(TemporaryTarget(QFileInfo(record.Path).fileName()).value_or(std::string())),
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

namespace {

// The files LoadRecords reads, in its order; `listing` gets the folders'
// listing, which they are read with.
QStringList ListRecordFiles(const QStringList &paths, QStringList *missing, std::vector<TLoadedRecord> *unnamed,
                            TListing &listing)
{
    QStringList found;
    std::vector<TLoadedRecord> refused;
    QStringList journals; // found by a walk: kept when their record is not beside them
    QStringList plainFiles; // regular files the walks listed
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList inFolder;
            if (!info.isReadable() || !info.isExecutable())
                inFolder << path; // refused with the reason, not read as empty
#if !defined(_WIN32)
            // One readdir pass per folder gives the entries, their types and the names
            // that are not UTF-8; every kind of entry (FIFOs, links that lead nowhere),
            // so that none is passed over unsaid.
            WalkFolderTree(
                path,
                [&](const TWalkedEntry &entry) {
                    const QString &file = entry.Path;
                    listing.insert(file, entry.PlainFile);
                    if (entry.PlainFile) {
                        plainFiles << file; // told apart by their names below
                        return false;
                    }
                    const QString name = file.mid(entry.NameAt);
                    if (FolderEntryToList(file, name, entry.ListedFolder)) {
                        if (ClassifyFolderFile(Utf8(name)) == fkAnswerJournal)
                            journals << file;
                        else
                            inFolder << file;
                        return false;
                    }
                    return entry.Entered; // a folder read: its unnamed entries are refused
                },
                [&](const QString &folder, qsizetype entries, std::vector<TUnnamedEntry> &&unnamedEntries) {
                    // Room for the folder's entries, at least doubled: many small folders grow them no oftener.
                    if (listing.size() + entries > listing.capacity())
                        listing.reserve(std::max(listing.size() + entries, 2 * listing.capacity()));
                    if (plainFiles.size() + entries > plainFiles.capacity())
                        plainFiles.reserve(std::max(plainFiles.size() + entries, 2 * plainFiles.capacity()));
                    RefuseUnnamed(folder, unnamedEntries, refused);
                });
#else
            RefuseUnnamed(path, EntriesNotInUtf8(path), refused);
            // System entries too (FIFOs, links that lead nowhere), so that none is passed over unsaid.
            QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const bool plain = ListedAsPlainFile(it);
                listing.insert(file, plain);
                if (plain) {
                    plainFiles << file; // told apart by their names below
                    continue;
                }
                if (FolderEntryToList(it)) {
                    if (ClassifyFolderFile(Utf8(it.fileName())) == fkAnswerJournal)
                        journals << file;
                    else
                        inFolder << file;
                } else if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
                    RefuseUnnamed(file, EntriesNotInUtf8(file), refused);
                }
            }
#endif
            found << inFolder;
        } else if (info.exists()) {
            found << path;
        } else if (missing) {
            *missing << path;
        }
    }
    // What the regular files are, by their names alone, and the sort keys of
    // those read, on the pool of threads.
    std::vector<TFolderFileKind> kinds(static_cast<std::size_t>(plainFiles.size()), fkOther);
    std::vector<qint64> keys(kinds.size(), 0);
    OrderedBatches(
        kinds.size(), ReportThreads(), 512,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const QString &file = plainFiles[static_cast<qsizetype>(i)];
                const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
                kinds[i] = ClassifyFolderFile(Utf8(name));
                if (kinds[i] == fkTemporary && !TemporaryTarget(name))
                    kinds[i] = fkOther; // the temporary of no record
                if (kinds[i] != fkOther && kinds[i] != fkAnswerJournal)
                    keys[i] = SortKey(file);
            }
        },
        [](std::size_t, std::size_t) {});
    // By the moment, then by path.
    std::vector<std::pair<qint64, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(found.size() + plainFiles.size()));
    for (const QString &file : std::as_const(found))
        keyed.emplace_back(SortKey(file), file);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == fkAnswerJournal)
            journals << plainFiles[static_cast<qsizetype>(i)];
        else if (kinds[i] != fkOther)
            keyed.emplace_back(keys[i], plainFiles[static_cast<qsizetype>(i)]);
    }
    // An answer journal is read only without its record: none in the listing beside it.
    for (const QString &journal : std::as_const(journals)) {
        if (JournalWithoutRecordIn(listing, journal))
            keyed.emplace_back(SortKey(journal), journal);
    }
    std::sort(keyed.begin(), keyed.end());
    // One walk lists each file once; only several paths can name one file twice
    // (with one key, so side by side once sorted).
    if (paths.size() > 1)
        keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    found.clear();
    found.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto &entry : keyed)
        found << std::move(entry.second);
    if (unnamed)
        *unnamed = std::move(refused);
    return found;
}

} // namespace

QStringList FindRecordFiles(const QStringList &paths, QStringList *missing, std::vector<TLoadedRecord> *unnamed)
{
    TListing listing;
    return ListRecordFiles(paths, missing, unnamed, listing);
}

std::vector<TLoadedRecord> LoadRecords(const QStringList &paths)
{
    QStringList missing;
    std::vector<TLoadedRecord> unnamed;
    TListing listing;
    const QStringList files = ListRecordFiles(paths, &missing, &unnamed, listing);
    std::vector<TLoadedRecord> records;
    records.reserve(static_cast<std::size_t>(missing.size() + files.size()) + unnamed.size());
    for (const QString &path : missing)
        records.push_back(LoadRecordFile(path));
    // Each file read and parsed on its own; the list keeps the files' order.
    const std::size_t start = records.size();
    records.resize(start + static_cast<std::size_t>(files.size()));
    OrderedBatches(
        static_cast<std::size_t>(files.size()), ReportThreads(), 64,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                records[start + i] = LoadListedFile({files[static_cast<qsizetype>(i)], &listing});
        },
        [](std::size_t, std::size_t) {});
    // A journal whose record's temporary was read goes with that temporary.
    QStringList readTemporaries;
    for (const TLoadedRecord &record : records) {
        if (record.Kind != lkTemporary || !record.Ok())
            continue;
        const QFileInfo info(record.Path);
        readTemporaries << info.dir().filePath(Q(*TemporaryTarget(info.fileName())));
    }
    std::erase_if(records, [&](const TLoadedRecord &record) {
        return record.Kind == lkJournal && readTemporaries.contains(RecordBeside(QFileInfo(record.Path)));
    });
    for (TLoadedRecord &record : unnamed)
        records.push_back(std::move(record));
    return records;
}

void MergeCopies(std::vector<TLoadedRecord> &records)
{
    std::map<std::string, std::size_t> first; // identity -> index of its first record in `merged`
    std::vector<TLoadedRecord> merged;
    merged.reserve(records.size());
    for (TLoadedRecord &record : records) {
        if (record.Ok()) {
            const auto [at, isNew] = first.emplace(ExaminationIdentity(*record.Examination), merged.size());
            if (!isNew) {
                merged[at->second].Copies << record.Path << record.Copies;
                continue;
            }
        }
        merged.push_back(std::move(record));
    }
    // An earlier state goes into its complete record; that record is shown.
    std::map<std::string, std::size_t> complete; // part 1's identity -> index of a complete record
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (merged[i].Ok() && merged[i].Examination->Complete())
            complete.emplace(PartOneIdentity(*merged[i].Examination), i);
    }
    std::vector<bool> folded(merged.size(), false);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const TLoadedRecord &record = merged[i];
        if (!record.Ok() || record.Examination->Complete())
            continue;
        const auto later = complete.find(PartOneIdentity(*record.Examination));
        if (later == complete.end() || !IsEarlierState(*record.Examination, *merged[later->second].Examination))
            continue;
        merged[later->second].EarlierCopies << record.Path << record.Copies;
        folded[i] = true;
    }
    records.clear();
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (!folded[i])
            records.push_back(std::move(merged[i]));
    }
}

bool FlagSharedCodes(std::vector<TLoadedRecord> &records)
{
    std::map<std::string, std::vector<std::size_t>> byCode;
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].SameCode.clear();
        if (records[i].Ok() && !records[i].Examination->SubjectCode.empty())
            byCode[records[i].Examination->SubjectCode].push_back(i);
    }
    bool shared = false;
    for (const auto &[code, rows] : byCode) {
        if (rows.size() < 2)
            continue;
        shared = true;
        for (const std::size_t row : rows) {
            for (const std::size_t other : rows) {
                if (other != row)
                    records[row].SameCode << records[other].Path;
            }
        }
    }
    return shared;
}

QStringList SharedCodeLines(const std::vector<TLoadedRecord> &records)
{
    std::map<std::string, QStringList> byCode;
    for (const TLoadedRecord &record : records) {
        if (record.Ok() && !record.SameCode.isEmpty())
            byCode[record.Examination->SubjectCode] << Shown(record.Path);
    }
    QStringList lines;
    for (const auto &[code, paths] : byCode) {
        lines << QStringLiteral("код «%1» у %2 разных обследований: %3")
                     .arg(Q(StoredText(code)))
                     .arg(paths.size())
                     .arg(paths.join(QStringLiteral(", ")));
    }
    return lines;
}

QString WorkstationOf(const QString &path, const QStringList &roots)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best;
    for (const QString &root : roots) {
        const QString folder = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (file.startsWith(prefix) && prefix.size() > best.size())
            best = prefix;
    }
    if (best.isEmpty())
        return {};
    const QString inside = file.mid(best.size());
    const qsizetype slash = inside.indexOf(QLatin1Char('/'));
    return slash > 0 ? inside.left(slash) : QString();
}

void DropJournalsOfReadTemporaries(std::vector<TLoadedRecord> &records)
{
    // As LoadRecords does: a journal whose record's temporary was read goes with that temporary.
    QSet<QString> readTemporaries;
    for (const TLoadedRecord &record : records) {
        if (record.Kind == lkTemporary && record.Ok()) {
            const QFileInfo info(record.Path);
            readTemporaries.insert(info.dir().filePath(Q(*TemporaryTarget(info.fileName()))));
        }
    }
    if (readTemporaries.isEmpty())
        return;
    std::erase_if(records, [&](const TLoadedRecord &record) {
        return record.Kind == lkJournal && readTemporaries.contains(RecordBeside(QFileInfo(record.Path)));
    });
}
