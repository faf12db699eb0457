// The examiner's tool run as a program: exports over a folder of record files
// written by the real store, the PDF rendered, and the exit statuses.
#include "tests/report/RecordMaker.h"

#include "platform/RecordStore.h"
#include "report/Arguments.h"
#include "report/Exports.h"
#include "report/Pseudonyms.h"
#include "survey/SurveyState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <array>
#include <iostream>
#include <map>

namespace {

struct TRun
{
    int Status = -1;
    QByteArray Out;
    QString Err;
};

// The tool run with its standard output in `standardOutput` when one is given;
// `prefix` is a command that runs it (another user, a shell that closes a stream).
// `variables`: NAME=VALUE set for the run (an empty value takes the variable out).
#if defined(_WIN32)
// Wine lacks the per-monitor DPI awareness that Qt's Windows platform asks
// for first, and Qt says so on standard error before it takes the older
// kind; Windows has it. That one line is left out of what the tests read.
QString WithoutWinesDpiNote(const QString &err)
{
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return err;
    QStringList lines = err.split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String("qt.qpa.windows: SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) failed"));
    });
    return lines.join(QLatin1Char('\n'));
}
#endif

TRun RunTool(const QStringList &arguments, const QString &standardOutput = {}, const QStringList &prefix = {},
             const QStringList &variables = {})
{
    QProcess process;
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables) {
        const QString name = variable.section(QLatin1Char('='), 0, 0);
        const QString value = variable.section(QLatin1Char('='), 1);
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    if (prefix.isEmpty())
        process.start(QStringLiteral(TORVEL_REPORT_PROGRAM), arguments);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(TORVEL_REPORT_PROGRAM)} + arguments);
    if (!process.waitForFinished(60000))
        return {};
    QString err = QString::fromUtf8(process.readAllStandardError());
#if defined(_WIN32)
    err = WithoutWinesDpiNote(err);
#endif
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(), err};
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A CSV text with standard quoting, as rows of fields; the BOM is checked and dropped.
std::vector<QStringList> ParseCsv(const QByteArray &bytes, QChar separator)
{
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte order mark";
    const QString text = QString::fromUtf8(bytes.mid(3));
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(row.isEmpty() && field.isEmpty()) << "last row without CR LF";
    return rows;
}

// Rows keyed by the value of one column, each row as column name -> field.
std::map<QString, std::map<QString, QString>> ByColumn(const std::vector<QStringList> &rows, const QString &key)
{
    std::map<QString, std::map<QString, QString>> keyed;
    const QStringList &header = rows.front();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), header.size()) << "row " << r;
        std::map<QString, QString> fields;
        for (qsizetype c = 0; c < header.size() && c < rows[r].size(); ++c)
            fields[header[c]] = rows[r][c];
        keyed[fields[key] + (fields.count(QStringLiteral("part")) ? QLatin1Char('/') + fields[QStringLiteral("part")] : QString())] = fields;
    }
    return keyed;
}

class CommandLine : public testing::Test
{
protected:
    // Four examinations read, one refused, one file that is no record.
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        Folder = Dir->filePath(QStringLiteral("results"));
        TRecordMaker maker{Folder};
        maker.Day = 18;
        Equal = maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."), [](int, int, int) { return 5; });
        maker.Day = 19;
        Formula = maker.Write(QStringLiteral("B-2"), QStringLiteral("=HYPERLINK(\"x\"), 1"),
                              [](int part, int row, int column) { return GradedAnswer(1, part, row, column); });
        maker.Day = 20;
        Interrupted = maker.Write(QStringLiteral("C-3"), QStringLiteral("Петрова А.Б."),
                                  [](int, int, int) { return 6; }, false);
        maker.Folder = Folder + QStringLiteral("/старые");
        maker.Day = 21;
        maker.SecondsPerAnswer = 0; // an implausibly fast examination
        LeftWins = maker.Write(QStringLiteral("D-4"), QStringLiteral("Сидоров В.Г."), [](int, int, int) { return 9; });

        maker.Folder = Folder;
        maker.Day = 23;
        Broken = maker.Write(QStringLiteral("E-5"), QStringLiteral("Испорченный"), [](int, int, int) { return 5; });
        QByteArray bytes = ReadAll(Broken);
        bytes.replace(bytes.indexOf("\r\n  0  5"), 8, "\r\n  7  5"); // a diagonal cell that is not 0
        QFile broken(Broken);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(bytes);
        broken.close();

        QFile notes(Folder + QStringLiteral("/notes.csv"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a record\n");
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    QString Out(const QString &name) const { return m_out.filePath(name); }

    static inline QTemporaryDir *Dir = nullptr;
    static inline QString Folder, Equal, Formula, Interrupted, LeftWins, Broken;
    QTemporaryDir m_out;
};

TEST_F(CommandLine, ScoresCsvHoldsEveryReadExaminationAndNamesTheRefusedFile)
{
    const TRun run = RunTool({QStringLiteral("--scores-csv"), Out(QStringLiteral("scores.csv")), Folder});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(QFileInfo(Broken).fileName())) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("строка 11"))) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains(QStringLiteral("notes.csv")));

    const auto rows = ByColumn(ParseCsv(ReadAll(Out(QStringLiteral("scores.csv"))), QLatin1Char(',')), QStringLiteral("code"));
    ASSERT_EQ(rows.size(), 4u);
    const auto &equal = rows.at(QStringLiteral("A-1"));
    for (int f = 1; f <= 12; ++f) {
        EXPECT_EQ(equal.at(QStringLiteral("p1_R%1").arg(f)), QStringLiteral("55"));
        EXPECT_EQ(equal.at(QStringLiteral("p2_R%1").arg(f)), QStringLiteral("55"));
        EXPECT_NEAR(equal.at(QStringLiteral("p1_share%1").arg(f)).toDouble(), 100.0 / 12, 1e-3);
    }
    EXPECT_EQ(equal.at(QStringLiteral("name")), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(equal.at(QStringLiteral("complete")), QStringLiteral("1"));

    // The left factor always wins: R_i = 9 (12 - i) + (i - 1).
    const auto &leftWins = rows.at(QStringLiteral("D-4"));
    EXPECT_EQ(leftWins.at(QStringLiteral("p1_R1")), QStringLiteral("99"));
    EXPECT_EQ(leftWins.at(QStringLiteral("p1_R6")), QStringLiteral("59"));
    EXPECT_EQ(leftWins.at(QStringLiteral("p2_R12")), QStringLiteral("11"));
    EXPECT_EQ(leftWins.at(QStringLiteral("p1_d")), QStringLiteral("0"));
    EXPECT_EQ(leftWins.at(QStringLiteral("p1_too_fast")), QStringLiteral("1"));

    const auto &interrupted = rows.at(QStringLiteral("C-3"));
    EXPECT_EQ(interrupted.at(QStringLiteral("complete")), QStringLiteral("0"));
    EXPECT_EQ(interrupted.at(QStringLiteral("p2_R1")), QString());

    // Spreadsheets must not run a name as a formula; the text itself stays whole.
    EXPECT_EQ(rows.at(QStringLiteral("B-2")).at(QStringLiteral("name")), QStringLiteral("'=HYPERLINK(\"x\"), 1"));
}

TEST_F(CommandLine, PairsCsvWithSemicolonsHasTheSixtySixPairsInOrder)
{
    const TRun run = RunTool({QStringLiteral("--separator"), QStringLiteral(";"), QStringLiteral("--pairs-csv"),
                          Out(QStringLiteral("pairs.csv")), Folder});
    EXPECT_EQ(run.Status, 1);
    const std::vector<QStringList> table = ParseCsv(ReadAll(Out(QStringLiteral("pairs.csv"))), QLatin1Char(';'));
    ASSERT_FALSE(table.empty());
    const QStringList &header = table.front();
    ASSERT_EQ(header.size(), 4 + 66 + 1);
    EXPECT_EQ(header.mid(4, 4), QStringList({"f1_vs_f2", "f1_vs_f3", "f2_vs_f3", "f1_vs_f4"}));
    EXPECT_EQ(header.at(4 + 65), QStringLiteral("f11_vs_f12"));
    EXPECT_EQ(header.last(), QStringLiteral("rebuilt_from_journal"));

    const auto rows = ByColumn(table, QStringLiteral("code"));
    EXPECT_EQ(rows.size(), 7u); // two parts of three, part 1 of the interrupted one
    EXPECT_EQ(rows.count(QStringLiteral("C-3/2")), 0u);
    for (const QString &column : header.mid(4, 66)) {
        EXPECT_EQ(rows.at(QStringLiteral("D-4/1")).at(column), QStringLiteral("4"));
        EXPECT_EQ(rows.at(QStringLiteral("A-1/2")).at(column), QStringLiteral("0"));
        EXPECT_EQ(rows.at(QStringLiteral("C-3/1")).at(column), QStringLiteral("1"));
    }
}

// The locale's name as the C library takes it (LC_ALL, LC_NUMERIC, LANG, the
// first set) gives the separator; ';' brings the decimal comma.
TEST(CsvSeparator, FollowsTheLocale)
{
    struct TCase
    {
        const char *All, *Numeric, *Lang;
        char Expected;
    };
    const TCase cases[] = {
        {"", "", "ru_RU.UTF-8", ';'},   {"", "", "en_US.UTF-8", ','},     {"", "", "C", ','},
        {"", "", "C.UTF-8", ','},       {"", "", "POSIX", ','},           {"", "", "", ','},
        {"", "", "de_DE@euro", ';'},    {"", "", "xx_YY.UTF-8", ','},     {"", "", "ru_RU", ';'},
        {"", "ru_RU.UTF-8", "en_US.UTF-8", ';'}, {"", "en_US.UTF-8", "ru_RU.UTF-8", ','},
        {"C", "ru_RU.UTF-8", "ru_RU.UTF-8", ','}, {"ru_RU.UTF-8", "en_US.UTF-8", "C", ';'},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(CsvSeparatorOfLocale(QLatin1String(c.All), QLatin1String(c.Numeric), QLatin1String(c.Lang)),
                  QLatin1Char(c.Expected))
            << c.All << " | " << c.Numeric << " | " << c.Lang;
    }
}

// The real program under each locale, with and without --separator: the
// header splits at the separator expected, and a share (8.3333 % for A-1's
// all-ties answers) has the decimal mark that goes with it.
TEST_F(CommandLine, SeparatorFollowsTheLocaleUnlessGiven)
{
    struct TCase
    {
        QStringList Variables;
        QStringList Options;
        char Separator;
        const char *Share;
    };
    const std::vector<TCase> cases{
        {{"LC_ALL=", "LC_NUMERIC=", "LANG=ru_RU.UTF-8"}, {}, ';', "8,3333"},
        {{"LC_ALL=", "LC_NUMERIC=ru_RU.UTF-8", "LANG=en_US.UTF-8"}, {}, ';', "8,3333"},
        {{"LC_ALL=C", "LANG=ru_RU.UTF-8"}, {}, ',', "8.3333"},
        {{"LC_ALL=", "LC_NUMERIC=", "LANG=en_US.UTF-8"}, {}, ',', "8.3333"},
        {{"LC_ALL=", "LC_NUMERIC=", "LANG=ru_RU.UTF-8"}, {"--separator", ","}, ',', "8.3333"},
        {{"LC_ALL=", "LC_NUMERIC=", "LANG=C"}, {"--separator=;"}, ';', "8,3333"},
    };
    for (TCase c : cases) {
#if defined(_WIN32)
        // Windows has no locale variables: without --separator the system's
        // regional settings choose, the same for every case.
        if (c.Options.isEmpty()) {
            const bool comma = QLocale::system().decimalPoint() == QLatin1String(",");
            c.Separator = comma ? ';' : ',';
            c.Share = comma ? "8,3333" : "8.3333";
        }
#endif
        SCOPED_TRACE((c.Variables + c.Options).join(' ').toStdString());
        const TRun run = RunTool(c.Options + QStringList{QStringLiteral("--scores-csv"), QStringLiteral("-"), Equal}, {},
                                 {}, c.Variables);
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const auto rows = ByColumn(ParseCsv(run.Out, QLatin1Char(c.Separator)), QStringLiteral("code"));
        ASSERT_EQ(rows.count(QStringLiteral("A-1")), 1u);
        EXPECT_EQ(rows.at(QStringLiteral("A-1")).at(QStringLiteral("p1_share1")), QLatin1String(c.Share));
    }
}

// A code "+7" gets the spreadsheets' apostrophe by default and stays "+7"
// with --no-formula-guard, in every CSV that holds it.
TEST_F(CommandLine, NoFormulaGuardKeepsACodeAsItIs)
{
    TRecordMaker maker{Out(QStringLiteral("plus"))};
    const QString plus = maker.Write(QStringLiteral("+7"), QStringLiteral("-Минус"), [](int, int, int) { return 5; });
    for (const char *option : {"--scores-csv", "--pairs-csv"}) {
        SCOPED_TRACE(option);
        const TRun guarded = RunTool({QLatin1String(option), QStringLiteral("-"), plus});
        const TRun bare = RunTool({QStringLiteral("--no-formula-guard"), QLatin1String(option), QStringLiteral("-"), plus});
        ASSERT_EQ(guarded.Status, 0) << guarded.Err.toStdString();
        ASSERT_EQ(bare.Status, 0) << bare.Err.toStdString();
        const std::vector<QStringList> on = ParseCsv(guarded.Out, QLatin1Char(','));
        const std::vector<QStringList> off = ParseCsv(bare.Out, QLatin1Char(','));
        const qsizetype code = on.front().indexOf(QStringLiteral("code"));
        const qsizetype name = on.front().indexOf(QStringLiteral("name"));
        EXPECT_EQ(on.at(1).at(code), QStringLiteral("'+7"));
        EXPECT_EQ(on.at(1).at(name), QStringLiteral("'-Минус"));
        EXPECT_EQ(off.at(1).at(code), QStringLiteral("+7"));
        EXPECT_EQ(off.at(1).at(name), QStringLiteral("-Минус"));
    }
}

// One record copied into a second folder: the summary counts it once, the
// scores keep both files with one identity, and the journal beside the
// first gives its answer times (three answers: 1500, 700, 2500 ms: median
// 1500, fastest 700, one under 1 s, by hand). Another examination of the same
// code counts on its own.
TEST_F(CommandLine, CopiesInTwoFoldersCountOnce)
{
    const QString top = Out(QStringLiteral("копии"));
    TRecordMaker maker{top + QStringLiteral("/а")};
    maker.Day = 18;
    const QString first = maker.Write(QStringLiteral("K-1"), QStringLiteral("Иванов И.И."),
                                      [](int part, int row, int column) { return GradedAnswer(3, part, row, column); });
    QFile journal(first.chopped(4) + QStringLiteral(".journal.txt"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n"
              "1\t1\t1\t2\t9\t1500\r\n1\t2\t1\t3\t5\t700\r\n1\t3\t2\t3\t5\t2500\r\n");
    journal.close();
    const QString second = top + QStringLiteral("/б/") + QFileInfo(first).fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(second).path()));
    ASSERT_TRUE(QFile::copy(first, second));

    const TRun summary = RunTool({QStringLiteral("--summary-csv"), QStringLiteral("-"), top});
    ASSERT_EQ(summary.Status, 0) << summary.Err.toStdString();
    const std::vector<QStringList> once = ParseCsv(summary.Out, QLatin1Char(','));
    EXPECT_EQ(once.at(1).at(2), QStringLiteral("1"));
    EXPECT_EQ(once.at(13).at(2), QStringLiteral("1"));

    const TRun scores = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), top});
    const std::vector<QStringList> table = ParseCsv(scores.Out, QLatin1Char(','));
    ASSERT_EQ(table.size(), 3u);
    const QStringList &header = table.front();
    const auto field = [&](std::size_t row, const char *name) { return table[row].at(header.indexOf(QLatin1String(name))); };
    EXPECT_EQ(field(1, "identity"), field(2, "identity"));
    EXPECT_NE(field(1, "file"), field(2, "file"));
    const std::size_t withJournal = field(1, "file").endsWith(QDir::toNativeSeparators(first)) ? 1 : 2;
    EXPECT_EQ(field(withJournal, "p1_answers_timed"), QStringLiteral("3"));
    EXPECT_EQ(field(withJournal, "p1_answer_median_ms"), QStringLiteral("1500.0"));
    EXPECT_EQ(field(withJournal, "p1_answer_fastest_ms"), QStringLiteral("700.0"));
    EXPECT_EQ(field(withJournal, "p1_answers_under_1s"), QStringLiteral("1"));
    EXPECT_EQ(field(3 - withJournal, "p1_answers_timed"), QString());

    maker.Day = 19;
    maker.Write(QStringLiteral("K-1"), QStringLiteral("Иванов И.И."),
                [](int part, int row, int column) { return GradedAnswer(3, part, row, column); });
    const std::vector<QStringList> twice =
        ParseCsv(RunTool({QStringLiteral("--summary-csv"), QStringLiteral("-"), top}).Out, QLatin1Char(','));
    EXPECT_EQ(twice.at(1).at(2), QStringLiteral("2"));
}

// A testing room read from the local folder and the share together: a
// delivered copy, a delivered save after part 1 of a complete local record,
// and one code on two different examinations. The summary counts three
// examinations (N 3 in both parts); --text gives both of the shared code's
// examinations; standard error names that code and both its files, and the
// run still succeeds.
TEST_F(CommandLine, ATestingRoomCountsEachExaminationOnceAndTellsASharedCode)
{
    const QString local = Out(QStringLiteral("local"));
    const QString share = Out(QStringLiteral("share"));
    TRecordMaker here{local};
    here.Day = 22;
    const QString x1 = here.Write(QStringLiteral("X-1"), QStringLiteral("Орлов О.О."), [](int, int, int) { return 6; });
    here.Day = 23;
    const auto y2Answers = [](int part, int row, int column) { return GradedAnswer(3, part, row, column); };
    here.Write(QStringLiteral("Y-2"), QStringLiteral("Белова Б.Б."), y2Answers);
    const QString copy = share + QStringLiteral("/R101/") + QFileInfo(x1).fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    ASSERT_TRUE(QFile::copy(x1, copy));
    TRecordMaker r101{share + QStringLiteral("/R101")};
    r101.Day = 23;
    r101.Write(QStringLiteral("Y-2"), QStringLiteral("Белова Б.Б."), y2Answers, false);
    TRecordMaker r102{share + QStringLiteral("/R102")};
    r102.Day = 25;
    const QString clash = r102.Write(QStringLiteral("X-1"), QStringLiteral("Другой Д.Д."), [](int, int, int) { return 4; });

    const TRun summary = RunTool({QStringLiteral("--summary-csv"), QStringLiteral("-"), local, share});
    ASSERT_EQ(summary.Status, 0) << summary.Err.toStdString();
    const std::vector<QStringList> table = ParseCsv(summary.Out, QLatin1Char(','));
    ASSERT_EQ(table.size(), 1u + 24u);
    const qsizetype n = table.front().indexOf(QStringLiteral("n"));
    for (std::size_t row = 1; row < table.size(); ++row)
        EXPECT_EQ(table[row].at(n), QStringLiteral("3")) << row;
    const QStringList err = summary.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 1) << summary.Err.toStdString();
    EXPECT_TRUE(err[0].contains(QStringLiteral("«X-1»")) && err[0].contains(QStringLiteral("у 2 разных обследований"))
                && err[0].contains(QDir::toNativeSeparators(x1)) && err[0].contains(QDir::toNativeSeparators(clash))
                && !err[0].contains(QDir::toNativeSeparators(copy)))
        << err[0].toStdString();

    const TRun text = RunTool({QStringLiteral("--text"), local, share});
    ASSERT_EQ(text.Status, 0) << text.Err.toStdString();
    EXPECT_EQ(text.Err, summary.Err);
    EXPECT_TRUE(text.Out.contains("Орлов О.О.") && text.Out.contains("Другой Д.Д."));
}

// The window takes several folders (a share and a local one), in their order.
TEST(ReportArguments, TheWindowOpensEveryPathGiven)
{
    const TParsedArguments parsed = ParseReportArguments({"/mnt/results/torvel12", "local", "--", "-dash"});
    ASSERT_TRUE(parsed.Options) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Options->Command, TReportCommand::Window);
    EXPECT_EQ(parsed.Options->Paths, QStringList({"/mnt/results/torvel12", "local", "-dash"}));
}

TEST_F(CommandLine, SummaryOfAFolderWithoutRefusalsGoesToStandardOutput)
{
    const TRun run = RunTool({QStringLiteral("--summary-csv"), QStringLiteral("-"), Folder + QStringLiteral("/старые"),
                          Equal});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const std::vector<QStringList> table = ParseCsv(run.Out, QLatin1Char(','));
    ASSERT_EQ(table.size(), 1u + 24u);
    const qsizetype n = table.front().indexOf(QStringLiteral("n"));
    ASSERT_GE(n, 0);
    for (std::size_t r = 1; r < table.size(); ++r)
        EXPECT_EQ(table[r][n], QStringLiteral("2"));
}

TEST_F(CommandLine, TextSummaryShowsTheExaminationAsStored)
{
    const TRun run = RunTool({QStringLiteral("--text"), Interrupted});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const QString text = QString::fromUtf8(run.Out);
    EXPECT_TRUE(text.contains(QStringLiteral("C-3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Петрова А.Б.")));
}

// The verdict by the lines of the command line: D-4 answered every pair in
// no time, too fast by the default second a pair, and by 0 (no time check)
// only for what its answers are; a decimal comma is read as a point.
TEST_F(CommandLine, VerdictFollowsTheThresholdsGiven)
{
    const TRun byDefault = RunTool({QStringLiteral("--text"), LeftWins});
    ASSERT_EQ(byDefault.Status, 0) << byDefault.Err.toStdString();
    const QString text = QString::fromUtf8(byDefault.Out);
    EXPECT_TRUE(text.contains(QStringLiteral("Часть 1: не интерпретировать - слишком быстро: в среднем 0,00 с на пару")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Пороги: p ниже 0,05")));

    const TRun lines = RunTool({QStringLiteral("--min-seconds-per-pair"), QStringLiteral("0"), QStringLiteral("--max-p=0,025"),
                                QStringLiteral("--text"), LeftWins});
    ASSERT_EQ(lines.Status, 0) << lines.Err.toStdString();
    const QString judged = QString::fromUtf8(lines.Out);
    EXPECT_FALSE(judged.contains(QStringLiteral("слишком быстро")));
    EXPECT_TRUE(judged.contains(QStringLiteral("Часть 1: не интерпретировать - все 66 ответов одинаковы (балл 9)")));
    EXPECT_TRUE(judged.contains(QStringLiteral("Пороги: p ниже 0,025"))) << judged.toStdString();

    const QString csv = Out(QStringLiteral("scores.csv"));
    const TRun scores = RunTool({QStringLiteral("--scores-csv"), csv, QStringLiteral("--min-seconds-per-pair"),
                                 QStringLiteral("0"), LeftWins, Formula});
    ASSERT_EQ(scores.Status, 0) << scores.Err.toStdString();
    const auto rows = ByColumn(ParseCsv(ReadAll(csv), QLatin1Char(',')), QStringLiteral("code"));
    const std::map<QString, QString> &fast = rows.at(QStringLiteral("D-4"));
    EXPECT_EQ(fast.at(QStringLiteral("p1_verdict")), QStringLiteral("не интерпретировать"));
    EXPECT_EQ(fast.at(QStringLiteral("p2_verdict_reasons")).left(27), QStringLiteral("все 66 ответов одинаковы (б"));
    // B-2's part 1 never answers below 5: the left factor always, the order of the pairs.
    EXPECT_TRUE(rows.at(QStringLiteral("B-2"))
                    .at(QStringLiteral("p1_verdict_reasons"))
                    .contains(QStringLiteral("ни одного ответа в пользу правого фактора пары")));
}

TEST_F(CommandLine, TextSaysARecordWasInWindows1251)
{
    // The record as an older Windows program wrote it: Qt's own codec, not the reader's table.
    const QByteArray bytes = ToWindows1251(QString::fromUtf8(ReadAll(Interrupted)));
    ASSERT_FALSE(bytes.isEmpty());
    const QString older = Out(QStringLiteral("older.txt"));
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const TRun run = RunTool({QStringLiteral("--text"), older});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const QString text = QString::fromUtf8(run.Out);
    EXPECT_TRUE(text.contains(QStringLiteral("Петрова А.Б."))) << run.Out.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("неполное: пройдена только часть 1, файл в кодировке Windows-1251")))
        << run.Out.toStdString();
    // The same record in UTF-8 says nothing of a code page.
    EXPECT_FALSE(QString::fromUtf8(RunTool({QStringLiteral("--text"), Interrupted}).Out).contains(QStringLiteral("1251")));
}

TEST_F(CommandLine, PdfIsOneA4ReportWithEmbeddedFontsAndReadableCyrillic)
{
    for (const char *tool : {"pdftoppm", "pdffonts", "pdftotext"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing (poppler-utils)";
    }
    const QString pdf = Out(QStringLiteral("report.pdf"));
    const TRun run = RunTool({QStringLiteral("--pdf"), pdf, LeftWins});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_TRUE(ReadAll(pdf).startsWith("%PDF"));

    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                              QStringLiteral("-png"), pdf, Out(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QStringList pages = m_out.path().isEmpty() ? QStringList() : QDir(m_out.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 1);
    const QImage page(m_out.filePath(pages.first()));
    EXPECT_NEAR(double(page.width()) / page.height(), 210.0 / 297.0, 0.01); // A4
    int inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            inked += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(inked, page.width() * page.height() / 100) << "the first page is blank";

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    for (const QString &line : lines.mid(2))
        EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Сидоров В.Г."))) << words.left(400).toStdString();
    // The verdict heads the first page, before the header and every figure.
    const qsizetype verdict = words.indexOf(QStringLiteral("Пригодность ответов для интерпретации"));
    EXPECT_GE(verdict, 0);
    EXPECT_LT(verdict, words.indexOf(QStringLiteral("Сидоров В.Г.")));
    EXPECT_TRUE(words.left(words.indexOf(QLatin1Char('\f'))).contains(QStringLiteral("не интерпретировать")));
    EXPECT_TRUE(words.contains(QStringLiteral("Матрица части 2")));
}

// Every export of the table that the command line offers writes its file.
TEST_F(CommandLine, EveryExportOptionOfTheTableWritesItsFile)
{
    for (const TExport &what : Exports()) {
        if (!what.Option)
            continue;
        const QString out = Out(QLatin1String(what.Name));
        const TRun run = RunTool({QLatin1String(what.Option), out, Equal});
        EXPECT_EQ(run.Status, 0) << what.Option << ": " << run.Err.toStdString();
        // A PDF, a CSV, the norm file (UTF-8 with a BOM, its format first) or an SPSS file.
        const bool norms = QString::fromUtf8(what.FileName).endsWith(QLatin1String(".txt"));
        const bool pdf = QString::fromUtf8(what.FileName).endsWith(QLatin1String(".pdf"));
        const char *start = pdf ? "%PDF"
                            : IsCsvExport(what) ? "\xEF\xBB\xBF"
                            : norms             ? "\xEF\xBB\xBFtorvel12-norms\t"
                                                : "$FL2";
        EXPECT_TRUE(ReadAll(out).startsWith(start)) << what.Option;
    }
}

// The text of each page of a PDF, by pdftotext; empty when it is missing.
QStringList PdfPages(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // after the last form feed
    return pages;
}

// Several examinations in one PDF: a set of pages each, in the order given,
// every page footed with its subject's code, date and "стр. N из M" counted
// within its set. Assumes pdftotext keeps the footer's words on one line.
TEST_F(CommandLine, PdfOfSeveralExaminationsHasOnePageSetEachAndEveryPageFooted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing (poppler-utils)";
    struct TCase
    {
        QStringList Inputs;
        std::vector<std::pair<QString, QString>> Sets; // code and date, in order
        int Status;
    };
    const std::vector<TCase> cases = {
        {{LeftWins}, {{"D-4", "21.12.2026"}}, 0},
        {{Equal, Interrupted, LeftWins}, {{"A-1", "18.12.2026"}, {"C-3", "20.12.2026"}, {"D-4", "21.12.2026"}}, 0},
        // A refused file among them: the others are written, the status says it.
        {{Formula, Broken}, {{"B-2", "19.12.2026"}}, 1},
    };
    for (const TCase &c : cases) {
        const QString pdf = Out(QStringLiteral("several.pdf"));
        const TRun run = RunTool(QStringList{QStringLiteral("--pdf"), pdf} + c.Inputs);
        ASSERT_EQ(run.Status, c.Status) << run.Err.toStdString();
        const QStringList pages = PdfPages(pdf);
        ASSERT_FALSE(pages.isEmpty());
        const QRegularExpression footer(QStringLiteral("код: (\\S+)\\s+дата: (\\S+)\\s+стр\\. (\\d+) из (\\d+)"));
        std::size_t set = 0;
        int expected = 1;
        int total = 0;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QRegularExpressionMatch m = footer.match(pages[p]);
            ASSERT_TRUE(m.hasMatch()) << "page " << p + 1 << " has no footer:\n" << pages[p].right(300).toStdString();
            const int number = m.captured(3).toInt();
            if (number == 1 && p > 0) {
                EXPECT_EQ(expected, total + 1) << "the set before page " << p + 1 << " ended early";
                ++set;
                expected = 1;
            }
            ASSERT_LT(set, c.Sets.size()) << "more page sets than examinations";
            EXPECT_EQ(m.captured(1), c.Sets[set].first) << "page " << p + 1;
            EXPECT_EQ(m.captured(2), c.Sets[set].second) << "page " << p + 1;
            EXPECT_EQ(number, expected) << "page " << p + 1;
            total = m.captured(4).toInt();
            EXPECT_LE(number, total);
            // Each set opens with its examination's header.
            if (number == 1) {
                EXPECT_TRUE(pages[p].contains(QStringLiteral("профиль трудовой мотивации"))) << "page " << p + 1;
            }
            ++expected;
        }
        EXPECT_EQ(set + 1, c.Sets.size());
        EXPECT_EQ(expected, total + 1) << "the last set ended early";
    }
}

TEST_F(CommandLine, RefusedFileGivesNoPdf)
{
    const QString pdf = Out(QStringLiteral("broken.pdf"));
    const TRun run = RunTool({QStringLiteral("--pdf"), pdf, Broken});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(QFileInfo(Broken).fileName()));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(CommandLine, MissingPathIsARefusalAndTheRestIsWritten)
{
    const TRun run = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), Equal, Folder + QStringLiteral("/нет")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("нет такого файла")));
    EXPECT_EQ(ParseCsv(run.Out, QLatin1Char(',')).size(), 2u);
}

TEST_F(CommandLine, AnInputIsNeverOverwritten)
{
    const QByteArray before = ReadAll(Equal);
    const TRun run = RunTool({QStringLiteral("--scores-csv"), Equal, Folder});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(ReadAll(Equal), before);
}

TEST_F(CommandLine, UsageErrorsAreStatusTwo)
{
    const std::vector<QStringList> lines = {
        {"--scores-csv"},
        {"--scores-csv", "out.csv"},
        {"--frobnicate"},
        {"--text", "--summary-csv", "out.csv", "x"},
        {"--separator", "|", "--scores-csv", "out.csv", "x"},
        {"--separator", ";", "--text", "x"},
        {"--no-formula-guard", "--pdf", "out.pdf", "x"},
        {"--help", "x"},
        {"a", "-"},
        {"--text", "-"},
        // The verdicts' lines: a number in its range, for an output that has verdicts.
        {"--max-p", "0", "--text", "x"},
        {"--max-p=1.5", "--text", "x"},
        {"--max-cr", "много", "--text", "x"},
        {"--min-seconds-per-pair", "-1", "--text", "x"},
        {"--max-same-button", "2.5", "--text", "x"},
        {"--max-same-button", "67", "--text", "x"},
        {"--text", "x", "--max-cr"},
        {"--max-p", "0.01", "--pairs-csv", "out.csv", "x"},
        // A second group only beside a group; norms only where a subject is scored.
        {"--text", "x", "--versus", "y"},
        {"--group", "x", "--versus"},
        {"--group", "x", "--versus", "y", "--versus", "z"},
        {"--pairs-csv", "out.csv", "--norms", "n.txt", "x"},
        {"--group", "x", "--norms", "n.txt"},
        {"--text", "x", "--norms"},
        {"--separator", ";", "--save-norms", "n.txt", "x"},
        // Anonymised only with a key named, for an output that is written.
        {"--anonymise", "--scores-csv", "out.csv", "x"},
        {"--key", "k.key", "--scores-csv", "out.csv", "x"},
        {"--anonymise", "--key", "k.key", "x"},
        {"--scores-csv", "out.csv", "x", "--key"},
        {"--separator", ";", "--sav", "out.sav", "x"},
    };
    for (const QStringList &line : lines) {
        const TRun run = RunTool(line);
        EXPECT_EQ(run.Status, 2) << line.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("--help"))) << line.join(' ').toStdString();
    }
}

TEST_F(CommandLine, HelpVersionAndNoDisplay)
{
    const TRun help = RunTool({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.contains("--scores-csv OUT PATH..."));
    const TRun version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.startsWith("torvel12-report "));
#if defined(_WIN32)
    std::cout << "[  SKIPPED ] the window without a display: Windows always has one\n";
#else
    // The window needs a display; without one the tool says so instead of aborting.
    const TRun window = RunTool({Folder});
    EXPECT_EQ(window.Status, 2);
    EXPECT_FALSE(window.Err.isEmpty());
#endif
}

#if !defined(_WIN32)
// What is at a path, without following a link: its kind and its bytes (a
// link's target), so that a test can tell that nothing there was replaced.
QString Lstat(const QString &path)
{
    struct stat st{};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("fifo");
    case S_IFCHR:
        return QStringLiteral("character device");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFLNK:
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    default:
        return QStringLiteral("file ") + QString::fromLatin1(ReadAll(path).toHex());
    }
}

#endif

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

#if !defined(_WIN32)
bool IsRoot()
{
    return ::geteuid() == 0;
}
#endif

// Assumes: only regular files that do not read as a record are written; a
// target's kind and bytes before and after the run tell whether it was.
TEST_F(CommandLine, AnOutputThatIsNoRegularFileOrReadsAsARecordIsRefused)
{
#if defined(_WIN32)
    GTEST_SKIP() << "FIFOs, device nodes and symbolic links are made with POSIX calls: checked on Linux";
#else
    struct TTarget
    {
        QString Path;
        QString Before;
    };
    std::vector<TTarget> targets;
    const auto add = [&](const QString &path) { targets.push_back({path, Lstat(path)}); };

    const QString fifo = Out(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    add(fifo);
    // A device node of our own (the null device's numbers): only root may make one, and not in every container.
    const QString device = Out(QStringLiteral("null.csv"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        add(device);
    else
        std::cout << "[  SKIPPED ] the device node: this user may not make one\n";
    const QString copy = Out(QStringLiteral("copy.csv")); // a record under an export's name: read as one
    WriteFile(copy, ReadAll(Equal));
    add(copy);
    const QString record = Out(QStringLiteral("2026-12-01_080000_Z-9.txt")); // a record that is not an input
    WriteFile(record, ReadAll(Interrupted));
    add(record);
    const QString notes = Out(QStringLiteral("notes.txt")); // named as a record, though none
    WriteFile(notes, "plain notes\n");
    add(notes);
    const QString journal = Out(QStringLiteral("2026-12-01_080000_Z-9.journal.txt"));
    WriteFile(journal, "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n");
    add(journal);
    const QString temporary = Out(QStringLiteral(".2026-12-01_080000_Z-9.txt.tmp-77-1"));
    WriteFile(temporary, ReadAll(Interrupted));
    add(temporary);
    const QString linked = Out(QStringLiteral("linked.csv")); // a link to a record
    ASSERT_TRUE(QFile::link(record, linked));
    add(linked);
    const QString dangling = Out(QStringLiteral("dangling.csv"));
    ASSERT_TRUE(QFile::link(Out(QStringLiteral("nowhere.csv")), dangling));
    add(dangling);
    const QString loop = Out(QStringLiteral("loop.csv"));
    ASSERT_TRUE(QFile::link(loop, loop));
    add(loop);
    const QString folder = Out(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    add(folder);

    for (const TTarget &target : targets) {
        SCOPED_TRACE(target.Path.toStdString());
        const TRun run = RunTool({QStringLiteral("--scores-csv"), target.Path, Equal});
        EXPECT_EQ(run.Status, 2) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("torvel12-report: Не записано: «") + target.Path + QStringLiteral("» - ")))
            << run.Err.toStdString();
        EXPECT_EQ(Lstat(target.Path), target.Before);
    }
    EXPECT_EQ(Lstat(Out(QStringLiteral("nowhere.csv"))), QStringLiteral("nothing"));

    // What may be written: an earlier export replaced, a new file under any name.
    const QString earlier = Out(QStringLiteral("scores.csv"));
    WriteFile(earlier, "an earlier export\n");
    const QString fresh = Out(QStringLiteral("2026-12-02_080000_N-1.txt"));
    for (const QString &out : {earlier, fresh}) {
        const TRun run = RunTool({QStringLiteral("--scores-csv"), out, Equal});
        EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
        EXPECT_EQ(ParseCsv(ReadAll(out), QLatin1Char(',')).size(), 2u) << out.toStdString();
    }
#endif
}

TEST_F(CommandLine, TextIntoAFullOrClosedStandardOutputFails)
{
#if defined(_WIN32)
    GTEST_SKIP() << "/dev/full and a POSIX shell closing the stream: checked on Linux";
#endif
    struct TCase
    {
        const char *Name;
        QString StandardOutput;
        QStringList Prefix;
    };
    const std::vector<TCase> cases{
        {"a full disk", QStringLiteral("/dev/full"), {}},
        {"a closed stream", {}, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-")}},
    };
    for (const TCase &c : cases) {
        for (const QStringList &arguments : {QStringList{QStringLiteral("--text"), Equal, LeftWins},
                                             QStringList{QStringLiteral("--help")}}) {
            SCOPED_TRACE(c.Name + (" " + arguments.first()).toStdString());
            const TRun run = RunTool(arguments, c.StandardOutput, c.Prefix);
            EXPECT_EQ(run.Status, 1);
            EXPECT_TRUE(run.Err.contains(QStringLiteral("Не удалось записать в стандартный вывод ("))) << run.Err.toStdString();
        }
    }
}

TEST_F(CommandLine, TextTellsWhyTheAnswerTimesAreNotShown)
{
    const QString record = TRecordMaker{m_out.path()}.Write(QStringLiteral("J-1"), QStringLiteral("Журнал"),
                                                             [](int, int, int) { return 5; });
    const QString journal = record.chopped(4) + QStringLiteral(".journal.txt");
    WriteFile(journal, "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n1\t1\t1\t2\t5\tinf\r\n");
    const TRun run = RunTool({QStringLiteral("--text"), record});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Время ответов не показано: ")));
    EXPECT_TRUE(run.Err.contains(QFileInfo(journal).fileName() + QStringLiteral(": строка 2: время ответа")))
        << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(QStringLiteral("Код: J-1")));
}

// The expected escapes are the names' UTF-8 bytes spelled out by hand.
TEST_F(CommandLine, TextShowsControlsThatTurnTheLineAroundEscaped)
{
    const QString name = QStringLiteral("Иванов") + QChar(0x202E) + QChar(0x0085) + QChar(0x2066) + QChar(0x200F)
                         + QStringLiteral("gpj.exe");
    const QString record = TRecordMaker{m_out.path()}.Write(QStringLiteral("X-1"), name, [](int, int, int) { return 5; });
    ASSERT_TRUE(ReadAll(record).contains(name.toUtf8()));
    const TRun run = RunTool({QStringLiteral("--text"), record});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    for (const char *raw : {"\xE2\x80\xAE", "\xC2\x85", "\xE2\x81\xA6", "\xE2\x80\x8F"})
        EXPECT_FALSE(run.Out.contains(raw)) << QByteArray(raw).toHex().toStdString();
    EXPECT_TRUE(run.Out.contains("Фамилия И.О.: Иванов\\xE2\\x80\\xAE\\xC2\\x85\\xE2\\x81\\xA6\\xE2\\x80\\x8Fgpj.exe\n"))
        << run.Out.toStdString();
}

// Assumes: a folder's entries that look like records or hide them are each
// refused by name with the reason; only the one sound record is read. The
// unreadable subfolder needs a user that permissions stop: as root the tool
// runs as nobody (setpriv), or that case is skipped.
TEST_F(CommandLine, AFolderNamesEveryEntryItCannotRead)
{
#if defined(_WIN32)
    GTEST_SKIP() << "FIFOs, symbolic links, names that are not UTF-8, paths over 4095 bytes and file modes "
                    "(setpriv): POSIX only, checked on Linux";
#else
    const QString hostile = m_out.filePath(QStringLiteral("hostile"));
    TRecordMaker maker{hostile};
    maker.Day = 5;
    const QString good = maker.Write(QStringLiteral("G-1"), QStringLiteral("Годный"), [](int, int, int) { return 5; });
    const QByteArray bytes = ReadAll(good);
    const auto path = [&](const char *name) { return hostile + QLatin1Char('/') + QString::fromUtf8(name); };

    ASSERT_EQ(::mkfifo(QFile::encodeName(path("2026-12-06_100000_P-1.txt")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("loop.txt"), path("loop.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("ring-b.txt"), path("ring-a.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("ring-a.txt"), path("ring-b.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone.txt"), path("dangling.txt")));
    // A record whose name is not UTF-8: made from bytes, as Qt cannot name it.
    {
        const QByteArray name = QFile::encodeName(hostile) + "/2026-12-07_100000_\xFF\xFE.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
        ::close(fd);
    }
    // A record below a path longer than the system opens, made step by step from each folder.
    {
        int fd = ::open(QFile::encodeName(hostile).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        const QByteArray step(200, 'd');
        qsizetype length = QFile::encodeName(hostile).size();
        while (length <= 4096 + 400) {
            ASSERT_EQ(::mkdirat(fd, step.constData(), 0755), 0);
            const int next = ::openat(fd, step.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
            length += 1 + step.size();
        }
        const int file = ::openat(fd, "2026-12-08_100000_D-1.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
        ::close(file);
        ::close(fd);
    }
    // A subfolder no one but root may read, with a record in it.
    const QString locked = path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::copy(good, locked + QStringLiteral("/2026-12-09_100000_L-1.txt")));

    // Everything readable by all but the locked folder, so that nobody may read the rest.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), m_out.path()});
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    QStringList prefix;
    if (IsRoot() && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        prefix = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups")};
        // Nobody must reach the temporary folder and the tool; where not, root reads it all.
        if (QProcess::execute(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral("test"), QStringLiteral("-r"), good}) != 0
            || QProcess::execute(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral("test"), QStringLiteral("-x"),
                                                                              QStringLiteral(TORVEL_REPORT_PROGRAM)})
                   != 0)
            prefix.clear();
    }
    const bool unprivileged = !IsRoot() || !prefix.isEmpty();

    const TRun run = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), hostile}, {}, prefix);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), hostile}); // deeper than QDir removes
    EXPECT_EQ(run.Status, 1) << run.Err.toStdString();

    struct TRefusal
    {
        QString Name;
        QString Reason;
    };
    std::vector<TRefusal> refusals{
        {QStringLiteral("/2026-12-06_100000_P-1.txt: "), QStringLiteral("это не обычный файл (канал")},
        {QStringLiteral("/loop.txt: "), QStringLiteral("ссылка замкнута в кольцо")},
        {QStringLiteral("/ring-a.txt: "), QStringLiteral("ссылка замкнута в кольцо")},
        {QStringLiteral("/ring-b.txt: "), QStringLiteral("ссылка замкнута в кольцо")},
        {QStringLiteral("/dangling.txt: "), QStringLiteral("ссылка никуда не ведёт: нет файла «") + path("gone.txt")},
        {QStringLiteral("/2026-12-07_100000_\\xFF\\xFE.txt: "), QStringLiteral("имя файла не в кодировке UTF-8")},
        {QStringLiteral("/") + QString(200, QLatin1Char('d')) + QStringLiteral(": "), QStringLiteral("путь длиннее 4095 байт")},
    };
    if (unprivileged)
        refusals.push_back({QStringLiteral("/locked: "), QStringLiteral("папка не читается")});
    else
        std::cout << "[  SKIPPED ] the unreadable folder: root reads it, and cannot run the tool as nobody\n";
    const QStringList lines = run.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), static_cast<qsizetype>(refusals.size())) << run.Err.toStdString();
    for (const TRefusal &refusal : refusals) {
        const auto named = std::find_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(refusal.Name) && line.contains(refusal.Reason);
        });
        EXPECT_NE(named, lines.end()) << refusal.Name.left(60).toStdString() << " " << refusal.Reason.toStdString();
    }
    const std::vector<QStringList> table = ParseCsv(run.Out, QLatin1Char(','));
    ASSERT_EQ(table.size(), unprivileged ? 2u : 3u);
    EXPECT_TRUE(table[1].contains(QStringLiteral("G-1")));
#endif
}

} // namespace

// What a run that ended in the middle of its work left is listed beside the
// records as recoverable, with what it holds: a temporary that never got its
// name, as the examination it holds; a journal without its record, as the
// matrices rebuilt from its answers (checked against the answers put in by
// hand: answered pairs score - 5, the rest empty). They are read, so the
// status stays 0; a torn temporary is a refusal.
TEST(CommandLineLeftovers, TemporariesAndJournalsWithoutARecordAreListedAsRecoverable)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{folder};
    maker.Day = 18;
    const QString record = maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."), [](int, int, int) { return 5; });
    // A journal beside its record is no examination of its own.
    QFile besideRecord(record.chopped(4) + QStringLiteral(".journal.txt"));
    ASSERT_TRUE(besideRecord.open(QIODevice::WriteOnly));
    besideRecord.write("Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n");
    besideRecord.close();

    // The complete record of B-2 left in its temporary (its part-1 save killed at the link).
    TRecordMaker scratch{dir.filePath(QStringLiteral("scratch"))};
    scratch.Day = 19;
    const QString written = scratch.Write(QStringLiteral("B-2"), QStringLiteral("Петрова А.Б."),
                                          [](int, int, int) { return 7; }, false);
    const QString temporary = folder + QStringLiteral("/.") + QFileInfo(written).fileName() + QStringLiteral(".tmp-4242-1");
    ASSERT_TRUE(QFile::rename(written, temporary));

    // Answers journaled by the store as the window gives them, then the run
    // ended: C-3 after 40 answers of part 1, E-5 after part 1 and 10 of part 2.
    const auto score = [](int row, int column) { return GradedAnswer(3, 1, row, column); };
    const auto journalOnly = [&](int day, const QString &code, int partOne, int partTwo) {
        TRecordStore store(folder);
        store.BeginExamination(TDate{2026, 12, day}, 10.0 / 24, code);
        TSurveyState survey;
        survey.StartPartOne(10.0 / 24);
        for (int n = 0; n < partOne + partTwo; ++n) {
            if (n == 66)
                survey.StartPartTwo();
            survey.RecordAnswer(static_cast<std::uint8_t>(score(survey.RowFactor, survey.ColumnFactor)));
            store.JournalAnswer({survey.Part, survey.PairOrdinal(), survey.RowFactor, survey.ColumnFactor,
                                 survey.Answers(survey.RowFactor, survey.ColumnFactor), 2000});
            survey.Advance();
        }
        return store.JournalFile();
    };
    const QString journal = journalOnly(20, QStringLiteral("C-3"), 40, 0);
    const QString wholePartOne = journalOnly(22, QStringLiteral("E-5"), 66, 10);
    ASSERT_EQ(QFileInfo(journal).fileName(), QStringLiteral("2026-12-20_100000_C-3.journal.txt"));

    const TRun scores = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), folder});
    EXPECT_EQ(scores.Status, 0) << scores.Err.toStdString();
    const QStringList err = scores.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 3) << scores.Err.toStdString();
    EXPECT_TRUE(err[0].contains(QDir::toNativeSeparators(temporary)) && err[0].contains(QStringLiteral("можно восстановить"))
                && err[0].contains(QStringLiteral("только часть 1")))
        << err[0].toStdString();
    EXPECT_TRUE(err[1].contains(QDir::toNativeSeparators(journal)) && err[1].contains(QStringLiteral("можно восстановить"))
                && err[1].contains(QStringLiteral("части 1 - 40 из 66")))
        << err[1].toStdString();

    EXPECT_TRUE(err[2].contains(QStringLiteral("части 1 - 66 из 66, в части 2 - 10 из 66"))) << err[2].toStdString();
    const auto rows = ByColumn(ParseCsv(scores.Out, QLatin1Char(',')), QStringLiteral("code"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.at(QStringLiteral("A-1")).at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("0"));
    const auto &left = rows.at(QStringLiteral("B-2"));
    EXPECT_EQ(left.at(QStringLiteral("name")), QStringLiteral("Петрова А.Б."));
    EXPECT_EQ(left.at(QStringLiteral("datetime")), QStringLiteral("2026-12-19 10:00:00"));
    EXPECT_EQ(left.at(QStringLiteral("p1_R1")), QStringLiteral("77")); // 7 for each of the 11 pairs on the left
    EXPECT_EQ(left.at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("0"));
    const auto &rebuilt = rows.at(QStringLiteral("C-3"));
    EXPECT_EQ(rebuilt.at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("1"));
    EXPECT_EQ(rebuilt.at(QStringLiteral("datetime")), QStringLiteral("2026-12-20 10:00:00"));
    EXPECT_EQ(rebuilt.at(QStringLiteral("complete")), QStringLiteral("0"));
    // A part 1 not answered to the end has no figures.
    for (const char *column : {"p1_R1", "p1_share12", "p1_CR"})
        EXPECT_EQ(rebuilt.at(QString::fromLatin1(column)), QString()) << column;
    // A whole part 1 has them: its row sums by hand, pairs in the order shown.
    const auto &whole = rows.at(QStringLiteral("E-5"));
    EXPECT_EQ(whole.at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("1"));
    EXPECT_EQ(whole.at(QStringLiteral("complete")), QStringLiteral("0"));
    std::array<int, 13> sums{};
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12; ++j) {
            sums[static_cast<std::size_t>(i)] += score(i, j);
            sums[static_cast<std::size_t>(j)] += 10 - score(i, j);
        }
    }
    for (int f = 1; f <= 12; ++f)
        EXPECT_EQ(whole.at(QStringLiteral("p1_R%1").arg(f)), QString::number(sums[static_cast<std::size_t>(f)])) << f;

    const TRun pairs = RunTool({QStringLiteral("--pairs-csv"), QStringLiteral("-"), journal});
    EXPECT_EQ(pairs.Status, 0) << pairs.Err.toStdString();
    const auto pairRows = ByColumn(ParseCsv(pairs.Out, QLatin1Char(',')), QStringLiteral("code"));
    ASSERT_EQ(pairRows.size(), 1u);
    const auto &partOne = pairRows.at(QStringLiteral("C-3/1"));
    int given = 0;
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12; ++j, ++given) {
            const QString expected = given < 40 ? QString::number(score(i, j) - 5) : QString();
            EXPECT_EQ(partOne.at(QStringLiteral("f%1_vs_f%2").arg(i).arg(j)), expected) << i << "," << j;
        }
    }
    EXPECT_EQ(partOne.at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("1"));

    const TRun text = RunTool({QStringLiteral("--text"), journal, wholePartOne});
    EXPECT_EQ(text.Status, 0) << text.Err.toStdString();
    const QString summary = QString::fromUtf8(text.Out);
    EXPECT_EQ(summary.count(QStringLiteral("Обследование: восстановлено по журналу ответов")), 2)
        << summary.left(400).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("показатели не вычисляются"))) << summary.left(800).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("  0  ") + QString::number(score(1, 2)))) << summary.left(800).toStdString();
    // Row 12: its pairs with factors 1 to 4 answered (the first 38 answers), those with 5 to 11 not
    // (columns 10 and 11 two wide).
    EXPECT_TRUE(summary.contains(QStringLiteral("  -  -  -  -  -   -   -   0\n"))) << summary.left(1500).toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("Согласованность ответов")), 1) << "figures only for the whole part 1";
    EXPECT_EQ(text.Err.count(QStringLiteral("можно восстановить")), 2) << text.Err.toStdString();

    // No report without figures; with them, the report says where it came from.
    const TRun noPdf = RunTool({QStringLiteral("--pdf"), dir.filePath(QStringLiteral("c.pdf")), journal});
    EXPECT_EQ(noPdf.Status, 1);
    EXPECT_TRUE(noPdf.Err.contains(QStringLiteral("показатели не вычисляются"))) << noPdf.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c.pdf"))));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString pdf = dir.filePath(QStringLiteral("e.pdf"));
        const TRun made = RunTool({QStringLiteral("--pdf"), pdf, wholePartOne});
        EXPECT_EQ(made.Status, 0) << made.Err.toStdString();
        QProcess words;
        words.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(words.waitForFinished(60000));
        EXPECT_TRUE(QString::fromUtf8(words.readAllStandardOutput()).simplified().contains(QStringLiteral("восстановлено по журналу ответов")));
    } else {
        std::cout << "[  SKIPPED ] the recovered report's words: pdftotext is missing (poppler-utils)\n";
    }

    // The temporary's own journal goes with it, not as an examination of its own.
    QFile own(folder + QStringLiteral("/2026-12-19_100000_B-2.journal.txt"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n1\t1\t1\t2\t7\t3000\r\n");
    own.close();
    // A torn temporary is not read: a refusal that names it.
    QFile torn(folder + QStringLiteral("/.2026-12-21_100000_D-4.txt.tmp-4242-1"));
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write("21.12.2026\r\nD-");
    torn.close();
    const TRun again = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), folder});
    EXPECT_EQ(again.Status, 1);
    EXPECT_TRUE(again.Err.contains(QStringLiteral(".2026-12-21_100000_D-4.txt.tmp-4242-1"))) << again.Err.toStdString();
    EXPECT_EQ(ByColumn(ParseCsv(again.Out, QLatin1Char(',')), QStringLiteral("code")).size(), 4u);
    EXPECT_FALSE(again.Err.contains(QStringLiteral("B-2.journal.txt"))) << again.Err.toStdString();
}

namespace {

// Answers that look random and differ from subject to subject, the same on every run.
int Scattered(int subject, int part, int row, int column)
{
    unsigned h = 2166136261u;
    for (const int v : {subject, part, row, column})
        h = (h ^ static_cast<unsigned>(v)) * 16777619u;
    return 1 + static_cast<int>((h >> 7) % 9);
}

// A folder of `count` subjects, the last with part 1 only; codes prefix-1..
QString GroupFolder(const QString &folder, const QString &prefix, int count, int offset = 0)
{
    TRecordMaker maker{folder};
    for (int k = 0; k < count; ++k) {
        maker.Day = 1 + k % 20;
        maker.StartTime = (9.0 + k / 20) / 24;
        const int subject = offset + k;
        maker.Write(QStringLiteral("%1-%2").arg(prefix).arg(k + 1), QStringLiteral("Обследуемый %1").arg(k + 1),
                    [subject](int part, int row, int column) { return Scattered(subject, part, row, column); },
                    k + 1 < count);
    }
    return folder;
}

} // namespace

// A folder is a group: its text gives n per part (the part-1-only subject in
// part 1 alone) and its members by code; the group CSV's mean shares equal
// the means of the scores CSV's shares, computed here; with --versus a second
// group gets rows of its own and the text shows both side by side.
TEST_F(CommandLine, AFolderIsAGroupAndTwoGroupsStandSideBySide)
{
    const QString first = GroupFolder(Out(QStringLiteral("отдел-1")), QStringLiteral("A"), 7);
    const QString second = GroupFolder(Out(QStringLiteral("отдел-2")), QStringLiteral("B"), 4, 100);

    const TRun text = RunTool({QStringLiteral("--group"), first});
    ASSERT_EQ(text.Status, 0) << text.Err.toStdString();
    for (const char *expected : {"Обследований: 7", "Часть 1, n: 7", "Часть 2, n: 6", "согласие u Кендалла",
                                 "конкордация W Кендалла", "Состав группы", "A-7"})
        EXPECT_TRUE(text.Out.contains(expected)) << expected << "\n" << text.Out.toStdString();

    const TRun scores = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), first});
    const std::vector<QStringList> rows = ParseCsv(scores.Out, QLatin1Char(','));
    const TRun group = RunTool({QStringLiteral("--group-csv"), QStringLiteral("-"), first, QStringLiteral("--versus"), second});
    ASSERT_EQ(group.Status, 0) << group.Err.toStdString();
    const std::vector<QStringList> table = ParseCsv(group.Out, QLatin1Char(','));
    ASSERT_EQ(table.size(), 1u + 2 * 24);
    const QStringList &head = table.front();
    const auto cell = [&](std::size_t row, const char *name) { return table[row].at(head.indexOf(QLatin1String(name))); };
    for (int part = 1; part <= 2; ++part) {
        for (int factor = 1; factor <= 12; ++factor) {
            const std::size_t row = static_cast<std::size_t>((part - 1) * 12 + factor);
            const qsizetype column = rows.front().indexOf(QStringLiteral("p%1_share%2").arg(part).arg(factor));
            double sum = 0;
            int n = 0;
            for (std::size_t r = 1; r < rows.size(); ++r) {
                if (!rows[r].at(column).isEmpty()) {
                    sum += rows[r].at(column).toDouble();
                    ++n;
                }
            }
            EXPECT_EQ(cell(row, "group"), QStringLiteral("1"));
            EXPECT_EQ(cell(row, "n").toInt(), part == 1 ? 7 : 6);
            EXPECT_EQ(n, part == 1 ? 7 : 6);
            EXPECT_NEAR(cell(row, "mean_share").toDouble(), sum / n, 1e-3) << part << "/" << factor;
            EXPECT_EQ(cell(row + 24, "group"), QStringLiteral("2"));
            EXPECT_EQ(cell(row + 24, "n").toInt(), part == 1 ? 4 : 3);
        }
    }

    const TRun both = RunTool({QStringLiteral("--group"), first, QStringLiteral("--versus"), second});
    ASSERT_EQ(both.Status, 0) << both.Err.toStdString();
    for (const char *expected : {"Группа 1\n", "Группа 2\n", "Сравнение групп", "Δ (2 - 1), п.п."})
        EXPECT_TRUE(both.Out.contains(expected)) << expected;
}

// Norms saved from a group and read back: each subject's z against them in
// --text and as new columns at the end of the scores CSV, whose other
// columns keep their bytes; z of one subject equals (share - mean) / SD
// computed here from the group's scores CSV. A bad norm file writes nothing.
TEST_F(CommandLine, NormsAreSavedAndEachSubjectIsScoredAgainstThem)
{
    const QString folder = GroupFolder(Out(QStringLiteral("норма")), QStringLiteral("N"), 12);
    const QString norms = Out(QStringLiteral("нормы.txt"));
    const TRun saved = RunTool({QStringLiteral("--save-norms"), norms, folder});
    ASSERT_EQ(saved.Status, 0) << saved.Err.toStdString();
    EXPECT_TRUE(ReadAll(norms).startsWith("\xEF\xBB\xBFtorvel12-norms\t1\n"));

    const TRun plain = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), folder});
    const TRun scored = RunTool({QStringLiteral("--scores-csv"), QStringLiteral("-"), QStringLiteral("--norms"), norms, folder});
    ASSERT_EQ(scored.Status, 0) << scored.Err.toStdString();
    const QList<QByteArray> before = plain.Out.split('\n');
    const QList<QByteArray> after = scored.Out.split('\n');
    ASSERT_EQ(before.size(), after.size());
    for (qsizetype i = 0; i + 1 < before.size(); ++i)
        EXPECT_TRUE(after[i].startsWith(before[i].chopped(1) + ',')) << i; // the old row, then the new cells

    const std::vector<QStringList> rows = ParseCsv(scored.Out, QLatin1Char(','));
    const QStringList &head = rows.front();
    EXPECT_EQ(head.back(), QStringLiteral("p2_pr12"));
    const qsizetype share = head.indexOf(QStringLiteral("p1_share3"));
    const qsizetype z = head.indexOf(QStringLiteral("p1_z3"));
    std::vector<double> values;
    for (std::size_t r = 1; r < rows.size(); ++r)
        values.push_back(rows[r].at(share).toDouble());
    double mean = 0;
    for (const double v : values)
        mean += v / static_cast<double>(values.size());
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    EXPECT_NEAR(rows[1].at(z).toDouble(), (values[0] - mean) / sd, 2e-3); // shares are written with 4 places
    const qsizetype p2z = head.indexOf(QStringLiteral("p2_z1"));
    std::size_t partOneOnly = 0;
    for (std::size_t r = 1; r < rows.size(); ++r)
        partOneOnly += rows[r].at(head.indexOf(QStringLiteral("complete"))) == QStringLiteral("0") && rows[r].at(p2z).isEmpty() ? 1 : 0;
    EXPECT_EQ(partOneOnly, 1u);

    const TRun text = RunTool({QStringLiteral("--text"), QStringLiteral("--norms"), norms, folder});
    ASSERT_EQ(text.Status, 0) << text.Err.toStdString();
    EXPECT_EQ(text.Out.count("Сравнение с нормами"), 12);
    EXPECT_TRUE(text.Out.contains("Нормы составлены: "));
    EXPECT_TRUE(text.Out.contains("в норме всего 12 обследованных (меньше 100)"));

    QFile bad(Out(QStringLiteral("плохие.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("torvel12-norms\t7\n");
    bad.close();
    const TRun refused = RunTool({QStringLiteral("--text"), QStringLiteral("--norms"), bad.fileName(), folder});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Out.isEmpty());
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("версия формата норм «7» не поддерживается"))) << refused.Err.toStdString();
    const TRun over = RunTool({QStringLiteral("--scores-csv"), norms, QStringLiteral("--norms"), norms, folder});
    EXPECT_EQ(over.Status, 2);
    EXPECT_TRUE(over.Err.contains(QStringLiteral("файл норм; он не будет перезаписан"))) << over.Err.toStdString();
}

// Anonymised, every export of the command line, --text (also against norms)
// and --group with a second group behind --versus hold no name, no code and
// no path of the records of either group, in UTF-8 or in Windows-1251 (the
// PDF read as text, its bytes being compressed); the codes are the key's
// pseudonyms, the same with the same key, others with another, and the
// examiner who keeps the key finds a subject's by the same key. Assumes the
// fixture's names, codes and folder names occur nowhere else.
TEST(CommandLineAnonymised, NoExportHoldsANameACodeOrAPath)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("отдел-Журавлёвых"));
    TRecordMaker maker{folder};
    const QString first = maker.Write(QStringLiteral("Ёлкин-17"), QStringLiteral("Ёлкина Серафима Павловна"),
                                      [](int part, int row, int column) { return GradedAnswer(3, part, row, column); });
    maker.Day = 23;
    maker.Write(QStringLiteral("ZQ-90817"), QStringLiteral("Quaxley W."), [](int, int, int) { return 6; }, false);
    // The second group, with a code shared with the first (the same person, before and after).
    const QString versus = dir.filePath(QStringLiteral("отдел-Щербатовых"));
    TRecordMaker later{versus};
    later.Day = 24;
    const QString third = later.Write(QStringLiteral("Щ-5521"), QStringLiteral("Щукина Ариадна"),
                                      [](int part, int row, int column) { return GradedAnswer(5, part, row, column); });
    later.Write(QStringLiteral("Ёлкин-17"), QStringLiteral("Ёлкина Серафима Павловна"),
                [](int part, int row, int column) { return GradedAnswer(7, part, row, column); });
    const QString key = dir.filePath(QStringLiteral("ключ.key"));
    QStringList secrets{QStringLiteral("Ёлкин-17"), QStringLiteral("ZQ-90817"), QStringLiteral("Ёлкина"),
                        QStringLiteral("Quaxley"), QStringLiteral("Журавлёвых"), QFileInfo(first).completeBaseName(),
                        QStringLiteral("Щ-5521"), QStringLiteral("Щукина"), QStringLiteral("Щербатовых"),
                        QFileInfo(third).completeBaseName()};

    // A run's arguments, the file it writes (empty: standard output) and the codes whose
    // pseudonyms it shows: the summary, the group CSV and the norm file show no code at all.
    struct TAnonymisedRun
    {
        QStringList Arguments;
        QString Out;
        std::vector<std::string> Codes;
    };
    const std::vector<std::string> firstCode{"Ёлкин-17"};
    std::vector<TAnonymisedRun> runs;
    for (const TExport &what : Exports()) {
        if (!what.Option)
            continue;
        const QString out = dir.filePath(QLatin1String(what.Name) + QStringLiteral(".out"));
        const bool codes = !QStringList{"--summary-csv", "--group-csv", "--save-norms"}.contains(QLatin1String(what.Option));
        runs.push_back({{QLatin1String(what.Option), out, folder}, out, codes ? firstCode : std::vector<std::string>()});
    }
    const QString norms = dir.filePath(QStringLiteral("Norms.out")); // written by --save-norms above
    const QString groups = dir.filePath(QStringLiteral("группы.csv"));
    runs.push_back({{QStringLiteral("--text"), folder}, {}, firstCode});
    const std::size_t againstNorms = runs.size();
    runs.push_back({{QStringLiteral("--text"), QStringLiteral("--norms"), norms, folder}, {}, firstCode});
    const std::size_t twoGroups = runs.size();
    runs.push_back({{QStringLiteral("--group"), folder, QStringLiteral("--versus"), versus}, {}, {"Ёлкин-17", "ZQ-90817", "Щ-5521"}});
    const std::size_t twoGroupsCsv = runs.size();
    runs.push_back({{QStringLiteral("--group-csv"), groups, folder, QStringLiteral("--versus"), versus}, groups, {}});
    std::vector<QByteArray> written;
    for (const TAnonymisedRun &run : runs) {
        const std::string shown = run.Arguments.join(' ').toStdString();
        const TRun result = RunTool(QStringList{QStringLiteral("--anonymise"), QStringLiteral("--key"), key} + run.Arguments);
        ASSERT_EQ(result.Status, 0) << shown << result.Err.toStdString();
        QByteArray bytes = run.Out.isEmpty() ? result.Out : ReadAll(run.Out);
        ASSERT_FALSE(bytes.isEmpty()) << shown;
        // A PDF's bytes and its text; its pseudonyms are looked for only where its
        // text can be read (pdftotext, not under Wine): the bytes are compressed.
        bool readable = true;
        if (bytes.startsWith("%PDF")) {
            const QStringList pages = PdfPages(run.Out);
            readable = !pages.isEmpty();
            bytes += pages.join(QLatin1Char('\f')).toUtf8();
        }
        for (const QString &secret : secrets) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << shown << ": " << secret.toStdString();
            const QByteArray cp1251 = ToWindows1251(secret);
            EXPECT_FALSE(!cp1251.isEmpty() && bytes.contains(cp1251)) << shown << ": " << secret.toStdString();
        }
        // The pseudonyms are there in their place.
        QString error;
        const std::optional<TPseudonyms> pseudonyms = TPseudonyms::FromKeyFile(key, error);
        ASSERT_TRUE(pseudonyms) << error.toStdString();
        for (const std::string &code : run.Codes)
            EXPECT_TRUE(!readable || bytes.contains(QByteArray::fromStdString(pseudonyms->Of(code)))) << shown << ": " << code;
        written.push_back(bytes);
    }
    // The second group and the norms were read.
    EXPECT_TRUE(written[twoGroups].contains("Группа 2\n") && written[twoGroups].contains("Сравнение групп"))
        << written[twoGroups].toStdString();
    EXPECT_EQ(written[twoGroupsCsv].count('\n'), 1 + 2 * 24); // the header, then 24 rows of each group
    EXPECT_TRUE(written[againstNorms].contains("Сравнение с нормами")) << written[againstNorms].toStdString();
#if !defined(_WIN32)
    EXPECT_EQ(QFileInfo(key).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif

    // The same key, the same pseudonyms; another key, others.
    const auto codes = [&](const QString &keyFile) {
        const QString out = dir.filePath(QStringLiteral("codes.csv"));
        EXPECT_EQ(RunTool({QStringLiteral("--anonymise"), QStringLiteral("--key"), keyFile, QStringLiteral("--separator"),
                           QStringLiteral(","), QStringLiteral("--scores-csv"), out, folder}).Status, 0);
        QStringList column;
        const std::vector<QStringList> rows = ParseCsv(ReadAll(out), QLatin1Char(','));
        for (std::size_t r = 1; r < rows.size(); ++r)
            column << rows[r].value(rows.front().indexOf(QStringLiteral("code")));
        return column;
    };
    const QStringList once = codes(key);
    ASSERT_EQ(once.size(), 2);
    EXPECT_EQ(codes(key), once);
    const QStringList other = codes(dir.filePath(QStringLiteral("другой.key")));
    EXPECT_NE(other[0], once[0]);
    EXPECT_NE(other[1], once[1]);
}

// A key file that is not one is refused, and nothing is written; the key
// itself is never printed.
TEST(CommandLineAnonymised, AKeyFileThatIsNoKeyIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    TRecordMaker{folder}.Write(QStringLiteral("K-1"), QStringLiteral("Иванов"), [](int, int, int) { return 5; });
    const QString bad = dir.filePath(QStringLiteral("bad.key"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a key\n");
    file.close();
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    const TRun refused = RunTool({QStringLiteral("--anonymise"), QStringLiteral("--key"), bad, QStringLiteral("--scores-csv"), out, folder});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("не файл ключа"))) << refused.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    const QString key = dir.filePath(QStringLiteral("good.key"));
    const TRun made = RunTool({QStringLiteral("--anonymise"), QStringLiteral("--key"), key, QStringLiteral("--text"), folder});
    EXPECT_EQ(made.Status, 0);
    const QByteArray secret = ReadAll(key).trimmed();
    EXPECT_EQ(secret.size(), 64);
    EXPECT_FALSE(made.Out.contains(secret) || made.Err.toUtf8().contains(secret));
    // The key file is not an output.
    const TRun over = RunTool({QStringLiteral("--anonymise"), QStringLiteral("--key"), key, QStringLiteral("--scores-csv"), key, folder});
    EXPECT_EQ(over.Status, 2);
    EXPECT_EQ(ReadAll(key).trimmed(), secret);
    const TRun noKey = RunTool({QStringLiteral("--anonymise"), QStringLiteral("--scores-csv"), out, folder});
    EXPECT_EQ(noKey.Status, 2);
    EXPECT_TRUE(noKey.Err.contains(QStringLiteral("--anonymise требует --key"))) << noKey.Err.toStdString();
}
