// The Win32 services against real windows: a window of this test with its own
// window procedure handing its messages on as the toolkit's does, and a
// stand-in taskbar. What Wine does not do as Windows does is skipped by name.

#include "tests/support/StandInTaskbar.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef TORVEL_TASKBAR_GUARD
#error "TORVEL_TASKBAR_GUARD: the path of the built taskbar guard"
#endif

namespace {

struct TRecordingSink final : TSystemEventSink
{
    std::vector<Os::UINT> Commands;
    int SettingsChanges = 0;
    void SystemCommand(Os::UINT cmdType) override { Commands.push_back(cmdType); }
    void SettingsChanged() override { ++SettingsChanges; }
};

// A top-level window whose procedure offers every message to the services
// first, as the toolkit's native event filter does.
class TTestWindow
{
public:
    explicit TTestWindow(TWin32Services &services) : m_services(services)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &TTestWindow::Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TorvelTestWindow";
        ::RegisterClassW(&windowClass);
        m_window = ::CreateWindowExW(0, L"TorvelTestWindow", L"test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                     400, 300, nullptr, nullptr, windowClass.hInstance, this);
    }
    ~TTestWindow()
    {
        if (::IsWindow(m_window))
            ::DestroyWindow(m_window);
    }
    TTestWindow(const TTestWindow &) = delete;
    TTestWindow &operator=(const TTestWindow &) = delete;

    HWND Handle() const { return m_window; }
    Os::HWND Os() const { return reinterpret_cast<Os::HWND>(m_window); }
    int CloseRequests = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto *self = reinterpret_cast<TTestWindow *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            const MSG msg{window, message, wParam, lParam, 0, {}};
            LRESULT result = 0;
            if (self->m_services.HandleMessage(msg, &result))
                return result;
            if (message == WM_CLOSE) {
                ++self->CloseRequests;
                return 0;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    TWin32Services &m_services;
    HWND m_window = nullptr;
};

void PumpMessages(int milliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    do {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    } while (::GetTickCount64() < end);
}

std::wstring MenuText(HMENU menu, int position)
{
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return text;
}

// The parents of the running taskbar guards.
std::vector<DWORD> GuardParents()
{
    std::vector<DWORD> parents;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return parents;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (::lstrcmpiW(entry.szExeFile, L"torvel12-taskbar-guard.exe") == 0)
            parents.push_back(entry.th32ParentProcessID);
    }
    ::CloseHandle(snapshot);
    return parents;
}

// The program's own additions to the system menu, as its window makes them.
void AddAboutItem(TWin32Services &services, Os::HMENU menu)
{
    services.InsertMenuA(menu, 0xFFFF, Os::MfSeparator, 1025, "");
    services.InsertMenuA(menu, 0xFFFF, Os::MfByPosition, 1025, "О программе");
}

} // namespace

TEST(Win32SystemMenu, EndsWithASeparatorAndTheAboutItem)
{
    TWin32Services services;
    TTestWindow window(services);
    const Os::HMENU menu = services.GetSystemMenu(window.Os(), FALSE);
    ASSERT_NE(menu, 0u);
    const HMENU native = reinterpret_cast<HMENU>(menu);
    const int before = ::GetMenuItemCount(native);
    ASSERT_GT(before, 0);

    AddAboutItem(services, menu);

    ASSERT_EQ(::GetMenuItemCount(native), before + 2);
    EXPECT_EQ(::GetMenuState(native, static_cast<UINT>(before), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    // Cyrillic through the wide form, the command on the item itself.
    EXPECT_EQ(MenuText(native, before + 1), L"О программе");
    EXPECT_EQ(::GetMenuItemID(native, before + 1), 1025u);
    // The standard items are all still there, ahead of ours.
    EXPECT_EQ(::GetMenuState(native, SC_CLOSE, MF_BYCOMMAND) == 0xFFFFFFFFu, false);
}

TEST(Win32SystemMenu, TheSeparatorCarriesNoCommand)
{
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine keeps the identifier 1025 on a separator; Windows gives a separator none";
    TWin32Services services;
    TTestWindow window(services);
    const Os::HMENU menu = services.GetSystemMenu(window.Os(), FALSE);
    const HMENU native = reinterpret_cast<HMENU>(menu);
    AddAboutItem(services, menu);
    const int count = ::GetMenuItemCount(native);
    // Only the item answers to 1025: the command is not found on the separator.
    EXPECT_EQ(::GetMenuItemID(native, count - 2), 0u);
}

TEST(Win32Taskbar, HidesAndShowsTheTaskbarFoundByClass)
{
    TStandInTaskbar taskbar;
    ASSERT_TRUE(taskbar.Visible());
    TWin32Services services;
    const Os::HWND found = services.FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_EQ(found, reinterpret_cast<Os::HWND>(taskbar.Handle()));
    EXPECT_TRUE(IsTaskbarWindow(taskbar.Handle()));

    EXPECT_NE(services.ShowWindow(found, Os::SwHide), FALSE); // it was visible
    EXPECT_TRUE(taskbar.WaitVisible(false, 2000));
    EXPECT_EQ(services.ShowWindow(found, Os::SwShow), FALSE); // it was hidden
    EXPECT_TRUE(taskbar.WaitVisible(true, 2000));
}

TEST(Win32Pointer, TheAbsoluteMoveLandsOnThePixelOrOneShortOfIt)
{
    TWin32Services services;
    const int width = services.GetSystemMetrics(Os::SmCxScreen);
    const int height = services.GetSystemMetrics(Os::SmCyScreen);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    const POINT targets[] = {{512, 580}, {0, 0}, {width - 1, height - 1}, {width / 3, height / 7}};
    for (const POINT target : targets) {
        // The main window's formula: 65535 spans the screen, nearest integer.
        const auto dx = static_cast<Os::DWORD>(std::llrint((65535.0L / width) * target.x));
        const auto dy = static_cast<Os::DWORD>(std::llrint((65535.0L / height) * target.y));
        services.mouse_event(Os::MouseEventfMove | Os::MouseEventfAbsolute, dx, dy, 0, 0);
        // The system maps 0..65535 onto the pixels by dx * width / 65536,
        // rounded down: the formula lands on the target or, as 65535 / width
        // falls short of 65536 / width, on the pixel before it.
        const LONG x = static_cast<LONG>((static_cast<unsigned long long>(dx) * width) >> 16);
        const LONG y = static_cast<LONG>((static_cast<unsigned long long>(dy) * height) >> 16);
        ASSERT_LE(target.x - x, 1);
        ASSERT_LE(target.y - y, 1);
        POINT at = {};
        EXPECT_TRUE(WaitFor([&] { return ::GetCursorPos(&at) && at.x == x && at.y == y; }, 2000))
            << "aimed at (" << target.x << ", " << target.y << "), expected (" << x << ", " << y << "), got ("
            << at.x << ", " << at.y << ")";
    }
}

TEST(Win32SystemCommand, ReachesTheSinkOnceAndGoesOnToTheDefaultHandling)
{
    TWin32Services services;
    TTestWindow window(services);
    TRecordingSink sink;
    services.AttachWindow(window.Handle(), &sink);

    ::SendMessageW(window.Handle(), WM_SYSCOMMAND, 1025, 0);
    ASSERT_EQ(sink.Commands, std::vector<Os::UINT>{1025u});
    EXPECT_EQ(window.CloseRequests, 0);

    // The default handling of a close asks the window to close.
    services.DefaultSystemCommand(window.Os(), Os::ScClose);
    PumpMessages(100);
    EXPECT_EQ(window.CloseRequests, 1);

    // A window no longer attached is left to its own procedure.
    services.DetachWindow(window.Handle());
    ::SendMessageW(window.Handle(), WM_SYSCOMMAND, 1025, 0);
    EXPECT_EQ(sink.Commands.size(), 1u);
}

TEST(Win32SystemCommand, SettingsChangeBroadcastReachesTheSink)
{
    TWin32Services services;
    TTestWindow window(services);
    TRecordingSink sink;
    services.AttachWindow(window.Handle(), &sink);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                          2000, &ignored);
    PumpMessages(100);
    EXPECT_GE(sink.SettingsChanges, 1);
}

TEST(Win32Layouts, LoadsAndActivatesTheUsAndRussianLayouts)
{
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine's LoadKeyboardLayoutA is a partial stub: it neither loads nor activates a layout";
    TWin32Services services;
    for (const auto &[klid, language] : {std::pair{"00000409", 0x0409}, std::pair{"00000419", 0x0419}}) {
        const Os::HKL layout = services.LoadKeyboardLayoutA(klid, Os::KlfActivate);
        ASSERT_NE(layout, 0u) << klid;
        EXPECT_EQ(LOWORD(reinterpret_cast<ULONG_PTR>(::GetKeyboardLayout(0))), language) << klid;
    }
}

// A crash and an abort of a process that hid the taskbar: its handlers show
// the taskbar again on the way out. The child is this program (see the main).
class Win32CrashShowsTheTaskbar : public testing::TestWithParam<const wchar_t *>
{
};

TEST_P(Win32CrashShowsTheTaskbar, Again)
{
    TStandInTaskbar taskbar;
    TChildProcess child(L"\"" + RunningProgramPath() + L"\" --child=" + GetParam());
    ASSERT_TRUE(child.Started());
    ASSERT_NE(child.Wait(60000), static_cast<DWORD>(STILL_ACTIVE)) << "the child did not end";
    EXPECT_TRUE(taskbar.WaitVisible(true, 5000));
}

INSTANTIATE_TEST_SUITE_P(Ends, Win32CrashShowsTheTaskbar, testing::Values(L"crash", L"abort"),
                         [](const testing::TestParamInfo<const wchar_t *> &info) {
                             return std::wstring(info.param) == L"crash" ? std::string("Crash") : std::string("Abort");
                         });

TEST(Win32TaskbarGuard, AKilledProgramsTaskbarComesBack)
{
    TStandInTaskbar taskbar;
    TChildProcess child(L"\"" + RunningProgramPath() + L"\" --child=hide-and-wait");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(taskbar.WaitVisible(false, 20000)) << "the child did not hide the taskbar";
    // Started right after the hiding, through a first guard that ends: the
    // guard is no child of the program, and ending the program's process
    // tree leaves it.
    std::vector<DWORD> parents;
    EXPECT_TRUE(WaitFor(
        [&] {
            parents = GuardParents();
            return parents.size() == 1 && parents[0] != child.Id();
        },
        10000))
        << parents.size() << " guards, the first a child of " << (parents.empty() ? 0 : parents[0])
        << "; the program is " << child.Id();
    child.Kill();
    EXPECT_NE(child.Wait(10000), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(taskbar.WaitVisible(true, 10000)) << "the guard did not show the taskbar";
}

// The children of the tests above: hide the taskbar, then end as asked.
int RunChild(const std::string &mode)
{
    // The build's path of the guard; under Wine the Unix root is the drive Z:.
    std::wstring guard = Utf8ToWide(TORVEL_TASKBAR_GUARD);
    if (!guard.empty() && guard[0] == L'/')
        guard = L"Z:" + guard;
    TWin32Services services(mode == "hide-and-wait" ? guard : std::wstring());
    services.ShowWindow(services.FindWindowA("Shell_TrayWnd", nullptr), Os::SwHide);
    if (mode == "crash")
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    if (mode == "abort")
        std::abort();
    if (mode == "hide-and-wait")
        ::Sleep(INFINITE);
    return 3;
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]).rfind("--child=", 0) == 0) {
        // No error boxes of the system for the crash to come.
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        return RunChild(std::string(argv[1]).substr(8));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
