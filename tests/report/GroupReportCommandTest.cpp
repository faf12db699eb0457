// The group report and norms in the subject's report, from the command line:
// the real program over generated record files, its PDF read back by pdftotext.
#include "tests/report/GroupMaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Status stays -1 when the program timed out or crashed, which no expected exit status equals.
struct TRun
{
    int Status = -1;
    QString Err;
};

// Runs the tool with the display variables removed, so that the result does not hang on the
// desktop session of whoever runs the tests. After two minutes without an end it gives the default
// TRun, with an empty Err.
TRun RunTool(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TORVEL_REPORT_PROGRAM), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The lone dash sends the text to standard output, where pdftotext ends each page with a form
// feed. If the program cannot start or finish, the text is empty and the callers' checks for
// wording fail.
QString PdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    return text.waitForFinished(60000) ? QString::fromUtf8(text.readAllStandardOutput()) : QString();
}

// Gives each test its own temporary folder with two cohorts: "a" has six subjects of profile 0,
// the last with part 1 only, and "b" has four of profile 1, all complete. The tests' expected
// counts come from these numbers.
class GroupReportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The skip leaves SetUp at once and the test body is not run, so no cohort is generated
        // for nothing.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is missing (poppler-utils): the PDF's text cannot be read back";
        // The values are positional, in TGroupMaker's field order: folder, code prefix,
        // department, count, seed, part 1 only, first day. Reordering those fields would silently
        // change the cohorts.
        TGroupMaker{Folder(QStringLiteral("a")), QStringLiteral("ОТД1-"), 0, 6, 21, 1, 1}.Write();
        TGroupMaker{Folder(QStringLiteral("b")), QStringLiteral("ОТД2-"), 1, 4, 22, 0, 10}.Write();
    }
    QString Folder(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

// Two groups side by side: each group's figures, the comparison, both members' lists, the footers naming both.
TEST_F(GroupReportCommand, VersusGroupIsBesideTheFirst)
{
    const QString out = m_dir.filePath(QStringLiteral("группы.pdf"));
    const TRun run = RunTool({QStringLiteral("--group-pdf"), out, Folder(QStringLiteral("a")), QStringLiteral("--versus"),
                              Folder(QStringLiteral("b"))});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QString text = PdfText(out);
    // The form feed after the last page would leave an empty piece, which would fail the footer
    // check below.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    for (const QString &page : pages)
        EXPECT_TRUE(page.contains(QStringLiteral("Группа A (обследований 6), Группа B (обследований 4)")));
    // Part 2 has one fewer than part 1 because the sixth subject stopped after part 1.
    EXPECT_TRUE(text.contains(QStringLiteral("Группа A: часть 1 n = 6, часть 2 n = 5")));
    EXPECT_TRUE(text.contains(QStringLiteral("Группа B: часть 1 n = 4, часть 2 n = 4")));
    EXPECT_TRUE(text.contains(QStringLiteral("Сравнение групп: 1 - Группа A, 2 - Группа B")));
    EXPECT_TRUE(text.contains(QStringLiteral("Состав группы - Группа B")));
    // The space after the number ends the code, so that a longer number starting with the same
    // digit does not match.
    for (int s = 1; s <= 6; ++s)
        EXPECT_TRUE(text.contains(QStringLiteral("ОТД1-%1 ").arg(s))) << s;
}

// Norms built from one group read a subject of the other in its PDF; --versus belongs to the group exports only.
TEST_F(GroupReportCommand, NormsReadTheSubjectInItsPdf)
{
    const QString norms = m_dir.filePath(QStringLiteral("нормы.txt"));
    // The norms must be saved first, as the subject's report below reads this file.
    ASSERT_EQ(RunTool({QStringLiteral("--save-norms"), norms, Folder(QStringLiteral("a"))}).Status, 0);
    const QString pdf = m_dir.filePath(QStringLiteral("субъект.pdf"));
    // The file name starts with parts the test does not fix, so the subject is found by its code
    // at the end. With no match value(0) gives an empty string, which the assertion catches.
    const QString subject = QDir(Folder(QStringLiteral("b"))).entryList({QStringLiteral("*ОТД2-1.txt")}).value(0);
    ASSERT_FALSE(subject.isEmpty());
    const TRun run = RunTool({QStringLiteral("--pdf"), pdf, QStringLiteral("--norms"), norms,
                              QDir(Folder(QStringLiteral("b"))).filePath(subject)});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Сравнение с нормами")));
    EXPECT_TRUE(text.contains(QStringLiteral("Часть 1: доли против норм")));
    EXPECT_TRUE(text.contains(QStringLiteral("Часть 2: доли против норм")));

    // The PDF from the run above is still at this path, so the refusal is judged by status and
    // message, not by the file's absence.
    const TRun refused = RunTool({QStringLiteral("--pdf"), pdf, Folder(QStringLiteral("a")), QStringLiteral("--versus"),
                                  Folder(QStringLiteral("b"))});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("--versus относится только к --group, --group-csv и --group-pdf")))
        << refused.Err.toStdString();
}
