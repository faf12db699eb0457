// The examiner's window on a folder it reads in the background: the first
// rows are there (and can be sorted and chosen) before the last file is
// read, the status line counts the files read, a folder change or the
// window's end stops a load, and the list it ends with is the one read at once.
#include "tests/report/RecordMaker.h"

#include "platform/RecordStore.h"
#include "report/ExaminationList.h"
#include "report/FolderLoading.h"
#include "report/RecordFolder.h"
#include "report/ReportWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSemaphore>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Rows a window on the folder shows before it has read every file: more than one batch.
constexpr int DistinctRecords = 150;

// A load held after its first batch until released; counts the batches handed over.
class TLoadGate
{
public:
    TLoadGate()
    {
        TFolderLoading::SetBatchHook([this](int, int) {
            if (m_batches++ == 0)
                m_open.tryAcquire(1, 20000);
        });
    }
    ~TLoadGate() { TFolderLoading::SetBatchHook({}); }
    void Open() { m_open.release(1000); }
    int Batches() const { return m_batches; }

private:
    QSemaphore m_open;
    std::atomic<int> m_batches{0};
};

} // namespace

class TestReportLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void endsWithTheListReadAtOnce();
    void firstRowsSortAndChooseBeforeTheLastIsRead();
    void folderChangeAndCloseStopALoad();

private:
    void Open(const QStringList &folders);
    TExaminationList *List() const;
    QTableView *View() const { return m_window->findChild<QTableView *>(QStringLiteral("ExaminationView")); }
    QString Status() const { return m_window->findChild<QLabel *>(QStringLiteral("FolderLabel"))->text(); }
    QString Cell(int row, int column) const { return View()->model()->index(row, column).data().toString(); }
    bool LoadedInTime() const
    {
        return QTest::qWaitFor([this] { return !m_window->Loading(); }, 20000);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_dir;
    QString m_folder; // every kind of file the reader knows, with copies and a shared code
    QString m_small;  // two records
    std::unique_ptr<TReportWindow> m_window;
};

void TestReportLoading::initTestCase()
{
    QVERIFY(m_config.isValid() && m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_folder = m_dir.filePath(QStringLiteral("results"));
    TRecordMaker maker{m_folder};
    for (int i = 0; i < DistinctRecords; ++i) {
        maker.Day = 1 + i % 28;
        maker.StartTime = (8.0 + i / 28) / 24;
        maker.Write(QStringLiteral("R-%1").arg(i), QStringLiteral("Испытуемый %1").arg(i),
                    [i](int part, int row, int column) { return GradedAnswer(i, part, row, column); }, i % 7 != 3);
    }
    // Copies on two workstations' folders: one row each, with the copies named.
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &workstation : {QStringLiteral("ws-1"), QStringLiteral("ws-2")}) {
        QVERIFY(QDir(m_folder).mkpath(workstation));
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFile::copy(m_folder + QLatin1Char('/') + names[i * 20],
                                m_folder + QLatin1Char('/') + workstation + QLatin1Char('/') + names[i * 20]));
    }
    // One code on two examinations.
    maker.Day = 30;
    maker.Write(QStringLiteral("R-5"), QStringLiteral("Другой"), [](int, int, int) { return 3; });
    // A copy saved after part 1 of a complete record: folded into it.
    TRecordMaker earlier{m_folder + QStringLiteral("/ws-3")};
    earlier.Day = 1;
    earlier.StartTime = 8.0 / 24;
    earlier.Write(QStringLiteral("R-0"), QStringLiteral("Испытуемый 0"),
                  [](int part, int row, int column) { return GradedAnswer(0, part, row, column); }, false);
    // A temporary that never got its name, with its journal (which goes with it), and a journal alone.
    TRecordMaker scratch{m_dir.filePath(QStringLiteral("scratch"))};
    scratch.Day = 31;
    const QString written = scratch.Write(QStringLiteral("T-7"), QStringLiteral("Временный"), [](int, int, int) { return 6; });
    {
        TRecordStore store(m_folder);
        store.BeginExamination(TDate{2026, 12, 31}, 10.0 / 24, QStringLiteral("T-7"));
        store.JournalAnswer({1, 1, 1, 2, 8, 1500});
    }
    QVERIFY(QFile::rename(written, m_folder + QStringLiteral("/.") + QFileInfo(written).fileName()
                                       + QStringLiteral(".tmp-4242-1")));
    {
        TRecordStore store(m_folder);
        store.BeginExamination(TDate{2026, 12, 31}, 11.0 / 24, QStringLiteral("J-8"));
        for (int column = 2; column <= 11; ++column)
            store.JournalAnswer({1, column - 1, 1, column, 8, 1500});
    }
    // A file that is not a record.
    QFile broken(m_folder + QStringLiteral("/2026-12-31_120000_B-1.txt"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("не запись\r\n");
    broken.close();

    m_small = m_dir.filePath(QStringLiteral("small"));
    TRecordMaker{m_small}.Write(QStringLiteral("S-1"), QStringLiteral("Первый"), [](int, int, int) { return 4; });
    TRecordMaker{m_small}.Write(QStringLiteral("S-2"), QStringLiteral("Второй"), [](int, int, int) { return 6; });
}

void TestReportLoading::cleanup()
{
    m_window.reset();
}

void TestReportLoading::Open(const QStringList &folders)
{
    m_window = std::make_unique<TReportWindow>(folders);
    m_window->resize(1024, 742);
    m_window->show();
}

TExaminationList *TestReportLoading::List() const
{
    return qobject_cast<TExaminationList *>(qobject_cast<QSortFilterProxyModel *>(View()->model())->sourceModel());
}

// The rows after a load in batches are those the list makes of the folder
// read at once (LoadRecords, SetRecords): the same files in the same order,
// the same copies, earlier states, shared codes, refusals, verdicts and texts.
void TestReportLoading::endsWithTheListReadAtOnce()
{
    TLoadGate gate;
    gate.Open();
    Open({m_folder, m_small});
    QVERIFY(LoadedInTime());
    QVERIFY(gate.Batches() >= 2);

    TExaminationList expected;
    expected.SetRoots({m_folder, m_small});
    expected.SetRecords(LoadRecords({m_folder, m_small}));
    const TExaminationList *list = List();
    QCOMPARE(list->rowCount(), expected.rowCount());
    int copies = 0, earlier = 0, shared = 0, refused = 0, journals = 0;
    for (int row = 0; row < expected.rowCount(); ++row) {
        const TLoadedRecord &got = *list->RecordAt(row);
        const TLoadedRecord &want = *expected.RecordAt(row);
        QCOMPARE(got.Path, want.Path);
        QCOMPARE(got.Kind, want.Kind);
        QCOMPARE(got.Copies, want.Copies);
        QCOMPARE(got.EarlierCopies, want.EarlierCopies);
        QCOMPARE(got.SameCode, want.SameCode);
        QCOMPARE(got.Refusal, want.Refusal);
        QCOMPARE(got.Journal.has_value(), want.Journal.has_value());
        QCOMPARE(list->LevelAt(row), expected.LevelAt(row));
        for (int column = 0; column < TExaminationList::ColumnCount; ++column) {
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), TExaminationList::SortRole}) {
                QCOMPARE(list->index(row, column).data(role), expected.index(row, column).data(role));
            }
        }
        copies += want.Copies.isEmpty() ? 0 : 1;
        earlier += want.EarlierCopies.isEmpty() ? 0 : 1;
        shared += want.SameCode.isEmpty() ? 0 : 1;
        refused += want.Ok() ? 0 : 1;
        journals += want.Kind == lkJournal ? 1 : 0;
    }
    // The folder has each kind the final step handles, or the comparison proves little.
    QCOMPARE(copies, 3);
    QCOMPARE(earlier, 1);
    QCOMPARE(shared, 2);
    QCOMPARE(refused, 1);
    QCOMPARE(journals, 1); // J-8's; T-7's went with its temporary
    QVERIFY2(Status().contains(QStringLiteral("копий учтено один раз: 7")), qPrintable(Status()));

    // The sort on kept keys orders as SortRole's texts do, both ways, in every column.
    auto *filter = qobject_cast<QSortFilterProxyModel *>(View()->model());
    QSortFilterProxyModel byTexts;
    byTexts.setSourceModel(&expected);
    byTexts.setSortRole(TExaminationList::SortRole);
    for (int column = 0; column < TExaminationList::ColumnCount; ++column) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            filter->sort(column, order);
            byTexts.sort(column, order);
            for (int row = 0; row < expected.rowCount(); ++row)
                QCOMPARE(filter->mapToSource(filter->index(row, 0)).row(), byTexts.mapToSource(byTexts.index(row, 0)).row());
        }
    }
}

// Held after its first batch, the window shows those rows and how many of
// how many are read; the examiner sorts them by a column and chooses one,
// and the rows that come later are sorted in by that column too.
void TestReportLoading::firstRowsSortAndChooseBeforeTheLastIsRead()
{
    const int files = static_cast<int>(FindRecordFiles({m_folder}).size());
    TLoadGate gate;
    Open({m_folder});
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(View()->model()->rowCount() > 0);
    const int shown = View()->model()->rowCount();
    QVERIFY2(shown < files, qPrintable(QString::number(shown)));
    QVERIFY(m_window->Loading());
    // The count is told a few times a second, not at every batch.
    QTRY_COMPARE(Status(), QStringLiteral("Папка: %1    Загружено %2 из %3")
                           .arg(QDir::toNativeSeparators(m_folder), QString::number(shown),
                                QLocale(QLocale::Russian).toString(files)));

    QHeaderView *header = View()->horizontalHeader();
    const int x = header->sectionViewportPosition(TExaminationList::colCode) + header->sectionSize(TExaminationList::colCode) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    const auto codesInOrder = [this] {
        QStringList codes;
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            codes << Cell(row, TExaminationList::colCode).toLower();
        QStringList sorted = codes;
        std::sort(sorted.begin(), sorted.end());
        QStringList reversed(sorted.rbegin(), sorted.rend());
        return codes == sorted || codes == reversed;
    };
    QVERIFY(codesInOrder());
    const QRect cell = View()->visualRect(View()->model()->index(1, TExaminationList::colName));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const QString chosen = Cell(1, TExaminationList::colCode);
    QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("HeaderLabel"))->text().contains(chosen));

    gate.Open();
    QVERIFY(LoadedInTime());
    QVERIFY(View()->model()->rowCount() > shown);
    QVERIFY(codesInOrder());
    QCOMPARE(View()->currentIndex().siblingAtColumn(TExaminationList::colCode).data().toString(), chosen);
    QVERIFY2(Status().contains(QStringLiteral("полных: ")), qPrintable(Status()));
}

// Another folder opened while one loads: the first load stops, none of its
// rows come later, and the status line is the new folder's. Closing the
// window while a load is held ends it without another batch.
void TestReportLoading::folderChangeAndCloseStopALoad()
{
    {
        TLoadGate gate;
        Open({m_folder});
        // Held at its first batch (the rows read before the listing may show sooner).
        QTRY_VERIFY(gate.Batches() > 0 && View()->model()->rowCount() > 0);
        m_window->OpenFolder(m_small);
        // The held load is let go only now: whatever it still read must not
        // reach the list (where the loading threads are few, as under Wine,
        // the new folder's load may wait for the held one's threads).
        gate.Open();
        QVERIFY(LoadedInTime());
        QTest::qWait(200); // what the first load might still send
        QCOMPARE(View()->model()->rowCount(), 2);
        QVERIFY2(Status().startsWith(QStringLiteral("Папка: %1    полных: 2").arg(QDir::toNativeSeparators(m_small))),
                 qPrintable(Status()));
        QCOMPARE(gate.Batches(), 2); // the first load's first, the second's only
    }
    TLoadGate gate;
    Open({m_folder});
    QTRY_VERIFY(gate.Batches() > 0 && View()->model()->rowCount() > 0);
    // The gate opens while the window ends, which waits for its loading thread.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.Open();
    });
    m_window.reset();
    opener.join();
    QCOMPARE(gate.Batches(), 1);
}

QTEST_MAIN(TestReportLoading)
#include "tst_reportloading.moc"
