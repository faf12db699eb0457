/*
 * Serves the program's system calls from Qt alone. One window table holds the attached windows
 * with their menus and standard commands, and the menu filter is built on that same table. A
 * window has to be attached first, because the handle AttachWindow returns is what the menu and
 * command calls take. Calls with no counterpart here give the "none" answer, 0, or do nothing.
 */
#include "platform/os/DesktopOs.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

Os::HWND TDesktopOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    // A null window gets handle 0, "no window", and neither the table nor the filter is touched.
    if (!window)
        return 0;
    const Os::HWND handle = m_windows.Attach(window, sink);
    // Runs for each window attached, not just the first, so Install must tolerate repeated calls.
    m_menuFilter.Install();
    return handle;
}

void TDesktopOs::DetachWindow(Os::HWND window)
{
    m_windows.Detach(window);
}

Os::HKL TDesktopOs::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    Q_UNUSED(klid);
    Q_UNUSED(flags);
    return 0;
}

Os::HMENU TDesktopOs::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    return m_windows.SystemMenu(window, revert);
}

Os::BOOL TDesktopOs::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                 Os::UINT_PTR idNewItem, const char *newItem)
{
    return m_windows.InsertMenuItem(menu, position, flags, idNewItem, newItem);
}

Os::HWND TDesktopOs::FindWindowA(const char *className, const char *windowName)
{
    Q_UNUSED(className);
    Q_UNUSED(windowName);
    // 0 means "no window", so a caller looking for the taskbar has no handle to hide or show.
    return 0;
}

Os::BOOL TDesktopOs::ShowWindow(Os::HWND window, int cmdShow)
{
    Q_UNUSED(window);
    Q_UNUSED(cmdShow);
    return 0;
}

void TDesktopOs::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                             Os::ULONG_PTR extraInfo)
{
    Q_UNUSED(flags);
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    Q_UNUSED(data);
    Q_UNUSED(extraInfo);
}

void TDesktopOs::DefaultSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    m_windows.ApplyDefaultCommand(window, cmdType);
}

int TDesktopOs::GetSystemMetrics(int index)
{
    const QRect screen = PrimaryScreen();
    switch (index) {
    case Os::SM_CXSCREEN:
        return screen.width();
    case Os::SM_CYSCREEN:
        return screen.height();
    default:
        return 0;
    }
}

QRect TDesktopOs::PrimaryScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle is null, and GetSystemMetrics then answers 0 for width and
    // height.
    if (!screen)
        return {};
    // Qt keeps a screen's position in device pixels and scales its size.
    const QRect geometry = screen->geometry();
    // A 1280 x 720 geometry at ratio 1.5 gives 1920 x 1080; the corner is passed on unscaled.
    const qreal ratio = screen->devicePixelRatio();
    return QRect(geometry.topLeft(),
                 QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
}

std::unique_ptr<TOsServices> CreateDesktopOsServices(const QString &platformName)
{
    std::fprintf(stderr,
                 "torvel12: no system services for the \"%s\" platform: the program's own system "
                 "menu is used (right click or Alt+Space); the keyboard layout, the taskbar and "
                 "the pointer are left as they are\n",
                 platformName.toLocal8Bit().constData());
    return std::make_unique<TDesktopOs>();
}
