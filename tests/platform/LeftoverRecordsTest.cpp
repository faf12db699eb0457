#include "platform/LeftoverRecords.h"

#include "platform/AtomicFile.h"
#include "platform/AtomicFileOs.h"
#include "platform/RecordStore.h"
#include "records/RecordReader.h"
#include "tests/support/ReportFixtures.h"
#include "tests/support/TimeOfDay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <QProcess>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace ReportFixtures;

namespace {

const TDate Day{2026, 12, 22};
const QString Record = QStringLiteral("2026-12-22_093015_K-17.txt");
const QString Journal = QStringLiteral("2026-12-22_093015_K-17.journal.txt");

int Varied(int i, int j)
{
    return (i * 7 + j * 3) % 9 + 1;
}

// A store whose save dies at the link step, as a kill there would leave it:
// the temporary written, flushed and closed by the store's own code, the
// record never given its name. `Keep` bytes of the record are written (all of
// them unless set: fewer make a torn temporary, as a disk that filled up
// while the writer was killed).
class TKilledAtTheLink : public TRecordStore
{
public:
    using TRecordStore::TRecordStore;
    qsizetype Keep = -1;

protected:
    bool WriteAndReplace(const QByteArray &bytes, QString &reason) override
    {
        QString temporary;
        bool creating = false;
        if (!AtomicFile::EnsureFolder(Folder(), reason)
            || AtomicFile::WriteTemp(Folder(), Record, Keep < 0 ? bytes : bytes.left(Keep), temporary, creating) != 0)
            return false;
#if !defined(_WIN32)
        std::raise(SIGKILL);
#endif
        return false; // on Windows the run goes on, its temporary left as a dead run's
    }
};

// Part 1 answered and journaled, and its save killed at the link step. On
// POSIX systems in a child process that the kill ends; on Windows in this
// process, whose own number a later start takes for an earlier run's.
void SaveKilledAtTheLink(const QString &folder, qsizetype keep = -1)
{
    const auto body = [&] {
        TKilledAtTheLink store(folder);
        store.Keep = keep;
        store.BeginExamination(Day, At(9, 30, 15), QStringLiteral("K-17"));
        for (int pair = 1; pair <= 66; ++pair)
            store.JournalAnswer({1, pair, 1, 2, 5, 1000});
        store.Save(DrivenResults("K-17", "Иванов И.И.", Varied, std::nullopt));
    };
#if defined(_WIN32)
    body();
#else
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        ::_exit(3); // the save was to be killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed at the link";
#endif
}

QByteArray PartOneRecord()
{
    return QByteArray::fromStdString(DrivenRecord("K-17", "Иванов И.И.", Varied, std::nullopt));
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

QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList Temporaries(const QString &folder)
{
    return Names(folder).filter(QStringLiteral(".tmp-"));
}

class LeftoverRecords : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    QString Folder() const { return m_tmp.path() + "/records"; }
    QString Path(const QString &name) const { return Folder() + QLatin1Char('/') + name; }

    QTemporaryDir m_tmp;
};

} // namespace

// Killed at the link step, the save leaves the whole record in its temporary
// and no record file; the next start gives it its name, beside its journal.
TEST_F(LeftoverRecords, SaveKilledAtTheLinkIsRecoveredUnderItsNameAtTheNextStart)
{
    SaveKilledAtTheLink(Folder());
    ASSERT_EQ(Temporaries(Folder()).size(), 1);
    ASSERT_FALSE(QFileInfo::exists(Path(Record)));
    ASSERT_TRUE(QFileInfo::exists(Path(Journal)));

    const QStringList said = RecoverLeftoverRecords(Folder());
    EXPECT_EQ(Names(Folder()), (QStringList{Journal, Record}));
    EXPECT_EQ(Contents(Path(Record)), PartOneRecord());
    const QByteArray bytes = Contents(Path(Record));
    EXPECT_TRUE(ReadRecord("r", std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).Ok());
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("восстановлена запись"))) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains(QDir::toNativeSeparators(Path(Record)))) << said.front().toStdString();

    // Done once: the next start finds nothing to do.
    EXPECT_TRUE(RecoverLeftoverRecords(Folder()).isEmpty());
    EXPECT_EQ(Contents(Path(Record)), PartOneRecord());
}

// Never over another file: a different file under the name sends the record
// to the next name free by the store's rule (a journal takes a name too); the
// same bytes under it make the temporary superfluous.
TEST_F(LeftoverRecords, NameHeldByAnotherFileIsNeverOverwritten)
{
    const QByteArray other = "a file of somebody else's\r\n";
    // What else the folder holds, and the name the record then takes.
    const std::vector<std::pair<QStringList, QString>> cases{
        {{}, "2026-12-22_093015_K-17_2.txt"},
        {{"2026-12-22_093015_K-17_2.journal.txt"}, "2026-12-22_093015_K-17_3.txt"},
        {{"2026-12-22_093015_K-17_2.txt", ".2026-12-22_093015_K-17_3.txt.tmp-1-1"}, "2026-12-22_093015_K-17_4.txt"},
    };
    for (const auto &[others, taken] : cases) {
        SCOPED_TRACE(taken.toStdString());
        QDir(Folder()).removeRecursively();
        SaveKilledAtTheLink(Folder());
        Write(Path(Record), other);
        for (const QString &name : others)
            Write(Path(name), "");
        // (The empty temporary of the last case is named as left, when its writer is not running.)
        const QStringList said = RecoverLeftoverRecords(Folder()).filter(QStringLiteral("восстановлена"));
        EXPECT_EQ(Contents(Path(Record)), other);
        EXPECT_EQ(Contents(Path(taken)), PartOneRecord());
        for (const QString &name : others)
            EXPECT_EQ(Contents(Path(name)), QByteArray()) << name.toStdString();
        EXPECT_EQ(Temporaries(Folder()), others.filter(QStringLiteral(".tmp-")));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said.front().contains(taken) && said.front().contains(QStringLiteral("занято")))
            << said.front().toStdString();
    }
}

TEST_F(LeftoverRecords, SameRecordAlreadyThereRemovesTheTemporary)
{
    SaveKilledAtTheLink(Folder());
    Write(Path(Record), PartOneRecord());
    const QStringList said = RecoverLeftoverRecords(Folder());
    EXPECT_EQ(Names(Folder()), (QStringList{Journal, Record}));
    EXPECT_EQ(Contents(Path(Record)), PartOneRecord());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains(QStringLiteral("удалён временный файл"))) << said.front().toStdString();
}

// A temporary that does not read as a record stays for the examiner's tool
// to show, and is named; so does nothing else in the folder get touched.
TEST_F(LeftoverRecords, TornTemporaryIsLeftWhereItIs)
{
    SaveKilledAtTheLink(Folder(), 500);
    const QString torn = Temporaries(Folder()).value(0);
    ASSERT_FALSE(torn.isEmpty());
    Write(Path(".scores.csv.tmp-999999-1"), "not the store's record");
    const QStringList before = Names(Folder());
    const QStringList said = RecoverLeftoverRecords(Folder());
    EXPECT_EQ(Names(Folder()), before);
    EXPECT_EQ(Contents(Path(torn)), PartOneRecord().left(500));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains(QStringLiteral("оставлен как есть")) && said.front().contains(torn))
        << said.front().toStdString();

    // No folder: nothing is made, nothing said.
    EXPECT_TRUE(RecoverLeftoverRecords(m_tmp.path() + "/none").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + "/none"));
}

// A process that is still running may be writing its temporary right now:
// it is left alone until that process has ended.
TEST_F(LeftoverRecords, LiveWritersTemporaryIsLeftAlone)
{
#if defined(_WIN32)
    // A live process of no console of its own: a console program's host
    // (conhost) would outlive the kill and hold the test's output open.
    QProcess writer;
    writer.start(QStringLiteral("notepad.exe"), {});
    ASSERT_TRUE(writer.waitForStarted());
    const unsigned long long id = static_cast<unsigned long long>(writer.processId());
    const auto end = [&] {
        writer.kill();
        writer.waitForFinished();
    };
#else
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 0;
        ::close(pipe[1]);
        (void)!::read(pipe[0], &c, 1); // until the test closes its end
        ::_exit(0);
    }
    ::close(pipe[0]);
    const auto id = static_cast<unsigned long long>(pid);
    const auto end = [&] {
        ::close(pipe[1]);
        ::waitpid(pid, nullptr, 0);
    };
#endif
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QString temporary = Path("." + Record + ".tmp-" + QString::number(id) + "-1");
    Write(temporary, PartOneRecord());
    EXPECT_TRUE(AtomicFile::ProcessRunning(id));
    EXPECT_TRUE(RecoverLeftoverRecords(Folder()).isEmpty());
    EXPECT_EQ(Names(Folder()), QStringList{QFileInfo(temporary).fileName()});

    end();
    EXPECT_FALSE(AtomicFile::ProcessRunning(id));
    EXPECT_EQ(RecoverLeftoverRecords(Folder()).size(), 1);
    EXPECT_EQ(Names(Folder()), QStringList{Record});
}
