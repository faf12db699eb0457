/*
 * Drives a TRecordStore through examinations in temporary folders and compares what reaches the
 * disk, byte for byte, with text built here from the same entries. The usual path is
 * BeginExamination with a date, a time of day and a code, then entries into a TResultsRecord or
 * answers through JournalAnswer, then Save. After that the tests look at the file name, the
 * contents, the folder listing and the store's error state. Failures come from real obstacles: a
 * regular file where the folder should be, modes without write permission, a full tmpfs.
 * BeginExamination fixes the name, so it comes before the saves and answers that belong to it.
 */
#include "platform/RecordStore.h"

#include "records/RecordReader.h"
#include "records/RecordText.h"
#include "survey/ResultsRecord.h"
#include "tests/support/TimeOfDay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Shows up as 05.03.2024 in the record text and as 2024-03-05 in the expected file names, so those
// literals have to change along with it.
const TDate Day{2024, 3, 5};

// The reasons the store gives for a file where a folder should be and for a
// missing folder: the examiner's words, then the system's own text, which on
// Windows is in the language of the installation.
#if defined(_WIN32)
const QString NotAFolderReason = QStringLiteral("путь к папке занят файлом (");
// Ends at the opening bracket because the tests search for it with contains: whatever system text
// follows still matches.
const QString NoFolderReason = QStringLiteral("папка не найдена (");
#else
// Here the system text is compared as well, so these tests need the system's messages in English.
const QString NotAFolderReason = QStringLiteral("путь к папке занят файлом (Not a directory)");
const QString NoFolderReason = QStringLiteral("папка не найдена (No such file or directory)");
#endif

// Six entries and twelve rows make 18, the count asserted after part 1.
std::vector<std::string> PartOneEntries(const std::string &code)
{
    // One entry may span several lines: this first one holds five, joined by CRLF inside the
    // string, so entries and lines of the file are not the same number.
    std::vector<std::string> entries{
        "05.03.2024\r\n" + code + "\r\nИванов Иван\r\nВремя начала теста\r\n9:30:07",
        "Время выполнения парных сравнений. Часть 1.",
        "0:12:41",
        "12",
        "66",
        "Часть1. Важность факторов для выбора новой работы",
    };
    // The remainder keeps the varying column one digit wide: rows 9, 10, 11 carry 9, 0, 1.
    // Neighbouring rows differ, so a lost or swapped row shows up in the byte comparison.
    for (int row = 1; row <= 12; ++row)
        entries.push_back("  0  " + std::to_string(row % 10) + "  9  1  5  5  5  5  5  5  5  5");
    return entries;
}

// Three entries, twelve rows and two closing entries make 17; on top of part 1's 18 the full
// record counts 35.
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

// Appends without clearing, so part 2 added after part 1 gives the whole record. A test that
// starts another examination with the same record has to call Clear first.
void AddAll(TResultsRecord &record, const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries)
        record.Add(entry);
}

// What the file must hold, built independently of the record's own joining.
QByteArray Expected(const std::vector<std::string> &entries)
{
    // Each entry ends in CRLF, the last one too: "a" and "b" give "a\r\nb\r\n", and no entries
    // give an empty array.
    QByteArray bytes;
    for (const std::string &entry : entries)
        bytes += QByteArray::fromStdString(entry) + "\r\n";
    return bytes;
}

QByteArray Contents(const QString &path)
{
    // The marker keeps a file that is missing or cannot be opened apart from one that exists but
    // is empty; the full-disk test depends on that difference.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    // WriteOnly truncates, so an existing file loses its old contents. The bytes are flushed and
    // the file closed when the QFile goes out of scope, before the caller goes on. A failed ASSERT
    // here leaves only this helper, not the calling test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A record and its folder are readable by their user alone: POSIX modes
// 0600 and 0700. Windows has no modes (a record is as private as the user's
// documents folder): there the file must merely be there.
void ExpectPrivate(const QString &path, unsigned mode)
{
#if defined(_WIN32)
    (void)mode;
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
#else
    // The mask drops the file type but keeps the setuid, setgid and sticky bits along with the
    // permissions, so an extra special bit fails the comparison too. 0xFFFF lies above 07777, so a
    // path that cannot be examined never equals an expected mode.
    struct stat st {};
    const unsigned actual = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
    EXPECT_EQ(actual, mode) << path.toStdString();
#endif
}

// Every name in the folder, temporary files included.
QStringList Names(const QString &folder)
{
    // Hidden is needed because the temporary names start with a dot, which hides them on POSIX.
    // Sorting by name lets the tests compare whole lists. A folder that does not exist gives an
    // empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

#if !defined(_WIN32)
// Runs the body as an unprivileged user (nobody) in a child process when the
// tests run as root, who writes into read-only folders; the child's failures
// fail the test. The body makes its own temporary folders.
void AsUnprivilegedUser(const std::function<void()> &body)
{
    // Without root the permissions already apply, so the body runs in this process and its
    // failures are recorded directly.
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Text still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The exit code is the child's only verdict: 2 if the identity could not be changed, 1 if
        // the body failed, 0 if it passed. Failures recorded in the child's memory do not reach
        // the parent's test.
        int code = 2;
        // The order matters: groups first, then the group id, then the user id. Once setuid has
        // given up root, the process may no longer change its groups.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            body();
            code = testing::Test::HasFailure() ? 1 : 0;
        }
        // _exit skips destructors and exit handlers, so the child neither deletes the fixture's
        // temporary folder nor goes on to run further tests. It does not flush stdio either, hence
        // the flush beforehand, without which the child's failure messages could be lost.
        std::fflush(stdout);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal stops the
    // check here.
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended by a signal";
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (see above)";
}
#endif

// The journal text the store must produce: the header once, then one tab-separated line per answer
// in the order given. The answer {1, 1, 1, 2, 9, 2500} becomes 1, 1, 1, 2, 9 and 2500 with tabs
// between them and CRLF at the end.
QByteArray JournalOf(const std::vector<TJournalAnswer> &answers)
{
    QByteArray bytes = "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n";
    for (const TJournalAnswer &a : answers)
        bytes += QByteArray::number(a.Part) + '\t' + QByteArray::number(a.Pair) + '\t' +
                 QByteArray::number(a.LeftFactor) + '\t' + QByteArray::number(a.RightFactor) + '\t' +
                 QByteArray::number(a.Score) + '\t' + QByteArray::number(a.Milliseconds) + "\r\n";
    return bytes;
}

// GoogleTest builds a new fixture for each test, so the tests share no files and may reuse the
// same code and time.
class RecordStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    // Not there yet: the first save creates it.
    QString Folder() const { return m_tmp.path() + "/records"; }

    // Deletes the folder and its contents when the fixture is destroyed. A test that takes away
    // permissions or mounts something has to undo it before that.
    QTemporaryDir m_tmp;
};

// Saves one growing record twice: the second save must replace the file under the same name with
// both parts, not append to it or start another.
TEST_F(RecordStoreTest, FileHoldsTheRecordByteForByteAfterEachPart)
{
    TRecordStore store(Folder());
    // The 600 ms do not show in the name: 9:30:07.600 gives 093007.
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
    ExpectPrivate(Folder(), 0700u);
    ExpectPrivate(file, 0600u);

    AddAll(record, PartTwoEntries());
    ASSERT_EQ(record.Count(), 35);
    ASSERT_TRUE(store.Save(record)) << store.LastError().toStdString();
    std::vector<std::string> all = PartOneEntries("A-17");
    for (const std::string &entry : PartTwoEntries())
        all.push_back(entry);
    EXPECT_EQ(store.CurrentFile(), file);
    EXPECT_EQ(Contents(file), Expected(all));
    EXPECT_EQ(Names(Folder()), QStringList{"2024-03-05_093007_A-17.txt"});
    // Checked again after the replacement, since a mode set by the first save says nothing about
    // the file that took its place.
    ExpectPrivate(file, 0600u);
    EXPECT_FALSE(store.HasUnsavedRecord());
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
    // Save writes the whole record, so without Clear the entries of K1 would end up in K2's file.
    record.Clear();
    AddAll(record, PartOneEntries("K2"));
    ASSERT_TRUE(store.Save(record));
    AddAll(record, PartTwoEntries());
    ASSERT_TRUE(store.Save(record));

    // The names begin with date and time, so sorting by name is also sorting by registration
    // moment.
    EXPECT_EQ(Names(Folder()), (QStringList{"2024-03-05_093007_K1.txt", "2024-03-05_100255_K2.txt"}));
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_093007_K1.txt"), Expected(PartOneEntries("K1")));
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_100255_K2.txt"), QByteArray::fromStdString(RecordText(record)));
    EXPECT_EQ(record.Count(), 35);

    // Registered again within the same second with the same code, by this
    // run and by a second one: each gets a name of its own.
    TRecordStore other(Folder());
    // The first pass uses the store that already wrote the plain K2 file and must get _2; the
    // second uses a separate store, which must find both names taken and get _3. The 400 ms fall
    // within the same second, so the name starts out the same.
    for (const QString &expected : {QString("_2"), QString("_3")}) {
        TRecordStore &s = expected == "_2" ? store : other;
        s.BeginExamination(Day, At(10, 2, 55, 400), "K2");
        TResultsRecord small;
        small.Add(expected.toStdString());
        ASSERT_TRUE(s.Save(small));
        EXPECT_EQ(s.CurrentFile(), Folder() + "/2024-03-05_100255_K2" + expected + ".txt");
        EXPECT_EQ(Contents(s.CurrentFile()), QByteArray::fromStdString(expected.toStdString() + "\r\n"));
    }
    EXPECT_EQ(Contents(Folder() + "/2024-03-05_100255_K2.txt"), QByteArray::fromStdString(RecordText(record)));
}

TEST_F(RecordStoreTest, RunsSavingAtOnceNeverShareAName)
{
    // Several runs register the same code in the same second and save at the
    // same moment: every one gets a file of its own with its own record.
    constexpr int Runs = 8;
    // The round is also the second of the registration: names collide among the eight runs of one
    // round but not between rounds, which leaves 10 * 8 = 80 files at the end.
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> threads;
        // Sized before the threads start, and each thread writes only its own slot, so the vector
        // needs no lock. It is read after the joins.
        std::vector<QString> files(Runs);
        for (int run = 0; run < Runs; ++run) {
            // The run is captured by value because the loop changes it while threads are running.
            // The other captures may be references, as the threads are joined before the round
            // ends.
            threads.emplace_back([&, run] {
                TRecordStore store(Folder());
                store.BeginExamination(Day, At(11, 0, round), "Same");
                TResultsRecord record;
                record.Add("run " + std::to_string(run));
                // A failed save leaves the slot empty; Contents then returns its marker and the
                // comparison on the main thread reports the round and the run.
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
        // A fraction of a day: 0.0 is midnight and one second is 1 / 86400.
        double Time;
        const char *Name;
    };
    // The time is first brought to the nearest millisecond, then cut to the second: 7.9996 s
    // becomes 8.000 s and gives 08, while 7.600 s gives 07. The value 1.0 - 1e-12 is about 86 ns
    // before midnight; rounding must not carry it to 24:00:00 or into the next day. The year is
    // padded to four digits, 999 to 0999.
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
    // Far longer than a file name may be; the expected result is its first 40 letters.
    const QString longLetter(10'000, QChar(0x044F)); // я
    const QString scriptA = QString::fromUcs4(U"\U0001D49C");  // a letter outside the BMP
    // A run of characters that are not allowed becomes one underscore, runs at either end vanish,
    // and "subject" stands in when nothing is left: "..\\..\\x" gives "x" and ":" gives "subject".
    // The limit counts UTF-16 units: 39 letters plus a surrogate pair make 41, so the whole pair
    // goes and 39 remain. Repeated underscores shrink to one while dashes stay. "CON" may stay
    // because the file name begins with the date, so it is not the reserved device name.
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
    // The folder is made first because canonicalFilePath returns an empty string for a path that
    // does not exist. The canonical form also resolves symbolic links in the temporary path, which
    // would otherwise make equal folders compare as different.
    const QString canonicalFolder = [&] {
        QDir().mkpath(Folder());
        return QFileInfo(Folder()).canonicalFilePath();
    }();
    int n = 0;
    for (const Case &c : cases) {
        const QString safe = TRecordStore::SafeCodePart(c.Code);
        // Cut to 60 characters so that a failure on the 10,000-letter code does not flood the
        // output.
        const std::string row = "row " + std::to_string(n) + ": " + c.Code.left(60).toStdString();
        EXPECT_EQ(safe, c.Safe) << row;
        EXPECT_LE(safe.size(), 40) << row;
        // A QChar is one UTF-16 unit, so a letter outside the BMP arrives as two surrogates that
        // are not letters by themselves; they have to be let through here.
        for (QChar ch : safe)
            EXPECT_TRUE(ch.isLetterOrNumber() || ch.isSurrogate() || ch == '-' || ch == '_') << row;

        // The row number serves as the second, so each row has a name of its own and no _2 suffix
        // disturbs the comparison. This holds for up to sixty rows. The increment happens here,
        // which is why the expected name below uses n - 1.
        store.BeginExamination(Day, At(8, 0, n++), c.Code);
        TResultsRecord record;
        // Only the file name is reduced; the record itself must keep the code as entered.
        record.Add(c.Code.toStdString());
        ASSERT_TRUE(store.Save(record)) << row << " " << store.LastError().toStdString();
        const QFileInfo saved(store.CurrentFile());
        EXPECT_EQ(saved.canonicalPath(), canonicalFolder) << row;
        EXPECT_EQ(saved.fileName(), QString::asprintf("2024-03-05_0800%02d_", n - 1) + c.Safe + ".txt") << row;
        EXPECT_EQ(Contents(saved.filePath()), QByteArray::fromStdString(c.Code.toStdString() + "\r\n")) << row;
    }
    EXPECT_EQ(Names(Folder()).size(), n) << "every examination stays inside the folder";
    // A code that climbed out with ".." would leave a second entry beside the records folder.
    EXPECT_EQ(Names(m_tmp.path()), QStringList{"records"});
}

TEST_F(RecordStoreTest, UnwritableFolderFailsWithAReasonAndLaterSavesTryAgain)
{
    // A regular file where the folder, or one of its parents, should be:
    // creating the folder fails even for root.
    const QString blocker = m_tmp.path() + "/blocker";
    Write(blocker, "not a folder");
    // Two different obstacles, the folder's own path being a file and a parent of it being one,
    // must give the same reason to the examiner.
    for (const QString &folder : {blocker, blocker + "/records"}) {
        TRecordStore store(folder);
        store.BeginExamination(Day, At(9, 30, 7), "A-17");
        TResultsRecord record;
        AddAll(record, PartOneEntries("A-17"));
        EXPECT_FALSE(store.Save(record));
        EXPECT_TRUE(store.HasUnsavedRecord());
        EXPECT_FALSE(store.LastSaveSucceeded());
        // No file was ever written for this examination, so there is no name to report.
        EXPECT_TRUE(store.CurrentFile().isEmpty());
        EXPECT_TRUE(store.LastError().contains(QDir::toNativeSeparators(folder))) << store.LastError().toStdString();
        EXPECT_TRUE(store.LastError().contains(NotAFolderReason)) << store.LastError().toStdString();
        EXPECT_EQ(Contents(blocker), QByteArray("not a folder"));
    }

    // The obstacle goes away: the next save writes the file, and the record
    // is no longer unsaved.
    TRecordStore store(blocker + "/records");
    store.BeginExamination(Day, At(9, 30, 7), "A-17");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A-17"));
    ASSERT_FALSE(store.Save(record));
    EXPECT_TRUE(store.LastError().contains(NotAFolderReason)) << store.LastError().toStdString();
    ASSERT_TRUE(QFile::remove(blocker));
    // The record grows between the failed save and the next one. As Save writes the whole record,
    // part 1, which never reached the disk, arrives together with part 2.
    AddAll(record, PartTwoEntries());
    ASSERT_TRUE(store.Save(record));
    EXPECT_TRUE(store.LastSaveSucceeded());
    EXPECT_FALSE(store.HasUnsavedRecord());
    EXPECT_TRUE(store.LastError().isEmpty());
    EXPECT_EQ(Contents(store.CurrentFile()), QByteArray::fromStdString(RecordText(record)));
    ExpectPrivate(blocker + "/records", 0700u);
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
    // mkpath creates a folder under the record's own file name with another folder inside it.
    // Being non-empty matters, since POSIX lets a rename replace an empty folder in some cases
    // only between folders, and here nothing may be replaced.
    ASSERT_TRUE(QDir().mkpath(file + "/inside"));
    AddAll(record, PartTwoEntries());
    EXPECT_FALSE(store.Save(record));
    EXPECT_TRUE(store.LastError().contains(QDir::toNativeSeparators(file))) << store.LastError().toStdString();
    // The listing includes hidden names, so a temporary file left by the failed save would appear
    // as a third entry. The first name is now the folder; moved.txt is the version saved earlier.
    EXPECT_EQ(Names(Folder()), (QStringList{"2024-03-05_093007_A-17.txt", "moved.txt"})) << "temporary file removed";
    EXPECT_TRUE(QFileInfo(file + "/inside").isDir());
}

#if defined(_WIN32)
// A folder's read-only attribute does not stop writing into it on Windows; a
// folder the user may not write to takes an access list, which Wine does not
// enforce.
TEST_F(RecordStoreTest, ReadOnlyFolderFailsAndKeepsThePreviousVersion)
{
    GTEST_SKIP() << "a folder the user may not write to takes an access list, which Wine does not enforce";
}

TEST_F(RecordStoreTest, ReadOnlyHomeNamesTheFolderThatCouldNotBeMade)
{
    GTEST_SKIP() << "a folder the user may not write to takes an access list, which Wine does not enforce";
}
#else
TEST_F(RecordStoreTest, ReadOnlyFolderFailsAndKeepsThePreviousVersion)
{
    AsUnprivilegedUser([] {
        // The body needs its own folder: the fixture's was made by root with access for its owner
        // alone, so the unprivileged user could not enter it.
        QTemporaryDir own;
        ASSERT_TRUE(own.isValid());
        const QString folder = own.path() + "/records";
        TRecordStore store(folder);
        store.BeginExamination(Day, At(9, 30, 7), "A-17");
        TResultsRecord record;
        AddAll(record, PartOneEntries("A-17"));
        ASSERT_TRUE(store.Save(record));
        // Without write permission on the folder no new file can be created or renamed in it, even
        // though the record file itself stays writable to its owner. The mode is put back at the
        // end so that the temporary folder can be deleted.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);

        AddAll(record, PartTwoEntries());
        EXPECT_FALSE(store.Save(record));
        EXPECT_EQ(store.LastError(),
                  "Нет доступа к папке «" + folder + "»: нет прав на запись (Permission denied)");
        EXPECT_EQ(Contents(store.CurrentFile()), Expected(PartOneEntries("A-17")));
        EXPECT_EQ(Names(folder), QStringList{"2024-03-05_093007_A-17.txt"});

        // A store without an earlier file must leave CurrentFile empty after the failure, whereas
        // the store above still points to the version it saved before.
        TRecordStore fresh(folder);
        fresh.BeginExamination(Day, At(9, 40, 0), "B");
        EXPECT_FALSE(fresh.Save(record));
        EXPECT_TRUE(fresh.CurrentFile().isEmpty());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    });
}

TEST_F(RecordStoreTest, ReadOnlyHomeNamesTheFolderThatCouldNotBeMade)
{
    AsUnprivilegedUser([] {
        QTemporaryDir own;
        ASSERT_TRUE(own.isValid());
        const QString home = own.path() + "/home";
        ASSERT_TRUE(QDir().mkdir(home));
        // The home folder can be read and entered, but nothing can be created in it, so the
        // failure comes at Documents, the first missing part of the path.
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0555), 0);
        TRecordStore store(home + "/Documents/TORVEL.12Viri");
        store.BeginExamination(Day, At(9, 30, 7), "A-17");
        store.JournalAnswer({1, 1, 1, 2, 9, 1500});
        TResultsRecord record;
        AddAll(record, PartOneEntries("A-17"));
        EXPECT_FALSE(store.Save(record));
        // The message names Documents, the folder whose creation failed, and not the deeper folder
        // the store was given.
        EXPECT_EQ(store.LastError(),
                  "Не удалось создать папку «" + home + "/Documents»: нет прав на запись (Permission denied)");
        EXPECT_TRUE(store.JournalFile().isEmpty());
        ::chmod(QFile::encodeName(home).constData(), 0700);
    });
}
#endif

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
    // Temporary names follow this pattern: a dot, the record's file name, ".tmp-", a process id
    // and a number.
    const QString prefix = Folder() + "/.2024-03-05_093007_A-17.txt.tmp-";
    // With 200 numbers taken under the running process id, a save that counts from a low number
    // meets existing files and has to move on to a free name instead of overwriting one.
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
    EXPECT_EQ(Contents(file), QByteArray::fromStdString(RecordText(record)));
    for (const QString &leftover : leftovers)
        EXPECT_EQ(Contents(leftover), torn) << "only the save's own temporary file is touched";
    // The 201 leftovers and the record make 202 names: the save's own temporary file is gone and
    // nothing else was removed.
    EXPECT_EQ(Names(Folder()).size(), leftovers.size() + 1);

    // A crash during another examination's first save of the same name left
    // only its temporary file: a new examination does not take that name.
    const QString orphan = Folder() + "/.2024-03-05_101010_C.txt.tmp-4242-1";
    Write(orphan, "torn");
    TRecordStore next(Folder());
    next.BeginExamination(Day, At(10, 10, 10), "C");
    ASSERT_TRUE(next.Save(record));
    // The plain name counts as taken although no finished file bears it, so the new examination
    // gets _2 and the torn file stays as it was.
    EXPECT_EQ(QFileInfo(next.CurrentFile()).fileName(), QString("2024-03-05_101010_C_2.txt"));
    EXPECT_EQ(Contents(orphan), QByteArray("torn"));
}

TEST_F(RecordStoreTest, JournalPairsWithItsRecordAndReservesItsName)
{
    // Two runs register the same code in the same second; the first to
    // answer holds the plain name even when the other saves its record first.
    TRecordStore first(Folder()), second(Folder());
    first.BeginExamination(Day, At(9, 30, 7), "A");
    second.BeginExamination(Day, At(9, 30, 7), "A");
    // The fields are part, pair, left factor, right factor, score and milliseconds. The answer b
    // covers a time of zero, and c belongs to part 2, where the pair numbers start again at 1.
    const TJournalAnswer a{1, 1, 1, 2, 9, 2500}, b{1, 2, 1, 3, 1, 0}, c{2, 1, 1, 2, 5, 61000};
    // The name is settled by the first answer, not by the first save: this call takes the plain
    // name, so the next one has to move to _2 for its journal and later for its record.
    first.JournalAnswer(a);
    second.JournalAnswer(b);
    TResultsRecord record;
    AddAll(record, PartOneEntries("A"));
    ASSERT_TRUE(second.Save(record));
    ASSERT_TRUE(first.Save(record));
    // An answer given after a save still goes to the same journal, which therefore holds a and
    // then c.
    first.JournalAnswer(c);
    EXPECT_EQ(QFileInfo(first.CurrentFile()).fileName(), QString("2024-03-05_093007_A.txt"));
    EXPECT_EQ(QFileInfo(first.JournalFile()).fileName(), QString("2024-03-05_093007_A.journal.txt"));
    EXPECT_EQ(QFileInfo(second.CurrentFile()).fileName(), QString("2024-03-05_093007_A_2.txt"));
    EXPECT_EQ(QFileInfo(second.JournalFile()).fileName(), QString("2024-03-05_093007_A_2.journal.txt"));
    EXPECT_EQ(Contents(first.JournalFile()), JournalOf({a, c}));
    EXPECT_EQ(Contents(second.JournalFile()), JournalOf({b}));
    ExpectPrivate(first.JournalFile(), 0600u);
    // The examiner's tool finds it beside its record and reads it back.
    const std::string recordName = QFileInfo(first.CurrentFile()).fileName().toStdString();
    EXPECT_EQ(JournalFileNameFor(recordName), QFileInfo(first.JournalFile()).fileName().toStdString());
    EXPECT_EQ(ClassifyFolderFile(JournalFileNameFor(recordName)), fkAnswerJournal);
    // The string_view below does not own its characters, so the bytes need a variable that lives
    // through the read.
    const QByteArray bytes = Contents(first.JournalFile());
    const TJournalReadResult read = ReadAnswerJournal("j", std::string_view(bytes.constData(), bytes.size()));
    ASSERT_TRUE(read.Ok());
    ASSERT_EQ(read.Journal->Answers.size(), 2u);
    const TJournalEntry &back = read.Journal->Answers[1];
    // All six fields are compared as one vector of doubles, so a failure prints the whole answer
    // at once.
    EXPECT_EQ((std::vector<double>{double(back.Part), double(back.PairOrdinal), double(back.LeftFactor),
                                   double(back.RightFactor), double(back.Score), back.Milliseconds}),
              (std::vector<double>{2, 1, 1, 2, 5, 61000}));

    // A new examination starts a journal of its own; the old one is complete.
    const QString old = first.JournalFile();
    first.BeginExamination(Day, At(9, 45, 0), "B");
    EXPECT_TRUE(first.JournalFile().isEmpty());
    first.JournalAnswer(a);
    EXPECT_EQ(QFileInfo(first.JournalFile()).fileName(), QString("2024-03-05_094500_B.journal.txt"));
    EXPECT_EQ(Contents(old), JournalOf({a, c}));
}

TEST_F(RecordStoreTest, FullDiskKeepsJournalLinesUntilThereIsRoomAndReportsOnlyTheLatestState)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a small full volume takes a tmpfs mount, which Windows has not";
#else
    const QString disk = m_tmp.path() + "/disk";
    ASSERT_TRUE(QDir().mkdir(disk));
    // Mounting takes root rights, so an ordinary user's run is skipped here rather than failed.
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    // The destructor unmounts on each way out of the test, failed ASSERTs included, and before the
    // fixture deletes the folder that holds the mount point. MNT_DETACH lets it succeed even while
    // a file on the volume is still open.
    struct Unmount
    {
        QByteArray Path;
        ~Unmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};

    // Fill the disk to its last block.
    const QString filler = disk + "/filler";
    {
        QFile file(filler);
        // Unbuffered makes write itself report the lack of room; with a buffer the loop would see
        // success and the error would come only at a later flush.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        // Ends at the first write that fails or falls short, which means the volume has no room
        // left for a whole block.
        while (file.write(block) == block.size()) {
        }
    }
    TRecordStore store(disk + "/records");
    store.BeginExamination(Day, At(9, 30, 7), "A");
    const TJournalAnswer a{1, 1, 1, 2, 9, 2500}, b{1, 2, 1, 3, 1, 800}, c{1, 3, 1, 4, 4, 1200};
    store.JournalAnswer(a);
    store.JournalAnswer(b);
    // An empty result, not the "<unreadable>" marker, shows that the journal file could be created
    // although none of its text fitted.
    EXPECT_EQ(Contents(store.JournalFile()), QByteArray()) << "nothing fits";
    TResultsRecord record;
    AddAll(record, PartOneEntries("A"));
    EXPECT_FALSE(store.Save(record));
    EXPECT_TRUE(store.HasUnsavedRecord());
    EXPECT_TRUE(store.LastError().contains("на диске нет места (No space left on device)"))
        << store.LastError().toStdString();
    // Journal and record keep separate error texts, so the failed save does not hide the journal's
    // own trouble or the two answers still waiting.
    EXPECT_EQ(store.WaitingJournalAnswers(), 2);
    EXPECT_TRUE(store.JournalError().contains("на диске нет места (No space left on device)"))
        << store.JournalError().toStdString();

    // Room again: the kept lines go out in order, then the new one; the
    // later save clears the alarm.
    ASSERT_TRUE(QFile::remove(filler));
    // Freeing room writes nothing by itself; it is the next answer that pushes out the waiting
    // lines, a and b before c. The record still needs a Save of its own.
    store.JournalAnswer(c);
    EXPECT_EQ(Contents(store.JournalFile()), JournalOf({a, b, c}));
    EXPECT_TRUE(store.Save(record)) << store.LastError().toStdString();
    EXPECT_FALSE(store.HasUnsavedRecord());
    EXPECT_EQ(Names(disk + "/records"), (QStringList{"2024-03-05_093007_A.journal.txt", "2024-03-05_093007_A.txt"}));
#endif
}

TEST_F(RecordStoreTest, JournalLinesWaitingForTheFolderAreCountedCopiedWholeAndWrittenOnceItCanBe)
{
    // The folder's path is taken by a file: no journal can be created.
    const QString blocker = m_tmp.path() + "/blocker";
    Write(blocker, "not a folder");
    TRecordStore store(blocker);
    store.BeginExamination(Day, At(9, 30, 7), "A");
    const TJournalAnswer a{1, 1, 1, 2, 9, 2500}, b{1, 2, 1, 3, 1, 800}, c{1, 3, 1, 4, 4, 1200};
    store.JournalAnswer(a);
    store.JournalAnswer(b);
    EXPECT_EQ(store.WaitingJournalAnswers(), 2);
    // The two questions differ: waiting journal lines alone make the examination unsaved, while
    // the record counts as unsaved only after a save of it has failed.
    EXPECT_TRUE(store.HasUnsavedExamination());
    EXPECT_FALSE(store.HasUnsavedRecord());
    EXPECT_TRUE(store.JournalError().contains(NotAFolderReason)) << store.JournalError().toStdString();
    // The name is already known although no journal file exists, so a copy can be offered under
    // it.
    EXPECT_EQ(store.JournalFileName(), QString("2024-03-05_093007_A.journal.txt"));
    EXPECT_FALSE(store.SyncJournal());

    // A copy anywhere holds the whole journal.
    const QString copy = m_tmp.path() + "/answers.txt";
    QString reason;
    // The copy is complete, header included, even though no journal exists on disk. It does not
    // settle the waiting lines: they still go to the journal below.
    ASSERT_TRUE(store.SaveJournalCopy(copy, reason)) << reason.toStdString();
    EXPECT_EQ(Contents(copy), JournalOf({a, b}));

    // Room again: the lines that waited come first, behind the header.
    ASSERT_TRUE(QFile::remove(blocker));
    // With the path free, this answer lets the folder and the journal be created; the count and
    // the error text then return to their empty state.
    store.JournalAnswer(c);
    EXPECT_EQ(Contents(store.JournalFile()), JournalOf({a, b, c}));
    EXPECT_EQ(store.WaitingJournalAnswers(), 0);
    EXPECT_TRUE(store.JournalError().isEmpty());
    EXPECT_FALSE(store.HasUnsavedExamination());
}

TEST_F(RecordStoreTest, ForgettingTheUnsavedLetsTheRecordAndTheWaitingLinesGo)
{
    const QString blocker = m_tmp.path() + "/blocker";
    Write(blocker, "not a folder");
    TRecordStore store(blocker);
    store.BeginExamination(Day, At(9, 30, 7), "A");
    store.JournalAnswer({1, 1, 1, 2, 9, 2500});
    TResultsRecord record;
    AddAll(record, PartOneEntries("A"));
    ASSERT_FALSE(store.Save(record));
    EXPECT_TRUE(store.UnsavedRecordEarlierFile().isEmpty()); // nothing of it on disk
    // Drops both kinds of unsaved data at once: the record whose save failed and the one answer
    // waiting for its journal.
    store.ForgetUnsaved();
    EXPECT_FALSE(store.HasUnsavedExamination());
    EXPECT_EQ(store.WaitingJournalAnswers(), 0);
    ASSERT_TRUE(QFile::remove(blocker));
    // Succeeds because nothing is waiting any more, not because something was written.
    EXPECT_TRUE(store.SyncJournal());
    store.BeginExamination(Day, At(9, 50, 0), "B");
    // Beginning the next examination writes nothing either, so the list is empty even though the
    // path is free again.
    EXPECT_EQ(Names(blocker), QStringList()) << "nothing of the examination let go is written later";
}

TEST_F(RecordStoreTest, SaveAgainWritesTheFailedExaminationsFileAndCopiesGoAnywhere)
{
    const QString blocker = m_tmp.path() + "/blocker";
    Write(blocker, "not a folder");
    TRecordStore store(blocker);
    store.BeginExamination(Day, At(9, 30, 7), "A");
    TResultsRecord record;
    AddAll(record, PartOneEntries("A"));
    ASSERT_FALSE(store.Save(record));
    // Another registration began before the window closed.
    store.BeginExamination(Day, At(9, 50, 0), "B");
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(store.SaveAgain(record)) << store.LastError().toStdString();
    EXPECT_EQ(store.CurrentFile(), blocker + "/2024-03-05_093007_A.txt");
    EXPECT_FALSE(store.HasUnsavedRecord());

    const QString copy = m_tmp.path() + "/stick/results.txt";
    QString reason;
    // Unlike Save, SaveCopy does not create the folder: a missing one is reported through the
    // reason.
    EXPECT_FALSE(TRecordStore::SaveCopy(record, copy, reason)); // no such folder
    EXPECT_TRUE(reason.contains(NoFolderReason)) << reason.toStdString();
    ASSERT_TRUE(QDir().mkpath(m_tmp.path() + "/stick"));
    // An existing file under the chosen name is to be replaced as a whole, with no temporary file
    // left beside it.
    Write(copy, "older");
    ASSERT_TRUE(TRecordStore::SaveCopy(record, copy, reason)) << reason.toStdString();
    EXPECT_EQ(Contents(copy), Expected(PartOneEntries("A")));
    EXPECT_EQ(Names(m_tmp.path() + "/stick"), QStringList{"results.txt"});
}

TEST_F(RecordStoreTest, DefaultFolderIsInTheUsersDocuments)
{
    const QByteArray oldHome = qgetenv("HOME");
    // On Linux the documents folder is derived from HOME, so pointing it at the temporary folder
    // keeps the test out of the user's real documents.
    qputenv("HOME", QFile::encodeName(m_tmp.path()));
    QStandardPaths::setTestModeEnabled(true);

    const QString folder = TRecordStore::DefaultFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/TORVEL.12Viri");
#if defined(_WIN32)
    // The user's Documents shell folder, whatever HOME says.
    EXPECT_TRUE(folder.endsWith("/TORVEL.12Viri")) << folder.toStdString();
#else
    EXPECT_TRUE(folder.startsWith(m_tmp.path() + "/")) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/Documents/TORVEL.12Viri")) << folder.toStdString();
#endif

    // Without an argument the store uses DefaultFolder, so it has to be created after the
    // environment is redirected.
    TRecordStore store;
    EXPECT_EQ(store.Folder(), folder);
    TResultsRecord record;
    record.Add("x");
    EXPECT_TRUE(store.Save(record)) << store.LastError().toStdString(); // no examination begun: named after now
    EXPECT_EQ(QFileInfo(store.CurrentFile()).path(), folder);
    // The time is the current one and cannot be predicted, so only the end of the name is checked;
    // with no code given, "subject" takes its place.
    EXPECT_TRUE(QFileInfo(store.CurrentFile()).fileName().endsWith("_subject.txt"));
#if defined(_WIN32)
    QFile::remove(store.CurrentFile()); // in the real documents folder
#endif
    ExpectPrivate(folder, 0700u);

    // Test mode and HOME apply to the whole process and would reach later tests. The checks above
    // are EXPECTs, which do not return early, so a failed one still arrives here.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", oldHome);
}

} // namespace
