/*
 * Opens the kept window menu on key, mouse and context-menu events and passes the chosen command
 * on. Once Install has run, eventFilter sorts out the event types of interest, finds the handle of
 * the widget's top-level window and calls RunSystemMenu with it and a global point. Returning true
 * keeps the event from the widget, even when a menu is already open.
 */
#include "platform/os/SystemMenuFilter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TSystemMenuFilter::~TSystemMenuFilter()
{
    // qApp is null once the application is gone, and then there is no filter to take off.
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void TSystemMenuFilter::Install()
{
    if (!m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
}

bool TSystemMenuFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick && type != QEvent::ContextMenu)
        return false;
    if (!watched->isWidgetType() || m_windows.IsEmpty())
        return false;
    const QWidget *widget = static_cast<QWidget *>(watched);
    const Os::HWND handle = m_windows.HandleOf(widget->window());
    if (!handle)
        return false;

    switch (type) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Shift is not tested, so Alt+Shift+Space opens the menu too.
        if (key->key() != Qt::Key_Space || !(mods & Qt::AltModifier) ||
            (mods & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        RunSystemMenu(handle, widget->window()->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    // Qt delivers the second of two quick presses as a double click, so both types are needed.
    case QEvent::MouseButtonPress:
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
        RunSystemMenu(handle, menu->globalPos());
        return true;
    }
    default:
        return false;
    }
}

void TSystemMenuFilter::RunSystemMenu(Os::HWND handle, const QPoint &globalPos)
{
    // Events still arrive here while Popup runs, and this keeps a second menu from opening over
    // the first.
    if (m_menuOpen)
        return;
    const TWindowTable::Entry *entry = m_windows.Find(handle);
    if (!entry || !entry->Widget)
        return;
    m_menuOpen = true;
    // A copy: the window may go while its menu is open.
    const TSystemMenuModel menu = entry->Menu;
    const Os::UINT command = menu.Popup(entry->Widget, globalPos);
    m_menuOpen = false;
    if (!command)
        return;
    // Looked up afresh by handle: a Detach during the popup would leave the earlier entry pointer
    // dangling.
    const TWindowTable::Entry *after = m_windows.Find(handle);
    if (after && after->Widget && after->Sink)
        after->Sink->SystemCommand(command);
}
