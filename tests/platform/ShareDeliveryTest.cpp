#include "platform/ShareDelivery.h"

#include "platform/RecordStore.h"
#include "records/RecordNames.h"
#include "records/RecordReader.h"
#include "survey/ResultsRecord.h"
#include "tests/support/ReportFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using ReportFixtures::DrivenResults;

const TDate Day{2026, 12, 22};
constexpr double NineThirty = (9 * 3600 + 30 * 60 + 15) / 86400.0;

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The record and journal files of a folder (no temporary files), by name.
std::map<QString, QByteArray> Files(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files[name] = Contents(folder + '/' + name);
    return files;
}

// The scores of one examination, told apart by the seed.
ReportFixtures::TScoreOf ScoreOf(int seed)
{
    return [seed](int i, int j) { return 1 + (i * 7 + j * 3 + seed) % 9; };
}

// Runs one examination through the real store as the window does: its
// journal lines as they are answered, the record at the end of part 1 and,
// at the end, the whole record. The subject's name tells the examinations
// apart; the code and the second are the same for all.
void PartOne(TRecordStore &store, const std::string &subject, int seed)
{
    const std::string name = subject + " " + std::to_string(seed);
    store.BeginExamination(Day, NineThirty, QStringLiteral("K-17"));
    for (int pair = 1; pair <= 66; ++pair)
        store.JournalAnswer({1, pair, 1, 2, 1 + (pair + seed) % 9, 1000 + pair + seed});
    ASSERT_TRUE(store.Save(DrivenResults("K-17", name, ScoreOf(seed), std::nullopt)))
        << store.LastError().toStdString();
}

void PartTwo(TRecordStore &store, const std::string &subject, int seed)
{
    const std::string name = subject + " " + std::to_string(seed);
    for (int pair = 1; pair <= 66; ++pair)
        store.JournalAnswer({2, pair, 1, 2, 1 + (pair * 2 + seed) % 9, 2000 + pair + seed});
    ASSERT_TRUE(store.Save(DrivenResults("K-17", name, ScoreOf(seed), ScoreOf(seed + 5))))
        << store.LastError().toStdString();
}

void Examine(TRecordStore &store, const std::string &name, int seed, bool complete)
{
    PartOne(store, name, seed);
    if (complete)
        PartTwo(store, name, seed);
}

// Every local record and journal is in the workstation's folder exactly
// once, byte for byte; nothing else is there but temporary files; every
// file there reads as the examiner's tool reads it.
void ExpectDeliveredOnce(const std::vector<QString> &localFolders, const QString &workstationFolder)
{
    const std::map<QString, QByteArray> there = Files(workstationFolder);
    std::size_t local = 0;
    for (const QString &folder : localFolders) {
        for (const auto &[name, bytes] : Files(folder)) {
            ++local;
            int copies = 0;
            for (const auto &[shareName, shareBytes] : there)
                copies += shareBytes == bytes ? 1 : 0;
            EXPECT_EQ(copies, 1) << folder.toStdString() << '/' << name.toStdString();
        }
    }
    EXPECT_EQ(there.size(), local) << "files on the share that are no local file's copy";
    for (const auto &[name, bytes] : there) {
        const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (ClassifyFolderFile(name.toStdString()) == fkRecord)
            EXPECT_TRUE(ReadRecord(name.toStdString(), text).Ok()) << name.toStdString();
        else
            EXPECT_TRUE(ReadAnswerJournal(name.toStdString(), text).Ok()) << name.toStdString();
    }
}

class ShareDeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(Share()));
    }
    QString Local() const { return m_tmp.path() + "/local"; }
    QString Share() const { return m_tmp.path() + "/share"; }
    QString Station() const { return Share() + "/R101"; }
    TDeliveryState Deliver() { return DeliverWaiting(Local(), Share(), "R101", m_delivered); }

    QTemporaryDir m_tmp;
    TDeliveredFiles m_delivered;
};

TEST_F(ShareDeliveryTest, EachSaveIsDeliveredOnceAndALaterStateReplacesOnlyItsOwnFile)
{
    TRecordStore store(Local());
    PartOne(store, "Первый А.А.", 1);
    TDeliveryState state = Deliver();
    EXPECT_TRUE(state.Waiting.isEmpty()) << state.Error.toStdString();
    ExpectDeliveredOnce({Local()}, Station());

    // The end of the same examination replaces its copies: no new name.
    PartTwo(store, "Первый А.А.", 1);
    state = Deliver();
    EXPECT_TRUE(state.Waiting.isEmpty()) << state.Error.toStdString();
    EXPECT_EQ(Files(Station()).size(), 2u);
    ExpectDeliveredOnce({Local()}, Station());

    // Another examination's file already holds the next name on the share
    // (a workstation of the same name): it is left as it is, and the local
    // file takes the next counter there.
    const QByteArray foreign = QByteArray::fromStdString(
        ReportFixtures::DrivenRecord("K-17", "Чужой Б.Б.", ScoreOf(40), std::nullopt));
    Write(Station() + "/2026-12-22_093015_K-17_2.txt", foreign);
    Examine(store, "Второй В.В.", 2, true); // the same code and second: _2 locally
    state = Deliver();
    EXPECT_TRUE(state.Waiting.isEmpty()) << state.Error.toStdString();
    EXPECT_EQ(Contents(Station() + "/2026-12-22_093015_K-17_2.txt"), foreign);
    EXPECT_EQ(Contents(Station() + "/2026-12-22_093015_K-17_2_2.txt"),
              Contents(Local() + "/2026-12-22_093015_K-17_2.txt"));
    EXPECT_EQ(Contents(Station() + "/2026-12-22_093015_K-17_2_2.journal.txt"),
              Contents(Local() + "/2026-12-22_093015_K-17_2.journal.txt"));
    ASSERT_TRUE(QFile::remove(Station() + "/2026-12-22_093015_K-17_2.txt"));
    ExpectDeliveredOnce({Local()}, Station());
    EXPECT_TRUE(Deliver().Waiting.isEmpty()) << "nothing is delivered twice";
    ExpectDeliveredOnce({Local()}, Station());
}

TEST_F(ShareDeliveryTest, OnlyTheStoresOwnFilesGo)
{
    TRecordStore store(Local());
    Examine(store, "Своё", 1, true);
    Write(Local() + "/заметки.txt", "the examiner's notes\r\n");
    Write(Local() + "/.2026-12-22_093015_K-17.txt.tmp-1-1", "a temporary file");
    Write(Local() + "/2026-12-22_093015_K-17.csv", "an export");
    EXPECT_TRUE(Deliver().Waiting.isEmpty());
    EXPECT_EQ(QDir(Station()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ShareDeliveryTest, AJournalIsDeliveredUpToItsLastWholeLineAndTheRestFollows)
{
    TRecordStore store(Local());
    store.BeginExamination(Day, NineThirty, QStringLiteral("K-17"));
    store.JournalAnswer({1, 1, 1, 2, 9, 1500});
    ASSERT_TRUE(store.SyncJournal());
    const QString journal = store.JournalFile();
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("1\t2\t1\t3"); // a line being written
    file.flush();
    TDeliveryState state = Deliver();
    EXPECT_EQ(state.Waiting, QStringList{QFileInfo(journal).fileName()});
    const QString there = Station() + '/' + QFileInfo(journal).fileName();
    EXPECT_TRUE(Contents(journal).startsWith(Contents(there)));
    EXPECT_TRUE(Contents(there).endsWith("1500\r\n"));
    file.write("\t1\t800\r\n");
    file.close();
    state = Deliver();
    EXPECT_TRUE(state.Waiting.isEmpty());
    ExpectDeliveredOnce({Local()}, Station());
}

// A share fault made for real, and its repair.
struct TFault
{
    const char *Name;
    std::function<void(const QString &share, const QString &station)> Make;
    std::function<void(const QString &share, const QString &station)> Repair;
    const char *Reason; // a part of the reason the attempt gives
};

TEST_F(ShareDeliveryTest, WhileTheShareIsAwayOrBlockedEveryFileWaitsAndTheShareComingBackTakesItAll)
{
    const std::vector<TFault> faults{
        {"removed",
         [](const QString &share, const QString &) { ASSERT_TRUE(QDir().rename(share, share + "-away")); },
         [](const QString &share, const QString &) { ASSERT_TRUE(QDir().rename(share + "-away", share)); },
         "недоступна"},
        {"a file in the way of the workstation's folder",
         [](const QString &, const QString &station) {
             ASSERT_TRUE(QDir(station).removeRecursively());
             Write(station, "not a folder");
         },
         [](const QString &share, const QString &station) {
             ASSERT_TRUE(QFile::remove(station));
             // What was delivered before the fault is gone with the folder.
             (void)share;
         },
         "путь к папке занят файлом"},
        {"a link in the place of the workstation's folder, leading elsewhere",
         [](const QString &share, const QString &station) {
             ASSERT_TRUE(QDir(station).removeRecursively());
             ASSERT_TRUE(QDir().mkdir(share + "/elsewhere"));
             ASSERT_TRUE(QFile::link(share + "/elsewhere", station));
         },
         [](const QString &share, const QString &station) {
             EXPECT_TRUE(QDir(share + "/elsewhere").isEmpty()) << "the link was followed";
             ASSERT_TRUE(QFile::remove(station));
             ASSERT_TRUE(QDir(share + "/elsewhere").removeRecursively());
         },
#if defined(_WIN32)
         // On Windows the link is a shortcut file, which is never followed:
         // the folder's path is taken by a file.
         "путь к папке занят файлом"},
#else
         "ссылка"},
#endif
    };
    TRecordStore store(Local());
    int seed = 0;
    for (const TFault &fault : faults) {
        SCOPED_TRACE(fault.Name);
        Examine(store, "До сбоя", ++seed, true);
        ASSERT_TRUE(Deliver().Waiting.isEmpty());
        const std::map<QString, QByteArray> local = Files(Local());
        fault.Make(Share(), Station());
        Examine(store, "Во время сбоя", ++seed, false);
        m_delivered.clear(); // the next start: nothing known of the share
        const TDeliveryState away = Deliver();
        EXPECT_GE(away.Waiting.size(), 2);
        EXPECT_TRUE(away.Error.contains(QString::fromUtf8(fault.Reason))) << away.Error.toStdString();
        fault.Repair(Share(), Station());
        const TDeliveryState back = Deliver();
        EXPECT_TRUE(back.Waiting.isEmpty()) << back.Error.toStdString();
        EXPECT_TRUE(back.Error.isEmpty());
        ExpectDeliveredOnce({Local()}, Station());
        for (const auto &[name, bytes] : local)
            EXPECT_EQ(Contents(Local() + '/' + name), bytes) << "a local file changed: " << name.toStdString();
    }
}

#if !defined(_WIN32)
// Runs the body in a child process, as an unprivileged user (nobody) when
// the tests run as root, who writes into read-only folders; the child's
// failures fail the test. The body makes its own temporary folders.
void InChild(bool unprivileged, const std::function<void()> &body)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 2;
        if (!unprivileged || ::geteuid() != 0
            || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            body();
            code = testing::Test::HasFailure() ? 1 : 0;
        }
        std::fflush(stdout);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed (see above)";
}
#endif

TEST(ShareDeliveryFaults, AReadOnlyShareKeepsEverythingWaitingUntilItCanBeWritten)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a folder the user may not write to takes an access list, which Wine does not enforce";
#else
    InChild(true, [] {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString local = tmp.path() + "/local", share = tmp.path() + "/share";
        ASSERT_TRUE(QDir().mkpath(share));
        TRecordStore store(local);
        Examine(store, "Только чтение", 1, true);
        ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0555), 0);
        TDeliveredFiles delivered;
        const TDeliveryState refused = DeliverWaiting(local, share, "R101", delivered);
        EXPECT_EQ(refused.Waiting.size(), 2);
        EXPECT_TRUE(refused.Error.contains("нет прав на запись")) << refused.Error.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0755), 0);
        // The workstation's folder exists now and is the one made read-only.
        const QString station = share + "/R101";
        ASSERT_TRUE(QDir().mkdir(station));
        ASSERT_EQ(::chmod(QFile::encodeName(station).constData(), 0555), 0);
        EXPECT_EQ(DeliverWaiting(local, share, "R101", delivered).Waiting.size(), 2);
        ASSERT_EQ(::chmod(QFile::encodeName(station).constData(), 0755), 0);
        const TDeliveryState back = DeliverWaiting(local, share, "R101", delivered);
        EXPECT_TRUE(back.Waiting.isEmpty()) << back.Error.toStdString();
        ExpectDeliveredOnce({local}, station);
    });
#endif
}

TEST(ShareDeliveryFaults, AFullShareTakesNoPartOfAFileAndTheRestGoesOnceThereIsRoom)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a small full volume takes a tmpfs mount, which Windows has not";
#else
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString local = tmp.path() + "/local", share = tmp.path() + "/share";
    ASSERT_TRUE(QDir().mkpath(share));
    if (::mount("tmpfs", QFile::encodeName(share).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (it needs root): " << std::strerror(errno);
    struct Unmount
    {
        QByteArray Path;
        ~Unmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(share)};
    TRecordStore store(local);
    for (int seed = 1; seed <= 4; ++seed)
        Examine(store, "Полный диск", seed, true);
    // Room for a little: the first files go, then the disk is full.
    const QString filler = share + "/filler";
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (file.write(block) == block.size()) {
        }
        file.resize(file.size() - 12 * 1024);
    }
    TDeliveredFiles delivered;
    const TDeliveryState full = DeliverWaiting(local, share, "R101", delivered);
    EXPECT_FALSE(full.Waiting.isEmpty());
    EXPECT_TRUE(full.Error.contains("на диске нет места")) << full.Error.toStdString();
    // What is there under a record's or journal's name is a whole copy.
    const std::map<QString, QByteArray> localFiles = Files(local);
    for (const auto &[name, bytes] : Files(share + "/R101")) {
        ASSERT_TRUE(localFiles.count(name)) << name.toStdString();
        EXPECT_EQ(bytes, localFiles.at(name)) << name.toStdString();
    }
    ASSERT_TRUE(QFile::remove(filler));
    const TDeliveryState back = DeliverWaiting(local, share, "R101", delivered);
    EXPECT_TRUE(back.Waiting.isEmpty()) << back.Error.toStdString();
    ExpectDeliveredOnce({local}, share + "/R101");
#endif
}

TEST(ShareDeliveryMany, HundredsOfWorkstationsWithTheSameCodesAtTheSameSecondLoseAndClobberNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString share = tmp.path() + "/share";
    ASSERT_TRUE(QDir().mkpath(share));
    // 120 workstations; every tenth one shares its name with nine others
    // (a room set up carelessly), the rest have their own.
    constexpr int Count = 120;
    std::vector<QString> locals, names;
    for (int i = 0; i < Count; ++i) {
        locals.push_back(tmp.path() + QStringLiteral("/local%1").arg(i));
        names.push_back(i % 10 == 0 ? QStringLiteral("R-same") : QStringLiteral("R%1").arg(i));
        TRecordStore store(locals.back());
        Examine(store, "Субъект " + std::to_string(i) + "-1", i, true);
        Examine(store, "Субъект " + std::to_string(i) + "-2", i + 1000, i % 3 != 0);
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    threads.reserve(Count);
    std::vector<TDeliveryState> states(Count);
    for (int i = 0; i < Count; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < Count)
                std::this_thread::yield();
            TDeliveredFiles delivered;
            states[static_cast<std::size_t>(i)] = DeliverWaiting(locals[static_cast<std::size_t>(i)], share,
                                                                 names[static_cast<std::size_t>(i)], delivered);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::map<QString, std::vector<QString>> byStation;
    for (int i = 0; i < Count; ++i) {
        EXPECT_TRUE(states[static_cast<std::size_t>(i)].Waiting.isEmpty())
            << i << ": " << states[static_cast<std::size_t>(i)].Error.toStdString();
        byStation[names[static_cast<std::size_t>(i)]].push_back(locals[static_cast<std::size_t>(i)]);
    }
    for (const auto &[station, folders] : byStation) {
        SCOPED_TRACE(station.toStdString());
        ExpectDeliveredOnce(folders, share + '/' + station);
    }
}

TEST(ShareDeliveryKill, AKilledDeliveryLeavesNoPartFileUnderARecordsNameAndTheNextStartDeliversIt)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the delivering program is killed with a POSIX signal";
#else
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString local = tmp.path() + "/local", share = tmp.path() + "/share", station = share + "/R101";
    ASSERT_TRUE(QDir().mkpath(share));
    {
        TRecordStore store(local);
        for (int seed = 0; seed < 150; ++seed)
            Examine(store, "Прерванная доставка", seed, seed % 2 == 0);
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl(TORVEL_SHARE_DELIVERY_CHILD, TORVEL_SHARE_DELIVERY_CHILD, QFile::encodeName(local).constData(),
                    QFile::encodeName(share).constData(), "R101", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // Killed once the delivery is under way, a little further each round.
        const auto start = std::chrono::steady_clock::now();
        const qsizetype wanted = 2 + round * 40;
        while (QDir(station).entryList(QDir::Files).size() < wanted
               && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (round == 0) {
            EXPECT_TRUE(WIFSIGNALED(status)) << "two files of three hundred in, the delivery was over";
        }
        const std::map<QString, QByteArray> localFiles = Files(local);
        for (const auto &[name, bytes] : Files(station)) {
            ASSERT_TRUE(localFiles.count(name)) << name.toStdString();
            EXPECT_EQ(bytes, localFiles.at(name)) << "a part of " << name.toStdString();
        }
    }
    // The next start.
    TDeliveredFiles delivered;
    const TDeliveryState state = DeliverWaiting(local, share, "R101", delivered);
    EXPECT_TRUE(state.Waiting.isEmpty()) << state.Error.toStdString();
    ExpectDeliveredOnce({local}, station);
#endif
}

TEST(ShareDeliveryThread, AHangingShareNeverHoldsUpTheCallerAndTheNextAttemptWaitsForIt)
{
    std::atomic<bool> release{false};
    std::atomic<int> attempts{0};
    std::atomic<int> running{0};
    std::atomic<int> overlapped{0};
    const auto hanging = [&](const QString &, const QString &, const QString &, TDeliveredFiles &) {
        if (++running > 1)
            ++overlapped;
        const int attempt = ++attempts;
        while (attempt == 1 && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
        TDeliveryState state;
        state.Checked = true;
        state.Waiting << QStringLiteral("2026-12-22_093015_K-17.txt");
        return state;
    };
    {
        TShareDelivery delivery("local", "share", "R101", 50, hanging);
        const auto start = std::chrono::steady_clock::now();
        delivery.Request();
        while (running == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delivery.Request();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "a request waited";
        EXPECT_FALSE(delivery.Wait(100));
        EXPECT_FALSE(delivery.State().Answering);
        EXPECT_EQ(DeliveryLine(delivery.State()), QStringLiteral("Общая папка результатов не отвечает"));
        release = true;
        EXPECT_TRUE(delivery.Wait(30000));
        EXPECT_EQ(attempts, 2) << "the second request is served by one attempt after the first";
        EXPECT_EQ(overlapped, 0);
        const TDeliveryState state = delivery.State();
        EXPECT_TRUE(state.Answering);
        EXPECT_EQ(DeliveryLine(state), QStringLiteral("Не доставлено в общую папку: 1 файл"));
    }
    // An owner that goes while its attempt hangs does not wait for it.
    release = false;
    attempts = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        TShareDelivery delivery("local", "share", "R101", 50, hanging);
        delivery.Request();
        while (running == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    release = true;
    while (running != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ShareDeliveryTexts, TheExaminerReadsWhatWaitsInRussianNumbers)
{
    const std::vector<std::pair<int, const char *>> cases{
        {1, "1 файл"},    {2, "2 файла"},   {4, "4 файла"},     {5, "5 файлов"},   {11, "11 файлов"},
        {12, "12 файлов"}, {14, "14 файлов"}, {21, "21 файл"}, {22, "22 файла"}, {111, "111 файлов"},
        {0, "0 файлов"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(FileCountText(count), QString::fromUtf8(text)) << count;
    TDeliveryState state;
    EXPECT_EQ(DeliveryLine(state), QStringLiteral("Общая папка результатов: проверяется…"));
    state.Checked = true;
    EXPECT_EQ(DeliveryLine(state), QStringLiteral("Общая папка результатов: всё доставлено"));
    state.Waiting = QStringList{"a.txt", "a.journal.txt", "b.txt"};
    EXPECT_EQ(DeliveryLine(state), QStringLiteral("Не доставлено в общую папку: 3 файла"));
}

} // namespace
