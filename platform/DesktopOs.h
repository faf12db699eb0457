#pragma once

#include "platform/OsServices.h"
#include "platform/SystemMenu.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPoint;

// The services any Qt desktop can have without the help of its system:
//   the system menu    our own popup (TSystemMenuModel), opened by Alt+Space,
//                      by a right click anywhere in the window and by the menu
//                      key, whose choice goes to the window's sink as a
//                      system command; the standard commands act on the Qt
//                      window;
//   the screen size    the primary screen's, in device pixels.
// What only the system could do is left undone here: no keyboard layout
// loads, there is no taskbar, the pointer does not move, and no settings
// change is announced. The X11 services build on this class and do those.
class TDesktopOs : public QObject, public TOsServices
{
public:
    TDesktopOs() = default;
    ~TDesktopOs() override;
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    // An attached window is about to be mapped: its native window exists.
    virtual void WindowShown(QWidget *window) { Q_UNUSED(window); }
    // The primary screen in device pixels.
    QRect PrimaryScreen() const;

private:
    struct TAttached
    {
        QPointer<QWidget> Widget;
        TSystemEventSink *Sink = nullptr;
        TSystemMenuModel Menu;
    };

    Os::HWND HandleOfWindow(const QWidget *window) const;
    // Opens the window's menu and hands the choice to its sink.
    void RunSystemMenu(Os::HWND handle, const QPoint &globalPos);

    QMap<Os::HWND, TAttached> m_windows;
    Os::HWND m_nextHandle = 0x1000;
    bool m_filterInstalled = false;
    bool m_menuOpen = false;
};

// The services for a desktop we have none of our own for (Wayland, a VNC
// session, offscreen, ...), named by its Qt platform; says on stderr what
// the program does without.
std::unique_ptr<TOsServices> CreateDesktopOsServices(const QString &platformName);
