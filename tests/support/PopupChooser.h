#pragma once

#include "platform/os/OsServices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QMenu;

// Stands in for the user at a popup menu: waits for each popup that opens,
// notes its items and picks the one with the command given (Esc when there is
// none, or when it is disabled). Driven by a timer, since the menu runs its own
// event loop.
class TPopupChooser : public QObject
{
public:
    explicit TPopupChooser(Os::UINT command);

    void SetCommand(Os::UINT command) { m_command = command; }
    // The items of the last popup: their texts, "-" for a separator.
    QStringList Items;
    // The texts of its disabled items.
    QStringList Disabled;
    int PopupsSeen = 0;

    // Waits until the chooser has looked twice in a row and found no popup
    // open: every popup the input before opened has been seen and closed.
    // False after the timeout.
    bool WaitUntilQuiet(int timeoutMs = 5000);

private:
    void Poll();
    Os::UINT m_command;
    QPointer<QMenu> m_handled;
    int m_quietPolls = 0;
    QTimer m_timer;
};
