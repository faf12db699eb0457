// The examiner's tool run as a program: exports over a folder of record files
// written by the real store, the PDF rendered, and the exit statuses.
#include "tests/report/RecordMaker.h"

#include "report/Exports.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    ASSERT_EQ(header.size(), 4 + 66);
    EXPECT_EQ(header.mid(4, 4), QStringList({"p1_2", "p1_3", "p2_3", "p1_4"}));
    EXPECT_EQ(header.last(), QStringLiteral("p11_12"));

    const auto rows = ByColumn(table, QStringLiteral("code"));
    EXPECT_EQ(rows.size(), 7u); // two parts of three, part 1 of the interrupted one
    EXPECT_EQ(rows.count(QStringLiteral("C-3/2")), 0u);
    for (const QString &column : header.mid(4)) {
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

// Every export of the table that the command line offers writes its file.
TEST_F(CommandLine, EveryExportOptionOfTheTableWritesItsFile)
{
    for (const TExport &what : Exports()) {
        if (!what.Option)
            continue;
        const QString out = Out(QLatin1String(what.Name));
        const TRun run = RunTool({QLatin1String(what.Option), out, Equal});
        EXPECT_EQ(run.Status, 0) << what.Option << ": " << run.Err.toStdString();
        EXPECT_TRUE(ReadAll(out).startsWith(what.OneExamination ? "%PDF" : "\xEF\xBB\xBF")) << what.Option;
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
