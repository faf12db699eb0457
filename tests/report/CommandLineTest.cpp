// The examiner's tool run as a program: exports over a folder of record files
// written by the real store, the PDF rendered, and the exit statuses.
#include "tests/report/RecordMaker.h"

#include "platform/RecordStore.h"
#include "survey/SurveyState.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

struct TRun
{
    int Status = -1;
    QByteArray Out;
    QString Err;
};

TRun RunTool(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TORVEL_REPORT_PROGRAM), arguments);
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
    EXPECT_EQ(header.mid(4, 4), QStringList({"p1_2", "p1_3", "p2_3", "p1_4"}));
    EXPECT_EQ(header.at(4 + 65), QStringLiteral("p11_12"));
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
    EXPECT_TRUE(words.contains(QStringLiteral("Матрица части 2")));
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
        {"--pdf", "out.pdf", "a", "b"},
        {"--help", "x"},
        {"a", "b"},
        {"--text", "-"},
    };
    for (const QStringList &line : lines) {
        const TRun run = RunTool(line);
        EXPECT_EQ(run.Status, 2) << line.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("--help"))) << line.join(' ').toStdString();
    }
    // A folder where the one examination of the PDF belongs.
    EXPECT_EQ(RunTool({QStringLiteral("--pdf"), Out(QStringLiteral("x.pdf")), Folder}).Status, 2);
}

TEST_F(CommandLine, HelpVersionAndNoDisplay)
{
    const TRun help = RunTool({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.contains("--scores-csv OUT PATH..."));
    const TRun version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.startsWith("torvel12-report "));
    // The window needs a display; without one the tool says so instead of aborting.
    const TRun window = RunTool({Folder});
    EXPECT_EQ(window.Status, 2);
    EXPECT_FALSE(window.Err.isEmpty());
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
            EXPECT_EQ(partOne.at(QStringLiteral("p%1_%2").arg(i).arg(j)), expected) << i << "," << j;
        }
    }
    EXPECT_EQ(partOne.at(QStringLiteral("rebuilt_from_journal")), QStringLiteral("1"));

    const TRun text = RunTool({QStringLiteral("--text"), journal, wholePartOne});
    EXPECT_EQ(text.Status, 0) << text.Err.toStdString();
    const QString summary = QString::fromUtf8(text.Out);
    EXPECT_EQ(summary.count(QStringLiteral("Восстановлено по журналу ответов")), 2) << summary.left(400).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("показатели не вычисляются"))) << summary.left(800).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("  0  ") + QString::number(score(1, 2)))) << summary.left(800).toStdString();
    // Row 12: its pairs with factors 1 to 4 answered (the first 38 answers), those with 5 to 11 not.
    EXPECT_TRUE(summary.contains(QStringLiteral("  -  -  -  -  -  -  -  0\n"))) << summary.left(1500).toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("согласованность")), 1) << "figures only for the whole part 1";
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
