/*
 * Runs the program's windows over a recording OS layer and a driven clock, and answers the modal
 * dialogs that open meanwhile. TProgramRun installs itself through UsePlatform and the global
 * window pointers, so two runs must not overlap. Register and Answer chain its input methods into
 * steps of an examination. TDialogScript polls from a timer and has to exist before the action
 * that opens a modal dialog, since that action is held up until the dialog closes.
 */
#include "tests/window/WindowFixture.h"

#include "tests/support/KeyInput.h"
#include "tests/window/TestMain.h"

#include "window/UnsavedRecord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

// Kept outside TProgramRun, so a test can still read it after the run is destroyed; the next run
// sets it back to zero.
int ResultsRecordReleases = 0;

TProgramRun::TProgramRun(TRecordStore *store, bool shown)
{
    InstallQuietOffscreenMessages();
    ResetProgramState();
    ResultsRecordReleases = 0;
    UsePlatform({&Os, &Clock, [] { return TFormatSettings{}; }, store, &Clock, [] { ++ResultsRecordReleases; }});
    FormatSettings = TFormatSettings{};
    Form1 = Form = new TForm1;
    AboutBox = About = new TAboutBox(Form);
    About->OnConfirmed = [form = Form] { form->AboutBoxConfirmed(); };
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
    // The window goes while the platform is still installed, and the platform is withdrawn before
    // Os and Clock, members of this object, cease to exist.
    delete Form;
    Form1 = nullptr;
    AboutBox = nullptr;
    UsePlatform({});
}

QWidget *TProgramRun::FocusTarget() const
{
    return ::FocusTarget(About, Form);
}

void TProgramRun::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    ::PressKey(About, Form, key, modifiers, autoRepeat);
}

void TProgramRun::TypeText(QWidget *widget, const QString &text)
{
    ::TypeText(widget, text);
}

void TProgramRun::Click(QWidget *widget)
{
    ::Click(widget);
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
    // Positions count from 1, so position 9 is index 8. The clock moves between choice and
    // confirmation: ten answers add 30 seconds of program time without any waiting.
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

TDialogScript::TDialogScript(QList<TStep> steps)
    : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &TDialogScript::Poll);
    m_timer.start(5);
}

void TDialogScript::Poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || dialog == m_handled)
        return;
    // A dialog can stay open over many polls; remembering it keeps it from using up a second step.
    // The QPointer clears itself when the dialog is destroyed.
    m_handled = dialog;
    Seen << dialog->objectName();
    if (!m_steps.isEmpty()) {
        m_steps.takeFirst()(dialog);
        if (QTest::currentTestFailed()) {
            // A step that failed left its dialog open: let it go.
            m_steps.clear();
            // Once forgotten, the dialog is met afresh by the next poll with no steps left, so it
            // is listed as unexpected and takes the path below.
            m_handled = nullptr;
        }
        return;
    }
    Unexpected << dialog->objectName();
    for (const char *name : {UnsavedRecordButton::Discard, UnsavedRecordButton::ConfirmDiscard}) {
        if (dialog->findChild<QAbstractButton *>(QLatin1String(name))) {
            ClickButton(dialog, name);
            return;
        }
    }
    if (auto *plain = qobject_cast<QDialog *>(dialog))
        plain->reject();
}

void TDialogScript::ClickButton(QWidget *dialog, const char *objectName)
{
    auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(objectName));
    // A failed check returns from this function only; Poll learns of it through
    // currentTestFailed().
    QVERIFY2(button, objectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TDialogScript::TypeFileName(QWidget *fileDialog, const QString &path)
{
    // This is the object name inside Qt's own file dialog; a native dialog has no such child.
    auto *edit = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    // Set at once: typed, the path would open the name completer's popup,
    // which takes the Enter.
    edit->setFocus();
    edit->setText(path);
    QTest::keyClick(edit, Qt::Key_Return);
}

QStringList TDialogScript::ButtonTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible())
            texts << button->text();
    }
    return texts;
}
