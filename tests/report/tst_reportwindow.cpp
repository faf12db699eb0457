// The examiner's window on a folder of record files: the list, the selected
// profile, the filter and the sorting, the exports, and a file that appears
// while it is open.
#include "tests/report/RecordMaker.h"

#include "report/Charts.h"
#include "report/ExaminationList.h"
#include "report/ReportWindow.h"
#include "tests/support/KeyInput.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    void init();
    void cleanup();

    void listsEveryFileWithItsState();
    void selectingShowsTheProfile();
    void filterAndSortByTheExaminersHand();
    void exportsTheSelectedAndTheFolder();
    void neverExportsOverARecord();
    void examinationSavedWhileOpenAppears();
    void listsARecordOfAnOlderProgramByItsCodePage();

private:
    QTableView *View() const { return m_window->ExaminationView; }
    int VisibleRows() const { return View()->model()->rowCount(); }
    QString Cell(int row, int column) const { return View()->model()->index(row, column).data().toString(); }
    int RowOfCode(const QString &code) const;
    void ClickRow(int row);
    QPushButton *Button(const QString &name) const { return m_window->findChild<QPushButton *>(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_complete, m_interrupted, m_broken;
    std::unique_ptr<TReportWindow> m_window;
    QString m_nextSavePath;
    QStringList m_told;
};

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
    m_window = std::make_unique<TReportWindow>(m_folder);
    m_window->AskSavePath = [this](const QString &, const QString &, const QString &) { return m_nextSavePath; };
    m_window->Tell = [this](const QString &text) { m_told << text; };
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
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
    QVERIFY(!m_window->DetailTabs->isEnabled());
    QVERIFY(m_window->HeaderLabel->text().contains(QFileInfo(m_broken).fileName()));
}

void TestReportWindow::selectingShowsTheProfile()
{
    ClickRow(RowOfCode(QStringLiteral("C-3")));
    QVERIFY(m_window->DetailTabs->isEnabled());
    // All answers 5: every row sum 55; part 2 was never taken.
    QTableWidget *scores = m_window->ScoresTable;
    QCOMPARE(scores->rowCount(), 12);
    for (int r = 0; r < 12; ++r) {
        QCOMPARE(scores->item(r, 0)->text(), QString::number(r + 1));
        QCOMPARE(scores->item(r, 1)->text(), QStringLiteral("55"));
        QCOMPARE(scores->item(r, 2)->text(), QStringLiteral("8,33"));
        QCOMPARE(scores->item(r, 5)->text(), QStringLiteral("-"));
    }
    QVERIFY(scores->item(4, scores->columnCount() - 1)->text().startsWith(QStringLiteral("Потребность в формировании")));
    // The stored name is shown as it is, not as markup.
    QCOMPARE(m_window->HeaderLabel->textFormat(), Qt::PlainText);
    QVERIFY(m_window->HeaderLabel->text().contains(QStringLiteral("<b>Петрова</b>")));
    QVERIFY(m_window->PatternsLabel->text().contains(QStringLiteral("все 66 ответов одинаковы")));
    QCOMPARE(m_window->MatrixOne->rowCount(), 12);
    QCOMPARE(m_window->MatrixOne->horizontalHeaderItem(12)->text(), QStringLiteral("12"));
    QVERIFY(m_window->BarsChart->HasData());

    ClickRow(RowOfCode(QStringLiteral("A-1")));
    QCOMPARE(m_window->MatrixTwo->rowCount(), 12);
    int sum = 0;
    for (int r = 0; r < 12; ++r)
        sum += scores->item(r, 5)->text().toInt();
    QCOMPARE(sum, 660);
    QVERIFY(m_window->ConsistencyTable->rowCount() > 5);
    QVERIFY(m_window->ConsistencyTable->item(0, 2)->text() != QStringLiteral("-"));
    // The journal beside the record gives part 1's answer times; the journal itself is not listed.
    QVERIFY2(m_window->PatternsLabel->text().contains(QStringLiteral("медиана 1,5 с, самый быстрый 0,7 с, быстрее секунды 1 из 3")),
             qPrintable(m_window->PatternsLabel->text()));
    QCOMPARE(VisibleRows(), 3);

    // Painted, the chart is more than its background.
    m_window->DetailTabs->setCurrentIndex(1);
    const QImage picture = m_window->BarsChart->grab().toImage();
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
    TypeText(m_window->FilterEdit, QStringLiteral("иванов"));
    QCOMPARE(VisibleRows(), 1);
    QCOMPARE(Cell(0, TExaminationList::colCode), QStringLiteral("A-1"));
    m_window->FilterEdit->clear();
    TypeText(m_window->FilterEdit, QStringLiteral("неполн"));
    QCOMPARE(VisibleRows(), 1);
    m_window->FilterEdit->clear();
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

    m_nextSavePath = m_dir->filePath(QStringLiteral("charts.svg"));
    QTest::mouseClick(Button(QStringLiteral("ChartsButton")), Qt::LeftButton);
    QVERIFY(ReadAll(m_nextSavePath).contains("<svg"));
    QVERIFY(ReadAll(m_dir->filePath(QStringLiteral("charts-сетка.svg"))).contains("<svg"));

    // The whole folder: the two examinations read, the refused one left out.
    m_nextSavePath = m_dir->filePath(QStringLiteral("scores.csv"));
    QTest::mouseClick(Button(QStringLiteral("exportButton%1").arg(int(TExportKind::ScoresCsv))), Qt::LeftButton);
    const QList<QByteArray> lines = ReadAll(m_nextSavePath).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBF"));

    // The semicolon choice, and a chosen set: only the rows selected.
    m_window->SemicolonAction->setChecked(true);
    View()->selectAll();
    View()->selectionModel()->select(View()->model()->index(RowOfCode(QStringLiteral("A-1")), 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_nextSavePath = m_dir->filePath(QStringLiteral("pairs.csv"));
    QTest::mouseClick(Button(QStringLiteral("exportButton%1").arg(int(TExportKind::PairsCsv))), Qt::LeftButton);
    const QList<QByteArray> pairs = ReadAll(m_nextSavePath).split('\n');
    QCOMPARE(pairs.size(), 3); // header and C-3's one part
    QVERIFY(pairs[0].contains("file;code;name;part;p1_2;"));
    QVERIFY(pairs[1].contains(";C-3;"));
}

void TestReportWindow::neverExportsOverARecord()
{
    const QByteArray before = ReadAll(m_complete);
    m_nextSavePath = m_complete;
    QTest::mouseClick(Button(QStringLiteral("exportButton%1").arg(int(TExportKind::SummaryCsv))), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(ReadAll(m_complete), before);

    // Nothing selected: no PDF, and the examiner is told why.
    m_told.clear();
    View()->clearSelection();
    View()->setCurrentIndex({});
    m_nextSavePath = m_dir->filePath(QStringLiteral("none.pdf"));
    QTest::mouseClick(Button(QStringLiteral("PdfButton")), Qt::LeftButton);
    QCOMPARE(m_told.size(), 1);
    QVERIFY(!QFile::exists(m_nextSavePath));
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
    QVERIFY(m_window->HeaderLabel->text().contains(QStringLiteral("C-3")));

    // A folder that is not there yet lists nothing, and fills as the first examination is saved.
    const QString later = m_dir->filePath(QStringLiteral("later/results"));
    m_window->OpenFolder(later);
    QCOMPARE(VisibleRows(), 0);
    TRecordMaker{later}.Write(QStringLiteral("F-1"), QStringLiteral("Первый"), [](int, int, int) { return 4; });
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 1, 10000);
    m_window->OpenFolder(m_folder);

    // An examination saved in a new subfolder is found too.
    maker.Folder = m_folder + QStringLiteral("/2027");
    maker.Day = 23;
    maker.Write(QStringLiteral("S-1"), QStringLiteral("Вложенный"), [](int, int, int) { return 3; }, false);
    QTRY_COMPARE_WITH_TIMEOUT(VisibleRows(), 5, 10000);
}

void TestReportWindow::listsARecordOfAnOlderProgramByItsCodePage()
{
    // The record as an older Windows program wrote it: Qt's own codec, not the reader's table.
    QStringEncoder toWindows1251("windows-1251");
    QVERIFY(toWindows1251.isValid());
    const QByteArray bytes = toWindows1251.encode(QString::fromUtf8(ReadAll(m_complete)));
    QVERIFY(!toWindows1251.hasError());
    const QString older = m_dir->filePath(QStringLiteral("older"));
    QVERIFY(QDir().mkpath(older));
    QFile file(older + QLatin1Char('/') + QFileInfo(m_complete).fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    m_window->OpenFolder(older);
    QCOMPARE(VisibleRows(), 1);
    QCOMPARE(Cell(0, TExaminationList::colName), QStringLiteral("Иванов И.И."));
    QCOMPARE(Cell(0, TExaminationList::colState), QStringLiteral("полное, Windows-1251"));
}

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
