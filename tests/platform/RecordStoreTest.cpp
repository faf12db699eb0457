#include "platform/RecordStore.h"

#include "survey/ResultsRecord.h"
#include "tests/support/TimeOfDay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const TDate Day{2024, 3, 5};

std::vector<std::string> PartOneEntries(const std::string &code)
{
    std::vector<std::string> entries{
        "05.03.2024\r\n" + code + "\r\nИванов Иван\r\nВремя начала теста\r\n9:30:07",
        "Время выполнения парных сравнений. Часть 1.",
        "0:12:41",
        "12",
        "66",
        "Часть1. Важность факторов для выбора новой работы",
    };
    for (int row = 1; row <= 12; ++row)
        entries.push_back("  0  " + std::to_string(row % 10) + "  9  1  5  5  5  5  5  5  5  5");
    return entries;
}

std::vector<std::string> PartTwoEntries()
{
    std::vector<std::string> entries{"Время выполнения парных сравнений. Часть 2.", "0:09:03",
                                     "Часть 2. Выраженность факторов на текущей работе"};
    for (int row = 1; row <= 12; ++row)
        entries.push_back("  5  5  5  5  5  5  5  5  5  5  5  " + std::to_string(row % 10));
    entries.push_back("Время окончания парных сравнений");
    entries.push_back("9:51:52");
    return entries;
}

void AddAll(TResultsRecord &record, const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries)
        record.Add(entry);
}

// What the file must hold, built independently of the record's own joining.
QByteArray Expected(const std::vector<std::string> &entries)
{
    QByteArray bytes;
    for (const std::string &entry : entries)
        bytes += QByteArray::fromStdString(entry) + "\r\n";
    return bytes;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

unsigned Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Every name in the folder, temporary files included.
QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class RecordStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    // Not there yet: the first save creates it.
    QString Folder() const { return m_tmp.path() + "/records"; }

    QTemporaryDir m_tmp;
};

TEST_F(RecordStoreTest, FileHoldsTheRecordByteForByteAfterEachPart)
{
    TRecordStore store(Folder());
    store.BeginExamination(Day, At(9, 30, 7, 600), "A-17");
    EXPECT_TRUE(store.CurrentFile().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Folder())) << "nothing is written before the first save";

    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_EQ(record.Count(), 18);
    ASSERT_TRUE(store.Save(record)) << store.LastError().toStdString();
    const QString file = Folder() + "/2024-03-05_093007_A-17.txt";
    EXPECT_EQ(store.CurrentFile(), file);
    EXPECT_EQ(Contents(file), Expected(PartOneEntries("A-17")));
    EXPECT_EQ(Names(Folder()), QStringList{"2024-03-05_093007_A-17.txt"}) << "no temporary file stays";
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Mode(file), 0600u);

    AddAll(record, PartTwoEntries());
    ASSERT_EQ(record.Count(), 35);
    ASSERT_TRUE(store.Save(record)) << store.LastError().toStdString();
    std::vector<std::string> all = PartOneEntries("A-17");
    for (const std::string &entry : PartTwoEntries())
        all.push_back(entry);
    EXPECT_EQ(store.CurrentFile(), file);
    EXPECT_EQ(Contents(file), Expected(all));
    EXPECT_EQ(Names(Folder()), QStringList{"2024-03-05_093007_A-17.txt"});
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_FALSE(store.HasFailed());
    EXPECT_TRUE(store.LastSaveSucceeded());
}

TEST_F(RecordStoreTest, EachExaminationKeepsItsOwnFile)
{
    TRecordStore store(Folder());
    TResultsRecord record;

    // Interrupted after part 1.
    store.BeginExamination(Day, At(9, 30, 7), "K1");
    AddAll(record, PartOneEntries("K1"));
    ASSERT_TRUE(store.Save(record));

    // A new registration, finished: part 1 clears the record and writes anew.
    store.BeginExamination(Day, At(10, 2, 55), "K2");
    record.Clear();
    AddAll(record, PartOneEntries("K2"));
    ASSERT_TRUE(store.Save(record));
    AddAll(record, PartTwoEntries());
    ASSERT_TRUE(store.Save(record));

    EXPECT_EQ(Names(Folder()), (QStringList{"2024-03-05_093007_K1.txt", "2024-03-05_100255_K2.txt"}));
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_093007_K1.txt"), Expected(PartOneEntries("K1")));
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_100255_K2.txt"), QByteArray::fromStdString(record.Text()));
    EXPECT_EQ(record.Count(), 35);

    // Registered again within the same second with the same code, by this
    // run and by a second one: each gets a name of its own.
    TRecordStore other(Folder());
    for (const QString &expected : {QString("_2"), QString("_3")}) {
        TRecordStore &s = expected == "_2" ? store : other;
        s.BeginExamination(Day, At(10, 2, 55, 400), "K2");
        TResultsRecord small;
        small.Add(expected.toStdString());
        ASSERT_TRUE(s.Save(small));
        EXPECT_EQ(s.CurrentFile(), Folder() + "/2024-03-05_100255_K2" + expected + ".txt");
        EXPECT_EQ(Contents(s.CurrentFile()), QByteArray::fromStdString(expected.toStdString() + "\r\n"));
    }
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_100255_K2.txt"), QByteArray::fromStdString(record.Text()));
}

TEST_F(RecordStoreTest, RunsSavingAtOnceNeverShareAName)
{
    // Several runs register the same code in the same second and save at the
    // same moment: every one gets a file of its own with its own record.
    constexpr int Runs = 8;
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> threads;
        std::vector<QString> files(Runs);
        for (int run = 0; run < Runs; ++run) {
            threads.emplace_back([&, run] {
                TRecordStore store(Folder());
                store.BeginExamination(Day, At(11, 0, round), "Same");
                TResultsRecord record;
                record.Add("run " + std::to_string(run));
                if (store.Save(record))
                    files[static_cast<std::size_t>(run)] = store.CurrentFile();
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (int run = 0; run < Runs; ++run)
            EXPECT_EQ(Contents(files[static_cast<std::size_t>(run)]),
                      QByteArray::fromStdString("run " + std::to_string(run) + "\r\n"))
                << "round " << round << " run " << run;
    }
    EXPECT_EQ(Names(Folder()).size(), 10 * Runs);
}

TEST_F(RecordStoreTest, NameCarriesTheRegistrationMomentToTheSecond)
{
    struct Case
    {
        TDate Date;
        double Time;
        const char *Name;
    };
    const Case cases[] = {
        {{2024, 3, 5}, At(9, 30, 7, 600), "2024-03-05_093007_X.txt"},   // ms dropped, not carried
        {{2024, 3, 5}, At(9, 30, 7) + 0.9996 / 86400, "2024-03-05_093008_X.txt"}, // nearest ms first
        {{2031, 12, 31}, 0.0, "2031-12-31_000000_X.txt"},
        {{2031, 12, 31}, 1.0 - 1e-12, "2031-12-31_235959_X.txt"},
        {{999, 1, 2}, At(23, 5, 0), "0999-01-02_230500_X.txt"},
    };
    for (const Case &c : cases) {
        TRecordStore store(Folder());
        store.BeginExamination(c.Date, c.Time, "X");
        TResultsRecord record;
        record.Add("x");
        ASSERT_TRUE(store.Save(record)) << c.Name;
        EXPECT_EQ(QFileInfo(store.CurrentFile()).fileName(), QString(c.Name));
    }
}

TEST_F(RecordStoreTest, CodesNeverReachThePathBeyondLettersDigitsAndDashes)
{
    struct Case
    {
        QString Code;
        QString Safe;
    };
    const QString longLetter(10'000, QChar(0x044F)); // я
    const QString scriptA = QString::fromUcs4(U"\U0001D49C");  // a letter outside the BMP
    const Case cases[] = {
        {"../x", "x"},
        {"a/b", "a_b"},
        {"..\\..\\x", "x"},
        {"\\", "subject"},
        {":", "subject"},
        {"C:x", "C_x"},
        {"   ", "subject"},
        {"", "subject"},
        {" Иван  Петров ", "Иван_Петров"},
        {"Иванов", "Иванов"},
        {longLetter, longLetter.left(40)},
        {QString(39, 'a') + scriptA, QString(39, 'a')},      // the pair is not cut
        {scriptA + scriptA, scriptA + scriptA},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "subject"},   // emoji
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a_b"},
        {QString("ab\x01\ncd\t") + QChar(0x7F), "ab_cd"},
        {QString("a") + QChar(0xD800) + "b", "a_b"},           // lone surrogate
        {QString("x") + QChar(0x202E) + "txt.exe", "x_txt_exe"}, // bidi override
        {QString::fromUtf8("\xD0\x98\xCC\x86"), "Й"},         // И + combining breve, composed
        {QString("e") + QChar(0x301) + "x" + QChar(0x20DD) + "y", QString(QChar(0xE9)) + "xy"}, // stray marks dropped
        {"CON", "CON"},
        {"a__b--c", "a_b--c"},
        {"*?<>|\"", "subject"},
        {"nul.txt", "nul_txt"},
    };
    TRecordStore store(Folder());
    const QString canonicalFolder = [&] {
        QDir().mkpath(Folder());
        return QFileInfo(Folder()).canonicalFilePath();
    }();
    int n = 0;
    for (const Case &c : cases) {
        const QString safe = TRecordStore::SafeCodePart(c.Code);
        const std::string row = "row " + std::to_string(n) + ": " + c.Code.left(60).toStdString();
        EXPECT_EQ(safe, c.Safe) << row;
        EXPECT_LE(safe.size(), 40) << row;
        for (QChar ch : safe)
            EXPECT_TRUE(ch.isLetterOrNumber() || ch.isSurrogate() || ch == '-' || ch == '_') << row;

        store.BeginExamination(Day, At(8, 0, n++), c.Code);
        TResultsRecord record;
        record.Add(c.Code.toStdString());
        ASSERT_TRUE(store.Save(record)) << row << " " << store.LastError().toStdString();
        const QFileInfo saved(store.CurrentFile());
        EXPECT_EQ(saved.canonicalPath(), canonicalFolder) << row;
        EXPECT_EQ(saved.fileName(), QString::asprintf("2024-03-05_0800%02d_", n - 1) + c.Safe + ".txt") << row;
        EXPECT_EQ(Contents(saved.filePath()), QByteArray::fromStdString(c.Code.toStdString() + "\r\n")) << row;
    }
    EXPECT_EQ(Names(Folder()).size(), n) << "every examination stays inside the folder";
    EXPECT_EQ(Names(m_tmp.path()), QStringList{"records"});
}

TEST_F(RecordStoreTest, UnwritableFolderFailsWithAReasonAndLaterSavesTryAgain)
{
    // A regular file where the folder, or one of its parents, should be:
    // creating the folder fails even for root.
    const QString blocker = m_tmp.path() + "/blocker";
    Write(blocker, "not a folder");
    for (const QString &folder : {blocker, blocker + "/records"}) {
        TRecordStore store(folder);
        store.BeginExamination(Day, At(9, 30, 7), "A-17");
        TResultsRecord record;
        AddAll(record, PartOneEntries("A-17"));
        EXPECT_FALSE(store.Save(record));
        EXPECT_TRUE(store.HasFailed());
        EXPECT_FALSE(store.LastSaveSucceeded());
        EXPECT_TRUE(store.CurrentFile().isEmpty());
        EXPECT_TRUE(store.LastError().contains(folder)) << store.LastError().toStdString();
        EXPECT_TRUE(store.LastError().contains("Not a directory")) << store.LastError().toStdString();
        EXPECT_EQ(Contents(blocker), QByteArray("not a folder"));
    }

    // The obstacle goes away: the next save writes the file, the failure stays known.
    TRecordStore store(blocker + "/records");
    store.BeginExamination(Day, At(9, 30, 7), "A-17");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_FALSE(store.Save(record));
    const QString firstReason = store.LastError();
    ASSERT_TRUE(QFile::remove(blocker));
    AddAll(record, PartTwoEntries());
    ASSERT_TRUE(store.Save(record));
    EXPECT_TRUE(store.LastSaveSucceeded());
    EXPECT_TRUE(store.HasFailed());
    EXPECT_EQ(store.LastError(), firstReason);
    EXPECT_EQ(Contents(store.CurrentFile()), QByteArray::fromStdString(record.Text()));
    EXPECT_EQ(Mode(blocker + "/records"), 0700u);
}

TEST_F(RecordStoreTest, FailedReplacementKeepsThePreviousVersion)
{
    TRecordStore store(Folder());
    store.BeginExamination(Day, At(9, 30, 7), "A-17");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_TRUE(store.Save(record));
    const QString file = store.CurrentFile();

    // The target turned into a non-empty folder: the rename cannot replace it.
    ASSERT_TRUE(QFile::rename(file, Folder() + "/moved.txt"));
    ASSERT_TRUE(QDir().mkpath(file + "/inside"));
    AddAll(record, PartTwoEntries());
    EXPECT_FALSE(store.Save(record));
    EXPECT_TRUE(store.LastError().contains(file)) << store.LastError().toStdString();
    EXPECT_EQ(Names(Folder()), (QStringList{"2024-03-05_093007_A-17.txt", "moved.txt"})) << "temporary file removed";
    EXPECT_TRUE(QFileInfo(file + "/inside").isDir());
}

TEST_F(RecordStoreTest, ReadOnlyFolderFailsAndKeepsThePreviousVersion)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TRecordStore store(Folder());
    store.BeginExamination(Day, At(9, 30, 7), "A-17");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_TRUE(store.Save(record));
    ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0500), 0);

    AddAll(record, PartTwoEntries());
    EXPECT_FALSE(store.Save(record));
    EXPECT_TRUE(store.LastError().startsWith("Нет доступа к папке")) << store.LastError().toStdString();
    EXPECT_TRUE(store.LastError().contains("Permission denied")) << store.LastError().toStdString();
    EXPECT_EQ(Contents(store.CurrentFile()), Expected(PartOneEntries("A-17")));
    EXPECT_EQ(Names(Folder()), QStringList{"2024-03-05_093007_A-17.txt"});

    TRecordStore fresh(Folder());
    fresh.BeginExamination(Day, At(9, 40, 0), "B");
    EXPECT_FALSE(fresh.Save(record));
    EXPECT_TRUE(fresh.CurrentFile().isEmpty());
    ::chmod(QFile::encodeName(Folder()).constData(), 0700);
}

TEST_F(RecordStoreTest, LeftoverTemporaryFilesNeitherHideNorDamageTheRecord)
{
    TRecordStore store(Folder());
    store.BeginExamination(Day, At(9, 30, 7), "A-17");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_TRUE(store.Save(record));
    const QString file = store.CurrentFile();

    // A crash in the middle of a save left torn temporary files, some under
    // this very process id (as after a reboot).
    QStringList leftovers;
    const QString prefix = Folder() + "/.2024-03-05_093007_A-17.txt.tmp-";
    for (int n = 1; n <= 200; ++n)
        leftovers << prefix + QString::number(::getpid()) + "-" + QString::number(n);
    leftovers << prefix + "999999-1";
    for (const QString &leftover : leftovers)
        Write(leftover, "05.03.2024\r\nA-1");
    const QByteArray torn("05.03.2024\r\nA-1");

    EXPECT_EQ(Contents(file), Expected(PartOneEntries("A-17"))) << "the last complete version is intact";
    AddAll(record, PartTwoEntries());
    ASSERT_TRUE(store.Save(record)) << store.LastError().toStdString();
    EXPECT_EQ(store.CurrentFile(), file);
    EXPECT_EQ(Contents(file), QByteArray::fromStdString(record.Text()));
    for (const QString &leftover : leftovers)
        EXPECT_EQ(Contents(leftover), torn) << "only the save's own temporary file is touched";
    EXPECT_EQ(Names(Folder()).size(), leftovers.size() + 1);

    // A crash during another examination's first save of the same name left
    // only its temporary file: a new examination does not take that name.
    const QString orphan = Folder() + "/.2024-03-05_101010_C.txt.tmp-4242-1";
    Write(orphan, "torn");
    TRecordStore next(Folder());
    next.BeginExamination(Day, At(10, 10, 10), "C");
    ASSERT_TRUE(next.Save(record));
    EXPECT_EQ(QFileInfo(next.CurrentFile()).fileName(), QString("2024-03-05_101010_C_2.txt"));
    EXPECT_EQ(Contents(orphan), QByteArray("torn"));
}

TEST_F(RecordStoreTest, DefaultFolderIsInTheUsersDocuments)
{
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_tmp.path()));
    QStandardPaths::setTestModeEnabled(true);

    const QString folder = TRecordStore::DefaultFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/TORVEL.12Viri");
    EXPECT_TRUE(folder.startsWith(m_tmp.path() + "/")) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/Documents/TORVEL.12Viri")) << folder.toStdString();

    TRecordStore store;
    EXPECT_EQ(store.Folder(), folder);
    TResultsRecord record;
    record.Add("x");
    EXPECT_TRUE(store.Save(record)) << store.LastError().toStdString(); // no examination begun: named after now
    EXPECT_EQ(QFileInfo(store.CurrentFile()).path(), folder);
    EXPECT_TRUE(QFileInfo(store.CurrentFile()).fileName().endsWith("_subject.txt"));
    EXPECT_EQ(Mode(folder), 0700u);

    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", oldHome);
}

} // namespace
