/*
 * Answers popup menus from a 10 ms timer, which keeps firing inside the menu's own event loop.
 * Each Poll either counts an idle look or handles a newly seen menu once, recording its items
 * before sending the key; WaitUntilQuiet reads the idle count.
 */
#include "tests/support/PopupChooser.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

TPopupChooser::TPopupChooser(Os::UINT command) : m_command(command)
{
    connect(&m_timer, &QTimer::timeout, this, &TPopupChooser::Poll);
    m_timer.start(10);
}

void TPopupChooser::Poll()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) {
        ++m_quietPolls;
        return;
    }
    m_quietPolls = 0;
    // The menu may still be showing at the next tick; without this check it would be counted and
    // keyed twice.
    if (menu == m_handled)
        return;
    m_handled = menu;
    ++PopupsSeen;
    Items.clear();
    Disabled.clear();
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        Items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator() && !action->isEnabled())
            Disabled.append(action->text());
        // Command 0 must match nothing, since an action without data also reads as 0.
        if (!action->isSeparator() && action->isEnabled() && m_command != 0 &&
            action->data().toULongLong() == m_command)
            chosen = action;
    }
    if (chosen) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
}

bool TPopupChooser::WaitUntilQuiet(int timeoutMs)
{
    // Idle looks from before the call don't count.
    m_quietPolls = 0;
    return QTest::qWaitFor([this] { return m_quietPolls >= 2; }, timeoutMs);
}
