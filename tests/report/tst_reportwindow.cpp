// The examiner's window on a folder of record files: the list, the selected
// profile, the filter and the sorting, the exports, and a file that appears
// while it is open.
#include "tests/report/RecordMaker.h"

#include "platform/RecordStore.h"
#include "profile/FactorLabels.h"
#include "profile/ProfileText.h"
#include "report/Charts.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/Pseudonyms.h"
#include "report/ReportWindow.h"
#include "report/VerdictLook.h"
#include "report/VerdictSettings.h"
#include "report/ReportPdf.h"
#include "report/ReportFonts.h"
#include "platform/QtText.h"
#include "report/RecordFolder.h"
#include "survey/SurveyTexts.h"
#include "tests/support/KeyInput.h"
#include "tests/support/ReportFixtures.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPushButton>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsEveryFileWithItsState();
    void selectingShowsTheProfile();
    void filterAndSortByTheExaminersHand();
    void exportsTheSelectedAndTheFolder();
    void everyExportOfTheTableWritesFromItsMenu();
    void neverExportsOverARecord();
    void namesWhatItCannotRead();
    void examinationSavedWhileOpenAppears();
    void verdictBadgeSetsARandomFastSubjectApart();
    void thresholdsChangedInTheWindowAreRemembered();
    void leftoversOfADeadRunAreListedAsRecoverable();
    void listsARecordOfAnOlderProgramByItsCodePage();
    void showsCopiesOfARecordOnceWithWhereEachLies();
    void formulaGuardIsTheExaminersChoice();
    void anonymisedExportsHoldNoNameCodeOrPath();
    void readsATestingRoomsShareBesideTheLocalFolder();
    void consistencyTabPdfAndTextSayTheSame();
    void scoresFitTheWorkstationScreen();
    void splitterAndColumnsAreRemembered();
    void printsThePdfsPagesOfTheSelection();

private:
    QTableView *View() const { return Child<QTableView>("ExaminationView"); }
    int VisibleRows() const { return View()->model()->rowCount(); }
    QString Cell(int row, int column) const { return View()->model()->index(row, column).data().toString(); }
    int RowOfCode(const QString &code) const;
    void ClickRow(int row);
    // The window's load of its folders has ended (it reads them in the background).
    bool LoadedInTime() const
    {
        return QTest::qWaitFor([this] { return !m_window->Loading(); }, 10000);
    }
    QPushButton *Button(const QString &name) const { return m_window->findChild<QPushButton *>(name); }
    // The window's widgets by their object names; a missing one fails the test.
    template <typename T>
    T *Child(const char *name) const
    {
        T *child = m_window->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s named %s", T::staticMetaObject.className(), name);
        return child;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_complete, m_interrupted, m_broken;
    std::unique_ptr<TReportWindow> m_window;
    QString m_nextSavePath;
    QString m_nextFilter;     // the save dialog's filter chosen; empty: the one proposed
    QString m_offeredFilters; // the last save dialog's
    QString m_proposedFilter;
    QStringList m_told;
    QTemporaryDir m_config; // the tool's remembered settings, apart from the user's
};

void TestReportWindow::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    InstallReportFonts(); // as the program does at its start
}

void TestReportWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("results"));
    TRecordMaker maker{m_folder};
    maker.Day = 18;
    m_complete = maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."),
                             [](int part, int row, int column) { return GradedAnswer(2, part, row, column); });
    // Its answer journal, as the questionnaire writes it beside the record.
    QFile journal(m_complete.chopped(4) + QStringLiteral(".journal.txt"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(QStringLiteral("Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n"
                                 "1\t1\t1\t2\t9\t1500\r\n1\t2\t1\t3\t5\t700\r\n1\t3\t2\t3\t5\t2500\r\n")
                      .toUtf8());
    journal.close();
    maker.Day = 19;
    m_interrupted = maker.Write(QStringLiteral("C-3"), QStringLiteral("<b>Петрова</b>"), [](int, int, int) { return 5; },
                                false);
    maker.Day = 20;
    m_broken = maker.Write(QStringLiteral("B-2"), QStringLiteral("Сидоров"), [](int, int, int) { return 5; });
    QFile broken(m_broken);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("22.12.2026\r\nB-2\r\n"); // cut short
    broken.close();

    m_told.clear();
    m_nextFilter.clear();
    // The window's remembered layout and thresholds in a folder of this test's
    // own, as files: on Windows the native format is the registry, which no
    // path redirects, and each case would start from the last window's layout.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("settings")));
    SaveThresholds({});
    m_window = std::make_unique<TReportWindow>(m_folder);
    m_window->AskSavePath = [this](const QString &, const QString &, const QString &filter, QString *chosen) {
        m_offeredFilters = filter;
        if (chosen) {
            m_proposedFilter = *chosen;
            if (!m_nextFilter.isEmpty())
                *chosen = m_nextFilter;
        }
        return m_nextSavePath;
    };
    m_window->Tell = [this](const QString &text) { m_told << text; };
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(LoadedInTime());
}

void TestReportWindow::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

int TestReportWindow::RowOfCode(const QString &code) const
{
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colCode) == code)
            return row;
    }
    return -1;
}

void TestReportWindow::ClickRow(int row)
{
    const QRect cell = View()->visualRect(View()->model()->index(row, TExaminationList::colName));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void TestReportWindow::listsEveryFileWithItsState()
{
    QCOMPARE(VisibleRows(), 3);
    QCOMPARE(Cell(RowOfCode(QStringLiteral("A-1")), TExaminationList::colState), QStringLiteral("полное"));
    QVERIFY(Cell(RowOfCode(QStringLiteral("C-3")), TExaminationList::colState).startsWith(QStringLiteral("неполное")));
    // The refused file has no code; it is listed by its file name, with the reason.
    int refused = -1;
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colFile) == QFileInfo(m_broken).fileName())
            refused = row;
    }
    QVERIFY(refused >= 0);
    const QString state = Cell(refused, TExaminationList::colState);
    QVERIFY2(state.startsWith(QStringLiteral("отклонён: ")) && state.size() > 20, qPrintable(state));
    ClickRow(refused);
    QVERIFY(!Child<QTabWidget>("DetailTabs")->isEnabled());
    QVERIFY(Child<QLabel>("HeaderLabel")->text().contains(QFileInfo(m_broken).fileName()));
}

void TestReportWindow::selectingShowsTheProfile()
{
    ClickRow(RowOfCode(QStringLiteral("C-3")));
    QVERIFY(Child<QTabWidget>("DetailTabs")->isEnabled());
    // All answers 5: every row sum 55; part 2 was never taken.
    QTableWidget *scores = Child<QTableWidget>("ScoresTable");
    QCOMPARE(scores->rowCount(), 12);
    for (int r = 0; r < 12; ++r) {
        QCOMPARE(scores->item(r, 0)->text(), QString::number(r + 1));
        QCOMPARE(scores->item(r, 2)->text(), QStringLiteral("55"));
        QCOMPARE(scores->item(r, 3)->text(), QStringLiteral("8,33"));
        QCOMPARE(scores->item(r, 6)->text(), QStringLiteral("-"));
    }
    // The factor by its short label, the full text in its tooltip.
    QCOMPARE(scores->item(4, 1)->text(), QStringLiteral("Близкие отношения"));
    QVERIFY(scores->item(4, 1)->toolTip().startsWith(QStringLiteral("Потребность в формировании")));
    // The stored name is shown as it is, not as markup.
    QCOMPARE(Child<QLabel>("HeaderLabel")->textFormat(), Qt::PlainText);
    QVERIFY(Child<QLabel>("HeaderLabel")->text().contains(QStringLiteral("<b>Петрова</b>")));
    QVERIFY(Child<QLabel>("PatternsLabel")->text().contains(QStringLiteral("все 66 ответов одинаковы")));
    QCOMPARE(Child<QTableWidget>("MatrixOne")->rowCount(), 12);
    QCOMPARE(Child<QTableWidget>("MatrixOne")->horizontalHeaderItem(12)->text(), QStringLiteral("12"));
    QVERIFY(Child<TChartView>("chartBars")->HasData());

    ClickRow(RowOfCode(QStringLiteral("A-1")));
    QCOMPARE(Child<QTableWidget>("MatrixTwo")->rowCount(), 12);
    int sum = 0;
    for (int r = 0; r < 12; ++r)
        sum += scores->item(r, 6)->text().toInt();
    QCOMPARE(sum, 660);
    QVERIFY(Child<QTableWidget>("ConsistencyTable")->rowCount() > 5);
    QVERIFY(Child<QTableWidget>("ConsistencyTable")->item(0, 2)->text() != QStringLiteral("-"));
    // The journal beside the record gives part 1's answer times; the journal itself is not listed.
    QVERIFY2(Child<QLabel>("PatternsLabel")->text().contains(QStringLiteral("медиана 1,5 с, самый быстрый 0,7 с, быстрее секунды 1 из 3")),
             qPrintable(Child<QLabel>("PatternsLabel")->text()));
    QCOMPARE(VisibleRows(), 3);

    // The command line's text says what the window shows, in the same words and figures.
    const TLoadedRecord record = LoadRecordFile(m_complete);
    QVERIFY(record.Ok() && record.Journal);
    const QString summary = QString::fromStdString(TextSummary(*record.Examination, &*record.Journal));
    const QTableWidget *consistency = Child<QTableWidget>("ConsistencyTable");
    for (int r = 0; r < consistency->rowCount(); ++r) {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(summary.contains(consistency->item(r, c)->text()), qPrintable(consistency->item(r, c)->text()));
    }
    for (const QString &line : Child<QLabel>("PatternsLabel")->text().split(QLatin1Char('\n')))
        QVERIFY2(summary.contains(line), qPrintable(line));
    for (int c = 0; c + 1 < scores->columnCount(); ++c)
        QVERIFY(summary.contains(scores->horizontalHeaderItem(c)->text()));

    // Painted, the chart is more than its background.
    Child<QTabWidget>("DetailTabs")->setCurrentIndex(1);
    const QImage picture = Child<TChartView>("chartBars")->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor c = picture.pixelColor(x, y);
            coloured += c.saturation() > 100 ? 1 : 0;
        }
    }
    QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));
}

void TestReportWindow::filterAndSortByTheExaminersHand()
{
    TypeText(Child<QLineEdit>("FilterEdit"), QStringLiteral("иванов"));
    QCOMPARE(VisibleRows(), 1);
    QCOMPARE(Cell(0, TExaminationList::colCode), QStringLiteral("A-1"));
    Child<QLineEdit>("FilterEdit")->clear();
    TypeText(Child<QLineEdit>("FilterEdit"), QStringLiteral("неполн"));
    QCOMPARE(VisibleRows(), 1);
    Child<QLineEdit>("FilterEdit")->clear();
    QCOMPARE(VisibleRows(), 3);

    // Newest first to begin with, by the registration's moment.
    QCOMPARE(Cell(0, TExaminationList::colFile), QFileInfo(m_broken).fileName());
    QCOMPARE(Cell(2, TExaminationList::colCode), QStringLiteral("A-1"));
    QHeaderView *header = View()->horizontalHeader();
    const int x = header->sectionViewportPosition(TExaminationList::colCode) + header->sectionSize(TExaminationList::colCode) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    const QStringList firstClick{Cell(0, TExaminationList::colCode), Cell(1, TExaminationList::colCode),
                                 Cell(2, TExaminationList::colCode)};
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    const QStringList secondClick{Cell(0, TExaminationList::colCode), Cell(1, TExaminationList::colCode),
                                  Cell(2, TExaminationList::colCode)};
    QStringList ascending{QString(), QStringLiteral("A-1"), QStringLiteral("C-3")};
    QStringList descending{QStringLiteral("C-3"), QStringLiteral("A-1"), QString()};
    QVERIFY(firstClick == ascending || firstClick == descending);
    QCOMPARE(secondClick, firstClick == ascending ? descending : ascending);
}

void TestReportWindow::exportsTheSelectedAndTheFolder()
{
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    m_nextSavePath = m_dir->filePath(QStringLiteral("A-1.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
    QVERIFY(ReadAll(m_nextSavePath).startsWith("%PDF"));

#if defined(TORVEL_SVG_CHARTS)
    m_nextSavePath = m_dir->filePath(QStringLiteral("charts.svg"));
    QTest::mouseClick(Button(QStringLiteral("ChartsButton")), Qt::LeftButton);
    QVERIFY(ReadAll(m_nextSavePath).contains("<svg"));
    // Four pictures, each with the subject's code and its number of the four.
    for (const QString &name : {QStringLiteral("charts"), QStringLiteral("charts-ранги"), QStringLiteral("charts-разница"),
                                QStringLiteral("charts-сетка")}) {
        const QString svg = QString::fromUtf8(ReadAll(m_dir->filePath(name + QStringLiteral(".svg"))));
        QVERIFY2(svg.contains(QStringLiteral("<svg")) && svg.contains(QStringLiteral("A-1")) && svg.contains(QStringLiteral(" из 4")),
                 qPrintable(name));
    }
#else
    // Without Qt Svg: a .svg name is refused with the reason and nothing is written; PNG is offered instead.
    m_nextSavePath = m_dir->filePath(QStringLiteral("charts.svg"));
    QTest::mouseClick(Button(QStringLiteral("ChartsButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QVERIFY2(m_told.front().contains(QStringLiteral("SVG")) && m_told.front().contains(QStringLiteral("PNG")),
             qPrintable(m_told.front()));
    QVERIFY(!QFile::exists(m_nextSavePath));
    m_told.clear();
    m_nextSavePath = m_dir->filePath(QStringLiteral("charts.png"));
    QTest::mouseClick(Button(QStringLiteral("ChartsButton")), Qt::LeftButton);
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
    for (const QString &name : {QStringLiteral("charts"), QStringLiteral("charts-ранги"), QStringLiteral("charts-разница"),
                                QStringLiteral("charts-сетка")})
        QVERIFY2(!QImage(m_dir->filePath(name + QStringLiteral(".png"))).isNull(), qPrintable(name));
#endif

    // The whole folder: the two examinations read, the refused one left out.
    m_nextSavePath = m_dir->filePath(QStringLiteral("scores.csv"));
    QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
    const QList<QByteArray> lines = ReadAll(m_nextSavePath).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBF"));
    // The separator is the dialog's choice: a filter each; the tests' locale (C) proposes the comma.
    const QStringList filters = m_offeredFilters.split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters[0].contains(QStringLiteral("«;»")) && filters[1].contains(QStringLiteral("«,»")));
    QCOMPARE(m_proposedFilter, filters[1]);
    QVERIFY(lines[0].contains("file,datetime,"));

    // The semicolon chosen in the dialog, and a chosen set: only the rows selected.
    m_nextFilter = filters[0];
    View()->selectAll();
    View()->selectionModel()->select(View()->model()->index(RowOfCode(QStringLiteral("A-1")), 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_nextSavePath = m_dir->filePath(QStringLiteral("pairs.csv"));
    QTest::mouseClick(Button(QStringLiteral("PairsCsvButton")), Qt::LeftButton);
    const QList<QByteArray> pairs = ReadAll(m_nextSavePath).split('\n');
    QCOMPARE(pairs.size(), 3); // header and C-3's one part
    QVERIFY(pairs[0].contains("file;code;name;part;f1_vs_f2;"));
    QVERIFY(pairs[1].contains(";C-3;"));
    // The last choice is proposed next time.
    m_nextFilter.clear();
    QTest::mouseClick(Button(QStringLiteral("SummaryCsvButton")), Qt::LeftButton);
    QCOMPARE(m_proposedFilter, filters[0]);
}

// Each export of the table has its menu entry and its button; chosen from
// the menu, each writes its kind of file.
void TestReportWindow::everyExportOfTheTableWritesFromItsMenu()
{
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    for (const TExport &what : Exports()) {
        const QString name = QLatin1String(what.Name);
        auto *action = m_window->findChild<QAction *>(name + QStringLiteral("Action"));
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), QString::fromUtf8(what.MenuText));
        QVERIFY2(Button(name + QStringLiteral("Button")), qPrintable(name));
        m_nextSavePath = m_dir->filePath(name + QString::fromUtf8(what.FileName).section(QLatin1Char('.'), -1).prepend('.'));
        action->trigger();
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
        const QByteArray bytes = ReadAll(m_nextSavePath);
        const QByteArray start = m_nextSavePath.endsWith(QLatin1String(".pdf"))   ? QByteArray("%PDF")
                                 : m_nextSavePath.endsWith(QLatin1String(".svg")) ? QByteArray("<?xml")
                                 : m_nextSavePath.endsWith(QLatin1String(".png")) ? QByteArray("\x89PNG")
                                 : m_nextSavePath.endsWith(QLatin1String(".sav")) ? QByteArray("$FL2")
                                                                                   : QByteArray("\xEF\xBB\xBF");
        QVERIFY2(bytes.startsWith(start), qPrintable(name + QLatin1Char(' ') + QString::fromLatin1(bytes.left(20))));
    }
}

void TestReportWindow::neverExportsOverARecord()
{
    const QByteArray before = ReadAll(m_complete);
    m_nextSavePath = m_complete;
    QTest::mouseClick(Button(QStringLiteral("SummaryCsvButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(ReadAll(m_complete), before);

    // Nor over a record the window did not read, nor through a FIFO.
    TRecordMaker elsewhere{m_dir->filePath(QStringLiteral("elsewhere"))};
    const QString other = elsewhere.Write(QStringLiteral("O-1"), QStringLiteral("Другой"), [](int, int, int) { return 5; });
    const QByteArray otherBefore = ReadAll(other);
    QStringList refused{other};
#if !defined(_WIN32)
    const QString fifo = m_dir->filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    refused << fifo;
#endif
    for (const QString &path : refused) {
        m_told.clear();
        m_nextSavePath = path;
        QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told.first().startsWith(QStringLiteral("Не записано: «")), qPrintable(m_told.first()));
    }
    QCOMPARE(ReadAll(other), otherBefore);
#if !defined(_WIN32)
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
#endif

    // Nothing selected: no PDF, and the examiner is told why.
    m_told.clear();
    View()->clearSelection();
    View()->setCurrentIndex({});
    m_nextSavePath = m_dir->filePath(QStringLiteral("none.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QVERIFY(!QFile::exists(m_nextSavePath));
}

// Entries that look like records but cannot be read are listed as refused
// and counted in the status line, beside the one broken record of init().
void TestReportWindow::namesWhatItCannotRead()
{
#if defined(_WIN32)
    QSKIP("a FIFO, symbolic links and a name that is not UTF-8 are made with POSIX calls: checked on Linux");
#else
    QVERIFY(::mkfifo(QFile::encodeName(m_folder + QStringLiteral("/2026-12-21_100000_P-1.txt")).constData(), 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("gone.txt"), m_folder + QStringLiteral("/dangling.txt")));
    QVERIFY(QFile::link(QStringLiteral("loop.txt"), m_folder + QStringLiteral("/loop.txt")));
    const int fd = ::open((QFile::encodeName(m_folder) + "/2026-12-21_100000_\xFF.txt").constData(),
                          O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    m_window->Reload();
    QVERIFY(LoadedInTime());

    QCOMPARE(VisibleRows(), 3 + 4);
    QStringList states;
    for (int row = 0; row < VisibleRows(); ++row)
        states << Cell(row, TExaminationList::colState);
    for (const char *reason : {"не обычный файл", "никуда не ведёт", "замкнута в кольцо", "не в кодировке UTF-8"}) {
        QVERIFY2(states.filter(QStringLiteral("отклонён: ")).filter(QString::fromUtf8(reason)).size() == 1,
                 qPrintable(states.join(QLatin1Char('\n'))));
    }
    // The name that is not UTF-8 is shown with its bytes escaped, the reason apart from it.
    int unnamed = -1;
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colFile) == QStringLiteral("2026-12-21_100000_\\xFF.txt"))
            unnamed = row;
    }
    QVERIFY(unnamed >= 0);
    QVERIFY2(Cell(unnamed, TExaminationList::colState).startsWith(QStringLiteral("отклонён: имя файла не в кодировке")),
             qPrintable(Cell(unnamed, TExaminationList::colState)));
    QStringList status;
    for (const QLabel *label : m_window->statusBar()->findChildren<QLabel *>())
        status << label->text();
    QVERIFY2(status.join(QLatin1Char(' ')).contains(QStringLiteral("полных: 1, неполных: 1, отклонённых: 5")),
             qPrintable(status.join(QLatin1Char(' '))));
#endif
}

void TestReportWindow::examinationSavedWhileOpenAppears()
{
    ClickRow(RowOfCode(QStringLiteral("C-3")));
    TRecordMaker maker{m_folder};
    maker.Day = 22;
    maker.Write(QStringLiteral("N-9"), QStringLiteral("Новый"), [](int, int, int) { return 7; });
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 4, 10000);
    QVERIFY(RowOfCode(QStringLiteral("N-9")) >= 0);
    // The examiner's choice stays where it was.
    QCOMPARE(View()->currentIndex().siblingAtColumn(TExaminationList::colCode).data().toString(), QStringLiteral("C-3"));
    QVERIFY(Child<QLabel>("HeaderLabel")->text().contains(QStringLiteral("C-3")));

    // A folder that is not there yet lists nothing, and fills as the first examination is saved.
    const QString later = m_dir->filePath(QStringLiteral("later/results"));
    m_window->OpenFolder(later);
    QVERIFY(LoadedInTime());
    QCOMPARE(VisibleRows(), 0);
    TRecordMaker{later}.Write(QStringLiteral("F-1"), QStringLiteral("Первый"), [](int, int, int) { return 4; });
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 1, 10000);
    m_window->OpenFolder(m_folder);
    QVERIFY(LoadedInTime());

    // An examination saved in a new subfolder is found too.
    maker.Folder = m_folder + QStringLiteral("/2027");
    maker.Day = 23;
    maker.Write(QStringLiteral("S-1"), QStringLiteral("Вложенный"), [](int, int, int) { return 3; }, false);
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 5, 10000);
}

// A temporary that never got its record's name shows the examination it
// holds; a journal of 10 answers without its record shows those answers and
// no figures, and gives no PDF.
void TestReportWindow::leftoversOfADeadRunAreListedAsRecoverable()
{
    TRecordMaker scratch{m_dir->filePath(QStringLiteral("scratch"))};
    scratch.Day = 21;
    const QString written = scratch.Write(QStringLiteral("T-7"), QStringLiteral("Временный"), [](int, int, int) { return 6; });
    QVERIFY(QFile::rename(written, m_folder + QStringLiteral("/.") + QFileInfo(written).fileName()
                                       + QStringLiteral(".tmp-4242-1")));
    {
        TRecordStore store(m_folder);
        store.BeginExamination(TDate{2026, 12, 22}, 10.0 / 24, QStringLiteral("J-8"));
        for (int column = 2; column <= 11; ++column)
            store.JournalAnswer({1, column - 1, 1, column, 8, 1500});
    }
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 5, 10000);

    const int temporary = RowOfCode(QStringLiteral("T-7"));
    QVERIFY(temporary >= 0);
    QVERIFY2(Cell(temporary, TExaminationList::colState).startsWith(QStringLiteral("не завершено, можно восстановить")),
             qPrintable(Cell(temporary, TExaminationList::colState)));
    ClickRow(temporary);
    // Column 1 holds the factor's label, column 2 its row sum.
    QCOMPARE(Child<QTableWidget>("ScoresTable")->item(0, 2)->text(), QStringLiteral("66"));

    const int journal = RowOfCode(QStringLiteral("J-8"));
    QVERIFY(journal >= 0);
    const QString state = Cell(journal, TExaminationList::colState);
    QVERIFY2(state.contains(QStringLiteral("можно восстановить")) && state.contains(QStringLiteral("части 1 - 10 из 66")),
             qPrintable(state));
    ClickRow(journal);
    QVERIFY(Child<QLabel>("HeaderLabel")->text().contains(QStringLiteral("восстановлено по журналу ответов")));
    QCOMPARE(Child<QTableWidget>("ScoresTable")->rowCount(), 0);
    QVERIFY(Child<QLabel>("PatternsLabel")->text().contains(QStringLiteral("показатели не вычисляются")));
    // Column 0 holds the row's factor number.
    QCOMPARE(Child<QTableWidget>("MatrixOne")->item(0, 2)->text(), QStringLiteral("8"));  // (1, 2)
    QCOMPARE(Child<QTableWidget>("MatrixOne")->item(1, 1)->text(), QStringLiteral("2"));  // (2, 1)
    QCOMPARE(Child<QTableWidget>("MatrixOne")->item(0, 12)->text(), QStringLiteral("-")); // (1, 12): no answer
    QCOMPARE(Child<QTableWidget>("MatrixOne")->item(1, 3)->text(), QStringLiteral("-"));  // (2, 3)
    QCOMPARE(Child<QTableWidget>("MatrixOne")->item(1, 2)->text(), QStringLiteral("0"));  // the diagonal

    m_told.clear();
    m_nextSavePath = m_dir->filePath(QStringLiteral("j.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_told.front().contains(QStringLiteral("показатели не вычисляются")));
    QVERIFY(!QFile::exists(m_nextSavePath));
    // Nor charts: shares of a part not answered to the end would mislead.
    m_told.clear();
    m_nextSavePath = m_dir->filePath(QStringLiteral("j.svg"));
    QTest::mouseClick(Button(QStringLiteral("ChartsButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_told.front().contains(QStringLiteral("графики не построены")));
    QVERIFY(!QFile::exists(m_nextSavePath));
    QVERIFY(!Child<TChartView>("chartBars")->HasData());
}

void TestReportWindow::listsARecordOfAnOlderProgramByItsCodePage()
{
    // The record as an older Windows program wrote it: Qt's own codec, not the reader's table.
    const QByteArray bytes = ToWindows1251(QString::fromUtf8(ReadAll(m_complete)));
    QVERIFY(!bytes.isEmpty());
    const QString older = m_dir->filePath(QStringLiteral("older"));
    QVERIFY(QDir().mkpath(older));
    QFile file(older + QLatin1Char('/') + QFileInfo(m_complete).fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    m_window->OpenFolder(older);
    QVERIFY(LoadedInTime());
    QCOMPARE(VisibleRows(), 1);
    QCOMPARE(Cell(0, TExaminationList::colName), QStringLiteral("Иванов И.И."));
    QCOMPARE(Cell(0, TExaminationList::colState), QStringLiteral("полное, Windows-1251"));
}

// Copies of A-1's record in two subfolders (one byte for byte, one with LF
// line ends under another name) are one row naming both; another examination of code A-1, on
// another day, is a row of its own. Assumes the list shows the first copy in
// its order (the opened folder's file before its subfolders').
void TestReportWindow::showsCopiesOfARecordOnceWithWhereEachLies()
{
    const QString name = QFileInfo(m_complete).fileName();
    const QByteArray bytes = ReadAll(m_complete);
    const QString exact = m_folder + QStringLiteral("/копия/") + name;
    const QString renamed = name.chopped(4) + QStringLiteral("_2.txt"); // as a second save names it
    const QString unixEnds = m_folder + QStringLiteral("/флешка/") + renamed;
    QVERIFY(QDir().mkpath(QFileInfo(exact).path()) && QDir().mkpath(QFileInfo(unixEnds).path()));
    QVERIFY(QFile::copy(m_complete, exact));
    QFile lf(unixEnds);
    QVERIFY(lf.open(QIODevice::WriteOnly));
    lf.write(QByteArray(bytes).replace("\r\n", "\n"));
    lf.close();
    TRecordMaker maker{m_folder};
    maker.Day = 21;
    maker.Write(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."),
                [](int part, int row, int column) { return GradedAnswer(2, part, row, column); });
    m_window->Reload();
    QVERIFY(LoadedInTime());

    QStringList files;
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colCode) == QStringLiteral("A-1"))
            files << Cell(row, TExaminationList::colFile);
    }
    files.sort();
    QCOMPARE(files.size(), 2);
    QVERIFY2(files[0].startsWith(QStringLiteral("2026-12-18")), qPrintable(files[0]));
    QCOMPARE(files[0], name + QStringLiteral("; копии: копия, ") + QDir::toNativeSeparators(QStringLiteral("флешка/") + renamed));
    QVERIFY2(!files[1].contains(QStringLiteral("копи")), qPrintable(files[1]));
    int row = 0;
    while (row < VisibleRows() && !Cell(row, TExaminationList::colFile).contains(QStringLiteral("копии")))
        ++row;
    const QString tip = View()->model()->index(row, TExaminationList::colFile).data(Qt::ToolTipRole).toString();
    QCOMPARE(tip, QDir::toNativeSeparators(QStringList({m_complete, QStringLiteral("копия: ") + exact,
                                                        QStringLiteral("копия: ") + unixEnds})
                                                .join(QLatin1Char('\n'))));

    // The group exports hold each examination once: A-1 twice (two days), C-3 once.
    m_nextSavePath = m_dir->filePath(QStringLiteral("scores.csv"));
    QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
    QCOMPARE(ReadAll(m_nextSavePath).count("\r\n"), 4);
    // Nor is an export written over a copy.
    m_told.clear();
    m_nextSavePath = exact;
    QTest::mouseClick(Button(QStringLiteral("SummaryCsvButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(ReadAll(exact), bytes);
}

// The check box of the exports' menu: on, a code "+7" is written "'+7" for
// a spreadsheet; off, "+7" as it is, for a statistics program.
void TestReportWindow::formulaGuardIsTheExaminersChoice()
{
    TRecordMaker maker{m_folder};
    maker.Day = 23;
    maker.Write(QStringLiteral("+7"), QStringLiteral("Плюс"), [](int, int, int) { return 5; });
    m_window->Reload();
    QVERIFY(LoadedInTime());
    QAction *guard = Child<QAction>("FormulaGuardAction");
    QVERIFY(guard->isCheckable() && guard->isChecked());
    m_nextSavePath = m_dir->filePath(QStringLiteral("scores.csv"));
    QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
    QVERIFY(ReadAll(m_nextSavePath).contains(",'+7,"));
    guard->setChecked(false);
    QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
    const QByteArray bare = ReadAll(m_nextSavePath);
    QVERIFY(bare.contains(",+7,"));
    QVERIFY(!bare.contains("'+7"));
}

// «Обезличить» asks for the key file when turned on (cancelled: it stays off)
// and then every export of the window, the one examination's PDF and charts
// too, holds no name, code or path, and each that shows codes (not the
// summary, the group CSV, the norm file or a picture) the code's pseudonym.
// Assumes the fixture's code, name and folder name occur nowhere else.
void TestReportWindow::anonymisedExportsHoldNoNameCodeOrPath()
{
    TRecordMaker maker{m_folder};
    maker.Day = 23;
    const QString written = maker.Write(QStringLiteral("Ёж-4242"), QStringLiteral("Ежова Ксения"),
                [](int part, int row, int column) { return GradedAnswer(5, part, row, column); });
    m_window->Reload();
    QVERIFY(LoadedInTime());
    QString keyPath;
    int asked = 0;
    m_window->AskKeyPath = [&](const QString &) {
        ++asked;
        return keyPath;
    };
    QAction *anonymise = Child<QAction>("AnonymiseAction");
    QVERIFY(anonymise->isCheckable() && !anonymise->isChecked());
    anonymise->trigger(); // cancelled
    QCOMPARE(asked, 1);
    QVERIFY(!anonymise->isChecked());
    keyPath = m_dir->filePath(QStringLiteral("обезличивание.key"));
    anonymise->trigger();
    QVERIFY(anonymise->isChecked());
    QVERIFY(QFileInfo::exists(keyPath));
    QString error;
    const std::optional<TPseudonyms> pseudonyms = TPseudonyms::FromKeyFile(keyPath, error);
    QVERIFY2(pseudonyms, qPrintable(error));
    const QByteArray pseudonym = QByteArray::fromStdString(pseudonyms->Of("Ёж-4242"));

    ClickRow(RowOfCode(QStringLiteral("Ёж-4242")));
    const QStringList secrets{QStringLiteral("Ёж-4242"), QStringLiteral("Ежова"), QStringLiteral("results"),
                              QFileInfo(written).completeBaseName(), QStringLiteral("Иванов")};
    for (const TExport &what : Exports()) {
        const QString name = QLatin1String(what.Name);
        m_nextSavePath = m_dir->filePath(name + QString::fromUtf8(what.FileName).section(QLatin1Char('.'), -1).prepend('.'));
        m_window->findChild<QAction *>(name + QStringLiteral("Action"))->trigger();
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
        QByteArray bytes = ReadAll(m_nextSavePath);
        // The PDF's text too where pdftotext is (not under Wine): its bytes are compressed.
        const bool pdf = m_nextSavePath.endsWith(QLatin1String(".pdf"));
        const bool pdfText = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
        if (pdf && pdfText) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {m_nextSavePath, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            bytes += text.readAllStandardOutput();
        }
        QVERIFY2(!bytes.isEmpty(), qPrintable(name));
        for (const QString &secret : secrets) {
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(name + QStringLiteral(": ") + secret));
            QVERIFY2(!bytes.contains(ToWindows1251(secret)), qPrintable(name + QStringLiteral(": ") + secret));
        }
        const bool showsCodes = !QStringList{QStringLiteral("SummaryCsv"), QStringLiteral("GroupCsv"), QStringLiteral("Norms")}.contains(name)
                                && !m_nextSavePath.endsWith(QLatin1String(".png")) && (!pdf || pdfText);
        if (showsCodes)
            QVERIFY2(bytes.contains(pseudonym), qPrintable(name));
    }
    QCOMPARE(asked, 2); // the key is asked for once
    anonymise->trigger();
    QVERIFY(!anonymise->isChecked());
    m_nextSavePath = m_dir->filePath(QStringLiteral("plain.csv"));
    QTest::mouseClick(Button(QStringLiteral("ScoresCsvButton")), Qt::LeftButton);
    QVERIFY(ReadAll(m_nextSavePath).contains("Ежова"));
}

// A testing room: the local folder and the share (<share>/<workstation>/)
// opened together. X-1's delivered copy is byte for byte the local file;
// Y-2's is its save after part 1 while the local one is complete; Z-3 is a
// code that another examination at workstation R102 has too. Each
// examination is one row with its workstation and where its copies lie; the
// two Z-3 rows are both there and both flagged, naming each other.
void TestReportWindow::readsATestingRoomsShareBesideTheLocalFolder()
{
    const QString local = m_dir->filePath(QStringLiteral("local"));
    const QString share = m_dir->filePath(QStringLiteral("share"));
    TRecordMaker here{local};
    here.Day = 22;
    const QString x1 = here.Write(QStringLiteral("X-1"), QStringLiteral("Орлов О.О."),
                                  [](int part, int row, int column) { return GradedAnswer(1, part, row, column); });
    here.Day = 23;
    const auto y2Answers = [](int part, int row, int column) { return GradedAnswer(3, part, row, column); };
    const QString y2 = here.Write(QStringLiteral("Y-2"), QStringLiteral("Белова Б.Б."), y2Answers);
    here.Day = 24;
    const QString z3 = here.Write(QStringLiteral("Z-3"), QStringLiteral("Зайцев З.З."), [](int, int, int) { return 5; });

    const QString x1Copy = share + QStringLiteral("/R101/") + QFileInfo(x1).fileName();
    QVERIFY(QDir().mkpath(QFileInfo(x1Copy).path()));
    QVERIFY(QFile::copy(x1, x1Copy));
    TRecordMaker r101{share + QStringLiteral("/R101")};
    r101.Day = 23;
    const QString y2Early = r101.Write(QStringLiteral("Y-2"), QStringLiteral("Белова Б.Б."), y2Answers, false);
    QVERIFY(ReadAll(y2).startsWith(ReadAll(y2Early))); // the same examination, saved after part 1
    TRecordMaker r102{share + QStringLiteral("/R102")};
    r102.Day = 25;
    const QString z3Other = r102.Write(QStringLiteral("Z-3"), QStringLiteral("Другой Д.Д."),
                                       [](int part, int row, int column) { return GradedAnswer(4, part, row, column); });

    m_window = std::make_unique<TReportWindow>(QStringList{local});
    m_window->AddFolder(share); // as the menu's «Добавить папку...» does
    m_window->resize(1024, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(LoadedInTime());
    QCOMPARE(m_window->Folders(), QStringList({local, share}));

    QStringList codes;
    for (int row = 0; row < VisibleRows(); ++row)
        codes << Cell(row, TExaminationList::colCode);
    codes.sort();
    QCOMPARE(codes, QStringList({"X-1", "Y-2", "Z-3", "Z-3"}));

    const int x = RowOfCode(QStringLiteral("X-1"));
    QCOMPARE(Cell(x, TExaminationList::colWorkstation), QStringLiteral("R101"));
    const QString xTip = View()->model()->index(x, TExaminationList::colFile).data(Qt::ToolTipRole).toString();
    QVERIFY2(xTip.contains(QDir::toNativeSeparators(x1)) && xTip.contains(QStringLiteral("копия: ") + QDir::toNativeSeparators(x1Copy)),
             qPrintable(xTip));

    // Y-2 shows its complete state, the earlier save named beside it.
    const int y = RowOfCode(QStringLiteral("Y-2"));
    ClickRow(y);
    QCOMPARE(Cell(y, TExaminationList::colState), QStringLiteral("полное"));
    QCOMPARE(Cell(y, TExaminationList::colWorkstation), QStringLiteral("R101"));
    QCOMPARE(Cell(y, TExaminationList::colFile), QFileInfo(y2).fileName() + QStringLiteral("; сохранение после части 1: R101"));
    const QString yTip = View()->model()->index(y, TExaminationList::colFile).data(Qt::ToolTipRole).toString();
    QVERIFY2(yTip.contains(QStringLiteral("сохранение после части 1: ") + QDir::toNativeSeparators(y2Early)), qPrintable(yTip));
    QVERIFY(View()->model()->index(y, TExaminationList::colCode).data(Qt::DecorationRole).isNull());

    // Both Z-3 examinations flagged, each naming the other's file.
    int flagged = 0;
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colCode) != QStringLiteral("Z-3"))
            continue;
        const QModelIndex code = View()->model()->index(row, TExaminationList::colCode);
        QVERIFY(!code.data(Qt::DecorationRole).isNull());
        const QString tip = code.data(Qt::ToolTipRole).toString();
        const bool isLocal = code.data(TExaminationList::PathRole).toString() == z3;
        QVERIFY2(tip.contains(QDir::toNativeSeparators(isLocal ? z3Other : z3)), qPrintable(tip));
        QCOMPARE(Cell(row, TExaminationList::colWorkstation), isLocal ? QString() : QStringLiteral("R102"));
        ++flagged;
    }
    QCOMPARE(flagged, 2);

    const QString status = Child<QLabel>("FolderLabel")->text();
    QVERIFY2(status.contains(QDir::toNativeSeparators(local)) && status.contains(QDir::toNativeSeparators(share)),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("полных: 4")) && status.contains(QStringLiteral("копий учтено один раз: 2"))
                 && status.contains(QStringLiteral("с повторённым кодом: 2")),
             qPrintable(status));

    // A delivery that arrives in the share while the window is open is seen by
    // the share's watch, and joins its examination's row: no new row.
    QVERIFY(QFile::copy(z3, share + QStringLiteral("/R102/") + QFileInfo(z3).fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(Child<QLabel>("FolderLabel")->text().contains(QStringLiteral("копий учтено один раз: 3")), 5000);
    QCOMPARE(VisibleRows(), 4);

    // A folder that is not there is said in the status line; the others stay listed.
    const QString gone = m_dir->filePath(QStringLiteral("unmounted"));
    m_window->AddFolder(gone);
    QVERIFY(LoadedInTime());
    QVERIFY2(Child<QLabel>("FolderLabel")->text().contains(QStringLiteral("папки %1 нет").arg(QDir::toNativeSeparators(gone))),
             qPrintable(Child<QLabel>("FolderLabel")->text()));
    QCOMPARE(VisibleRows(), 4);
}

namespace {

// Three levels of importance mixed over the factors, a tie within a level,
// 6 one level apart, 9 two apart: consistent (CR = 0, d = 0) and leaning to
// neither side of the pairs. A careful subject.
int CarefulAnswer(int, int row, int column)
{
    static constexpr int Level[12] = {2, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 1};
    static constexpr int Scores[5] = {1, 4, 5, 6, 9};
    return Scores[Level[row - 1] - Level[column - 1] + 2];
}

// Presses that follow no order: a fixed scramble of the pair and the part.
int RandomAnswer(int part, int row, int column)
{
    return (row * 7 + column * 13 + part * 5 + row * column * 3) % 9 + 1;
}

} // namespace

// The list's verdict: a careful subject reads «можно интерпретировать», a
// subject who pressed at random in no time «не интерпретировать», each in
// its own colours; sorting by the verdict brings the worst together and the
// filter finds them by its words; the shown examination has its verdict above
// the tabs.
void TestReportWindow::verdictBadgeSetsARandomFastSubjectApart()
{
    TRecordMaker maker{m_folder};
    maker.Day = 21;
    maker.Write(QStringLiteral("G-7"), QStringLiteral("Внимательный"), CarefulAnswer);
    maker.Day = 22;
    maker.SecondsPerAnswer = 0;
    maker.Write(QStringLiteral("R-9"), QStringLiteral("Наугад"), RandomAnswer);
    m_window->Reload();
    QVERIFY(LoadedInTime());

    const int careful = RowOfCode(QStringLiteral("G-7"));
    const int random = RowOfCode(QStringLiteral("R-9"));
    QVERIFY(careful >= 0 && random >= 0);
    QCOMPARE(Cell(careful, TExaminationList::colVerdict), QStringLiteral("можно интерпретировать"));
    QCOMPARE(Cell(random, TExaminationList::colVerdict), QStringLiteral("не интерпретировать"));
    const auto background = [this](int row) {
        return View()->model()->index(row, TExaminationList::colVerdict).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    QCOMPARE(background(careful), VerdictFill(vlInterpret));
    QCOMPARE(background(random), VerdictFill(vlReject));
    QVERIFY(background(careful) != background(random));
    const QString reasons =
        View()->model()->index(random, TExaminationList::colVerdict).data(Qt::ToolTipRole).toString();
    QVERIFY2(reasons.contains(QStringLiteral("Часть 2: не интерпретировать - слишком быстро")), qPrintable(reasons));
    // The refused file has no verdict.
    for (int row = 0; row < VisibleRows(); ++row) {
        if (Cell(row, TExaminationList::colFile) == QFileInfo(m_broken).fileName())
            QCOMPARE(Cell(row, TExaminationList::colVerdict), QString());
    }

    // Sorted by the verdict: ascending, the interpretable first; descending, the
    // refused file and the worst first, the careful subject last.
    View()->sortByColumn(TExaminationList::colVerdict, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < VisibleRows(); ++row)
        order << Cell(row, TExaminationList::colVerdict);
    QCOMPARE(order.indexOf(QStringLiteral("можно интерпретировать")), 0);
    View()->sortByColumn(TExaminationList::colVerdict, Qt::DescendingOrder);
    QCOMPARE(Cell(VisibleRows() - 1, TExaminationList::colVerdict), QStringLiteral("можно интерпретировать"));

    TypeText(Child<QLineEdit>("FilterEdit"), QStringLiteral("можно"));
    QCOMPARE(VisibleRows(), 1);
    QCOMPARE(Cell(0, TExaminationList::colCode), QStringLiteral("G-7"));
    ClickRow(0);
    const QString verdict = Child<QLabel>("VerdictLabel")->text();
    QVERIFY2(verdict.contains(QStringLiteral("Часть 1: можно интерпретировать")) && verdict.contains(QStringLiteral("Часть 2")),
             qPrintable(verdict));
    Child<QLineEdit>("FilterEdit")->clear();
    QCOMPARE(VisibleRows(), 5);
}

// New lines from the window's menu judge the list and the shown profile
// again, reach the exports and outlive the window; the dialog's defaults
// button brings the defaults back; lines out of range are refused, the old
// ones kept.
void TestReportWindow::thresholdsChangedInTheWindowAreRemembered()
{
    TRecordMaker maker{m_folder};
    maker.Day = 21;
    maker.Write(QStringLiteral("G-7"), QStringLiteral("Внимательный"), CarefulAnswer); // 4 s a pair
    m_window->Reload();
    QVERIFY(LoadedInTime());
    ClickRow(RowOfCode(QStringLiteral("G-7")));
    QCOMPARE(Cell(RowOfCode(QStringLiteral("G-7")), TExaminationList::colVerdict), QStringLiteral("можно интерпретировать"));

    TVerdictThresholds slow;
    slow.MinSecondsPerPair = 5;
    double asked = -1;
    m_window->AskThresholds = [&](const TVerdictThresholds &current) -> std::optional<TVerdictThresholds> {
        asked = current.MinSecondsPerPair;
        return slow;
    };
    Child<QAction>("ThresholdsAction")->trigger();
    QCOMPARE(asked, 1.0);
    QCOMPARE(Cell(RowOfCode(QStringLiteral("G-7")), TExaminationList::colVerdict), QStringLiteral("не интерпретировать"));
    QVERIFY(Child<QLabel>("VerdictLabel")->text().contains(QStringLiteral("быстро: 4,00 с на пару, порог 5 с")));
    QVERIFY(Child<QLabel>("VerdictLabel")->toolTip().contains(QStringLiteral("(часть за 264 с), порог 5 с на пару")));
    QCOMPARE(LoadThresholds().MinSecondsPerPair, 5.0);

    m_nextSavePath = m_dir->filePath(QStringLiteral("scores.csv"));
    Button(QStringLiteral("ScoresCsvButton"))->click();
    QVERIFY(QString::fromUtf8(ReadAll(m_nextSavePath)).contains(QStringLiteral("порог 5 с на пару")));

    TVerdictThresholds bad = slow;
    bad.MaxPValue = 0;
    m_window->AskThresholds = [&](const TVerdictThresholds &) -> std::optional<TVerdictThresholds> { return bad; };
    Child<QAction>("ThresholdsAction")->trigger();
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(m_window->Thresholds().MaxPValue, 0.05);
    QCOMPARE(LoadThresholds().MaxPValue, 0.05);

    TReportWindow again(m_folder);
    QCOMPARE(again.Thresholds().MinSecondsPerPair, 5.0);

    TThresholdsDialog dialog(slow);
    QCOMPARE(dialog.Thresholds().MinSecondsPerPair, 5.0);
    dialog.findChild<QPushButton *>(QStringLiteral("DefaultsButton"))->click();
    const TVerdictThresholds defaults = dialog.Thresholds();
    QCOMPARE(defaults.MinSecondsPerPair, 1.0);
    QCOMPARE(defaults.MaxPValue, 0.05);
    QCOMPARE(defaults.MaxConsistencyRatio, 0.10);
    QCOMPARE(defaults.MaxSameButtonPairs, 33);

    // Settings that cannot be used give the defaults, and the window says so.
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("TORVEL.12Viri"),
              QStringLiteral("torvel12-report"))
        .setValue(QStringLiteral("verdict/maxCR"), QStringLiteral("много"));
    QString problem;
    QCOMPARE(LoadThresholds(&problem).MinSecondsPerPair, 1.0);
    QVERIFY(problem.contains(QStringLiteral("по умолчанию")));
}

// Text without its white space: a PDF wraps a cell's text where the window does not.
QString Squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
    return text;
}

// For answers of every kind, the consistency tab's cells and notes are the
// text model's (whose figures the engine's suite checks against the
// answers), and --text and the PDF's text say each of them in the same words.
void TestReportWindow::consistencyTabPdfAndTextSayTheSame()
{
    const bool pdfText = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    const QString folder = m_dir->filePath(QStringLiteral("kinds"));
    TRecordMaker maker{folder};
    const std::vector<ReportFixtures::TAnswerKind> kinds = ReportFixtures::AnswerKinds();
    std::vector<QString> files;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const ReportFixtures::TAnswerKind &kind = kinds[k];
        maker.Day = 1 + static_cast<int>(k);
        files.push_back(maker.Write(QStringLiteral("K-%1").arg(k), Q(kind.Name),
                                    [&kind](int part, int row, int column) {
                                        return part == 1 ? kind.PartOne(row, column) : (*kind.PartTwo)(row, column);
                                    },
                                    kind.PartTwo.has_value()));
    }
    m_window->OpenFolder(folder);
    QVERIFY(LoadedInTime());
    QTRY_COMPARE(VisibleRows(), static_cast<int>(kinds.size()));
    Child<QTabWidget>("DetailTabs")->setCurrentIndex(2);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const QString name = Q(kinds[k].Name);
        ClickRow(RowOfCode(QStringLiteral("K-%1").arg(k)));
        const TLoadedRecord record = LoadRecordFile(files[k]);
        QVERIFY(record.Ok());
        const TProfile profile = BuildProfile(*record.Examination);
        const TProfileText model = BuildProfileText(*record.Examination, profile);
        const QString summary = QString::fromStdString(TextSummary(model));
        QString pdf;
        if (pdfText) {
            const QString pdfFile = m_dir->filePath(QStringLiteral("kind.pdf"));
            QFile out(pdfFile);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(ReportPdf(*record.Examination, profile));
            out.close();
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdfFile, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            pdf = Squeezed(QString::fromUtf8(text.readAllStandardOutput()));
        }

        const QTableWidget *table = Child<QTableWidget>("ConsistencyTable");
        QCOMPARE(table->rowCount(), static_cast<int>(model.Consistency.Rows.size()));
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < 3; ++c) {
                const QString cell = table->item(r, c)->text();
                QVERIFY2(cell == Q(PhraseText(model.Consistency.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])),
                         qPrintable(name + QStringLiteral(": ") + cell));
                QVERIFY2(summary.contains(cell), qPrintable(name + QStringLiteral(": ") + cell));
                QVERIFY2(!pdfText || pdf.contains(Squeezed(cell)), qPrintable(name + QStringLiteral(", PDF: ") + cell));
            }
        }
        const QString notes = Child<QLabel>("ConsistencyNotes")->text();
        QCOMPARE(notes.split(QLatin1Char('\n')).size(), static_cast<qsizetype>(model.ConsistencyNotes.size()));
        for (const QString &note : notes.split(QLatin1Char('\n'))) {
            QVERIFY2(summary.contains(note), qPrintable(note));
            QVERIFY2(!pdfText || pdf.contains(Squeezed(note)), qPrintable(QStringLiteral("PDF: ") + note));
        }
    }
    if (!pdfText)
        QSKIP("pdftotext is missing (poppler-utils): the PDF's text was not compared");
}

// On the workstation's 1024 x 768 the scores table shows all twelve factors
// and every column at once, each factor's row one line high, its label on
// one line: checked on the painted table (the label's ink within one line's
// height) and by the font's measure.
void TestReportWindow::scoresFitTheWorkstationScreen()
{
    m_window->resize(1024, 768);
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    Child<QTabWidget>("DetailTabs")->setCurrentIndex(0);
    QTest::qWait(50);
    QTableWidget *scores = Child<QTableWidget>("ScoresTable");
    const QFontMetrics metrics = scores->fontMetrics();
    const int last = scores->rowCount() - 1;
    QCOMPARE(scores->rowCount(), 12);
    QVERIFY2(scores->rowViewportPosition(last) + scores->rowHeight(last) <= scores->viewport()->height(),
             qPrintable(QStringLiteral("%1 of %2").arg(scores->rowViewportPosition(last) + scores->rowHeight(last))
                            .arg(scores->viewport()->height())));
    const int lastColumn = scores->columnCount() - 1;
    QVERIFY2(scores->columnViewportPosition(lastColumn) + scores->columnWidth(lastColumn) <= scores->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2").arg(scores->columnViewportPosition(lastColumn) + scores->columnWidth(lastColumn))
                            .arg(scores->viewport()->width())));

    const QImage picture = scores->viewport()->grab().toImage();
    for (int r = 0; r < 12; ++r) {
        const QTableWidgetItem *item = scores->item(r, 1);
        QCOMPARE(item->text(), QString::fromUtf8(FactorLabel(r + 1).data(), static_cast<qsizetype>(FactorLabel(r + 1).size())));
        QCOMPARE(item->toolTip(), QString::fromUtf8(FactorTexts[r + 1].data(), static_cast<qsizetype>(FactorTexts[r + 1].size())));
        QVERIFY2(scores->rowHeight(r) <= metrics.height() + 10, qPrintable(QString::number(scores->rowHeight(r))));
        QVERIFY2(metrics.horizontalAdvance(item->text()) + 6 <= scores->columnWidth(1), qPrintable(item->text()));
        // The ink of the label's cell: present, and no taller than one line.
        const QRect cell = scores->visualItemRect(item).adjusted(2, 2, -2, -2);
        int top = cell.bottom() + 1;
        int bottom = cell.top() - 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (qGray(picture.pixel(x * picture.width() / scores->viewport()->width(), y)) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        QVERIFY2(bottom >= top, qPrintable(item->text() + QStringLiteral(": nothing painted")));
        QVERIFY2(bottom - top + 1 <= metrics.height(), qPrintable(item->text() + QStringLiteral(": more than one line")));
    }
}

// The splitter between the list and the profile and the scores table's
// columns come back as the examiner left them, in the next window.
void TestReportWindow::splitterAndColumnsAreRemembered()
{
    auto *splitter = Child<QSplitter>("MainSplitter");
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total / 2, total - total / 2});
    const QList<int> sizes = splitter->sizes();
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    QTableWidget *scores = Child<QTableWidget>("ScoresTable");
    scores->horizontalHeader()->resizeSection(1, 222);
    m_window->close();

    m_window = std::make_unique<TReportWindow>(m_folder);
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(LoadedInTime());
    QCOMPARE(Child<QSplitter>("MainSplitter")->sizes(), sizes);
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    QCOMPARE(Child<QTableWidget>("ScoresTable")->columnWidth(1), 222);
    // Another examination keeps the examiner's widths too.
    ClickRow(RowOfCode(QStringLiteral("C-3")));
    QCOMPARE(Child<QTableWidget>("ScoresTable")->columnWidth(1), 222);
}

// The printer gets the PDF's pages: the same number of pages for the same
// two examinations chosen in the list. The printer here writes a PDF file,
// as a print dialog's "print to file" does.
void TestReportWindow::printsThePdfsPagesOfTheSelection()
{
#if defined(TORVEL_PRINT_SUPPORT)
    const auto pages = [](const QByteArray &pdf) {
        return QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    };
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    View()->selectionModel()->select(View()->model()->index(RowOfCode(QStringLiteral("C-3")), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(View()->selectionModel()->selectedRows().size(), 2);
    m_nextSavePath = m_dir->filePath(QStringLiteral("two.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
    const int pdfPages = pages(ReadAll(m_nextSavePath));
    // Two sets of pages: more than the one examination's.
    ClickRow(RowOfCode(QStringLiteral("A-1")));
    m_nextSavePath = m_dir->filePath(QStringLiteral("one.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QVERIFY2(pdfPages > pages(ReadAll(m_nextSavePath)), qPrintable(QString::number(pdfPages)));

    View()->selectionModel()->select(View()->model()->index(RowOfCode(QStringLiteral("C-3")), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString printed = m_dir->filePath(QStringLiteral("printed.pdf"));
    int asked = 0;
    m_window->AskPrinter = [&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    QTest::mouseClick(Button(QStringLiteral("PrintButton")), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join('\n')));
    QCOMPARE(pages(ReadAll(printed)), pdfPages);

    // Cancelled: nothing printed.
    QFile::remove(printed);
    m_window->AskPrinter = [](QPrinter &) { return false; };
    QTest::mouseClick(Button(QStringLiteral("PrintButton")), Qt::LeftButton);
    QVERIFY(!QFile::exists(printed));
#else
    QVERIFY(!m_window->findChild<QPushButton *>(QStringLiteral("PrintButton")));
    QSKIP("this Qt has no Print Support: the window has no print command");
#endif
}

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
