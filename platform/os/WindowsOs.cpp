// The services on Windows: the user32 calls themselves, with the program's
// arguments. The system menu is the window's own; its WM_SYSCOMMAND and the
// WM_SETTINGCHANGE announcement reach the window's sink through a native event
// filter. Once the taskbar is hidden, a crash shows it again on the way out.

#include "platform/os/OsChoice.h"
#include "platform/os/WindowTable.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <csignal>
#include <string>

// Last: <windows.h> defines many of our constants' names as macros, so the
// code below uses its own values (WM_SYSCOMMAND, MF_SEPARATOR, ...).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

::HWND NativeWindow(Os::HWND window)
{
    return reinterpret_cast<::HWND>(window);
}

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

bool IsTaskbar(::HWND window)
{
    char className[16] = {};
    return window && ::GetClassNameA(window, className, static_cast<int>(sizeof className)) > 0 &&
           ::lstrcmpA(className, "Shell_TrayWnd") == 0;
}

class TWindowsOs final : public TOsServices, public QAbstractNativeEventFilter
{
public:
    TWindowsOs();
    ~TWindowsOs() override;

    Os::HWND AttachWindow(QWidget *window, TSystemEventSink *sink) override;
    void DetachWindow(Os::HWND window) override;
    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) override;
    Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert) override;
    Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                         const char *newItem) override;
    Os::HWND FindWindowA(const char *className, const char *windowName) override;
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow) override;
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                     Os::ULONG_PTR extraInfo) override;
    int GetSystemMetrics(int index) override;
    void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // The WM_SYSCOMMAND a sink is handling: its lParam (the pointer position
    // of a caption drag, the key of Alt+key) goes on to the default handling.
    struct TDispatch
    {
        bool Active = false;
        Os::HWND Window = 0;
        Os::UINT Command = 0;
        LPARAM LParam = 0;
    };

    // Under the windows' own handles; the system keeps their menus.
    TWindowTable m_windows;
    TDispatch m_dispatch;
};

TWindowsOs::TWindowsOs()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

TWindowsOs::~TWindowsOs()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

Os::HWND TWindowsOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    if (!window)
        return 0;
    const auto handle = static_cast<Os::HWND>(window->winId());
    m_windows.AttachAs(handle, window, sink);
    return handle;
}

void TWindowsOs::DetachWindow(Os::HWND window)
{
    m_windows.Detach(window);
}

bool TWindowsOs::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    if (!message || eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    const Os::HWND handle = reinterpret_cast<Os::HWND>(msg->hwnd);
    const TWindowTable::Entry *entry = m_windows.Find(handle);
    if (!entry || !entry->Sink)
        return false;
    TSystemEventSink *sink = entry->Sink;

    switch (msg->message) {
    case WM_SYSCOMMAND: {
        // The whole command goes to the sink, which calls the default handling
        // itself; the message is not handled a second time.
        const auto command = static_cast<Os::UINT>(msg->wParam);
        const TDispatch outer = m_dispatch;
        m_dispatch = TDispatch{true, handle, command, msg->lParam};
        sink->SystemCommand(command);
        m_dispatch = outer;
        if (result)
            *result = 0;
        return true;
    }
    case WM_SETTINGCHANGE:
        // Qt reads it as well.
        sink->SettingsChanged();
        return false;
    default:
        return false;
    }
}

void TWindowsOs::DefaultSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    const LPARAM lParam =
        m_dispatch.Active && m_dispatch.Window == window && m_dispatch.Command == cmdType
            ? m_dispatch.LParam
            : 0;
    // The W form: Qt's windows are Unicode windows, and the key of an Alt+key
    // command is read in the window's own character set.
    ::DefWindowProcW(NativeWindow(window), WM_SYSCOMMAND, static_cast<WPARAM>(cmdType), lParam);
}

Os::HKL TWindowsOs::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    return reinterpret_cast<Os::HKL>(::LoadKeyboardLayoutA(klid, flags));
}

Os::HMENU TWindowsOs::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    return reinterpret_cast<Os::HMENU>(::GetSystemMenu(NativeWindow(window), revert));
}

Os::BOOL TWindowsOs::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                 Os::UINT_PTR idNewItem, const char *newItem)
{
    const HMENU native = reinterpret_cast<HMENU>(menu);
    if (flags & MF_SEPARATOR)
        return ::InsertMenuW(native, position, flags, idNewItem, nullptr);
    if ((flags & (MF_BITMAP | MF_OWNERDRAW)) || !newItem) {
        // Not a text: a bitmap handle or the owner's data, passed on as it is.
        return ::InsertMenuW(native, position, flags, idNewItem,
                             reinterpret_cast<LPCWSTR>(newItem));
    }
    // Our texts are UTF-8 (the sources are), which the A form would read in the
    // system's ANSI code page: the W form gets the same text in UTF-16.
    const std::wstring text = QString::fromUtf8(newItem).toStdWString();
    return ::InsertMenuW(native, position, flags, idNewItem, text.c_str());
}

Os::HWND TWindowsOs::FindWindowA(const char *className, const char *windowName)
{
    return reinterpret_cast<Os::HWND>(::FindWindowA(className, windowName));
}

Os::BOOL TWindowsOs::ShowWindow(Os::HWND window, int cmdShow)
{
    const ::HWND native = NativeWindow(window);
    const bool taskbar = IsTaskbar(native);
    // SW_HIDE and SW_SHOW: the <windows.h> macros, of the same values as ours.
    if (taskbar && cmdShow == SW_HIDE) {
        if (!g_crashHandlersInstalled) {
            g_crashHandlersInstalled = true;
            g_previousFilter = ::SetUnhandledExceptionFilter(&ShowTaskbarOnCrash);
            std::signal(SIGABRT, &ShowTaskbarOnAbort);
        }
        // Before it goes: a crash from here on shows it again.
        ::InterlockedExchange(&g_taskbarHidden, 1);
    }
    const BOOL result = ::ShowWindow(native, cmdShow);
    if (taskbar && cmdShow != SW_HIDE)
        ::InterlockedExchange(&g_taskbarHidden, 0);
    return result;
}

void TWindowsOs::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                             Os::ULONG_PTR extraInfo)
{
    ::mouse_event(flags, dx, dy, data, extraInfo);
}

int TWindowsOs::GetSystemMetrics(int index)
{
    return ::GetSystemMetrics(index);
}

} // namespace

std::unique_ptr<TOsServices> CreateWindowsOsServices()
{
    return std::make_unique<TWindowsOs>();
}
