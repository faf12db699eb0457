#pragma once

#include "platform/os/OsServices.h"

#include <QString>
#include <QVector>

class QMenu;
class QPoint;
class QWidget;

// A window menu kept by our own code (where the platform has none we can
// extend): the usual items, then whatever InsertMenuA adds.
class TSystemMenuModel
{
public:
    struct Item
    {
        bool Separator = false;
        Os::UINT_PTR Command = 0;
        QString Text;
    };

    TSystemMenuModel();

    // Back to the usual items only (GetSystemMenu with revert).
    void Reset();
    // InsertMenuA's placement rules. Texts are UTF-8; a separator keeps no
    // command, and a by-command position matches text items only.
    bool Insert(Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem, const char *newItem);
    const QVector<Item> &Items() const { return m_items; }

    // Shows the menu at a global point; returns the chosen command, or 0.
    Os::UINT Popup(QWidget *parent, const QPoint &globalPos) const;

private:
    QVector<Item> m_items;
};

// Carries out the standard system commands on a Qt window; masks off the
// low four bits as the system does. Unknown commands are ignored.
void ApplyStandardSystemCommand(QWidget *window, Os::UINT cmdType);
