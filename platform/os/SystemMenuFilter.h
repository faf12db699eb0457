#pragma once

#include "platform/os/WindowTable.h"

#include <QObject>

class QPoint;

// Opens the window menu kept by our own code where the platform opens none
// we can extend: Alt+Space drops it from the window's top-left corner, a right
// click anywhere in the window opens it at the pointer, and the menu key does
// when no control took it. The choice goes to the window's sink as a system
// command. Watches the whole application, so that the events of every child
// are seen too.
class TSystemMenuFilter : public QObject
{
public:
    explicit TSystemMenuFilter(TWindowTable &windows) : m_windows(windows) {}
    ~TSystemMenuFilter() override;
    TSystemMenuFilter(const TSystemMenuFilter &) = delete;
    TSystemMenuFilter &operator=(const TSystemMenuFilter &) = delete;

    // On the application, once; nothing without one.
    void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the window's menu and hands the choice to its sink.
    void RunSystemMenu(Os::HWND handle, const QPoint &globalPos);

    TWindowTable &m_windows;
    bool m_installed = false;
    bool m_menuOpen = false;
};
