// Pictures of every screen of an examination, compared pixel for pixel with
// reference pictures kept beside this file: the start screen, the About box,
// the registration, the survey (before and after an answer), part 2 and the
// end screen, and part 2 and the end screen again for the next subject. Any change to fonts, drawing, layout or the order of the steps
// shows up here.
//
// With TORVEL_WRITE_SCREENS=<folder> in the environment the pictures are
// written there instead (to make new references after an intended change).
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include <QDir>
#include <QImage>

namespace {

QString ReferenceFolder()
{
    return QStringLiteral(TORVEL_SCREENS_DIR);
}

// Where the pictures of a failed comparison go, to be looked at.
QString FailureFolder()
{
    return QDir::temp().filePath(QStringLiteral("torvel-screens"));
}

QImage Normalised(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyScreen();

private:
    // Compares the picture with the named reference (or writes it).
    void Check(const QString &name, QWidget *widget);
};

void TestScreens::initTestCase()
{
    // A steady text cursor: a blinking one would be caught in either phase.
    QApplication::setCursorFlashTime(0);
}

void TestScreens::Check(const QString &name, QWidget *widget)
{
    QCoreApplication::processEvents();
    const QImage actual = Normalised(widget->grab().toImage());
    const QString fileName = name + QStringLiteral(".png");
    const QByteArray writeTo = qgetenv("TORVEL_WRITE_SCREENS");
    if (!writeTo.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(writeTo));
        QVERIFY(actual.save(QDir(QString::fromLocal8Bit(writeTo)).filePath(fileName)));
        return;
    }
    const QImage expected = Normalised(QImage(QDir(ReferenceFolder()).filePath(fileName)));
    QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture %1").arg(fileName)));
    QCOMPARE(actual.size(), expected.size());
    qsizetype differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x)
            differing += a[x] != e[x] ? 1 : 0;
    }
    if (differing != 0) {
        QDir().mkpath(FailureFolder());
        actual.save(QDir(FailureFolder()).filePath(fileName));
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1: %2 pixels differ; the picture is in %3")
                                            .arg(name)
                                            .arg(differing)
                                            .arg(FailureFolder())));
}

void TestScreens::everyScreen()
{
    TProgramRun run;
    TForm1 *form = run.Form;
    Check(QStringLiteral("start"), form);

    run.ChooseAbout();
    Check(QStringLiteral("about"), run.About);
    run.ConfirmAbout();
    Check(QStringLiteral("registration"), form);
    run.TypeText(form->EditUser, QStringLiteral("K-17"));
    run.TypeText(form->EditPassword, QStringLiteral("Иванова А.Б."));
    Check(QStringLiteral("registration-typed"), form);
    run.PressKey(Qt::Key_Return);
    Check(QStringLiteral("survey"), form);
    run.Click(ScaleButtons[2]);
    Check(QStringLiteral("survey-answered"), form);
    run.PressKey(Qt::Key_Return);
    for (int k = 2; k <= 66; ++k)
        run.Answer((k - 1) % 9 + 1, k % 2 == 0);
    Check(QStringLiteral("presence"), form);
    run.PressKey(Qt::Key_Return); // no answer yet: the part 2 prompt
    Check(QStringLiteral("presence-no-answer"), form);
    for (int k = 67; k <= 132; ++k)
        run.Answer((k - 1) % 9 + 1, true);
    QCOMPARE(form->ScreenMode(), int(smFinished));
    Check(QStringLiteral("end"), form);

    // The next subject after the thank-you screen sees the same screens again.
    run.ChooseAbout();
    run.ConfirmAbout();
    run.TypeText(form->EditUser, QStringLiteral("K-17"));
    run.TypeText(form->EditPassword, QStringLiteral("Иванова А.Б."));
    run.PressKey(Qt::Key_Return);
    QCOMPARE(form->ScreenMode(), int(smSurvey));
    run.Click(ScaleButtons[2]);
    run.PressKey(Qt::Key_Return);
    for (int k = 2; k <= 66; ++k)
        run.Answer((k - 1) % 9 + 1, k % 2 == 0);
    Check(QStringLiteral("presence"), form);
    run.PressKey(Qt::Key_Return);
    for (int k = 67; k <= 132; ++k)
        run.Answer((k - 1) % 9 + 1, true);
    Check(QStringLiteral("end"), form);
}

TORVEL_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
