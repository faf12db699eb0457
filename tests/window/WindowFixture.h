#pragma once

#include "platform/os/RecordingOs.h"
#include "tests/support/DrivenClock.h"
#include "window/About.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/TORVEL12FmUnit.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the modal dialogs the program opens, one step per dialog, in the
// order they come, from inside their own event loops. A dialog beyond the
// steps is logged and let go (close without saving, confirmed) so that no
// test hangs.
class TDialogScript : public QObject
{
public:
    using TStep = std::function<void(QWidget *dialog)>;
    explicit TDialogScript(QList<TStep> steps);
    QStringList Seen;       // the object name of every dialog met, in order
    QStringList Unexpected; // those met after the steps ran out
    bool Done() const { return m_steps.isEmpty(); }

    // Real clicks and keys on a dialog's parts.
    static void ClickButton(QWidget *dialog, const char *objectName);
    static void TypeFileName(QWidget *fileDialog, const QString &path); // and Enter
    static QStringList ButtonTexts(QWidget *dialog);

private:
    void Poll();
    QList<TStep> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_handled;
};

// How often the results record of the latest program run was released (at
// most once a window), counted through the platform's RecordReleased.
extern int ResultsRecordReleases;

// One program run: the recording OS layer, the driven clock, the main window
// and the About box, built as the program's entry builds them.
class TProgramRun
{
public:
    // shown false: the windows are made but not shown, so nothing has been
    // painted and the controls are not made yet.
    explicit TProgramRun(TRecordStore *store = nullptr, bool shown = true);
    TProgramRun(const TProgramRun &) = delete;
    TProgramRun &operator=(const TProgramRun &) = delete;
    ~TProgramRun();

    TRecordingOs Os;
    TDrivenClock Clock;
    TForm1 *Form = nullptr;
    TAboutBox *About = nullptr;

    // Real events, sent where the system would send them.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    void TypeText(QWidget *widget, const QString &text); // any script, one key event per character
    void Click(QWidget *widget);
    void ChooseAbout() { Os.ChooseSystemCommand(Form->Handle(), cmAbout); }
    void ConfirmAbout() { Click(About->OKButton); }
    // About, OK, code and name typed, Enter.
    void Register(const QString &code, const QString &name);
    // Answers the pair on screen with the button at a position (1..9) and confirms it.
    void Answer(int position, bool byEnter);

    QWidget *FocusTarget() const;
    QStringList StatusTexts() const;
    int DownButton() const; // position of the down scale button, 0 when none

    // Calls of the recording layer, each as "Name(arg, arg, ...)".
    QStringList CallTexts() const;
};
