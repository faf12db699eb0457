/*
 * Gives attached Qt windows Win32-style services using Qt alone. A window gets a made-up handle,
 * which the other calls look up in one map holding the widget, its sink and its menu. A single
 * event filter on the application watches input for these windows, opens the menu and passes the
 * chosen command to the sink. A window must therefore be attached before its menu can be fetched,
 * filled or opened. Calls that Qt alone cannot serve do nothing, and those with a result return
 * zero.
 */
#include "platform/DesktopOs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace {
// Menu handles are the window's handle plus this, so that neither is taken
// for the other.
constexpr Os::HMENU MenuHandleOffset = 0x100000;
} // namespace

TDesktopOs::~TDesktopOs()
{
    // qApp is null once the application object is gone, and there is then nothing to remove the
    // filter from.
    if (m_filterInstalled && qApp)
        qApp->removeEventFilter(this);
}

Os::HWND TDesktopOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    if (!window)
        return 0;
    // Attaching a window again swaps only its sink: the handle stays valid and the items already
    // put in its menu are kept.
    if (const Os::HWND known = HandleOfWindow(window)) {
        m_windows[known].Sink = sink;
        return known;
    }
    // Our own handles: no native window is forced into being before its time.
    const Os::HWND handle = m_nextHandle;
    // The counter only moves forward, so a detached window's handle is not given to the next one
    // and a stale handle finds no entry.
    m_nextHandle += 0x10;
    TAttached &entry = m_windows[handle];
    entry.Widget = window;
    entry.Sink = sink;
    // On the application, so that the events of every child are seen too.
    if (!m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    return handle;
}

void TDesktopOs::DetachWindow(Os::HWND window)
{
    m_windows.remove(window);
}

Os::HKL TDesktopOs::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    Q_UNUSED(klid);
    Q_UNUSED(flags);
    return 0;
}

Os::HMENU TDesktopOs::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    const auto it = m_windows.find(window);
    if (it == m_windows.end())
        return 0;
    // Reverting empties the menu of its changes and returns zero, as for an unknown window; a
    // caller that wants the handle has to ask again without revert.
    if (revert) {
        it->Menu.Reset();
        return 0;
    }
    return window + MenuHandleOffset;
}

Os::BOOL TDesktopOs::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                 Os::UINT_PTR idNewItem, const char *newItem)
{
    // Anything below the offset cannot be a menu handle, and this test keeps the subtraction below
    // from going under zero. For the first window, 0x1000, the menu is 0x101000.
    if (menu < MenuHandleOffset)
        return 0;
    const auto it = m_windows.find(menu - MenuHandleOffset);
    if (it == m_windows.end())
        return 0;
    return it->Menu.Insert(position, flags, idNewItem, newItem) ? 1 : 0;
}

Os::HWND TDesktopOs::FindWindowA(const char *className, const char *windowName)
{
    Q_UNUSED(className);
    Q_UNUSED(windowName);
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
    const auto it = m_windows.find(window);
    if (it != m_windows.end())
        ApplyStandardSystemCommand(it->Widget, cmdType);
}

int TDesktopOs::GetSystemMetrics(int index)
{
    // Without a primary screen the rectangle is empty, so both sizes come out as 0.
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

QRect TDesktopOs::PrimaryScreen() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Qt keeps a screen's position in device pixels and scales its size.
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // A 1280x720 geometry at ratio 1.5 gives 1920x1080; rounding matters where the ratio leaves a
    // fraction.
    return QRect(geometry.topLeft(),
                 QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
}

Os::HWND TDesktopOs::HandleOfWindow(const QWidget *window) const
{
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        // The QPointer turns null when its widget is destroyed, so a new widget at the same
        // address is not mistaken for the old one. A null argument would match such a dead entry,
        // hence callers pass a real window.
        if (it->Widget.data() == window)
            return it.key();
    }
    return 0;
}

bool TDesktopOs::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees every event of the application, so the cheap test of the type comes before
    // the search through the windows.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick && type != QEvent::ContextMenu && type != QEvent::Show)
        return false;
    if (!watched->isWidgetType() || m_windows.isEmpty())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const Os::HWND handle = HandleOfWindow(widget->window());
    if (!handle)
        return false;

    switch (type) {
    case QEvent::Show:
        if (widget->isWindow())
            WindowShown(widget);
        return false;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (key->key() != Qt::Key_Space || !(mods & Qt::AltModifier) ||
            (mods & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        // Alt+Space drops the menu from the window's top-left corner.
        RunSystemMenu(handle, widget->window()->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    case QEvent::MouseButtonPress:
    // Qt sends the second of two quick presses as a double click instead of a press, so both have
    // to open the menu.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        RunSystemMenu(handle, mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        // The right press before it has opened our menu already; the
        // controls keep no menus of their own.
        if (menu->reason() == QContextMenuEvent::Mouse)
            return true;
        // The menu key: when no control took it, the window's menu opens.
        if (widget != widget->window())
            return false;
        // An ignored context menu event travels up from parent to parent, and only its arrival at
        // the window itself gets here.
        RunSystemMenu(handle, menu->globalPos());
        return true;
    }
    default:
        return false;
    }
}

void TDesktopOs::RunSystemMenu(Os::HWND handle, const QPoint &globalPos)
{
    // Events still come through the filter while the popup is up; this stops a second menu from
    // opening over the first.
    if (m_menuOpen)
        return;
    const auto it = m_windows.find(handle);
    if (it == m_windows.end() || !it->Widget)
        return;
    m_menuOpen = true;
    // A copy: the window may go while its menu is open.
    const TSystemMenuModel menu = it->Menu;
    const Os::UINT command = menu.Popup(it->Widget, globalPos);
    m_menuOpen = false;
    if (!command)
        return;
    // Looked up afresh, since the window may have been detached or destroyed during the popup and
    // the earlier iterator may no longer be valid. The sink is a plain pointer, so its owner must
    // detach the window before the sink goes away.
    const auto after = m_windows.find(handle);
    if (after != m_windows.end() && after->Widget && after->Sink)
        after->Sink->SystemCommand(command);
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
