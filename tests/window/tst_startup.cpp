// Start-up and lock-down of the workstation, the key table by screen mode,
// every way to close, the About command, and the pointer moves.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QWindow>

#include <functional>

namespace {
// These texts are compared with the calls that TRecordingOs writes down. TaskbarText comes first
// because the two ShowWindow texts are built from it, and constants of one file are initialized
// from top to bottom.
const QString TaskbarText = QString::number(TRecordingOs::TaskbarHandle);
const QString FindTaskbarCall = QStringLiteral("FindWindowA(Shell_TrayWnd, (null))");
// The second argument is the Win32 show command: 5 is SW_SHOW and 0, in the next text, is SW_HIDE.
const QString ShowTaskbarCall = QStringLiteral("ShowWindow(%1, 5)").arg(TaskbarText);
const QString HideTaskbarCall = QStringLiteral("ShowWindow(%1, 0)").arg(TaskbarText);

// Hands every event of the objects it watches to a function.
class TEventWatch : public QObject
{
public:
    // The caller puts the watch on each object with installEventFilter(). What the function
    // captures by reference must outlive the watch, so the tests declare those locals before it.
    explicit TEventWatch(std::function<void(QObject *, QEvent *)> seen) : m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_seen(watched, event);
        // False passes the event on to the watched object, so that watching changes nothing in the
        // run; true would swallow it.
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};
} // namespace

// Each test drives one whole program run, m_run: it sends keys, clicks, commands or posted events
// and then reads the outcome from the form, the About box, the globals and the list of recorded
// system calls. init() makes a new run before each test and each data row, so none inherits a
// closed form or an old call list. Tests of the time before the first frame throw that run away
// and make one that is not yet shown. A test that compares all the calls of a single step clears
// the list just before that step.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<TProgramRun>(); }
    // The old run must be gone before init() makes the next one, since both would use the same
    // globals, such as ResultsRecord.
    void cleanup() { m_run.reset(); }

    void formCreateCallsTheSystemInOrder();
    void systemMenuEndsWithTheAboutItem();
    void aboutCommandInEveryMode_data();
    void aboutCommandInEveryMode();
    void aboutTwiceShowsOneBox();
    void aboutBoxEscAndCloseBox();
    void otherSystemCommandsGoToTheDefaultHandling();
    void keysByMode_data();
    void keysByMode();
    void focusedButtonTakesPlainEnter_data();
    void focusedButtonTakesPlainEnter();
    void hiddenControlsTakeNoInput();
    void closeWays_data();
    void closeWays();
    void secondEscQueuedBehindTheFirst();
    void taskbarMissingOrAlreadyHidden();
    void moveMouseTo_data();
    void moveMouseTo();
    void settingsAreReadAgainOnChange();
    void controlsComeAfterTheFirstFrame();
    void controlsComeWhenNeededBeforeTheFirstFrame_data();
    void controlsComeWhenNeededBeforeTheFirstFrame();
    void panelsAreShownOnceTheWindowIs();
    void noControlsForAWindowClosedAfterItsFirstFrame();

private:
    // Closes the form in the way named by a row of closeWays_data(). A name it does not know
    // leaves the form open, and closeWays() then fails.
    void Close(const QString &how);
    std::unique_ptr<TProgramRun> m_run;
};

// Looks at what init() has already caused: nothing is cleared first, so the list begins with the
// first call of the run.
void TestStartup::formCreateCallsTheSystemInOrder()
{
    const QString window = QString::number(m_run->Form->Handle());
    const QString menu = QString::number(m_run->Form->Handle() + TRecordingOs::MenuHandleOffset);
    // The whole list is compared, so an added, missing or swapped call fails. The separator goes
    // into the menu before the About item, and the taskbar can be hidden only after its handle has
    // been found.
    QCOMPARE(m_run->CallTexts(), QStringList({
                                     QStringLiteral("LoadKeyboardLayoutA(00000409, 1)"),
                                     QStringLiteral("GetSystemMenu(%1, 0)").arg(window),
                                     QStringLiteral("InsertMenuA(%1, 65535, 2048, 1025, )").arg(menu),
                                     QStringLiteral("InsertMenuA(%1, 65535, 1024, 1025, О программе)").arg(menu),
                                     FindTaskbarCall,
                                     HideTaskbarCall,
                                 }));
    QCOMPARE(m_run->Os.ActiveLayout, QStringLiteral("00000409"));
    QVERIFY(!m_run->Os.TaskbarVisible);
    QVERIFY(!Armed);
    // The record exists from the start but holds no entries. The pointer is tested first, so that
    // a missing record fails the check instead of crashing it.
    QVERIFY(ResultsRecord && ResultsRecord->Count() == 0);
}

void TestStartup::systemMenuEndsWithTheAboutItem()
{
    // A failed QVERIFY returns from the test, so the lines below can use the pointer and, after
    // the size check, count three items back from the end.
    const TSystemMenuModel *menu = m_run->Os.SystemMenuOf(m_run->Form->Handle());
    QVERIFY(menu);
    const auto &items = menu->Items();
    QVERIFY(items.size() >= 3);
    QVERIFY(items[items.size() - 2].Separator);
    QCOMPARE(items.last().Command, Os::UINT_PTR(1025));
    QCOMPARE(items.last().Text, QStringLiteral("О программе"));
    // The two added items follow the system's own: counted from the end, the order is About,
    // separator, Close.
    QCOMPARE(items[items.size() - 3].Command, Os::UINT_PTR(Os::ScClose));
}

void TestStartup::aboutCommandInEveryMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("start") << int(smStart);
    QTest::newRow("registration") << int(smRegistration);
    QTest::newRow("survey") << int(smSurvey);
    QTest::newRow("finished") << int(smFinished);
}

void TestStartup::aboutCommandInEveryMode()
{
    QFETCH(int, mode);
    // The mode is set directly, without the steps that normally lead to it. The list is cleared
    // afterwards, so that it holds only the calls of the About command.
    m_run->Form->SetScreenMode(mode);
    m_run->Os.Calls.clear();
    m_run->ChooseAbout();
    QVERIFY(m_run->About->isVisible());
    // Not modal, so the form keeps taking input while the box is open.
    QVERIFY(!m_run->About->isModal());
    QCOMPARE(m_run->Form->ScreenMode(), mode); // opening the box changes nothing else
    // The command still goes on to the default handling, unmasked.
    QCOMPARE(m_run->CallTexts(),
             QStringList({QStringLiteral("DefWindowProcA(%1, 274, 1025, 0)").arg(m_run->Form->Handle())}));
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint offset = m_run->About->frameGeometry().center() - screen.center();
    // One pixel either way is allowed because QRect::center() works in whole pixels: for a width
    // of 1024 starting at 0 it gives 511, not 511.5.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
}

void TestStartup::aboutTwiceShowsOneBox()
{
    m_run->ChooseAbout();
    // Moving the box off centre tells the cases apart: a second box, or the first one centred
    // anew, would not stand at (10, 10).
    m_run->About->move(10, 10);
    m_run->ChooseAbout();
    QVERIFY(m_run->About->isVisible());
    QCOMPARE(m_run->About->pos(), QPoint(10, 10));
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Hidden boxes are not counted, so this proves that one box is on the screen, not that only
    // one was ever made.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<TAboutBox *>(w) && w->isVisible(); }),
             1);
}

void TestStartup::aboutBoxEscAndCloseBox()
{
    TForm1 *f = m_run->Form;
    m_run->ChooseAbout();
    // The box has no cancel button: Esc (to its focused OK button, which
    // leaves the key to the box) leaves it open and changes nothing.
    QTest::keyClick(m_run->About->OKButton, Qt::Key_Escape);
    QVERIFY(m_run->About->isVisible());
    QVERIFY(!f->IsClosed());
    QVERIFY(f->GroupBoxUser->isHidden());
    // Its close box only hides it: registration is not uncovered, and the
    // box opens again and confirms as usual.
    QVERIFY(m_run->About->close());
    QVERIFY(!m_run->About->isVisible());
    QVERIFY(f->GroupBoxUser->isHidden());
    QCOMPARE(f->ScreenMode(), int(smStart));
    QVERIFY(!f->IsClosed());
    m_run->ChooseAbout();
    QVERIFY(m_run->About->isVisible());
    // Closing must not have used the box up: it is OK, not the close box, that takes the program
    // from the start screen to registration.
    m_run->ConfirmAbout();
    QVERIFY(!f->GroupBoxUser->isHidden());
    QCOMPARE(f->ScreenMode(), int(smRegistration));
}

void TestStartup::otherSystemCommandsGoToTheDefaultHandling()
{
    m_run->Os.Calls.clear();
    m_run->Os.ChooseSystemCommand(m_run->Form->Handle(), Os::ScMinimize);
    QVERIFY(!m_run->About->isVisible());
    QCOMPARE(m_run->CallTexts(),
             QStringList({QStringLiteral("DefWindowProcA(%1, 274, 61472, 0)").arg(m_run->Form->Handle())}));
    // 1025 with its low bits masked off is no About command.
    m_run->Os.ChooseSystemCommand(m_run->Form->Handle(), 1024);
    // 0x401 & 0xFFF0 is 0x400, which is 1024. A form that looked only at the masked value could
    // not tell this command from About.
    QVERIFY(!m_run->About->isVisible());
}

void TestStartup::keysByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected"); // "close", "enter" (entry step ran), "nothing"

    // Modifiers travel through the table as int, the type of the column; keysByMode() turns them
    // back into Qt::KeyboardModifiers.
    const int none = Qt::NoModifier;
    QTest::newRow("start Esc closes") << int(smStart) << int(Qt::Key_Escape) << none << "close";
    QTest::newRow("start Shift+Esc closes") << int(smStart) << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << "close";
    QTest::newRow("registration Esc closes") << int(smRegistration) << int(Qt::Key_Escape) << none << "close";
    QTest::newRow("registration Enter") << int(smRegistration) << int(Qt::Key_Return) << none << "enter";
    QTest::newRow("registration keypad Enter")
        << int(smRegistration) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "enter";
    QTest::newRow("registration Ctrl+Enter") << int(smRegistration) << int(Qt::Key_Return) << int(Qt::ControlModifier) << "enter";
    QTest::newRow("registration Alt+Enter") << int(smRegistration) << int(Qt::Key_Return) << int(Qt::AltModifier) << "enter";
    QTest::newRow("registration Shift+Enter") << int(smRegistration) << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "enter";
    QTest::newRow("registration letter") << int(smRegistration) << int(Qt::Key_A) << none << "nothing";
    QTest::newRow("survey Esc") << int(smSurvey) << int(Qt::Key_Escape) << none << "nothing";
    QTest::newRow("finished Esc") << int(smFinished) << int(Qt::Key_Escape) << none << "nothing";
    QTest::newRow("finished Enter") << int(smFinished) << int(Qt::Key_Return) << none << "nothing";
    QTest::newRow("mode 3 Esc") << 3 << int(Qt::Key_Escape) << none << "nothing";
    // -1 lies below the first screens: a form that closed for every mode up to registration,
    // instead of for the exact modes, would fail here.
    QTest::newRow("mode -1 Esc") << -1 << int(Qt::Key_Escape) << none << "nothing";
    QTest::newRow("mode -1 Enter") << -1 << int(Qt::Key_Return) << none << "nothing";
}

// Each row begins from the same armed registration and only then switches the mode, so the rows
// differ in nothing but mode and key. The three outcomes are told apart by whether the form
// closed, where the focus went and whether the system was called.
void TestStartup::keysByMode()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    // Registration armed and the code box focused: the entry step moves the
    // focus to the name box when the name is missing.
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    m_run->TypeText(m_run->Form->EditUser, QStringLiteral("K1"));
    // The entry step is recognized below by the focus moving to EditPassword, so a row proves
    // something only if the focus is elsewhere now.
    QCOMPARE(QApplication::focusWidget(), m_run->Form->EditUser);
    m_run->Form->SetScreenMode(mode);
    m_run->Os.Calls.clear();

    m_run->PressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Checked in every row, so a key meant for the entry step or for nothing must also leave the
    // form open.
    QCOMPARE(m_run->Form->IsClosed(), expected == QLatin1String("close"));
    if (expected == QLatin1String("enter"))
        QCOMPARE(QApplication::focusWidget(), m_run->Form->EditPassword);
    if (expected == QLatin1String("nothing")) {
        QCOMPARE(QApplication::focusWidget(), m_run->Form->EditUser);
        // No system call at all: a close would have left at least its two taskbar calls here.
        QVERIFY(m_run->Os.Calls.isEmpty());
        QCOMPARE(m_run->Form->ScreenMode(), mode);
    }
}

void TestStartup::focusedButtonTakesPlainEnter_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("Enter") << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::KeypadModifier) << true;
    QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Enter") << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Enter") << int(Qt::AltModifier) << false;
}

void TestStartup::focusedButtonTakesPlainEnter()
{
    QFETCH(int, modifiers);
    QFETCH(bool, clicks);
    TForm1 *f = m_run->Form;
    // Confirming the About box leaves the focus in the code box, from which the Tab presses below
    // are counted.
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    // Tab to BtnExit (code box, name box, Enter button, Exit button).
    m_run->PressKey(Qt::Key_Tab);
    m_run->PressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->BtnEnter);
    m_run->PressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->BtnExit);
    // The spy counts clicks apart from the closing they cause, so a click without a close and a
    // close without a click would both be noticed.
    QSignalSpy exitClicks(f->BtnExit, &QPushButton::clicked);
    // Keypad Enter is a key of its own in Qt, Key_Enter with KeypadModifier; the one on the main
    // block is Key_Return.
    m_run->PressKey(modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return,
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(exitClicks.count(), clicks ? 1 : 0);
    QCOMPARE(f->IsClosed(), clicks);
    if (!clicks) {
        // With Shift, Ctrl or Alt the key is the form's: the entry step
        // finds the boxes empty and goes to the name box.
        QCOMPARE(QApplication::focusWidget(), f->EditPassword);
    }
}

void TestStartup::hiddenControlsTakeNoInput()
{
    // Before the About box uncovers them, the registration controls are
    // hidden: events that still reach them (queued, sent straight to them)
    // do nothing.
    TForm1 *f = m_run->Form;
    // If the controls were already uncovered the test would prove nothing, so that is ruled out
    // first.
    QVERIFY(f->BtnExit->isHidden() && f->GroupBoxUser->isHidden());
    QSignalSpy exitClicks(f->BtnExit, &QPushButton::clicked);
    const QPointF centre = QRectF(f->BtnExit->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, f->BtnExit->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent() hands the event to the button at once, past the window's routing, which would
    // not pick a hidden control for a mouse event.
    QApplication::sendEvent(f->BtnExit, &press);
    // A button clicks on release, not on press, so both are needed to try a whole click; the same
    // holds for the space key below.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, f->BtnExit->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f->BtnExit, &release);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(f->BtnExit, &space);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(f->BtnExit, &spaceUp);
    m_run->TypeText(f->EditUser, QStringLiteral("K1"));
    // Text from an input method arrives as a commit event instead of key presses, a second way
    // into the box that must be closed as well.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Иванов"));
    QApplication::sendEvent(f->EditPassword, &commit);

    QCOMPARE(exitClicks.count(), 0);
    QVERIFY(!f->IsClosed());
    QCOMPARE(f->EditUser->text(), QString());
    QCOMPARE(f->EditPassword->text(), QString());
}

void TestStartup::Close(const QString &how)
{
    TForm1 *f = m_run->Form;
    if (how == QLatin1String("Esc in mode 0")) {
        m_run->PressKey(Qt::Key_Escape);
    } else if (how == QLatin1String("Esc in mode 1")) {
        m_run->ChooseAbout();
        m_run->ConfirmAbout();
        m_run->PressKey(Qt::Key_Escape);
    } else if (how == QLatin1String("BtnExit")) {
        m_run->ChooseAbout();
        m_run->ConfirmAbout();
        m_run->Click(f->BtnExit);
    } else if (how == QLatin1String("close request")) {
        // Esc does nothing on the survey and finished screens, so these last two ways check that
        // the window can still be closed from there.
        f->SetScreenMode(smSurvey);
        f->close();
    } else if (how == QLatin1String("system menu Close")) {
        f->SetScreenMode(smFinished);
        m_run->Os.ChooseSystemCommand(f->Handle(), Os::ScClose);
    }
}

void TestStartup::closeWays_data()
{
    QTest::addColumn<QString>("how");
    // The name of the row is also its data: Close() compares it word for word, so a new way needs
    // the same text in both places.
    for (const char *how : {"Esc in mode 0", "Esc in mode 1", "BtnExit", "close request", "system menu Close"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void TestStartup::closeWays()
{
    QFETCH(QString, how);
    m_run->Os.Calls.clear();
    Close(how);
    QVERIFY(m_run->Form->IsClosed());
    QVERIFY(!m_run->Form->isVisible());
    QVERIFY(m_run->Os.TaskbarVisible);
    const QStringList calls = m_run->CallTexts();
    // Only the last two calls are compared, because some ways record others first, such as the
    // command that opens the About box. The taskbar must be looked up again and then shown as the
    // last call of all.
    QCOMPARE(calls.mid(calls.size() - 2), QStringList({FindTaskbarCall, ShowTaskbarCall}));
    QVERIFY(!ResultsRecord);
    // Exactly one release, although earlier rows closed their forms too: the count starts anew
    // with each run.
    QCOMPARE(ResultsRecordReleases, 1);
}

void TestStartup::secondEscQueuedBehindTheFirst()
{
    // Two Esc presses and a late close request queue up before the first is handled.
    TForm1 *f = m_run->Form;
    for (int i = 0; i < 2; ++i) {
        // The queue takes over posted events and deletes them after delivery, so they must be made
        // with new, never on the stack.
        QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    }
    QCoreApplication::postEvent(f, new QCloseEvent);
    m_run->Os.Calls.clear();
    // All five events are handled here: the first Esc closes the form, and the four behind it
    // reach a form that is already closed.
    QCoreApplication::processEvents();
    QVERIFY(f->IsClosed());
    QCOMPARE(ResultsRecordReleases, 1);
    // A close carried out twice would show the taskbar twice, just as it would release the record
    // twice.
    QCOMPARE(m_run->CallTexts().count(ShowTaskbarCall), 1);
}

void TestStartup::taskbarMissingOrAlreadyHidden()
{
    // Already hidden before start: shown at close all the same.
    m_run->Os.TaskbarVisible = false;
    m_run->PressKey(Qt::Key_Escape);
    QVERIFY(m_run->Os.TaskbarVisible);
    // No taskbar at all: start and close go on.
    m_run.reset();
    // make_unique runs before the assignment frees the old object, so without the reset() above
    // two runs would exist for a moment and share the globals.
    m_run = std::make_unique<TProgramRun>();
    m_run->Os.HasTaskbar = false;
    m_run->PressKey(Qt::Key_Escape);
    QVERIFY(m_run->Form->IsClosed());
    // The lookup yields handle 0 and ShowWindow is still called with it; the close does not stop
    // there.
    QCOMPARE(m_run->CallTexts().last(), QStringLiteral("ShowWindow(0, 5)"));
}

// Each expected coordinate is 65535 divided by the screen size and multiplied by the pixel, then
// rounded to the nearest integer, halves to the even one. In the last row 65535 / 640 * 1000 =
// 102398.4375 and 65535 / 480 * 580 = 79188.125, both rounded down. The first argument, 32769, is
// 0x8000 + 1, the Win32 flags for an absolute position and a move.
void TestStartup::moveMouseTo_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("event");
    // 65535 / 1024 * 512 = 32767.5: the half goes to the even neighbour.
    // 65535 / 768 * 580 = 49492.578125: rounded up.
    QTest::newRow("1024x768 onto the scale") << 1024 << 768 << 512 << 580 << "mouse_event(32769, 32768, 49493, 0, 0)";
    QTest::newRow("1024x768 corner") << 1024 << 768 << 0 << 0 << "mouse_event(32769, 0, 0, 0, 0)";
    QTest::newRow("1920x1080 corner") << 1920 << 1080 << 0 << 0 << "mouse_event(32769, 0, 0, 0, 0)";
    // 65535 / 1280 * 512 = 26214 exactly; 65535 / 1024 * 580 = 37119.43...
    QTest::newRow("1280x1024 onto the scale") << 1280 << 1024 << 512 << 580 << "mouse_event(32769, 26214, 37119, 0, 0)";
    // 65535 / 1024 * 1536 = 98302.5: the half goes down to the even neighbour.
    QTest::newRow("half to even, downwards") << 1024 << 768 << 1536 << 0 << "mouse_event(32769, 98302, 0, 0, 0)";
    // Not clamped: beyond the right edge of a small screen.
    QTest::newRow("640x480 past the edge") << 640 << 480 << 1000 << 580 << "mouse_event(32769, 102398, 79188, 0, 0)";
}

void TestStartup::moveMouseTo()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, event);
    // The recording system answers GetSystemMetrics from these two fields, so each row can have a
    // screen of its own.
    m_run->Os.ScreenWidth = width;
    m_run->Os.ScreenHeight = height;
    m_run->Os.Calls.clear();
    m_run->Form->MoveMouseTo(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    // Width (0) is asked for first, then height (1), and a single event follows. A form that kept
    // the sizes from an earlier moment would leave out both questions and fail.
    QCOMPARE(m_run->CallTexts(),
             QStringList({QStringLiteral("GetSystemMetrics(0)"), QStringLiteral("GetSystemMetrics(1)"), event}));
}

void TestStartup::settingsAreReadAgainOnChange()
{
    TFormatSettings changed;
    changed.TimeSeparator = QStringLiteral(".").toStdString();
    changed.TwelveHourClock = true;
    // The run's own system and clock are passed again along with a new settings reader. The reader
    // captures changed by value, so it stays usable after the local variable is gone.
    UsePlatform({&m_run->Os, &m_run->Clock, [changed] { return changed; }, nullptr});
    m_run->Os.AnnounceSettingsChange();
    // The global must hold the new values as soon as the announcement returns, since the test
    // processes no events in between.
    QCOMPARE(FormatSettings.TimeSeparator, std::string("."));
    QVERIFY(FormatSettings.TwelveHourClock);
}

// Test functions defined below this line still take part, because the class is declared in full
// above. The moc include is needed in this place because the Q_OBJECT class lives in a .cpp file,
// not in a header.
TORVEL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"

void TestStartup::controlsComeAfterTheFirstFrame()
{
    // The run from init() has to go before another is made. The new one is not shown, which leaves
    // the time before its first frame open to checks.
    m_run.reset();
    m_run = std::make_unique<TProgramRun>(nullptr, false);
    TForm1 *f = m_run->Form;
    QVERIFY(!f->ControlsCreated());
    QVERIFY(!m_run->About->OKButton);
    QVERIFY(!f->findChild<QWidget *>(QStringLiteral("gbInstr")));
    f->show();
    // The controls are made from the event loop, so QTRY_VERIFY keeps it running until they exist
    // or the time is up.
    QTRY_VERIFY(f->ControlsCreated());
    QVERIFY(m_run->About->OKButton);
    // The start screen as it was: nothing of the registration shows, the survey
    // panel's controls are shown behind it.
    for (QWidget *hidden : {static_cast<QWidget *>(f->GroupBoxUser), static_cast<QWidget *>(f->GroupBoxPasswrd),
                            static_cast<QWidget *>(f->BtnEnter), static_cast<QWidget *>(f->BtnExit)})
        QVERIFY(hidden->isHidden());
    // isVisible() asks whether a widget and its parents are shown, not whether another widget
    // covers it, so it holds for controls behind the start panel.
    for (QWidget *shown : {static_cast<QWidget *>(f->gbInstr), static_cast<QWidget *>(f->mInstruction),
                           static_cast<QWidget *>(f->bbContinue), static_cast<QWidget *>(f->sbShotInstr),
                           static_cast<QWidget *>(f->gbQuestions), static_cast<QWidget *>(f->ceFactor1),
                           static_cast<QWidget *>(f->meFactor2)})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    QCOMPARE(f->ScreenMode(), int(smStart));
}

void TestStartup::controlsComeWhenNeededBeforeTheFirstFrame_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("About command") << "about";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "esc";
}

void TestStartup::controlsComeWhenNeededBeforeTheFirstFrame()
{
    QFETCH(QString, how);
    m_run.reset();
    m_run = std::make_unique<TProgramRun>(nullptr, false);
    TForm1 *f = m_run->Form;
    // The form is not shown yet, so the key goes straight to its handler instead of through a
    // window.
    WORD key = how == QLatin1String("esc") ? VK_ESCAPE : VK_RETURN;
    if (how == QLatin1String("about"))
        m_run->ChooseAbout();
    else
        f->FormKeyDown(f, key, 0);
    // Whatever needed the controls must have made them within the call: the test runs no event
    // loop before this check that could have done it later.
    QVERIFY(f->ControlsCreated());
    if (how == QLatin1String("about")) {
        QVERIFY(m_run->About->isVisible());
        m_run->ConfirmAbout();
        QCOMPARE(f->ScreenMode(), int(smRegistration));
        // isVisibleTo(f) leaves the form's own state out of the answer; plain isVisible() is false
        // for a child of a window that is not shown.
        QVERIFY(f->GroupBoxUser->isVisibleTo(f));
    } else if (how == QLatin1String("enter")) {
        QCOMPARE(f->ScreenMode(), int(smStart)); // the entry boxes are not uncovered yet
        QVERIFY(f->GroupBoxUser->isHidden());
    } else {
        QVERIFY(f->IsClosed());
    }
}

// The first show of a widget starts the toolkit's accessibility bridge, which
// waits for the session bus: the panels are shown only once the window is on
// the screen, so that the wait falls while the window manager takes it. The
// screen is the same: both panels shown.
void TestStartup::panelsAreShownOnceTheWindowIs()
{
    m_run.reset();
    m_run = std::make_unique<TProgramRun>(nullptr, false);
    TForm1 *f = m_run->Form;
    QStringList shows;
    // The function uses shows and f by reference. The watch is declared after them, so it is
    // destroyed first and takes its filters with it.
    TEventWatch watch([&](QObject *watched, QEvent *event) {
        if (event->type() == QEvent::Show) {
            // windowHandle() is null until the native window has been created, and that counts as
            // not visible.
            const bool windowVisible = f->windowHandle() && f->windowHandle()->isVisible();
            shows << watched->objectName() + (windowVisible ? QStringLiteral(" after") : QStringLiteral(" before"));
        }
    });
    f->installEventFilter(&watch);
    f->PaPassword->installEventFilter(&watch);
    f->paTest->installEventFilter(&watch);
    f->showMaximized();
    // The test processes no events between the call and this check, so the panels must be shown
    // inside showMaximized() itself, not in some later turn of the event loop.
    QCOMPARE(shows, QStringList({QStringLiteral("Form1 before"), QStringLiteral("PaPassword after"),
                                 QStringLiteral("paTest after")}));
    QVERIFY(f->PaPassword->isVisible() && f->paTest->isVisible());
    // Hidden and shown again (a minimized window restored): the panels come with it.
    f->hide();
    f->showMaximized();
    QVERIFY(f->PaPassword->isVisible() && f->paTest->isVisible());
    QTRY_VERIFY(f->ControlsCreated());
}

// Closed in the turn of the event loop right after its first frame (a quit
// asked for then closes every window first), the window makes no controls:
// they would only hold up the program's end. Shown again, its next frame
// makes them.
void TestStartup::noControlsForAWindowClosedAfterItsFirstFrame()
{
    m_run.reset();
    m_run = std::make_unique<TProgramRun>(nullptr, false);
    TForm1 *f = m_run->Form;
    bool painted = false;
    TEventWatch closeAfterFrame([&](QObject *, QEvent *event) {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            // A zero timer fires in a later turn of the event loop, so the close does not run
            // inside the painting that set it off. The flag above keeps further frames from
            // starting another timer.
            QTimer::singleShot(0, f, [f] { f->close(); });
        }
    });
    f->PaPassword->installEventFilter(&closeAfterFrame);
    f->show();
    QTRY_VERIFY(painted);
    QTRY_VERIFY(f->isHidden());
    // Controls already queued for creation would appear during this time; without the wait the
    // next check could pass merely by coming too early.
    QTest::qWait(50);
    QVERIFY(!f->ControlsCreated());
    QVERIFY(!m_run->About->OKButton);
    f->PaPassword->removeEventFilter(&closeAfterFrame);
    f->show();
    // The close put the creation off without cancelling it for good.
    QTRY_VERIFY(f->ControlsCreated());
    QVERIFY(m_run->About->OKButton);
}
