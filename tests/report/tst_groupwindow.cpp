// Groups in the examiner's window, driven by real clicks and keys on the
// offscreen platform: the filter bar's criteria make a group of exactly the
// rows they name, rows chosen by hand make the second group, both are shown
// side by side, the group report's pages carry the members and their
// footers, and a norm file saved from a group and loaded again shows a
// subject's stens as computed here from the record files themselves.
#include "tests/report/GroupMaker.h"
#include "tests/report/RecordMaker.h"

#include "platform/QtText.h"
#include "records/RecordReader.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/GroupReport.h"
#include "report/GroupView.h"
#include "report/OutputFile.h"
#include "report/ReportWindow.h"
#include "report/VerdictSettings.h"
#include "tests/support/KeyInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

class TestGroupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterBarMakesTheGroupOfTheRowsItNames_data();
    void filterBarMakesTheGroupOfTheRowsItNames();
    void rowsChosenByHandAreTheSecondGroupSideBySide();
    void groupReportListsItsMembersOnFootedPages();
    void normsSavedAndLoadedShowTheSubjectsStens();
    void anonymisedGroupReportListsPseudonymsOnly();

private:
    QTableView *View() const { return Child<QTableView>("ExaminationView"); }
    QStringList ListedCodes() const;
    QStringList CodesOf(const QStringList &paths) const;
    int RowOfCode(const QString &code) const;
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void OpenFilterBar();
    void ChooseInCombo(const char *name, int index);
    QString PdfText(const QString &path);
    template <typename T>
    T *Child(const char *name) const
    {
        T *child = m_window->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s named %s", T::staticMetaObject.className(), name);
        return child;
    }

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<TReportWindow> m_window;
    QString m_nextSavePath;
    QString m_nextOpenPath;
    QStringList m_told;
};

void TestGroupWindow::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

// Five of one department (the last after part 1 only) on 1 and 2 December,
// four of another (the last after part 1 only) on 10 December, a subject who
// pressed the middle button throughout (not to be interpreted), a file cut short.
void TestGroupWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("results"));
    TGroupMaker first{m_folder, QStringLiteral("ОТД1-"), 0, 5, 11, 1, 1};
    first.Write();
    TGroupMaker second{m_folder, QStringLiteral("ОТД2-"), 1, 4, 12, 1, 10};
    second.Write();
    TRecordMaker maker{m_folder};
    maker.Day = 20;
    maker.Write(QStringLiteral("R-1"), QStringLiteral("Равнов"), [](int, int, int) { return 5; });
    maker.Day = 21;
    const QString broken = maker.Write(QStringLiteral("B-2"), QStringLiteral("Обрывов"), [](int, int, int) { return 5; });
    QFile cut(broken);
    QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write("21.12.2026\r\nB-2\r\n");
    cut.close();

    m_told.clear();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("settings")));
    SaveThresholds({});
    m_window = std::make_unique<TReportWindow>(m_folder);
    m_window->AskSavePath = [this](const QString &, const QString &, const QString &, QString *) { return m_nextSavePath; };
    m_window->AskOpenPath = [this](const QString &, const QString &) { return m_nextOpenPath; };
    m_window->Tell = [this](const QString &text) { m_told << text; };
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(QTest::qWaitFor([this] { return !m_window->Loading(); }, 10000));
}

void TestGroupWindow::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

QStringList TestGroupWindow::ListedCodes() const
{
    QStringList codes;
    for (int row = 0; row < View()->model()->rowCount(); ++row)
        codes << View()->model()->index(row, TExaminationList::colCode).data().toString();
    codes.sort();
    return codes;
}

QStringList TestGroupWindow::CodesOf(const QStringList &paths) const
{
    QStringList codes;
    for (const QString &path : paths) {
        const TLoadedRecord record = LoadRecordFile(path);
        codes << (record.Ok() ? Q(record.Examination->SubjectCode) : QStringLiteral("?"));
    }
    codes.sort();
    return codes;
}

int TestGroupWindow::RowOfCode(const QString &code) const
{
    for (int row = 0; row < View()->model()->rowCount(); ++row) {
        if (View()->model()->index(row, TExaminationList::colCode).data().toString() == code)
            return row;
    }
    return -1;
}

void TestGroupWindow::ClickRow(int row, Qt::KeyboardModifiers modifiers)
{
    View()->scrollTo(View()->model()->index(row, TExaminationList::colCode));
    const QRect cell = View()->visualRect(View()->model()->index(row, TExaminationList::colCode));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void TestGroupWindow::OpenFilterBar()
{
    auto *toggle = Child<QToolButton>("GroupFilterButton");
    if (!toggle->isChecked())
        Click(toggle);
    QVERIFY(Child<QWidget>("FilterPanel")->isVisible());
}

// A combo box's entry chosen by the keyboard, as the examiner would: focus, Home, then Down.
void TestGroupWindow::ChooseInCombo(const char *name, int index)
{
    auto *combo = Child<QComboBox>(name);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), index);
}

QString TestGroupWindow::PdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

void TestGroupWindow::filterBarMakesTheGroupOfTheRowsItNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("state");   // StateCombo: any, complete, part 1 only
    QTest::addColumn<int>("verdict"); // VerdictCombo: any, ..., 4 not to be interpreted
    QTest::addColumn<QString>("from"); // a date typed into DateFromEdit; empty: no range
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("codes");

    const QStringList first{QStringLiteral("ОТД1-1"), QStringLiteral("ОТД1-2"), QStringLiteral("ОТД1-3"),
                            QStringLiteral("ОТД1-4"), QStringLiteral("ОТД1-5")};
    const QStringList second{QStringLiteral("ОТД2-1"), QStringLiteral("ОТД2-2"), QStringLiteral("ОТД2-3"),
                             QStringLiteral("ОТД2-4")};
    // Lower case, as typed: the pattern does not mind the case.
    QTest::newRow("a code's pattern") << QStringLiteral("отд1-*") << 0 << 0 << QString() << QString() << first;
    QTest::newRow("the pattern, complete ones only")
        << QStringLiteral("отд1-*") << 1 << 0 << QString() << QString() << first.mid(0, 4);
    QTest::newRow("part 1 only, any code") << QString() << 2 << 0 << QString() << QString()
                                           << QStringList{QStringLiteral("ОТД1-5"), QStringLiteral("ОТД2-4")};
    // The names are "Испытуемый ОТД2 N": "?" is one character, the pattern matches the whole name.
    QTest::newRow("a name's pattern with ?") << QStringLiteral("испытуемый отд2 ?") << 0 << 0 << QString() << QString()
                                              << second;
    QTest::newRow("no partial match without *") << QStringLiteral("ОТД2") << 0 << 0 << QString() << QString() << QStringList();
    // ОТД1-5 is the fifth of its department, on 2 December (four a day from the 1st).
    QTest::newRow("a date range, its ends included")
        << QString() << 0 << 0 << QStringLiteral("02.12.2026") << QStringLiteral("10.12.2026")
        << QStringList{QStringLiteral("ОТД1-5")} + second;
    // The middle button throughout: one button for every pair, not to be interpreted; the cut file has no verdict.
    QTest::newRow("not to be interpreted, by pattern")
        << QStringLiteral("R-*") << 0 << 4 << QString() << QString() << QStringList{QStringLiteral("R-1")};
}

void TestGroupWindow::filterBarMakesTheGroupOfTheRowsItNames()
{
    QFETCH(QString, pattern);
    QFETCH(int, state);
    QFETCH(int, verdict);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, codes);

    QCOMPARE(View()->model()->rowCount(), 11); // every file, the refused one too
    OpenFilterBar();
    if (!pattern.isEmpty())
        TypeText(Child<QLineEdit>("PatternEdit"), pattern);
    ChooseInCombo("StateCombo", state);
    ChooseInCombo("VerdictCombo", verdict);
    if (!from.isEmpty()) {
        Click(Child<QCheckBox>("DateRangeCheck"));
        for (const auto &[name, date] : {std::pair{"DateFromEdit", from}, std::pair{"DateToEdit", to}}) {
            auto *edit = Child<QDateEdit>(name);
            QVERIFY(edit->isEnabled());
            // Tabbed into, as by the keyboard: the day is selected, and a full section moves on to the next.
            edit->setFocus(Qt::TabFocusReason);
            TypeText(edit, QString(date).remove(QLatin1Char('.')));
            QCOMPARE(edit->date(), QDate::fromString(date, QStringLiteral("dd.MM.yyyy")));
        }
    }
    QCOMPARE(ListedCodes(), codes);
    QVERIFY(Child<QLabel>("FilterCountLabel")->text().contains(QStringLiteral("%1 из 11").arg(codes.size())));

    Click(Child<QPushButton>("GroupAButton"));
    if (codes.isEmpty()) {
        // Nothing to make a group of: said, and no group.
        QCOMPARE(m_told.size(), 1);
        QVERIFY(m_window->GroupPaths(0).isEmpty());
        return;
    }
    QCOMPARE(CodesOf(m_window->GroupPaths(0)), codes);
    // n per part in view: every member has part 1; part 2 only the complete ones (ОТД1-5, ОТД2-4 stopped after part 1).
    int complete = 0;
    for (const QString &code : codes)
        complete += code != QStringLiteral("ОТД1-5") && code != QStringLiteral("ОТД2-4");
    QCOMPARE(Child<QTabWidget>("MainTabs")->currentWidget()->objectName(), QStringLiteral("GroupView"));
    QVERIFY2(Child<QLabel>("GroupHeader")->text().contains(
                 QStringLiteral("часть 1 n = %1, часть 2 n = %2").arg(codes.size()).arg(complete)),
             qPrintable(Child<QLabel>("GroupHeader")->text()));

    // The bar hidden again shows every row; the group stays as it was made.
    Click(Child<QToolButton>("GroupFilterButton"));
    QCOMPARE(View()->model()->rowCount(), 11);
    QCOMPARE(CodesOf(m_window->GroupPaths(0)), codes);
}

void TestGroupWindow::rowsChosenByHandAreTheSecondGroupSideBySide()
{
    OpenFilterBar();
    TypeText(Child<QLineEdit>("PatternEdit"), QStringLiteral("ОТД1-*"));
    Click(Child<QPushButton>("GroupAButton"));
    QTest::keyClick(Child<QLineEdit>("PatternEdit"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Child<QLineEdit>("PatternEdit"), Qt::Key_Delete);
    QCOMPARE(View()->model()->rowCount(), 11);
    // Three rows by hand, with Ctrl; the refused file among them is left out of the group.
    ClickRow(RowOfCode(QStringLiteral("ОТД2-1")));
    ClickRow(RowOfCode(QStringLiteral("ОТД2-3")), Qt::ControlModifier);
    ClickRow(RowOfCode(QStringLiteral("R-1")), Qt::ControlModifier);
    ClickRow(RowOfCode(QString()), Qt::ControlModifier);
    QCOMPARE(View()->selectionModel()->selectedRows().size(), 4);
    Click(Child<QPushButton>("GroupBButton"));
    QCOMPARE(CodesOf(m_window->GroupPaths(1)),
             (QStringList{QStringLiteral("R-1"), QStringLiteral("ОТД2-1"), QStringLiteral("ОТД2-3")}));
    QCOMPARE(CodesOf(m_window->GroupPaths(0)).size(), 5);

    const QString header = Child<QLabel>("GroupHeader")->text();
    QVERIFY2(header.contains(QStringLiteral("Группа A: часть 1 n = 5, часть 2 n = 4"))
                 && header.contains(QStringLiteral("Группа B: часть 1 n = 3, часть 2 n = 3")),
             qPrintable(header));
    // In view on the examination's tab too.
    Child<QTabWidget>("MainTabs")->setCurrentIndex(0);
    QCOMPARE(Child<QLabel>("GroupCountLabel")->text(), QStringLiteral("Группа A: n 5 / 4; Группа B: n 3 / 3"));
    QVERIFY(Child<QLabel>("GroupCountLabel")->isVisible());
    // Side by side: the comparison's table per part with each group's n, and both groups in one chart.
    auto *comparison = Child<QTableWidget>("GroupComparison1");
    QCOMPARE(comparison->rowCount(), 12);
    QStringList heads;
    for (int c = 0; c < comparison->columnCount(); ++c)
        heads << comparison->horizontalHeaderItem(c)->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int n1 = static_cast<int>(heads.indexOf(QStringLiteral("n 1")));
    const int n2 = static_cast<int>(heads.indexOf(QStringLiteral("n 2")));
    QVERIFY2(n1 > 0 && n2 > 0, qPrintable(heads.join(QLatin1Char('|'))));
    for (int r = 0; r < 12; ++r) {
        QCOMPARE(comparison->item(r, n1)->text(), QStringLiteral("5"));
        QCOMPARE(comparison->item(r, n2)->text(), QStringLiteral("3"));
    }
    const auto *chart = m_window->findChild<TGroupChartView *>(QStringLiteral("GroupChartPart2"));
    QVERIFY(chart && chart->HasData());
    QCOMPARE(chart->Data()->Series.size(), std::size_t(2));
    QVERIFY(chart->Data()->Series[0].Name.contains(QStringLiteral("n = 4")));
    QVERIFY(chart->Data()->Series[1].Name.contains(QStringLiteral("n = 3")));
    QCOMPARE(Child<QTableWidget>("GroupMembersTable")->rowCount(), 8);
    // A subject is drawn over its own group's band: a member of B over B's, one of neither over A's.
    const auto bandOf = [this](const QString &code) {
        ClickRow(RowOfCode(code));
        const auto *band = m_window->findChild<TGroupChartView *>(QStringLiteral("SubjectBandChart"));
        return band && band->HasData() ? band->Data()->Series.front().Name : QString();
    };
    QVERIFY2(bandOf(QStringLiteral("ОТД2-3")).contains(QStringLiteral("Группа B (n = 3)")), qPrintable(bandOf(QStringLiteral("ОТД2-3"))));
    QVERIFY(bandOf(QStringLiteral("ОТД1-2")).contains(QStringLiteral("Группа A (n = 5)")));
    QVERIFY(bandOf(QStringLiteral("ОТД2-2")).contains(QStringLiteral("Группа A (n = 5)")));

    // Group B taken away: one group again.
    Child<QAction>("ClearGroupBAction")->trigger();
    QVERIFY(m_window->GroupPaths(1).isEmpty());
    QVERIFY(!Child<QLabel>("GroupHeader")->text().contains(QStringLiteral("Группа B")));
    QCOMPARE(Child<QTableWidget>("GroupMembersTable")->rowCount(), 5);
}

void TestGroupWindow::groupReportListsItsMembersOnFootedPages()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils): the group report's text cannot be read back");
    // No group made: the export's rows are the group, as for the other group exports (every one read with figures).
    m_nextSavePath = m_dir->filePath(QStringLiteral("все.pdf"));
    Child<QAction>("GroupPdfAction")->trigger();
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(QLatin1Char('\n'))));
    QVERIFY(PdfText(m_nextSavePath).contains(QStringLiteral("отчёт группы: Группа A (обследований 10)")));

    OpenFilterBar();
    TypeText(Child<QLineEdit>("PatternEdit"), QStringLiteral("ОТД2-*"));
    Click(Child<QPushButton>("GroupAButton"));
    m_nextSavePath = m_dir->filePath(QStringLiteral("группа.pdf"));
    Child<QAction>("GroupReportAction")->trigger();
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(QLatin1Char('\n'))));
    const QString text = PdfText(m_nextSavePath);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 3, qPrintable(text.left(400)));
    // Every page footed as the subject's report is: the groups and "стр. N из M".
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QVERIFY2(pages[p].contains(QStringLiteral("стр. %1 из %2").arg(p + 1).arg(pages.size())), qPrintable(pages[p].right(300)));
        QVERIFY(pages[p].contains(QStringLiteral("отчёт группы: Группа A (обследований 4)")));
    }
    // The members by code with their dates; no one else.
    const QRegularExpression member(QStringLiteral("(ОТД\\d-\\d+|R-1)\\s+(\\d\\d\\.\\d\\d\\.\\d{4})"));
    QStringList listed;
    for (auto match = member.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        listed << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    listed.sort();
    QCOMPARE(listed, (QStringList{QStringLiteral("ОТД2-1 10.12.2026"), QStringLiteral("ОТД2-2 10.12.2026"),
                                  QStringLiteral("ОТД2-3 10.12.2026"), QStringLiteral("ОТД2-4 10.12.2026")}));
    QVERIFY(!text.contains(QStringLiteral("ОТД1-")));
    // The figures and both parts' charts are there.
    QVERIFY(text.contains(QStringLiteral("доли факторов по группе, n = 4")));
    QVERIFY(text.contains(QStringLiteral("доли факторов по группе, n = 3")));
    QVERIFY(text.contains(QStringLiteral("Профиль группы, часть 1")));
    QVERIFY(text.contains(QStringLiteral("Профиль группы, часть 2")));
}

// What a norm file says is checked here from the record files alone: each
// member's share of a factor is its row sum over 660, the norm's mean and
// sample SD (n - 1) over the complete members, z = (share - mean) / SD and
// the sten 2z + 5.5 rounded half up, within 1..10.
void TestGroupWindow::normsSavedAndLoadedShowTheSubjectsStens()
{
    OpenFilterBar();
    TypeText(Child<QLineEdit>("PatternEdit"), QStringLiteral("ОТД*"));
    ChooseInCombo("StateCombo", 1);
    Click(Child<QPushButton>("GroupAButton"));
    const QStringList members = m_window->GroupPaths(0);
    QCOMPARE(members.size(), 7);
    m_nextSavePath = m_dir->filePath(QStringLiteral("нормы.txt"));
    Child<QAction>("SaveNormsAction")->trigger();
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(QLatin1Char('\n'))));

    m_nextOpenPath = m_nextSavePath;
    Child<QAction>("LoadNormsAction")->trigger();
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(QLatin1Char('\n'))));
    QVERIFY(m_window->Norms().has_value());

    // A subject of the other department, read against the norms.
    Click(Child<QToolButton>("GroupFilterButton"));
    ClickRow(RowOfCode(QStringLiteral("ОТД1-5"))); // part 1 only: part 1's stens, no part 2 table
    Child<QTabWidget>("MainTabs")->setCurrentIndex(0);
    QVERIFY(m_window->findChild<QTableWidget *>(QStringLiteral("NormScores1")));
    QVERIFY(!m_window->findChild<QTableWidget *>(QStringLiteral("NormScores2")));
    ClickRow(RowOfCode(QStringLiteral("ОТД2-2")));
    for (int part = 1; part <= 2; ++part) {
        std::vector<std::array<double, 12>> shares;
        for (const QString &path : members) {
            const TLoadedRecord record = LoadRecordFile(path);
            const TAnswerMatrix &m = part == 1 ? record.Examination->PartOne.Matrix : record.Examination->PartTwo->Matrix;
            std::array<double, 12> row{};
            for (int i = 1; i <= 12; ++i) {
                int sum = 0;
                for (int j = 1; j <= 12; ++j)
                    sum += m(i, j);
                row[static_cast<std::size_t>(i - 1)] = 100.0 * sum / 660.0;
            }
            shares.push_back(row);
        }
        const TLoadedRecord subject = LoadRecordFile(m_window->GroupPaths(0).filter(QStringLiteral("ОТД2-2")).value(0));
        QVERIFY(subject.Ok());
        const TAnswerMatrix &m = part == 1 ? subject.Examination->PartOne.Matrix : subject.Examination->PartTwo->Matrix;
        auto *table = Child<QTableWidget>(part == 1 ? "NormScores1" : "NormScores2");
        QCOMPARE(table->rowCount(), 12);
        int stenColumn = -1;
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->horizontalHeaderItem(c)->text() == QStringLiteral("стен"))
                stenColumn = c;
        }
        QVERIFY(stenColumn > 0);
        for (int f = 0; f < 12; ++f) {
            double mean = 0;
            for (const auto &row : shares)
                mean += row[static_cast<std::size_t>(f)] / static_cast<double>(shares.size());
            double squares = 0;
            for (const auto &row : shares)
                squares += std::pow(row[static_cast<std::size_t>(f)] - mean, 2);
            const double sd = std::sqrt(squares / static_cast<double>(shares.size() - 1));
            int sum = 0;
            for (int j = 1; j <= 12; ++j)
                sum += m(f + 1, j);
            const double z = (100.0 * sum / 660.0 - mean) / sd;
            const int sten = std::clamp(static_cast<int>(std::floor(2 * z + 6)), 1, 10);
            QVERIFY2(table->item(f, stenColumn)->text() == QString::number(sten),
                     qPrintable(QStringLiteral("part %1, factor %2: z %3, sten %4, shown %5")
                                    .arg(part).arg(f + 1).arg(z).arg(sten).arg(table->item(f, stenColumn)->text())));
        }
    }

    // A file that is not a norm file: refused in Russian, the loaded norms kept.
    const QString bad = m_dir->filePath(QStringLiteral("не нормы.txt"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("torvel12-norms\t1\ndate\t2026-12-26\nn\t1\tmany\n");
    file.close();
    m_nextOpenPath = bad;
    Child<QAction>("LoadNormsAction")->trigger();
    QCOMPARE(m_told.size(), 1);
    QVERIFY2(m_told[0].startsWith(QStringLiteral("Нормы не загружены: «%1»").arg(QDir::toNativeSeparators(bad))),
             qPrintable(m_told[0]));
    QVERIFY(m_window->findChild<QTableWidget *>(QStringLiteral("NormScores1")));

    // The subject's PDF reads the subject against the norms too.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils): the PDF's text was not read back");
    const QString pdf = m_dir->filePath(QStringLiteral("ОТД2-2.pdf"));
    QVERIFY(m_window->Export(*ExportNamed(QStringLiteral("Pdf")), pdf));
    const QString text = PdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Сравнение с нормами")));
    QVERIFY(text.contains(QStringLiteral("Часть 2: доли против норм")));
}

// The group report of examinations as an anonymised export leaves them (the
// code a pseudonym, no name, no path): the pseudonyms beside their members'
// dates, no stored code, no name, no record file, and no file column.
void TestGroupWindow::anonymisedGroupReportListsPseudonymsOnly()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils): the group report's text cannot be read back");
    std::vector<TExamination> examinations;
    for (const TLoadedRecord &record : LoadRecords({m_folder})) {
        if (!record.Ok())
            continue;
        TExamination e = record.Examination.value();
        // "P", the day of the month and the code's number: tied to the member, whichever row it takes.
        const QString code = Q(e.SubjectCode);
        e.SubjectCode = QStringLiteral("P%1x%2").arg(Q(e.DateText).left(2), code.section(QLatin1Char('-'), 1)).toStdString();
        e.SubjectName.clear();
        e.FileName.clear();
        examinations.push_back(e);
    }
    QCOMPARE(examinations.size(), std::size_t(10));
    const TComputedGroup group = ComputeExaminationGroup(QStringLiteral("Группа A"), examinations);
    const QString path = m_dir->filePath(QStringLiteral("обезличено.pdf"));
    QString error;
    QVERIFY2(WriteOutput(path, GroupReportPdf({&group}), error), qPrintable(error));
    const QString text = PdfText(path);
    for (const QString &kept : {QStringLiteral("ОТД"), QStringLiteral("R-1"), QStringLiteral(".txt"),
                                QStringLiteral("Испытуемый"), QStringLiteral("Равнов"), QStringLiteral("Файл")})
        QVERIFY2(!text.contains(kept), qPrintable(kept));
    const QRegularExpression member(QStringLiteral("(P\\d\\dx\\d+)\\s+(\\d\\d)\\.12\\.2026"));
    QStringList listed;
    for (auto match = member.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        QCOMPARE(m.captured(1).mid(1, 2), m.captured(2)); // each beside its own member's date
        listed << m.captured(1);
    }
    listed.sort();
    QCOMPARE(listed, (QStringList{QStringLiteral("P01x1"), QStringLiteral("P01x2"), QStringLiteral("P01x3"),
                                  QStringLiteral("P01x4"), QStringLiteral("P02x5"), QStringLiteral("P10x1"),
                                  QStringLiteral("P10x2"), QStringLiteral("P10x3"), QStringLiteral("P10x4"),
                                  QStringLiteral("P20x1")}));
}

QTEST_MAIN(TestGroupWindow)
#include "tst_groupwindow.moc"
