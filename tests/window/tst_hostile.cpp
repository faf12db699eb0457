// Codes and names of any length and script are stored exactly as typed, shown
// without disturbing the layout, and saved under a safe name.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "platform/RecordStore.h"
#include "records/RecordText.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The window's picture with the given areas (in its coordinates) blanked out.
QImage PictureWithout(QWidget *window, const QList<QRect> &areas)
{
    QImage picture = window->grab().toImage();
    QPainter painter(&picture);
    for (const QRect &area : areas)
        painter.fillRect(area, Qt::magenta);
    return picture;
}

// Text arriving as an input method or a paste delivers it: in one piece.
void Commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void storedShownAndSaved_data();
    void storedShownAndSaved();
};

void TestHostileInput::storedShownAndSaved_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keepsEveryCharacter");
    QTest::newRow("100000 characters") << QString(100000, QChar(0x0416)) << QString(100000, QLatin1Char('w')) << true;
    QTest::newRow("right to left") << QStringLiteral("\u05D0\u05D1-7") << QStringLiteral("محمد \u202Eعلي") << true;
    QTest::newRow("combining marks") << QStringLiteral("И\u0306-1") << QStringLiteral("Z\u0351\u0352\u0353\u0354a\u0300\u0301") << true;
    QTest::newRow("emoji") << QStringLiteral("👩‍🔬") << QStringLiteral("🧪 Тест 🇷🇺") << true;
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("\u00A0 \u2003") << true;
    QTest::newRow("control characters") << QStringLiteral("a\u0001b\u001B") << QStringLiteral("\u0007\u007F x") << false;
    QTest::newRow("path and quotes") << QStringLiteral("../../etc/passwd") << QStringLiteral("\"'`$(rm -rf)") << true;
}

void TestHostileInput::storedShownAndSaved()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, keepsEveryCharacter);

    QTemporaryDir dir;
    TRecordStore store(dir.filePath(QStringLiteral("records")));
    TProgramRun run(&store);
    TForm1 *f = run.Form;

    run.ChooseAbout();
    run.ConfirmAbout();
    // What the text may change on screen: the insides of the two edit boxes.
    const QList<QRect> editAreas = {QRect(f->EditUser->mapTo(f, QPoint(0, 0)), f->EditUser->size()),
                                    QRect(f->EditPassword->mapTo(f, QPoint(0, 0)), f->EditPassword->size())};
    const QImage before = PictureWithout(f, editAreas);
    Commit(f->EditUser, code);
    Commit(f->EditPassword, name);
    if (keepsEveryCharacter) {
        QCOMPARE(f->EditUser->text(), code);
        QCOMPARE(f->EditPassword->text(), name);
    }
    const QString typedCode = f->EditUser->text(), typedName = f->EditPassword->text();
    QVERIFY(!typedCode.isEmpty() && !typedName.isEmpty());
    // Nothing outside the edit boxes moved, grew or was drawn over.
    QVERIFY(PictureWithout(f, editAreas) == before);
    f->EditUser->setFocus();
    run.PressKey(Qt::Key_Return);
    QCOMPARE(f->ScreenMode(), int(smSurvey));
    QCOMPARE(QString::fromStdString(SubjectCode), typedCode);
    QCOMPARE(QString::fromStdString(SubjectName), typedName);

    for (int k = 0; k < 66; ++k)
        run.Answer(5, k % 2 == 0);
    QCOMPARE(ResultsRecord->Count(), 18);
    const QString header = QString::fromStdString(ResultsRecord->Entry(1));
    QVERIFY(header.contains(QStringLiteral("\r\n") + typedCode + QStringLiteral("\r\n") + typedName
                            + QStringLiteral("\r\nВремя начала теста\r\n")));
    const QFileInfo file(store.CurrentFile());
    QCOMPARE(file.absolutePath(), QDir(store.Folder()).absolutePath());
    QVERIFY(file.fileName().size() <= 80);
    QFile saved(file.filePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray::fromStdString(RecordText(*ResultsRecord)));
}

TORVEL_TEST_MAIN(TestHostileInput)
#include "tst_hostile.moc"
