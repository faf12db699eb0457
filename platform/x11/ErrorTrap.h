#pragma once

// Plain Xlib, shared by the X11 services, the taskbar guard and the tests' X clients.
#include <X11/Xlib.h>

// An error handler that drops every error, for connections where errors are
// expected and of no interest (the server or the window may be gone).
inline int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Collects the X errors of the requests made while it lives (a window that
// goes away between two requests, for one) instead of letting them end the
// program; the errors are of no interest beyond that. Every request made
// before it and under it has reached the server when it is gone.
class TErrorTrap
{
public:
    explicit TErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        m_previous = XSetErrorHandler(&IgnoreXErrors);
    }
    ~TErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    TErrorTrap(const TErrorTrap &) = delete;
    TErrorTrap &operator=(const TErrorTrap &) = delete;

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};
