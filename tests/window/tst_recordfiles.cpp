// Every state of the record is also kept in the examination's own file.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "platform/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray RecordBytes()
{
    return QByteArray::fromStdString(ResultsRecord->Text());
}

QStringList RecordFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

} // namespace

class TestRecordFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedAfterEachPart();
    void interruptedExaminationKeepsItsFile();
    void hostileCodesStayInsideTheFolder_data();
    void hostileCodesStayInsideTheFolder();
    void unwritableFolderIsReportedAtClose();

private:
    void AnswerPairs(int count);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRecordStore> m_store;
    std::unique_ptr<TProgramRun> m_run;
    QStringList m_reports;
};

void TestRecordFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<TRecordStore>(m_dir->filePath(QStringLiteral("records")));
    m_run = std::make_unique<TProgramRun>(m_store.get());
    m_reports.clear();
    ReportUnsavedRecord = [this](const QString &folder, const QString &reason, const QString &text) {
        m_reports << folder << reason << text;
    };
}

void TestRecordFiles::cleanup()
{
    m_run.reset();
    m_store.reset();
    m_dir.reset();
}

void TestRecordFiles::AnswerPairs(int count)
{
    for (int k = 0; k < count; ++k)
        m_run->Answer(k % 9 + 1, k % 2 == 0);
}

void TestRecordFiles::savedAfterEachPart()
{
    const QString folder = m_store->Folder();
    m_run->Register(QStringLiteral(" К-17 "), QStringLiteral("Иванов И.И."));
    QVERIFY(RecordFiles(folder).isEmpty()); // nothing to keep before part 1 ends
    AnswerPairs(66);
    QCOMPARE(RecordFiles(folder).size(), 1);
    const QString path = m_store->CurrentFile();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("2026-12-22_120000_К-17.txt"));
    QCOMPARE(ReadAll(path), RecordBytes());
    QCOMPARE(ResultsRecord->Count(), 18);
    AnswerPairs(66);
    QCOMPARE(ResultsRecord->Count(), 35);
    QCOMPARE(RecordFiles(folder).size(), 1);
    QCOMPARE(ReadAll(path), RecordBytes());
    QVERIFY(ReadAll(path).endsWith("\r\n"));
    m_run->Form->close();
    QVERIFY(m_reports.isEmpty());
}

void TestRecordFiles::interruptedExaminationKeepsItsFile()
{
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(70);
    const QString first = m_store->CurrentFile();
    const QByteArray firstBytes = ReadAll(first);
    QCOMPARE(firstBytes, RecordBytes());

    // Registered again, with the same code, at a moment that gives the same name.
    m_run->Clock.Time = 0.5;
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    AnswerPairs(66);
    const QString second = m_store->CurrentFile();
    QVERIFY(second != first);
    QCOMPARE(ReadAll(first), firstBytes);
    QCOMPARE(ReadAll(second), RecordBytes());
    QCOMPARE(RecordFiles(m_store->Folder()), QStringList({"2026-12-22_120000_A.txt", "2026-12-22_120000_A_2.txt"}));
}

void TestRecordFiles::hostileCodesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("parent") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "\\";
    QTest::newRow("colon") << "C:";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("long") << QString(10000, QLatin1Char('z'));
}

void TestRecordFiles::hostileCodesStayInsideTheFolder()
{
    QFETCH(QString, code);
    m_run->Register(code, QStringLiteral("Имя"));
    AnswerPairs(66);
    const QFileInfo file(m_store->CurrentFile());
    QVERIFY(file.exists());
    QCOMPARE(file.absoluteDir().absolutePath(), QDir(m_store->Folder()).absolutePath());
    QVERIFY(file.fileName().size() < 80);
    // The record itself holds the code exactly as typed.
    QVERIFY(ReadAll(file.filePath()).contains(code.toUtf8()));
}

void TestRecordFiles::unwritableFolderIsReportedAtClose()
{
    // A plain file where the folder should be: no user, root included, can write there.
    QFile blocker(m_store->Folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(132);
    QCOMPARE(m_run->Form->ScreenMode(), int(smFinished)); // the examination went on
    QCOMPARE(ResultsRecord->Count(), 35);
    QVERIFY(m_reports.isEmpty()); // the subject's screen is left alone
    const QString text = QString::fromStdString(ResultsRecord->Text());

    m_run->Os.Calls.clear();
    m_run->Form->close();
    QCOMPARE(m_reports.size(), 3);
    QCOMPARE(m_reports[0], m_store->Folder());
    QVERIFY(!m_reports[1].isEmpty());
    QCOMPARE(m_reports[2], text);
    // Then the close goes ahead, with the taskbar shown.
    QVERIFY(m_run->Os.TaskbarVisible);
    QCOMPARE(ResultsRecordReleases, 1);
}

TORVEL_TEST_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
