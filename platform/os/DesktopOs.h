#pragma once

#include "platform/os/OsServices.h"
#include "platform/os/SystemMenuFilter.h"
#include "platform/os/WindowTable.h"

#include <QRect>
#include <QString>

#include <memory>

// The services any Qt desktop can have without the help of its system:
//   the system menu    our own popup (TSystemMenuFilter), whose choice goes
//                      to the window's sink; the standard commands act on the
//                      Qt window;
//   the screen size    the primary screen's, in device pixels.
// What only the system could do is left undone here: no keyboard layout
// loads, there is no taskbar, the pointer does not move, and no settings
// change is announced. The X11 services build on this class and do those.
class TDesktopOs : public TOsServices
{
public:
    TDesktopOs() = default;
    TDesktopOs(const TDesktopOs &) = delete;
    TDesktopOs &operator=(const TDesktopOs &) = delete;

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

protected:
    // The primary screen in device pixels.
    static QRect PrimaryScreen();

private:
    TWindowTable m_windows;
    TSystemMenuFilter m_menuFilter{m_windows};
};

// The services for a desktop we have none of our own for (Wayland, a VNC
// session, offscreen, ...), named by its Qt platform; says on stderr what
// the program does without.
std::unique_ptr<TOsServices> CreateDesktopOsServices(const QString &platformName);
