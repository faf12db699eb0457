#include "platform/os/SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QWindow>

TSystemMenuModel::TSystemMenuModel()
{
    Reset();
}

void TSystemMenuModel::Reset()
{
    m_items = {
        {false, Os::ScRestore, QStringLiteral("Восстановить")},
        {false, Os::ScMove, QStringLiteral("Переместить")},
        {false, Os::ScSize, QStringLiteral("Размер")},
        {false, Os::ScMinimize, QStringLiteral("Свернуть")},
        {false, Os::ScMaximize, QStringLiteral("Развернуть")},
        {true, 0, QString()},
        {false, Os::ScClose, QStringLiteral("Закрыть\tAlt+F4")},
    };
}

bool TSystemMenuModel::Insert(Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                              const char *newItem)
{
    Item item;
    if (flags & Os::MfSeparator) {
        // A separator keeps neither a command nor a text.
        item.Separator = true;
    } else {
        item.Command = idNewItem;
        item.Text = newItem ? QString::fromUtf8(newItem) : QString();
    }

    qsizetype at = m_items.size();
    if (flags & Os::MfByPosition) {
        if (position < static_cast<Os::UINT>(m_items.size()))
            at = position;
    } else {
        // By command: before the first item that carries it; none found appends.
        for (qsizetype i = 0; i < m_items.size(); ++i) {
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
        case Os::ScRestore:
            action->setEnabled(maximized || minimized);
            break;
        case Os::ScMove:
            action->setEnabled(!maximized);
            break;
        case Os::ScSize:
            // The frame of our windows is fixed.
            action->setEnabled(false);
            break;
        case Os::ScMinimize:
            action->setEnabled(!minimized);
            break;
        case Os::ScMaximize:
            action->setEnabled(!maximized);
            break;
        default:
            break;
        }
    }

    const QAction *chosen = menu.exec(globalPos);
    return chosen ? static_cast<Os::UINT>(chosen->data().toULongLong()) : 0;
}

void ApplyStandardSystemCommand(QWidget *window, Os::UINT cmdType)
{
    if (!window)
        return;
    switch (cmdType & 0xFFF0) {
    case Os::ScClose:
        window->close();
        break;
    case Os::ScMinimize:
        window->showMinimized();
        break;
    case Os::ScMaximize:
        window->showMaximized();
        break;
    case Os::ScRestore:
        window->showNormal();
        break;
    case Os::ScMove:
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
        break;
    default:
        // SC_SIZE: the frame is fixed; anything else is not a standard command.
        break;
    }
}
