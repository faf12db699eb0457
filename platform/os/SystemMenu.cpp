/*
 * Keeps a window's system menu as a plain list of items and turns it into a Qt popup only while it
 * is shown. The list starts with the standard commands, and Insert adds the program's own among
 * them. Popup only reports the command chosen; carrying out a standard one on the widget is a
 * separate step, ApplyStandardSystemCommand, which knows nothing of the list.
 */
#include "platform/os/SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QWindow>

TSystemMenuModel::TSystemMenuModel()
{
    Reset();
}

// Replaces the whole list, so items added by Insert are lost.
void TSystemMenuModel::Reset()
{
    m_items = {
        {false, Os::SC_RESTORE, QStringLiteral("Восстановить")},
        {false, Os::SC_MOVE, QStringLiteral("Переместить")},
        {false, Os::SC_SIZE, QStringLiteral("Размер")},
        {false, Os::SC_MINIMIZE, QStringLiteral("Свернуть")},
        {false, Os::SC_MAXIMIZE, QStringLiteral("Развернуть")},
        {true, 0, QString()},
        {false, Os::SC_CLOSE, QStringLiteral("Закрыть\tAlt+F4")},
    };
}

bool TSystemMenuModel::Insert(Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                              const char *newItem)
{
    Item item;
    if (flags & Os::MF_SEPARATOR) {
        // A separator keeps neither a command nor a text.
        item.Separator = true;
    } else {
        item.Command = idNewItem;
        item.Text = newItem ? QString::fromUtf8(newItem) : QString();
    }

    qsizetype at = m_items.size();
    // Position 2 in the initial menu inserts before SC_SIZE; a position at or past the end
    // appends.
    if (flags & Os::MF_BYPOSITION) {
        if (position < static_cast<Os::UINT>(m_items.size()))
            at = position;
    } else {
        // By command: before the first item that carries it; none found appends.
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            // Separators are passed over because the one from Reset holds command 0 and would
            // match a position of 0.
            if (!m_items[i].Separator && m_items[i].Command == position) {
                at = i;
                break;
            }
        }
    }
    m_items.insert(at, item);
    return true;
}

Os::UINT TSystemMenuModel::Popup(QWidget *parent, const QPoint &globalPos) const
{
    // The parent may be a child widget, so the state is read from its top-level window. With no
    // parent both flags are false and Restore is disabled.
    const QWidget *window = parent ? parent->window() : nullptr;
    const bool maximized = window && window->isMaximized();
    const bool minimized = window && window->isMinimized();

    QMenu menu(parent);
    for (const Item &item : m_items) {
        if (item.Separator) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(item.Text);
        action->setData(QVariant::fromValue<qulonglong>(item.Command));
        switch (item.Command) {
        case Os::SC_RESTORE:
            action->setEnabled(maximized || minimized);
            break;
        case Os::SC_MOVE:
            action->setEnabled(!maximized);
            break;
        case Os::SC_SIZE:
            // The frame of our windows is fixed.
            action->setEnabled(false);
            break;
        case Os::SC_MINIMIZE:
            action->setEnabled(!minimized);
            break;
        case Os::SC_MAXIMIZE:
            action->setEnabled(!maximized);
            break;
        // Commands added by Insert stay enabled.
        default:
            break;
        }
    }

    const QAction *chosen = menu.exec(globalPos);
    // 0 stands for a dismissed menu, so an item whose command is 0 could not be told from no
    // choice.
    return chosen ? static_cast<Os::UINT>(chosen->data().toULongLong()) : 0;
}

void ApplyStandardSystemCommand(QWidget *window, Os::UINT cmdType)
{
    if (!window)
        return;
    // The low four bits are ignored in the match: 0xF063 closes the window just as SC_CLOSE,
    // 0xF060, does.
    switch (cmdType & 0xFFF0) {
    case Os::SC_CLOSE:
        window->close();
        break;
    case Os::SC_MINIMIZE:
        window->showMinimized();
        break;
    case Os::SC_MAXIMIZE:
        window->showMaximized();
        break;
    case Os::SC_RESTORE:
        window->showNormal();
        break;
    case Os::SC_MOVE:
        // A widget has no QWindow until its native window is created; the move is skipped then.
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
        break;
    default:
        // SC_SIZE: the frame is fixed; anything else is not a standard command.
        break;
    }
}
