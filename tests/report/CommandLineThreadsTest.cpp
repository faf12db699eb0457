// The examiner's tool's per-file work on several threads gives what one
// thread gives, byte for byte; OUT is refused when it is a record read,
// however it is named (a link, a relative path, a folder reached by a link);
// and the exports that draw nothing start no font system.
#include "tests/report/RecordMaker.h"

#include "platform/RecordStore.h"
#include "survey/SurveyState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TToolRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// The tool with TORVEL12_REPORT_THREADS at `threads`, in `folder` as its
// working folder when one is given.
TToolRun RunWithThreads(int threads, const QStringList &arguments, const QString &folder = {},
                        const QStringList &variables = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TORVEL12_REPORT_THREADS"), QString::number(threads));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TORVEL_REPORT_PROGRAM), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A small generator of answers, so that the examinations' figures differ.
int SeededAnswer(std::uint64_t seed, int part, int row, int column)
{
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(part * 144 + row * 12 + column);
    state ^= state >> 31;
    state *= 0xBF58476D1CE4E5B9ULL;
    state ^= state >> 29;
    return static_cast<int>(state % 9) + 1;
}

// Answers journaled by the store as the window gives them; the record is
// written or not by the caller. Returns the journal's path.
QString JournalAnswers(const QString &folder, int day, const QString &code, int answers, std::uint64_t seed)
{
    TRecordStore store(folder);
    store.BeginExamination(TDate{2026, 11, day}, 10.0 / 24, code);
    TSurveyState survey;
    survey.StartPartOne(10.0 / 24);
    for (int n = 0; n < answers; ++n) {
        if (n == 66)
            survey.StartPartTwo();
        survey.RecordAnswer(static_cast<std::uint8_t>(SeededAnswer(seed, survey.Part, survey.RowFactor, survey.ColumnFactor)));
        store.JournalAnswer({survey.Part, survey.PairOrdinal(), survey.RowFactor, survey.ColumnFactor,
                             survey.Answers(survey.RowFactor, survey.ColumnFactor), 1500 + 37 * n % 900});
        survey.Advance();
    }
    return store.JournalFile();
}

} // namespace

// A folder with every kind of file a results folder holds, more of them than
// one batch of a thread takes, so that the threads' batches interleave.
TEST(CommandLineThreads, FourThreadsWriteTheSameBytesAsOne)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{folder};
    QStringList written;
    for (int i = 0; i < 150; ++i) {
        maker.Day = 1 + i % 28;
        maker.StartTime = (8.0 + i / 28) / 24;
        maker.SecondsPerAnswer = i % 7; // 0: too fast
        const bool complete = i % 9 != 4; // some part 1 only
        const QString code = i % 50 == 7 ? QStringLiteral("ОБЩИЙ") : QStringLiteral("K-%1").arg(i); // shared codes
        written << maker.Write(code, QStringLiteral("Испытуемый %1").arg(i),
                               [i](int part, int row, int column) {
                                   // Some all ties, some with many ties, most at random.
                                   if (i % 31 == 3)
                                       return 5;
                                   const int answer = SeededAnswer(static_cast<std::uint64_t>(i), part, row, column);
                                   return i % 5 == 1 && answer > 3 ? 5 : answer;
                               },
                               complete);
    }
    // Copies of examinations in a second folder (a testing room's share).
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/общая/ПК-2")));
    for (int i : {3, 40, 77}) {
        ASSERT_TRUE(QFile::copy(written[i], folder + QStringLiteral("/общая/ПК-2/") + QFileInfo(written[i]).fileName()));
    }
    // A record in Windows-1251, a broken record, a file that is no record.
    const QByteArray older = ToWindows1251(QString::fromUtf8(ReadAll(written[10])));
    ASSERT_FALSE(older.isEmpty());
    ASSERT_TRUE(WriteAll(folder + QStringLiteral("/2026-11-29_120000_W-1.txt"), older));
    QByteArray broken = ReadAll(written[20]);
    broken.replace(broken.indexOf("\r\n  0  "), 7, "\r\n  7  ");
    ASSERT_TRUE(WriteAll(folder + QStringLiteral("/2026-11-29_130000_X-1.txt"), broken));
    ASSERT_TRUE(WriteAll(folder + QStringLiteral("/заметки.txt"), "не запись\n"));
    // Answer journals: beside their records (their times in the scores) and
    // without one (rebuilt from the journal).
    for (int i : {0, 1, 2}) {
        const QString journal = JournalAnswers(folder, 1 + i % 28, QStringLiteral("K-%1").arg(i), 132, static_cast<std::uint64_t>(i));
        const QString beside = written[i].chopped(4) + QStringLiteral(".journal.txt");
        QFile::remove(beside);
        ASSERT_TRUE(QFile::rename(journal, beside)) << journal.toStdString();
    }
    JournalAnswers(folder, 30, QStringLiteral("J-1"), 90, 99);

    const QList<QStringList> commands{
        {QStringLiteral("--scores-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--scores-csv"), QStringLiteral("-"), QStringLiteral("--separator"), QStringLiteral(";"), folder},
        {QStringLiteral("--pairs-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--summary-csv"), QStringLiteral("-"), folder},
        {QStringLiteral("--text"), folder},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.first().toStdString());
        const TToolRun one = RunWithThreads(1, command);
        const TToolRun four = RunWithThreads(4, command);
        EXPECT_EQ(one.Status, 1); // the broken record is refused
        EXPECT_GT(one.Out.count('\n'), command.first() == QStringLiteral("--summary-csv") ? 24 : 150);
        EXPECT_EQ(four.Status, one.Status);
        EXPECT_TRUE(four.Out == one.Out) << "standard output differs";
        EXPECT_EQ(four.Err.toStdString(), one.Err.toStdString());
    }
    // Into a file, through the write that replaces it whole: the same bytes as to standard output.
    const QString out = dir.filePath(QStringLiteral("scores.csv"));
    ASSERT_EQ(RunWithThreads(4, {QStringLiteral("--scores-csv"), out, folder}).Status, 1);
    EXPECT_TRUE(ReadAll(out) == RunWithThreads(1, {QStringLiteral("--scores-csv"), QStringLiteral("-"), folder}).Out);
    // The journals were found from the listing: their times are in the rows, the lone one is rebuilt.
    const QStringList lines = QString::fromUtf8(ReadAll(out).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto fields = [](const QString &line) {
        QStringList cells{QString()};
        bool quoted = false;
        for (const QChar c : line) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char(',') && !quoted)
                cells << QString();
            else
                cells.last() += c;
        }
        return cells;
    };
    const QStringList header = fields(lines.first());
    const auto code = header.indexOf(QStringLiteral("code"));
    const auto timed = header.indexOf(QStringLiteral("p1_answers_timed"));
    const auto rebuilt = header.indexOf(QStringLiteral("rebuilt_from_journal"));
    QMap<QString, QStringList> byCode;
    for (const QString &line : lines.mid(1))
        byCode.insert(fields(line).value(code), fields(line));
    for (const char *withJournal : {"K-0", "K-1", "K-2"})
        EXPECT_EQ(byCode.value(QString::fromLatin1(withJournal)).value(timed), QStringLiteral("66")) << withJournal;
    EXPECT_EQ(byCode.value(QStringLiteral("K-3")).value(timed), QString());
    EXPECT_EQ(byCode.value(QStringLiteral("J-1")).value(rebuilt), QStringLiteral("1"));
}

#if !defined(_WIN32)
// However OUT names a record that is read, nothing is written and the record
// stays as it was: the tool resolves OUT once and the records only where they
// could be it.
TEST(CommandLineThreads, OutThatIsARecordReadIsRefusedHoweverItIsNamed)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{folder};
    const QString record = maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."),
                                       [](int part, int row, int column) { return SeededAnswer(1, part, row, column); });
    const QString name = QFileInfo(record).fileName();
    // A record in the folder that is a link to a file elsewhere.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.csv"));
    ASSERT_TRUE(QFile::copy(record, elsewhere));
    const QString linkedRecord = folder + QStringLiteral("/2026-12-23_100000_L-1.txt");
    ASSERT_TRUE(QFile::link(elsewhere, linkedRecord));
    ASSERT_TRUE(QFile::link(record, dir.filePath(QStringLiteral("out-link.csv"))));
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("alias"))));

    struct TCase
    {
        const char *What;
        QString Out;
        QString From; // the working folder
        QString Read; // the records read
    };
    const TCase cases[] = {
        {"the record by its own path", record, {}, folder},
        {"relative to the working folder", QStringLiteral("results/") + name, dir.path(), folder},
        {"relative, the folder relative too", name, folder, QStringLiteral(".")},
        {"a path with ..", folder + QStringLiteral("/../results/") + name, {}, folder},
        {"through a link to the folder", dir.filePath(QStringLiteral("alias/")) + name, {}, folder},
        {"the folder read through the link", record, {}, dir.filePath(QStringLiteral("alias"))},
        {"a link of another name to the record", dir.filePath(QStringLiteral("out-link.csv")), {}, folder},
        {"the file a record that is a link leads to", elsewhere, {}, folder},
        {"a record given by name, OUT through the link", dir.filePath(QStringLiteral("alias/")) + name, {}, record},
    };
    const QByteArray before = ReadAll(record);
    const QByteArray beforeElsewhere = ReadAll(elsewhere);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TToolRun run = RunWithThreads(4, {QStringLiteral("--summary-csv"), c.Out, c.Read}, c.From);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(QStringLiteral("файл результатов; он не будет перезаписан")))
            << run.Err.toStdString();
        EXPECT_EQ(ReadAll(record), before);
        EXPECT_EQ(ReadAll(elsewhere), beforeElsewhere);
    }
    // A new file beside the records, by a relative name, is written.
    const TToolRun fresh = RunWithThreads(4, {QStringLiteral("--summary-csv"), QStringLiteral("summary.csv"), QStringLiteral(".")}, folder);
    EXPECT_EQ(fresh.Status, 0) << fresh.Err.toStdString();
    EXPECT_TRUE(ReadAll(folder + QStringLiteral("/summary.csv")).startsWith("\xEF\xBB\xBF"));
}
#endif

#if !defined(_WIN32)
// A font system asked for would say that its configuration is missing; the
// CSV files and the text ask for none.
TEST(CommandLineThreads, CsvAndTextStartNoFontSystem)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{folder};
    maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."),
                [](int part, int row, int column) { return SeededAnswer(2, part, row, column); });
    const QStringList noFonts{QStringLiteral("FONTCONFIG_FILE=") + dir.filePath(QStringLiteral("нет/fonts.conf"))};
    for (const char *option : {"--scores-csv", "--pairs-csv", "--summary-csv"}) {
        SCOPED_TRACE(option);
        const TToolRun run = RunWithThreads(2, {QString::fromLatin1(option), QStringLiteral("-"), folder}, {}, noFonts);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Err.toStdString(), "");
    }
    const TToolRun text = RunWithThreads(2, {QStringLiteral("--text"), folder}, {}, noFonts);
    EXPECT_EQ(text.Status, 0);
    EXPECT_EQ(text.Err.toStdString(), "");
}
#endif
