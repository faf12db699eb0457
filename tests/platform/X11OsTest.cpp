// The X11 services against a private Xvfb server: what each call does to the
// server, seen from a connection of the test's own.
#include "platform/os/OsChoice.h"
#include "platform/os/RecordingOs.h"
#include "platform/x11/DockSearch.h"
#include "tests/support/PopupChooser.h"
#include "tests/support/SinkLog.h"
#include "tests/support/XvfbFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// After Qt's headers: Xlib's macros (None, Bool, ...) would clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "platform/x11/ErrorTrap.h"

extern char **environ;

// Qt on xcb tries the session bus, which is missing here, and libdbus keeps
// a buffer of that attempt to the end; the sanitizer build need not report it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {
using namespace Os;

class X11Os : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TXvfb>();
        if (!s_server->Start(1024, 768)) {
            s_skipReason = s_server->Error() + ": the X11 services are not tested here";
            return;
        }
        s_haveKeymap = !FindOnPath("setxkbmap").empty() && SetKeymap();
        setenv("DISPLAY", s_server->DisplayName().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "x11os_tests";
        static char *argv[] = {name, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
        s_os = CreateOsServices();
    }

    static void TearDownTestSuite()
    {
        s_os.reset();
        s_app.reset(); // before its server goes
        s_server.reset();
    }

    void SetUp() override
    {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
    }

    static bool SetKeymap()
    {
        return RunProgram({"setxkbmap", "-display", s_server->DisplayName(), "-layout", "us,ru"}) ==
               0;
    }
    static const std::string &Display() { return s_server->DisplayName(); }

    static inline std::unique_ptr<TXvfb> s_server;
    static inline std::unique_ptr<QApplication> s_app;
    static inline std::unique_ptr<TOsServices> s_os;
    static inline std::string s_skipReason;
    static inline bool s_haveKeymap = false;
};

TEST_F(X11Os, XcbGetsTheRealServicesAndTheScreenSize)
{
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(dynamic_cast<TRecordingOs *>(s_os.get()), nullptr);
    EXPECT_EQ(s_os->GetSystemMetrics(SmCxScreen), 1024);
    EXPECT_EQ(s_os->GetSystemMetrics(SmCyScreen), 768);
}

TEST_F(X11Os, WithoutDocksThereIsNoTaskbarAndNothingHappens)
{
    TFakeTopLevel ordinary(Display(), "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(ordinary.WaitForMapState(MapStateViewable));
    const Os::HWND taskbar = s_os->FindWindowA("Shell_TrayWnd", nullptr);
    EXPECT_EQ(taskbar, 0u);
    EXPECT_FALSE(s_os->ShowWindow(taskbar, SwHide));
    EXPECT_FALSE(s_os->ShowWindow(taskbar, SwShow));
    EXPECT_EQ(ordinary.MapState(), MapStateViewable);
}

TEST_F(X11Os, TaskbarIsTheDockWindowsHiddenAndShownAgain)
{
    TFakeTopLevel dock(Display());
    TFakeTopLevel ordinary(Display(), "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(dock.WaitForMapState(MapStateViewable));
    ASSERT_TRUE(ordinary.WaitForMapState(MapStateViewable));

    const Os::HWND taskbar = s_os->FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, 0u);
    EXPECT_EQ(s_os->FindWindowA("Notepad", nullptr), 0u);
    EXPECT_TRUE(s_os->ShowWindow(taskbar, SwHide)); // it was visible
    EXPECT_EQ(dock.MapState(), MapStateUnmapped);
    EXPECT_EQ(ordinary.MapState(), MapStateViewable);

    // At close the program looks for it again, while it is hidden.
    const Os::HWND again = s_os->FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(s_os->ShowWindow(again, SwShow)); // it was hidden
    EXPECT_EQ(dock.MapState(), MapStateViewable);
}

// The error trap around the services' requests: what was sent under it has
// reached the server when it ends, its errors swallowed; with nothing left
// unanswered (after a reply, or after the previous trap's sync) it sends no
// sync of its own, which would be a round trip to the server for nothing.
TEST_F(X11Os, ErrorTrapSyncsOnlyWhatIsUnanswered)
{
    ::Display *display = XOpenDisplay(Display().c_str());
    ::Display *other = XOpenDisplay(Display().c_str());
    ASSERT_TRUE(display && other);
    const Atom property = XInternAtom(display, "_TORVEL12_TRAP_TEST", False); // a reply: all answered
    unsigned long sent = NextRequest(display);
    {
        TErrorTrap idle(display);
    }
    EXPECT_EQ(NextRequest(display), sent) << "a trap with nothing to sync sent requests";

    {
        TErrorTrap trap(display);
        static const unsigned char value[] = "1";
        XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8, PropModeReplace, value, 1);
        XMapWindow(display, 0x1FFFFFFF); // no such window: its error is the trap's
        EXPECT_TRUE(HasUnansweredRequests(display));
    }
    EXPECT_FALSE(HasUnansweredRequests(display));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, DefaultRootWindow(other), property, 0, 4, False, XA_STRING, &type, &format,
                                 &count, &after, &data),
              Success);
    EXPECT_EQ(count, 1u) << "the change had not reached the server when the trap ended";
    XFree(data);

    sent = NextRequest(display);
    {
        TErrorTrap afterSync(display);
    }
    EXPECT_EQ(NextRequest(display), sent);
    XDeleteProperty(display, DefaultRootWindow(display), property);
    XCloseDisplay(other);
    XCloseDisplay(display);
}

TEST_F(X11Os, DocksInWindowManagerFramesAreHiddenAndShownAgain)
{
    if (FindOnPath("openbox").empty())
        GTEST_SKIP() << "openbox is not on PATH: docks in window manager frames are not tested";
    TBackgroundProgram windowManager;
    ASSERT_TRUE(windowManager.Start({"openbox", "--sm-disable"}));
    ASSERT_TRUE(WaitForWindowManager(Display()));

    // A manager just started may take its time with the first window it
    // frames on a loaded machine: the wait ends as soon as it is framed.
    TFakeTopLevel dock(Display());
    ASSERT_TRUE(dock.WaitForReparented(true, 20000));
    ASSERT_TRUE(dock.WaitForMapState(MapStateViewable));

    const Os::HWND taskbar = s_os->FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, 0u);
    s_os->ShowWindow(taskbar, SwHide);
    EXPECT_TRUE(dock.WaitForMapState(MapStateUnmapped));
    // The manager lets go of it (a map request while it is still busy with the
    // frame would be lost; the program's close comes much later than this).
    EXPECT_TRUE(dock.WaitForReparented(false));

    const Os::HWND again = s_os->FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(again, 0u);
    s_os->ShowWindow(again, SwShow);
    EXPECT_TRUE(dock.WaitForMapState(MapStateViewable));
    windowManager.Stop();
}

// The search at the program's start, on its own connection and thread: the
// docks (a marked one too, hidden), each with its mark, and not the other
// windows; handed over once, and only for the display it was made on.
TEST_F(X11Os, SearchAtStartFindsTheDocksAndTheirMarks)
{
    TXClient x(Display());
    ASSERT_TRUE(x.IsOpen());
    TFakeTopLevel plain(Display());
    TFakeTopLevel marked(Display());
    TFakeTopLevel ordinary(Display(), "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(plain.WaitForMapState(MapStateViewable));
    ASSERT_TRUE(marked.WaitForMapState(MapStateViewable));
    const std::string mark = "elsewhere.example 1 1";
    const Atom markAtom = XInternAtom(x.Get(), "_TORVEL12_HIDDEN_BY", False);
    XChangeProperty(x.Get(), marked.Id(), markAtom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(mark.data()), static_cast<int>(mark.size()));
    XUnmapWindow(x.Get(), marked.Id());
    XSync(x.Get(), False);
    ASSERT_TRUE(marked.WaitForMapState(MapStateUnmapped));

    TDockSearch search;
    EXPECT_FALSE(TakeDockSearch(Display(), search)); // none started yet
    StartDockSearch(Display());
    EXPECT_FALSE(TakeDockSearch(":99999", search));
    ASSERT_TRUE(TakeDockSearch(Display(), search));
    ASSERT_EQ(search.Docks.size(), search.Marks.size());
    std::map<unsigned long, std::string> found;
    for (std::size_t i = 0; i < search.Docks.size(); ++i)
        found[search.Docks[i]] = search.Marks[i];
    EXPECT_EQ(found, (std::map<unsigned long, std::string>{{plain.Id(), ""}, {marked.Id(), mark}}));
    EXPECT_TRUE(search.GuardTried);
    EXPECT_FALSE(TakeDockSearch(Display(), search)); // handed over once

    // A display where no server answers: nothing to hand over.
    StartDockSearch(":99999");
    EXPECT_FALSE(TakeDockSearch(":99999", search));
}

TEST_F(X11Os, KeyboardLayoutsAreTheKeymapsGroups)
{
    if (!s_haveKeymap)
        GTEST_SKIP() << "setxkbmap could not set the us,ru keymap";
    TXClient x(Display());
    ASSERT_TRUE(x.IsOpen());
    x.LockKeyboardGroup(0);

    const struct
    {
        const char *Klid;
        Os::UINT Flags;
        Os::HKL Result;
        int Group; // afterwards
    } steps[] = {
        {"00000419", KlfActivate, 0x04190419, 1},
        {"00000409", KlfActivate, 0x04090409, 0},
        {"00000419", 0, 0x04190419, 0}, // loaded, not activated
        {"00000419", KlfActivate, 0x04190419, 1},
        {"00000407", KlfActivate, 0, 1}, // German: not in the keymap
        {"0000zz09", KlfActivate, 0, 1},
        {nullptr, KlfActivate, 0, 1},
        {"00000409", KlfActivate, 0x04090409, 0},
    };
    for (const auto &step : steps) {
        const char *name = step.Klid ? step.Klid : "(null)";
        EXPECT_EQ(s_os->LoadKeyboardLayoutA(step.Klid, step.Flags), step.Result) << name;
        EXPECT_EQ(x.KeyboardGroup(), step.Group) << name;
    }

    // Without the layout list on the root window the groups' names serve.
    x.DeleteRulesNames();
    EXPECT_EQ(s_os->LoadKeyboardLayoutA("00000419", KlfActivate), 0x04190419u);
    EXPECT_EQ(x.KeyboardGroup(), 1);
    EXPECT_EQ(s_os->LoadKeyboardLayoutA("00000407", KlfActivate), 0u);
    EXPECT_EQ(x.KeyboardGroup(), 1);
    EXPECT_EQ(s_os->LoadKeyboardLayoutA("00000409", KlfActivate), 0x04090409u);
    EXPECT_EQ(x.KeyboardGroup(), 0);
    EXPECT_TRUE(SetKeymap());
}

TEST_F(X11Os, PointerGoesToThePixelTheCoordinatesName)
{
    TXClient x(Display());
    ASSERT_TRUE(x.IsOpen());
    const struct
    {
        Os::DWORD Flags, Dx, Dy;
        int X, Y;
    } moves[] = {
        {MouseEventfMove | MouseEventfAbsolute, 32768, 49494, 512, 580}, // onto the scale
        {MouseEventfMove, static_cast<Os::DWORD>(-12), 20, 500, 600},       // relative
        {MouseEventfMove | MouseEventfAbsolute, 65535, 65535, 1023, 767},
        {MouseEventfAbsolute, 32768, 32768, 1023, 767}, // no move flag: stays
        {MouseEventfMove | MouseEventfAbsolute, 0, 0, 0, 0}, // the end
    };
    for (const auto &move : moves) {
        s_os->mouse_event(move.Flags, move.Dx, move.Dy, 0, 0);
        int px = -1, py = -1;
        ASSERT_TRUE(x.PointerPosition(px, py));
        EXPECT_EQ(px, move.X) << move.Flags << " " << move.Dx << " " << move.Dy;
        EXPECT_EQ(py, move.Y) << move.Flags << " " << move.Dx << " " << move.Dy;
    }
}

TEST_F(X11Os, SystemMenuOpensOnAltSpaceAndRightClickAndDeliversTheChoice)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(400, 200);
    TSinkLog sink;
    const Os::HWND hwnd = s_os->AttachWindow(&window, &sink);
    ASSERT_NE(hwnd, 0u);
    const Os::HMENU menu = s_os->GetSystemMenu(hwnd, 0);
    ASSERT_NE(menu, 0u);
    s_os->InsertMenuA(menu, 0xFFFF, MfSeparator, 1025, "");
    s_os->InsertMenuA(menu, 0xFFFF, MfByPosition, 1025, "О программе");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    {
        TPopupChooser user(1025);
        QTest::keyClick(window.windowHandle(), Qt::Key_Space, Qt::AltModifier);
        ASSERT_TRUE(user.WaitUntilQuiet());
        EXPECT_EQ(user.PopupsSeen, 1);
        ASSERT_GE(user.Items.size(), 3);
        EXPECT_EQ(user.Items.mid(user.Items.size() - 3),
                  (QStringList{"Закрыть\tAlt+F4", "-", "О программе"}));
        EXPECT_EQ(sink.Commands, QVector<Os::UINT>{1025});
        EXPECT_EQ(edit->text(), ""); // the space was taken by the menu
    }
    {
        // On a control: our menu once, neither a second one nor the control's own.
        TPopupChooser user(ScMinimize);
        const QPoint onEdit = edit->mapTo(&window, edit->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, onEdit);
        ASSERT_TRUE(user.WaitUntilQuiet());
        EXPECT_EQ(user.PopupsSeen, 1);
        EXPECT_TRUE(user.Items.contains("О программе"));
        EXPECT_EQ(sink.Commands.back(), ScMinimize);
    }
    {
        TPopupChooser user(ScClose);
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_TRUE(user.WaitUntilQuiet());
        EXPECT_EQ(user.PopupsSeen, 1);
        EXPECT_EQ(sink.Commands.back(), ScClose);
        EXPECT_TRUE(window.isVisible()); // the sink decides; then the default handling
        s_os->DefaultSystemCommand(hwnd, ScClose);
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(sink.SettingsChanges, 0);

    // Detached, the window is left to itself.
    s_os->DetachWindow(hwnd);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        TPopupChooser user(0);
        QTest::keyClick(window.windowHandle(), Qt::Key_Space, Qt::AltModifier);
        ASSERT_TRUE(user.WaitUntilQuiet());
        EXPECT_EQ(user.PopupsSeen, 0);
        EXPECT_EQ(sink.Commands.size(), 3);
    }
}

// With no window manager to say otherwise, the attached window's Motif hints
// keep every function of Qt's but resizing; other windows keep Qt's hints.
TEST_F(X11Os, AttachedWindowsFrameOffersNoResizing)
{
    constexpr long FunctionsFlag = 1, AllFunctions = 1, Resize = 2, Move = 4, Close = 32;
    QWidget attached, other;
    TSinkLog sink;
    const Os::HWND hwnd = s_os->AttachWindow(&attached, &sink);
    for (QWidget *window : {&attached, &other}) {
        window->resize(300, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    TXClient x(Display());
    const std::vector<long> hints = x.LongProperty(attached.winId(), "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 2U);
    EXPECT_TRUE(hints[0] & FunctionsFlag);
    EXPECT_FALSE(hints[1] & AllFunctions);
    EXPECT_FALSE(hints[1] & Resize);
    EXPECT_EQ(hints[1] & (Move | Close), Move | Close);
    const std::vector<long> others = x.LongProperty(other.winId(), "_MOTIF_WM_HINTS");
    ASSERT_GE(others.size(), 2U);
    EXPECT_TRUE(others[1] & Resize);
    s_os->DetachWindow(hwnd);
}

TEST_F(X11Os, OtherWindowsKeepTheirOwnMenus)
{
    QWidget attached, other;
    TSinkLog sink;
    const Os::HWND hwnd = s_os->AttachWindow(&attached, &sink);
    auto *layout = new QVBoxLayout(&other);
    auto *edit = new QLineEdit(&other);
    layout->addWidget(edit);
    other.resize(300, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    TPopupChooser user(0);
    QTest::mouseClick(other.windowHandle(), Qt::RightButton, {},
                      edit->mapTo(&other, edit->rect().center()));
    ASSERT_TRUE(user.WaitUntilQuiet());
    EXPECT_EQ(user.PopupsSeen, 1); // the edit box's own
    EXPECT_FALSE(user.Items.contains("О программе"));
    EXPECT_TRUE(sink.Commands.isEmpty());
    s_os->DetachWindow(hwnd);
}
// A child process of the test, killed and reaped at the end.
class TChildProcess
{
public:
    explicit TChildProcess(const char *program)
    {
        char *argv[] = {const_cast<char *>(program), const_cast<char *>("30"), nullptr};
        if (posix_spawnp(&m_pid, program, nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~TChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;
    pid_t Pid() const { return m_pid; }
    // Killed, and left a zombie (not reaped) when zombie, else reaped.
    void End(bool zombie)
    {
        kill(m_pid, SIGKILL);
        if (zombie) {
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
        } else {
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// The process's start time, field 22 of /proc/PID/stat, read here on its
// own: the fields after the command's name in parentheses, split on blanks.
std::string StartTimeOf(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
    }
    return field;
}

std::string ThisHost()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

enum TMarkOwner { moDeadProcess, moZombie, moReusedPid, moLiveProcess, moOtherHost, moThisProcess, moGarbage };

struct TMarkCase
{
    const char *Name;
    TMarkOwner Owner;
    bool ShownAgain; // as a dock a dead run left hidden; else left as it is
};

// Each case with the docks looked for by the services themselves, and by the
// search at the program's start (PrepareOsServices, DockSearch.h), whose
// marks were read on its own connection and thread before the services were
// made.
class X11OsMarks : public X11Os, public testing::WithParamInterface<std::tuple<TMarkCase, bool>>
{
};

// A hidden dock with a mark, found when the program looks for the taskbar:
// a mark of a run that is gone gets the dock shown again and made this run's;
// a live run's (or one that cannot be checked) leaves it hidden and not this
// run's to show.
TEST_P(X11OsMarks, HiddenDockIsShownOnlyWhenItsRunIsGone)
{
    const TMarkCase &c = std::get<0>(GetParam());
    const bool atStart = std::get<1>(GetParam());
    TXClient x(Display());
    ASSERT_TRUE(x.IsOpen());
    TFakeTopLevel dock(Display());
    ASSERT_TRUE(dock.WaitForMapState(MapStateViewable));
    XUnmapWindow(x.Get(), dock.Id());
    XSync(x.Get(), False);
    ASSERT_TRUE(dock.WaitForMapState(MapStateUnmapped));

    TChildProcess child("sleep");
    ASSERT_GT(child.Pid(), 0);
    const std::string start = StartTimeOf(child.Pid());
    ASSERT_FALSE(start.empty());
    const std::string pid = std::to_string(child.Pid());
    std::string mark;
    switch (c.Owner) {
    case moDeadProcess:
        child.End(false);
        mark = ThisHost() + ' ' + pid + ' ' + start;
        break;
    case moZombie:
        child.End(true);
        mark = ThisHost() + ' ' + pid + ' ' + start;
        break;
    case moReusedPid:
        mark = ThisHost() + ' ' + pid + ' ' + std::to_string(std::stoull(start) + 1);
        break;
    case moLiveProcess:
        mark = ThisHost() + ' ' + pid + ' ' + start;
        break;
    case moOtherHost:
        mark = "elsewhere.example 1 1";
        break;
    case moThisProcess:
        mark = ThisHost() + ' ' + std::to_string(getpid()) + ' ' + StartTimeOf(getpid());
        break;
    case moGarbage:
        mark = "garbage";
        break;
    }
    const Atom markAtom = XInternAtom(x.Get(), "_TORVEL12_HIDDEN_BY", False);
    XChangeProperty(x.Get(), dock.Id(), markAtom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(mark.data()), static_cast<int>(mark.size()));
    XSync(x.Get(), False);

    // Made after the search, as the program makes them after the toolkit's start.
    std::unique_ptr<TOsServices> startedOs;
    if (atStart) {
        StartDockSearch(Display());
        startedOs = CreateOsServices();
    }
    TOsServices &os = atStart ? *startedOs : *s_os;
    if (atStart) {
        TDockSearch left;
        EXPECT_FALSE(TakeDockSearch(Display(), left)) << "the services did not take the search over";
    }
    const Os::HWND taskbar = os.FindWindowA("Shell_TrayWnd", nullptr);
    const bool thisRuns = c.ShownAgain || c.Owner == moThisProcess;
    EXPECT_EQ(taskbar != 0, thisRuns) << mark;
    if (c.ShownAgain) {
        EXPECT_TRUE(dock.WaitForMapState(MapStateViewable)) << mark;
    } else {
        EXPECT_EQ(dock.MapState(), MapStateUnmapped) << mark;
    }
    const auto left = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::string text;
        if (XGetWindowProperty(x.Get(), dock.Id(), markAtom, 0, 64, False, XA_STRING, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            text.assign(reinterpret_cast<const char *>(data), count);
            XFree(data);
        }
        return text;
    };
    EXPECT_EQ(left(), c.ShownAgain ? std::string() : mark);
    // A dock of this run's is mapped and unmarked at its close.
    if (thisRuns) {
        os.ShowWindow(taskbar, SwShow);
        EXPECT_EQ(dock.MapState(), MapStateViewable);
        EXPECT_EQ(left(), "");
    }
}

const TMarkCase MarkCases[] = {
    {"DeadProcess", moDeadProcess, true},   {"Zombie", moZombie, true},
    {"ReusedPid", moReusedPid, true},       {"LiveProcess", moLiveProcess, false},
    {"OtherHost", moOtherHost, false},      {"ThisProcess", moThisProcess, false},
    {"Garbage", moGarbage, false},
};

INSTANTIATE_TEST_SUITE_P(Owners, X11OsMarks, testing::Combine(testing::ValuesIn(MarkCases), testing::Values(false, true)),
                         [](const testing::TestParamInfo<std::tuple<TMarkCase, bool>> &info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "AtStart" : "");
                         });
} // namespace
