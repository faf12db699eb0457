/*
 * Checks two sets of desktop services: TRecordingOs, which notes service calls and answers them
 * from its own state, and the plain Qt ones CreateOsServices gives on the offscreen platform. The
 * tests on the recorder attach a window with a sink, use the handle they get back for menus and
 * commands, then compare the call list, the public state fields and what the sinks heard. A handle
 * works from AttachWindow until DetachWindow, so attaching comes first in each test that needs a
 * window.
 */
#include "platform/os/DesktopOs.h"
#include "platform/os/OsChoice.h"
#include "platform/os/RecordingOs.h"
#include "tests/support/CloseCounter.h"
#include "tests/support/SinkLog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
using namespace Os;
using TCall = TRecordingOs::Call;

// Gives one menu item as text, counted from the end: 0 is the last item, 1 the one before it. A
// separator reads "-", another item "command:text", for example "1025:О программе". fromEnd must
// be smaller than the number of items, since the index is not checked.
QString Last(const TSystemMenuModel &menu, int fromEnd)
{
    const auto &item = menu.Items()[menu.Items().size() - 1 - fromEnd];
    return item.Separator ? QStringLiteral("-") : QString::number(item.Command) + ":" + item.Text;
}

// The program's start and close, call by call: what is kept and what is answered.
TEST(RecordingOs, KeepsTheProgramsCallsAndAnswersThem)
{
    TRecordingOs os;
    QWidget window;
    TSinkLog sink;
    const HWND hwnd = os.AttachWindow(&window, &sink);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(os.HandleOf(&window), hwnd);
    EXPECT_EQ(os.AttachWindow(&window, &sink), hwnd); // the same window, the same handle

    EXPECT_NE(os.LoadKeyboardLayoutA("00000409", KLF_ACTIVATE), 0u);
    const HMENU menu = os.GetSystemMenu(hwnd, 0);
    ASSERT_NE(menu, 0u);
    // MF_SEPARATOR comes without MF_BYPOSITION, so 0xFFFF is not marked as a position here. The
    // separator is still expected at the end of the menu, as the Last checks below show.
    EXPECT_TRUE(os.InsertMenuA(menu, 0xFFFF, MF_SEPARATOR, 1025, ""));
    EXPECT_TRUE(os.InsertMenuA(menu, 0xFFFF, MF_BYPOSITION, 1025, "О программе"));
    const HWND taskbar = os.FindWindowA("Shell_TrayWnd", nullptr);
    EXPECT_EQ(taskbar, TRecordingOs::TaskbarHandle);
    // The answer tells whether the window was visible before the call, not whether the call
    // worked. Hiding a visible taskbar gives true, and showing the hidden one further down gives
    // false.
    EXPECT_TRUE(os.ShowWindow(taskbar, SW_HIDE)); // it was visible
    EXPECT_FALSE(os.TaskbarVisible);
    EXPECT_EQ(os.ActiveLayout, "00000409");
    const TSystemMenuModel *model = os.SystemMenuOf(hwnd);
    ASSERT_TRUE(model);
    EXPECT_EQ(Last(*model, 0), "1025:О программе");
    EXPECT_EQ(Last(*model, 1), "-");
    // The standard Close item must still stand third from the end, which shows that the two
    // insertions went after it and replaced nothing.
    EXPECT_EQ(Last(*model, 2), QString::number(SC_CLOSE) + ":Закрыть\tAlt+F4");

    EXPECT_FALSE(os.ShowWindow(os.FindWindowA("Shell_TrayWnd", nullptr), SW_SHOW));
    EXPECT_TRUE(os.TaskbarVisible);

    // Handles are given out at run time, so the expected arguments are built from the values
    // received above.
    const QString h = QString::number(hwnd), m = QString::number(menu),
                  t = QString::number(TRecordingOs::TaskbarHandle);
    // Arguments are kept as decimal text: 0xFFFF is "65535", MF_SEPARATOR "2048", MF_BYPOSITION
    // "1024", and a null pointer "(null)". AttachWindow, HandleOf and SystemMenuOf are missing
    // because they are not service calls.
    const QVector<TCall> expected = {
        {"LoadKeyboardLayoutA", {"00000409", "1"}},
        {"GetSystemMenu", {h, "0"}},
        {"InsertMenuA", {m, "65535", "2048", "1025", ""}},
        {"InsertMenuA", {m, "65535", "1024", "1025", "О программе"}},
        {"FindWindowA", {"Shell_TrayWnd", "(null)"}},
        {"ShowWindow", {t, "0"}},
        {"FindWindowA", {"Shell_TrayWnd", "(null)"}},
        {"ShowWindow", {t, "5"}},
    };
    // The whole list is compared, so an extra, missing or reordered call fails the test, as does a
    // changed argument.
    EXPECT_EQ(os.Calls, expected);
}

// One recorder is used throughout, so each step starts from the state left by the one before: the
// active layout, the pointer and HasTaskbar all carry over.
TEST(RecordingOs, AnswersLikeTheDesktopItStandsFor)
{
    TRecordingOs os;

    // Layouts: only KLF_ACTIVATE activates; one that does not load changes nothing.
    EXPECT_EQ(os.LoadKeyboardLayoutA("00000419", 0), 0x04190419u);
    // The layout loaded and its handle came back, with 0x0419 in both halves, but without
    // KLF_ACTIVATE the active layout stays unset.
    EXPECT_EQ(os.ActiveLayout, "");
    EXPECT_EQ(os.LoadKeyboardLayoutA("00000419", KLF_ACTIVATE), 0x04190419u);
    os.UnavailableLayouts = QStringList{"00000409"};
    EXPECT_EQ(os.LoadKeyboardLayoutA("00000409", KLF_ACTIVATE), 0u);
    EXPECT_EQ(os.LoadKeyboardLayoutA(nullptr, KLF_ACTIVATE), 0u);
    // Both failed loads asked for activation, so this shows that the earlier layout survives an
    // unavailable name and a null one.
    EXPECT_EQ(os.ActiveLayout, "00000419");

    // The screen and the pointer.
    EXPECT_EQ(os.GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(os.GetSystemMetrics(SM_CYSCREEN), 768);
    // Absolute coordinates span the screen in 65536 steps, whatever its size: 32768 * 1024 / 65536
    // = 512, and 49494 * 768 / 65536 is just over 580, cut to 580.
    os.mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 32768, 49494, 0, 0);
    EXPECT_EQ(os.Pointer, QPoint(512, 580));
    // Without MOUSEEVENTF_ABSOLUTE the values are offsets in pixels. The parameter is unsigned, so
    // -12 travels as 4294967284 and must be read back as signed: 512 - 12 = 500, 580 + 20 = 600.
    os.mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(-12), 20, 0, 0);
    EXPECT_EQ(os.Pointer, QPoint(500, 600));
    os.mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0, 0, 0);
    EXPECT_EQ(os.Pointer, QPoint(0, 0));
    // The flags are stored combined: MOUSEEVENTF_MOVE (1) plus MOUSEEVENTF_ABSOLUTE (32768) gives
    // 32769.
    EXPECT_EQ(os.Calls.back(), (TCall{"mouse_event", {"32769", "0", "0", "0", "0"}}));

    // No taskbar: nothing found, nothing shown or hidden.
    os.HasTaskbar = false;
    const HWND none = os.FindWindowA("Shell_TrayWnd", nullptr);
    EXPECT_EQ(none, 0u);
    // Hiding handle 0 must not fall through to the taskbar, so TaskbarVisible stays true.
    EXPECT_FALSE(os.ShowWindow(none, SW_HIDE));
    EXPECT_TRUE(os.TaskbarVisible);
    os.HasTaskbar = true;
    // Window class names match without regard to case, as on Windows.
    EXPECT_EQ(os.FindWindowA("shell_traywnd", nullptr), TRecordingOs::TaskbarHandle);
    EXPECT_EQ(os.FindWindowA("Notepad", nullptr), 0u);

    // Menus of windows the system does not know.
    EXPECT_EQ(os.GetSystemMenu(0x4242, 0), 0u);
    EXPECT_FALSE(os.InsertMenuA(0x4242, 0xFFFF, MF_SEPARATOR, 1025, ""));
}

TEST(RecordingOs, DeliversToTheWindowsSinks)
{
    TRecordingOs os;
    TCloseCounter first, second;
    TSinkLog firstSink, secondSink;
    const HWND one = os.AttachWindow(&first, &firstSink);
    const HWND two = os.AttachWindow(&second, &secondSink);
    ASSERT_NE(one, two);
    first.show();

    // Choosing a command only tells the window's sink. Even SC_CLOSE closes nothing here:
    // first.Closes is still 0 further down, until DefaultSystemCommand gets SC_CLOSE.
    os.ChooseSystemCommand(one, 1025);
    os.ChooseSystemCommand(one, SC_CLOSE);
    EXPECT_EQ(firstSink.Commands, (QVector<UINT>{1025, SC_CLOSE}));
    EXPECT_TRUE(secondSink.Commands.isEmpty());
    os.AnnounceSettingsChange();
    EXPECT_EQ(firstSink.SettingsChanges, 1);
    EXPECT_EQ(secondSink.SettingsChanges, 1);
    EXPECT_TRUE(os.Calls.isEmpty()); // test controls are not service calls

    // The default handling is a call too, and it acts on the window.
    os.DefaultSystemCommand(one, 1025);
    EXPECT_EQ(first.Closes, 0);
    os.DefaultSystemCommand(one, SC_CLOSE);
    EXPECT_EQ(first.Closes, 1);
    EXPECT_FALSE(first.isVisible());
    // The call is recorded under the Windows name with the full message: 274 is WM_SYSCOMMAND and
    // 61536 is SC_CLOSE.
    EXPECT_EQ(os.Calls.back(),
              (TCall{"DefWindowProcA", {QString::number(one), "274", "61536", "0"}}));

    // Reverting the menu takes back what was inserted.
    const HMENU menu = os.GetSystemMenu(two, 0);
    os.InsertMenuA(menu, 0xFFFF, MF_BYPOSITION, 1025, "О программе");
    // A nonzero second argument resets the menu and returns no handle, so 0 is the expected answer
    // here and not a failure.
    EXPECT_EQ(os.GetSystemMenu(two, 1), 0u);
    EXPECT_EQ(os.SystemMenuOf(two)->Items().size(), TSystemMenuModel().Items().size());

    // A detached window hears nothing more and has no menu.
    os.DetachWindow(two);
    os.ChooseSystemCommand(two, SC_CLOSE);
    os.AnnounceSettingsChange();
    EXPECT_TRUE(secondSink.Commands.isEmpty());
    // The count is still 1 from the announcement made before the window was detached.
    EXPECT_EQ(secondSink.SettingsChanges, 1);
    EXPECT_EQ(os.GetSystemMenu(two, 0), 0u);
    EXPECT_EQ(os.SystemMenuOf(two), nullptr);
    EXPECT_EQ(os.HandleOf(&second), 0u);
}

// A platform with no services of ours gets the plain Qt ones: the system
// menu kept for the window, nothing of the system touched.
TEST(CreateOsServices, OffscreenGetsThePlainDesktopServices)
{
    // The choice of services depends on the Qt platform, so the test stops here when it runs on
    // another one.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const auto os = CreateOsServices();
    ASSERT_NE(dynamic_cast<TDesktopOs *>(os.get()), nullptr);
    // A dynamic_cast also succeeds for a derived class, so the recorder is ruled out separately.
    EXPECT_EQ(dynamic_cast<TRecordingOs *>(os.get()), nullptr);

    QWidget window;
    TSinkLog sink;
    const HWND hwnd = os->AttachWindow(&window, &sink);
    const HMENU menu = os->GetSystemMenu(hwnd, 0);
    EXPECT_NE(menu, 0u);
    EXPECT_EQ(os->InsertMenuA(menu, 0xFFFF, MF_BYPOSITION, 1025, "О программе"), 1);
    // From here on the services that would touch the system answer 0, while the menu insertion
    // above succeeds.
    EXPECT_EQ(os->LoadKeyboardLayoutA("00000409", KLF_ACTIVATE), 0u);
    EXPECT_EQ(os->FindWindowA("Shell_TrayWnd", nullptr), 0u);
    EXPECT_EQ(os->ShowWindow(0, SW_HIDE), 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(os->GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(os->GetSystemMetrics(SM_CYSCREEN), screen.height());
    // The window and the sink are declared after os and so are destroyed before it; detaching here
    // ends the link while both still exist.
    os->DetachWindow(hwnd);
}
} // namespace
