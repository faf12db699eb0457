#include "WindowFixture.h"

#include "TestMain.h"

#include <QApplication>
#include <QTest>

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TProgramRun::TProgramRun(TRecordStore *store, bool shown)
{
    InstallQuietOffscreenMessages();
    ResetProgramState();
    UsePlatform({&Os, &Clock, [] { return TFormatSettings{}; }, store});
    FormatSettings = TFormatSettings{};
    Form1 = Form = new TForm1;
    AboutBox = About = new TAboutBox(Form);
    // The offscreen screen is small; the window takes the size it has on a
    // 1024 x 768 desktop when maximized.
    Form->resize(1024, 742);
    if (!shown)
        return;
    Form->show();
    QApplication::setActiveWindow(Form);
    (void)QTest::qWaitForWindowExposed(Form);
    // The controls come right after the first frame, as they do for a subject.
    (void)QTest::qWaitFor([this] { return Form->ControlsCreated() && About->OKButton; });
}

TProgramRun::~TProgramRun()
{
    delete Form;
    Form1 = nullptr;
    AboutBox = nullptr;
    UsePlatform({});
}

QWidget *TProgramRun::FocusTarget() const
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (About->isVisible())
        return About;
    return Form;
}

void TProgramRun::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QWidget *target = FocusTarget();
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(27));
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &press);
    if (QWidget *now = FocusTarget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(now, &release);
    }
}

void TProgramRun::TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void TProgramRun::Click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void TProgramRun::Register(const QString &code, const QString &name)
{
    ChooseAbout();
    ConfirmAbout();
    TypeText(Form->EditUser, code);
    TypeText(Form->EditPassword, name);
    PressKey(Qt::Key_Return);
}

void TProgramRun::Answer(int position, bool byEnter)
{
    Click(ScaleButtons[static_cast<std::size_t>(position - 1)]);
    Clock.AdvanceSeconds(3);
    if (byEnter)
        PressKey(Qt::Key_Return);
    else
        Click(Form->bbContinue);
}

QStringList TProgramRun::StatusTexts() const
{
    return {Form->sbShotInstr->PanelText(0), Form->sbShotInstr->PanelText(1)};
}

int TProgramRun::DownButton() const
{
    for (int p = 1; p <= 9; ++p) {
        if (ScaleButtons[static_cast<std::size_t>(p - 1)]->Down())
            return p;
    }
    return 0;
}

QStringList TProgramRun::CallTexts() const
{
    QStringList texts;
    for (const TRecordingOs::Call &call : Os.Calls)
        texts << call.Name + QLatin1Char('(') + call.Args.join(QStringLiteral(", ")) + QLatin1Char(')');
    return texts;
}
