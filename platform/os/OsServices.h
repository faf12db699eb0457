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

// The constants carry the values of the Windows constants they are named after
// (KlfActivate is KLF_ACTIVATE, SwHide is SW_HIDE, ...), spelled so that they
// cannot collide with <windows.h>, which defines those names as macros.
inline constexpr UINT KlfActivate = 0x0001;
inline constexpr UINT MfString = 0x0000;
inline constexpr UINT MfByPosition = 0x0400;
inline constexpr UINT MfSeparator = 0x0800;
inline constexpr int SwHide = 0;
inline constexpr int SwShow = 5;
inline constexpr DWORD MouseEventfMove = 0x0001;
inline constexpr DWORD MouseEventfAbsolute = 0x8000;
inline constexpr int SmCxScreen = 0;
inline constexpr int SmCyScreen = 1;
inline constexpr UINT WmSysCommand = 0x0112;

// System commands of the window menu (SC_SIZE, ...).
inline constexpr UINT ScSize = 0xF000;
inline constexpr UINT ScMove = 0xF010;
inline constexpr UINT ScMinimize = 0xF020;
inline constexpr UINT ScMaximize = 0xF030;
inline constexpr UINT ScClose = 0xF060;
inline constexpr UINT ScRestore = 0xF120;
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

    // Loads a keyboard layout ("00000409", ...) and, with KlfActivate, activates it.
    virtual Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) = 0;
    // The window's system menu.
    virtual Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert) = 0;
    // Inserts a menu item; without MfByPosition, position is the command before
    // which to insert, and an unknown command appends.
    virtual Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                 Os::UINT_PTR idNewItem, const char *newItem) = 0;
    virtual Os::HWND FindWindowA(const char *className, const char *windowName) = 0;
    virtual Os::BOOL ShowWindow(Os::HWND window, int cmdShow) = 0;
    // Synthetic pointer motion; with MouseEventfAbsolute, 0..65535 spans the primary screen.
    virtual void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                             Os::ULONG_PTR extraInfo) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    // The default handling of a system command (restore, move, size, minimize,
    // maximize, close); other commands are ignored.
    virtual void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType) = 0;
};
