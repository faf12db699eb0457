#pragma once

// The program's OS services on Windows, on plain window handles: user32 and
// kernel32, no window toolkit. The toolkit's side (platform/os/WindowsOs.cpp)
// hands over the windows' handles and their messages.

#include "platform/os/OsServices.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

// Our declarations hold handles as numbers (Os::HWND, Os::HMENU, ...), the
// system's are pointers: the one place where a number becomes a handle.
template <typename THandle>
THandle NativeHandle(std::uintptr_t value)
{
    // A handle is an opaque number to the system; nothing is dereferenced.
    return reinterpret_cast<THandle>(value); // NOLINT(performance-no-int-to-ptr)
}

// The UTF-16 form of a UTF-8 text (our sources' texts), for the W calls.
std::wstring Utf8ToWide(const char *text);

// Whether a window is a taskbar: of the class "Shell_TrayWnd".
bool IsTaskbarWindow(HWND window);

// The path of the running program; empty when it cannot be read.
std::wstring RunningProgramPath();

// The taskbar guard next to the running program (torvel12-taskbar-guard.exe
// in the program's folder); empty when the program's path cannot be read.
std::wstring TaskbarGuardBesideProgram();

class TWin32Services
{
public:
    // taskbarGuard: the guard program started when the taskbar is first
    // hidden, which shows it again if this process ends without doing so; empty
    // for none.
    explicit TWin32Services(std::wstring taskbarGuard = {});
    ~TWin32Services();
    TWin32Services(const TWin32Services &) = delete;
    TWin32Services &operator=(const TWin32Services &) = delete;

    // A window whose system commands and settings-change announcements go to sink.
    void AttachWindow(HWND window, TSystemEventSink *sink);
    void DetachWindow(HWND window);
    // A message of a window, as the window procedure or the message loop sees
    // it: true when it has been handled here, with its result in *result.
    bool HandleMessage(const MSG &message, LRESULT *result);

    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags);
    Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert);
    Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                         const char *newItem);
    Os::HWND FindWindowA(const char *className, const char *windowName);
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow);
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data, Os::ULONG_PTR extraInfo);
    int GetSystemMetrics(int index);
    void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType);

private:
    // The WM_SYSCOMMAND a sink is handling: its lParam (the pointer position
    // of a caption drag, the key of Alt+key) goes on to the default handling.
    struct TDispatch
    {
        bool Active = false;
        HWND Window = nullptr;
        Os::UINT Command = 0;
        LPARAM LParam = 0;
    };

    void TaskbarHiding();

    std::map<HWND, TSystemEventSink *> m_windows;
    TDispatch m_dispatch;
    std::wstring m_taskbarGuard;
    bool m_guardTried = false;
};
