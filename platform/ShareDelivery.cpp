#include "platform/ShareDelivery.h"

#include "platform/AtomicFile.h"
#include "records/RecordNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// One examination's files in the local folder, by the stem they share.
struct TLocalExamination
{
    QString Record;  // the record's file name; empty when part 1 never ended
    QString Journal; // the journal's file name; empty when none
};

// A file on the share against the local bytes it should hold.
enum TShareFile {
    sfAbsent,  // no file of that name: the name is free
    sfSame,    // the same bytes: delivered
    sfEarlier, // an earlier state of the same examination: to be replaced
    sfForeign  // another examination's, or not a plain file: the name is taken
};

QString StemOf(const QString &name, TFolderFileKind kind)
{
    const qsizetype extension = kind == fkAnswerJournal ? qsizetype(12) : qsizetype(4); // ".journal.txt", ".txt"
    return name.left(name.size() - extension);
}

// The local folder's records and journals, grouped by examination, in the
// order of their stems: the registration's moment, oldest first.
std::map<QString, TLocalExamination> LocalExaminations(const QString &folder)
{
    std::map<QString, TLocalExamination> examinations;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        if (name.contains(QChar::ReplacementCharacter))
            continue; // a name that is not UTF-8 is none of the store's
        // Only the store's own files: their names begin with the registration's moment.
        if (!StampFromFileName(name.toStdString()))
            continue;
        const TFolderFileKind kind = ClassifyFolderFile(name.toStdString());
        if (kind == fkRecord)
            examinations[StemOf(name, kind)].Record = name;
        else if (kind == fkAnswerJournal)
            examinations[StemOf(name, kind)].Journal = name;
    }
    return examinations;
}

bool ReadAll(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// A journal is delivered up to its last whole line: a line being written
// while it is read goes with the next delivery.
QByteArray WholeLines(const QByteArray &journal)
{
    const qsizetype end = journal.lastIndexOf('\n');
    return end < 0 ? QByteArray() : journal.left(end + 1);
}

TShareFile Compare(const QString &path, const QByteArray &local)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return sfAbsent;
    if (info.isSymLink() || !info.isFile() || local.isEmpty())
        return sfForeign;
    QByteArray there;
    if (!ReadAll(path, there) || there.isEmpty())
        return sfForeign; // an empty file is a name being claimed by another
    if (there == local)
        return sfSame;
    return local.startsWith(there) ? sfEarlier : sfForeign;
}

// Puts the bytes under the name `name` of the folder: replaced when the
// file there is an earlier state, claimed exclusively when the name is free.
// `lost` when another took the free name first.
bool Put(const QString &folder, const QString &name, const QByteArray &bytes, TShareFile there, bool &lost,
         QString &reason)
{
    lost = false;
    const QString path = folder + QLatin1Char('/') + name;
    if (there == sfSame)
        return true;
    if (there == sfEarlier)
        return AtomicFile::OverwriteFile(folder, path, bytes, reason);
    AtomicFile::TNameChoice names;
    names.NameFor = [name](int) { return name; };
    names.Taken = [](const QString &, const QString &) { return false; };
    names.LastCounter = 1;
    int counter = 1;
    QString file;
    if (AtomicFile::WriteNewFile(folder, bytes, names, counter, file, reason))
        return true;
    lost = QFileInfo::exists(path);
    return false;
}

QString JournalNameOf(const QString &recordName)
{
    return QString::fromStdString(JournalFileNameFor(recordName.toStdString()));
}

QString ShareAwayReason(const QString &share)
{
    return QStringLiteral("общая папка «%1» недоступна").arg(QDir::toNativeSeparators(share));
}

bool StillDelivered(const TDeliveredFiles &delivered, const QString &path)
{
    const auto it = delivered.find(path);
    if (it == delivered.end())
        return false;
    const QFileInfo info(path);
    return info.size() == it->second.first && info.lastModified() == it->second.second;
}

void MarkDelivered(TDeliveredFiles &delivered, const QString &path)
{
    const QFileInfo info(path);
    delivered[path] = {info.size(), info.lastModified()};
}

} // namespace

TDeliveryState DeliverWaiting(const QString &localFolder, const QString &share, const QString &workstation,
                              TDeliveredFiles &delivered, bool onlyCompare)
{
    TDeliveryState state;
    state.Checked = true;
    const std::map<QString, TLocalExamination> examinations = LocalExaminations(localFolder);
    const QString folder = share + QLatin1Char('/') + workstation;
    bool stopped = false;
    bool folderReady = false;
    for (const auto &examination : examinations) {
        const QString &stem = examination.first;
        const TLocalExamination &files = examination.second;
        const QString recordPath = files.Record.isEmpty() ? QString() : localFolder + QLatin1Char('/') + files.Record;
        const QString journalPath =
            files.Journal.isEmpty() ? QString() : localFolder + QLatin1Char('/') + files.Journal;
        const bool recordDone = recordPath.isEmpty() || StillDelivered(delivered, recordPath);
        const bool journalDone = journalPath.isEmpty() || StillDelivered(delivered, journalPath);
        if (recordDone && journalDone)
            continue;
        const auto wait = [&] {
            if (!recordDone)
                state.Waiting << files.Record;
            if (!journalDone)
                state.Waiting << files.Journal;
        };
        if (stopped) {
            wait();
            continue;
        }
        // The share itself is never made: an absent one is a mount that is
        // not there, and its mount point belongs to the local disk.
        if (!folderReady) {
            if (!QFileInfo(share).isDir()) {
                state.Error = ShareAwayReason(share);
                stopped = true;
                wait();
                continue;
            }
            // A link in the workstation folder's place could lead anywhere: never followed.
            if (QFileInfo(folder).isSymLink()) {
                state.Error = QStringLiteral("в общей папке на месте папки «%1» ссылка")
                                  .arg(QDir::toNativeSeparators(folder));
                stopped = true;
                wait();
                continue;
            }
            if (onlyCompare ? !QFileInfo(folder).isDir() : !AtomicFile::EnsureFolder(folder, state.Error)) {
                stopped = true;
                wait();
                continue;
            }
            folderReady = true;
        }
        QByteArray record;
        QByteArray journal;
        if (!recordPath.isEmpty() && !ReadAll(recordPath, record))
            continue; // gone meanwhile: nothing of it to deliver
        if (!journalPath.isEmpty() && ReadAll(journalPath, journal))
            journal = WholeLines(journal);
        // The first counter whose names are free or hold this examination's
        // earlier states. The record's name is claimed first, so that another
        // workstation of the same name passes that counter by; a name lost to
        // another on the way sends the choice on, and a file claimed just now
        // beside a lost name is taken back.
        bool done = false;
        int counter = 1;
        for (int tries = 0; tries < 2 * MaxNameCounter && !done && !stopped; ++tries) {
            TShareFile recordThere = sfAbsent;
            TShareFile journalThere = sfAbsent;
            QString name;
            for (; counter <= MaxNameCounter; ++counter) {
                name = QString::fromStdString(RecordFileName(stem.toStdString(), counter));
                recordThere = Compare(folder + QLatin1Char('/') + name, record);
                if (recordThere == sfForeign || (record.isEmpty() && recordThere != sfAbsent))
                    continue;
                journalThere = Compare(folder + QLatin1Char('/') + JournalNameOf(name), journal);
                if (journalThere == sfForeign || (journal.isEmpty() && journalThere != sfAbsent))
                    continue;
                break;
            }
            if (counter > MaxNameCounter) {
                state.Error = QStringLiteral("в папке «%1» заняты все имена для «%2»")
                                  .arg(QDir::toNativeSeparators(folder), stem);
                stopped = true;
                break;
            }
            struct TPart
            {
                QString Name;
                const QByteArray *Bytes;
                TShareFile There;
            };
            if (onlyCompare) {
                done = (record.isEmpty() || recordThere == sfSame) && (journal.isEmpty() || journalThere == sfSame);
                break;
            }
            const TPart recordPart{name, &record, recordThere};
            const TPart journalPart{JournalNameOf(name), &journal, journalThere};
            const TPart first = record.isEmpty() ? journalPart : recordPart;
            const TPart second = record.isEmpty() ? TPart{QString(), &journal, sfSame} : journalPart;
            bool lost = false;
            if (!Put(folder, first.Name, *first.Bytes, first.There, lost, state.Error)) {
                stopped = !lost;
                continue;
            }
            if (!second.Bytes->isEmpty() && !second.Name.isEmpty()
                && !Put(folder, second.Name, *second.Bytes, second.There, lost, state.Error)) {
                if (first.There == sfAbsent)
                    QFile::remove(folder + QLatin1Char('/') + first.Name);
                stopped = !lost;
                continue;
            }
            done = true;
        }
        if (!done) {
            stopped = !onlyCompare;
            wait();
            continue;
        }
        state.Error.clear();
        if (!recordPath.isEmpty())
            MarkDelivered(delivered, recordPath);
        // The journal counts as delivered only when all of it went.
        if (!journalPath.isEmpty() && QFileInfo(journalPath).size() == journal.size())
            MarkDelivered(delivered, journalPath);
        else if (!journalPath.isEmpty())
            state.Waiting << files.Journal;
    }
    return state;
}

QString FileCountText(qsizetype count)
{
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    const char *word = "файлов";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = "файл";
        else if (last >= 2 && last <= 4)
            word = "файла";
    }
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

QString DeliveryLine(const TDeliveryState &state)
{
    if (!state.Checked && state.Answering)
        return QStringLiteral("Общая папка результатов: проверяется…");
    if (!state.Answering)
        return QStringLiteral("Общая папка результатов не отвечает");
    if (state.Waiting.isEmpty())
        return QStringLiteral("Общая папка результатов: всё доставлено");
    return QStringLiteral("Не доставлено в общую папку: ") + FileCountText(state.Waiting.size());
}

QString SettingsProblemsText(const TWorkstationSettings &settings, const QString &settingsPath)
{
    QString text;
    for (const QString &problem : settings.Problems)
        text += QStringLiteral("Настройки рабочего места (%1): %2; результаты хранятся только на этом компьютере.\n")
                    .arg(QDir::toNativeSeparators(settingsPath), problem);
    return text;
}

QString StatusText(const TWorkstationSettings &settings, const QString &settingsPath, const TDeliveryState &state,
                   bool answered)
{
    if (!settings.Problems.isEmpty())
        return SettingsProblemsText(settings, settingsPath);
    if (settings.Share.isEmpty())
        return QStringLiteral("Общая папка результатов не задана: результаты хранятся только на этом компьютере.\n");
    QString text = QStringLiteral("Общая папка результатов: %1\n")
                       .arg(QDir::toNativeSeparators(settings.WorkstationFolder()));
    if (!answered)
        return text + QStringLiteral("Общая папка не ответила: что ждёт доставки, не известно.\n");
    if (state.Waiting.isEmpty())
        return text + QStringLiteral("Всё доставлено в общую папку.\n");
    text += QStringLiteral("Не доставлено в общую папку: %1\n").arg(FileCountText(state.Waiting.size()));
    for (const QString &name : state.Waiting)
        text += QStringLiteral("  ") + name + QLatin1Char('\n');
    if (!state.Error.isEmpty())
        text += QStringLiteral("Причина: ") + state.Error + QLatin1Char('\n');
    return text;
}

TShareDelivery::TAttempt TShareDelivery::CompareOnly()
{
    return [](const QString &localFolder, const QString &share, const QString &workstation,
              TDeliveredFiles &delivered) { return DeliverWaiting(localFolder, share, workstation, delivered, true); };
}

// What the delivering thread and its owner share; kept alive by whichever
// of them ends last.
struct TShareDelivery::TShared
{
    QString LocalFolder;
    QString Share;
    QString Workstation;
    int BoundMs = 0;
    TShareDelivery::TAttempt Attempt;

    mutable std::mutex Lock;
    std::condition_variable Changed;
    unsigned long long Requested = 0;
    unsigned long long Served = 0;
    bool Running = false;
    bool Stopping = false;
    std::chrono::steady_clock::time_point AttemptStart;
    TDeliveryState State;

    void Run()
    {
        TDeliveredFiles delivered;
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            Changed.wait(lock, [this] { return Stopping || Requested > Served; });
            if (Stopping)
                return; // the owner is gone: what was asked for waits for the next start
            const unsigned long long serving = Requested;
            Running = true;
            AttemptStart = std::chrono::steady_clock::now();
            lock.unlock();
            TDeliveryState state = Attempt(LocalFolder, Share, Workstation, delivered);
            lock.lock();
            Running = false;
            State = std::move(state);
            Served = serving;
            Changed.notify_all();
            if (Stopping)
                return;
        }
    }
};

TShareDelivery::TShareDelivery(const QString &localFolder, const QString &share, const QString &workstation,
                               int boundMs, TAttempt attempt)
    : m_shared(std::make_shared<TShared>())
{
    if (!attempt)
        attempt = [](const QString &localFolder, const QString &share, const QString &workstation,
                     TDeliveredFiles &delivered) { return DeliverWaiting(localFolder, share, workstation, delivered); };
    m_shared->Attempt = std::move(attempt);
    m_shared->LocalFolder = localFolder;
    m_shared->Share = share;
    m_shared->Workstation = workstation;
    m_shared->BoundMs = boundMs;
    m_thread = std::thread([shared = m_shared] { shared->Run(); });
}

TShareDelivery::~TShareDelivery()
{
    bool running = false;
    {
        const std::lock_guard<std::mutex> lock(m_shared->Lock);
        m_shared->Stopping = true;
        running = m_shared->Running;
        m_shared->Changed.notify_all();
    }
    if (running)
        m_thread.detach(); // it may hang in the share's file system: left to end with the program
    else
        m_thread.join();
}

void TShareDelivery::Request()
{
    const std::lock_guard<std::mutex> lock(m_shared->Lock);
    ++m_shared->Requested;
    m_shared->Changed.notify_all();
}

bool TShareDelivery::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_shared->Lock);
    const unsigned long long wanted = m_shared->Requested;
    return m_shared->Changed.wait_for(lock, std::chrono::milliseconds(ms),
                                      [&] { return m_shared->Served >= wanted; });
}

TDeliveryState TShareDelivery::State() const
{
    const std::lock_guard<std::mutex> lock(m_shared->Lock);
    TDeliveryState state = m_shared->State;
    if (m_shared->Running
        && std::chrono::steady_clock::now() - m_shared->AttemptStart > std::chrono::milliseconds(m_shared->BoundMs))
        state.Answering = false;
    return state;
}
