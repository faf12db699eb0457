// The services on Windows: the user32 calls themselves, with the program's
// arguments. The system menu is the window's own; its WM_SYSCOMMAND and the
// WM_SETTINGCHANGE announcement reach the window's sink through HandleMessage.
// Once the taskbar is hidden, a crash or an abort shows it again on the way
// out, and a guard process does it after a kill.

#include "platform/win32/Win32Services.h"

#include "platform/win32/TaskbarGuardLaunch.h"

#include <csignal>

namespace {

// Whether the program keeps the taskbar hidden, for the crash handlers below.
volatile LONG g_taskbarHidden = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
bool g_crashHandlersInstalled = false;

// Runs on a crashing thread, with the process in any state: two user32 calls
// and nothing else.
void ShowTaskbarIfHidden()
{
    if (g_taskbarHidden)
        ::ShowWindow(::FindWindowA("Shell_TrayWnd", nullptr), SW_SHOW);
}

LONG WINAPI ShowTaskbarOnCrash(EXCEPTION_POINTERS *info)
{
    ShowTaskbarIfHidden();
    // The crash goes on as it would have: to a filter set before ours, or to
    // the system's own handling.
    return g_previousFilter ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() (a failed assertion, std::terminate) raises SIGABRT before it ends
// the process without an exception; when the handler returns, it goes on.
void ShowTaskbarOnAbort(int)
{
    ShowTaskbarIfHidden();
}

HWND NativeWindow(Os::HWND window)
{
    return NativeHandle<HWND>(window);
}

} // namespace

std::wstring Utf8ToWide(const char *text)
{
    if (!text || !*text)
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
    result.resize(static_cast<std::size_t>(size - 1)); // without the terminating NUL
    return result;
}

bool IsTaskbarWindow(HWND window)
{
    char className[16] = {};
    return window && ::GetClassNameA(window, className, static_cast<int>(sizeof className)) > 0 &&
           ::lstrcmpA(className, "Shell_TrayWnd") == 0;
}

std::wstring RunningProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return path.substr(0, length);
        path.resize(path.size() * 2); // cut short: a longer buffer
    }
}

std::wstring TaskbarGuardBesideProgram()
{
    std::wstring path = RunningProgramPath();
    if (path.empty())
        return {};
    const std::size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + L"torvel12-taskbar-guard.exe";
}

TWin32Services::TWin32Services(std::wstring taskbarGuard) : m_taskbarGuard(std::move(taskbarGuard))
{
}

TWin32Services::~TWin32Services() = default;

void TWin32Services::AttachWindow(HWND window, TSystemEventSink *sink)
{
    if (window)
        m_windows[window] = sink;
}

void TWin32Services::DetachWindow(HWND window)
{
    m_windows.erase(window);
}

bool TWin32Services::HandleMessage(const MSG &message, LRESULT *result)
{
    const auto it = m_windows.find(message.hwnd);
    if (it == m_windows.end() || !it->second)
        return false;
    TSystemEventSink *sink = it->second;

    switch (message.message) {
    case WM_SYSCOMMAND: {
        // The whole command goes to the sink, which calls the default handling
        // itself; the message is not handled a second time.
        const auto command = static_cast<Os::UINT>(message.wParam);
        const TDispatch outer = m_dispatch;
        m_dispatch = TDispatch{true, message.hwnd, command, message.lParam};
        sink->SystemCommand(command);
        m_dispatch = outer;
        if (result)
            *result = 0;
        return true;
    }
    case WM_SETTINGCHANGE:
        // The toolkit reads it as well.
        sink->SettingsChanged();
        return false;
    default:
        return false;
    }
}

void TWin32Services::DefaultSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    const HWND native = NativeWindow(window);
    const LPARAM lParam =
        m_dispatch.Active && m_dispatch.Window == native && m_dispatch.Command == cmdType ? m_dispatch.LParam : 0;
    // The W form: the toolkit's windows are Unicode windows, and the key of an
    // Alt+key command is read in the window's own character set.
    ::DefWindowProcW(native, WM_SYSCOMMAND, static_cast<WPARAM>(cmdType), lParam);
}

Os::HKL TWin32Services::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    return reinterpret_cast<Os::HKL>(::LoadKeyboardLayoutA(klid, flags));
}

Os::HMENU TWin32Services::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    return reinterpret_cast<Os::HMENU>(::GetSystemMenu(NativeWindow(window), revert));
}

Os::BOOL TWin32Services::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                                     const char *newItem)
{
    const auto native = NativeHandle<HMENU>(menu);
    if (flags & MF_SEPARATOR)
        return ::InsertMenuW(native, position, flags, idNewItem, nullptr);
    if ((flags & (MF_BITMAP | MF_OWNERDRAW)) || !newItem) {
        // Not a text: a bitmap handle or the owner's data, passed on as it is.
        return ::InsertMenuW(native, position, flags, idNewItem, reinterpret_cast<LPCWSTR>(newItem));
    }
    // Our texts are UTF-8 (the sources are), which the A form would read in the
    // system's ANSI code page: the W form gets the same text in UTF-16.
    const std::wstring text = Utf8ToWide(newItem);
    return ::InsertMenuW(native, position, flags, idNewItem, text.c_str());
}

Os::HWND TWin32Services::FindWindowA(const char *className, const char *windowName)
{
    return reinterpret_cast<Os::HWND>(::FindWindowA(className, windowName));
}

Os::BOOL TWin32Services::ShowWindow(Os::HWND window, int cmdShow)
{
    const HWND native = NativeWindow(window);
    const bool taskbar = IsTaskbarWindow(native);
    if (taskbar && cmdShow == SW_HIDE)
        TaskbarHiding();
    const BOOL result = ::ShowWindow(native, cmdShow);
    if (taskbar && cmdShow != SW_HIDE)
        ::InterlockedExchange(&g_taskbarHidden, 0);
    return result;
}

void TWin32Services::TaskbarHiding()
{
    if (!g_crashHandlersInstalled) {
        g_crashHandlersInstalled = true;
        g_previousFilter = ::SetUnhandledExceptionFilter(&ShowTaskbarOnCrash);
        std::signal(SIGABRT, &ShowTaskbarOnAbort);
    }
    // Before it goes: a crash from here on shows it again.
    ::InterlockedExchange(&g_taskbarHidden, 1);
    // And a kill, which no handler of ours sees: the guard waits for this
    // process to end.
    if (!m_guardTried && !m_taskbarGuard.empty()) {
        m_guardTried = true;
        StartTaskbarGuard(m_taskbarGuard);
    }
}

void TWin32Services::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                                 Os::ULONG_PTR extraInfo)
{
    ::mouse_event(flags, dx, dy, data, extraInfo);
}

int TWin32Services::GetSystemMetrics(int index)
{
    return ::GetSystemMetrics(index);
}
