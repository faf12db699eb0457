#pragma once

#include <cstdint>

class QWidget;

// Our own declarations of the few user-interface services of the operating
// system that the program uses, with the values the program passes.
namespace Os {
using HWND = std::uintptr_t;  // 0 = no window
using HMENU = std::uintptr_t; // 0 = no menu
using HKL = std::uintptr_t;   // 0 = layout not loaded
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using BOOL = int;

inline constexpr UINT KLF_ACTIVATE = 0x0001;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;

// System commands of the window menu.
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;
} // namespace Os

// What a top-level window hears from the system.
class TSystemEventSink
{
public:
    virtual ~TSystemEventSink() = default;
    // A command of the window's system menu (WM_SYSCOMMAND).
    virtual void SystemCommand(Os::UINT cmdType) = 0;
    // The regional settings may have changed.
    virtual void SettingsChanged() = 0;
};

// The services themselves. One implementation is chosen at start: the real
// Windows calls, the nearest X11 equivalents, or a recording one for tests.
class TOsServices
{
public:
    virtual ~TOsServices() = default;

    // Connects a top-level window: its system commands and the settings-change
    // announcements go to the sink. Returns the window's handle.
    virtual Os::HWND AttachWindow(QWidget *window, TSystemEventSink *sink) = 0;
    // Forgets a window attached before (it is being destroyed).
    virtual void DetachWindow(Os::HWND window) = 0;

    // Loads a keyboard layout ("00000409", ...) and, with KLF_ACTIVATE, activates it.
    virtual Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) = 0;
    // The window's system menu.
    virtual Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert) = 0;
    // Inserts a menu item; without MF_BYPOSITION, position is the command before
    // which to insert, and an unknown command appends.
    virtual Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                 Os::UINT_PTR idNewItem, const char *newItem) = 0;
    virtual Os::HWND FindWindowA(const char *className, const char *windowName) = 0;
    virtual Os::BOOL ShowWindow(Os::HWND window, int cmdShow) = 0;
    // Synthetic pointer motion; with MOUSEEVENTF_ABSOLUTE, 0..65535 spans the primary screen.
    virtual void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                             Os::ULONG_PTR extraInfo) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    // The default handling of a system command (restore, move, size, minimize,
    // maximize, close); other commands are ignored.
    virtual void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType) = 0;
};
