// The examiner's tool in two programs: torvel12-report runs what draws
// nothing by itself, with the same bytes as before, and hands the window, the
// PDF reports and the charts to its drawing program, which takes its place
// (the same process, its exit status passed on); a drawing program that is
// missing or cannot run gives a clear refusal, and nothing is written.
#include "tests/report/RecordMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TToolRun
{
    int Status = -1;
    QByteArray Out;
    QString Err;
};

TToolRun RunProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder of a few examinations, one of them with part 1 only.
QString MakeFolder(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{folder};
    for (int i = 0; i < 4; ++i) {
        maker.Day = 10 + i;
        maker.Write(QStringLiteral("K-%1").arg(i), QStringLiteral("Испытуемый %1").arg(i),
                    [i](int part, int row, int column) { return GradedAnswer(i, part, row, column); }, i != 2);
    }
    return folder;
}

#if !defined(_WIN32)
// The tool alone in a folder of its own: no drawing program beside it nor in
// ../libexec/torvel12.
QString LoneTool(const QTemporaryDir &dir)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString tool = bin + QStringLiteral("/torvel12-report");
    QFile::copy(QStringLiteral(TORVEL_REPORT_PROGRAM), tool);
    return tool;
}
#endif

} // namespace

#if !defined(_WIN32)
// Every command that draws nothing gives, without the drawing program, the
// bytes the whole installation gives.
TEST(DrawingProgram, CommandsThatDrawNothingNeedItNot)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir);
    const QString lone = LoneTool(dir);
    ASSERT_TRUE(QFileInfo(lone).isExecutable());
    const QString key = dir.filePath(QStringLiteral("ключ.key"));
    const QString record = QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name).first().filePath();
    const std::vector<QStringList> commands = {
        {QStringLiteral("--help")},
        {QStringLiteral("--version")},
        {QStringLiteral("--text"), folder},
        {QStringLiteral("--group"), folder, QStringLiteral("--versus"), record},
        {QStringLiteral("--scores-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--pairs-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--summary-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--long-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--group-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--scores-csv"), QStringLiteral("-"), QStringLiteral("--anonymise"), QStringLiteral("--key"), key, folder},
#if defined(TORVEL_SAV_EXPORT)
        {QStringLiteral("--sav"), QStringLiteral("-"), folder},
        {QStringLiteral("--sav-long"), QStringLiteral("-"), folder},
#endif
    };
    for (const QStringList &arguments : commands) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const TToolRun whole = RunProgram(QStringLiteral(TORVEL_REPORT_PROGRAM), arguments);
        const TToolRun alone = RunProgram(lone, arguments);
        EXPECT_EQ(alone.Status, whole.Status);
        EXPECT_EQ(alone.Status, 0) << alone.Err.toStdString();
        EXPECT_FALSE(alone.Out.isEmpty());
        // A .sav file's header holds the second it was written (its creation
        // date and time, bytes 92..108): the two runs may fall in two seconds.
        const auto stamped = [&arguments](QByteArray bytes) {
            if (arguments.front().startsWith(QStringLiteral("--sav")) && bytes.size() > 109)
                bytes.replace(92, 17, QByteArray(17, '*'));
            return bytes;
        };
        EXPECT_EQ(stamped(alone.Out), stamped(whole.Out));
        EXPECT_EQ(alone.Err, whole.Err);
    }
    // The norm file carries the day it is written: only that it is written.
    const QString norms = dir.filePath(QStringLiteral("нормы.txt"));
    const TToolRun saved = RunProgram(lone, {QStringLiteral("--save-norms"), norms, folder});
    EXPECT_EQ(saved.Status, 0) << saved.Err.toStdString();
    EXPECT_TRUE(ReadAll(norms).startsWith("\xEF\xBB\xBFtorvel12-norms\t"));
}

// A drawing command without its program, or with one that cannot run: the
// reason, status 1 (what was asked is not written), and no file.
TEST(DrawingProgram, MissingOrBrokenIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir);
    const QString lone = LoneTool(dir);
    const QString beside = QFileInfo(lone).absolutePath() + QStringLiteral("/torvel12-report-draw");
    const QString pdf = dir.filePath(QStringLiteral("отчёт.pdf"));
    const QString record = QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name).first().filePath();
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;                  // the drawing program's file; none when null
        QFileDevice::Permissions Rights;
    };
    const QFileDevice::Permissions runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const TCase cases[] = {
        {"missing", QByteArray(), {}},
        {"not a program", QByteArray("\x7f" "ELF but no more of it", 21), runnable},
        {"not allowed to run", ReadAll(QStringLiteral(TORVEL_REPORT_PROGRAM)), QFileDevice::ReadOwner},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(beside);
        if (!c.Bytes.isNull()) {
            QFile file(beside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Bytes);
            file.close();
            ASSERT_TRUE(file.setPermissions(c.Rights));
        }
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("--pdf"), pdf, record}, QStringList{QStringLiteral("--group-pdf"), pdf, folder},
              QStringList{folder}}) {
            SCOPED_TRACE(arguments.first().toStdString());
            const TToolRun run = RunProgram(lone, arguments);
            EXPECT_EQ(run.Status, 1);
            EXPECT_TRUE(run.Err.startsWith(QStringLiteral("torvel12-report: не удалось запустить программу рисования «")
                                           + beside + QStringLiteral("» ("))) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(QStringLiteral("окно, отчёты PDF и графики недоступны"))) << run.Err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
}

// The window runs in the tool's own process: the process started as
// torvel12-report is the drawing program, with the window open.
TEST(DrawingProgram, WindowRunsInTheToolsPlace)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TORVEL_REPORT_PROGRAM), {folder});
    ASSERT_TRUE(process.waitForStarted());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(process.processId());
    QString running;
    for (int i = 0; i < 100 && process.state() == QProcess::Running; ++i) {
        running = QFileInfo(exe).symLinkTarget();
        if (running.endsWith(QLatin1String("/torvel12-report-draw")))
            break;
        QThread::msleep(50);
    }
    EXPECT_EQ(QFileInfo(running).fileName(), QStringLiteral("torvel12-report-draw"));
    QThread::msleep(300);
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.terminate();
    process.waitForFinished(10000);
}
#endif

// The drawing program's exit status and messages come back as the tool's:
// a PDF written (0), and a PDF of a record that is not there refused (1) with
// the reason.
TEST(DrawingProgram, PdfThroughTheToolKeepsItsStatus)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir);
    const QFileInfoList records = QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(records.isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("отчёт.pdf"));
    const TToolRun written = RunProgram(QStringLiteral(TORVEL_REPORT_PROGRAM), {QStringLiteral("--pdf"), pdf, records[0].filePath()});
    EXPECT_EQ(written.Status, 0) << written.Err.toStdString();
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
    const QString none = dir.filePath(QStringLiteral("нет.pdf"));
    const TToolRun refused = RunProgram(QStringLiteral(TORVEL_REPORT_PROGRAM),
                                        {QStringLiteral("--pdf"), none, dir.filePath(QStringLiteral("2026-12-01_100000_Н-1.txt"))});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("нет такого файла"))) << refused.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(none));
}
