#pragma once

// Plain Xlib, shared by the X11 services, the taskbar guard and the tests' X clients.
#include <X11/Xlib.h>

// An error handler that drops every error, for connections where errors are
// expected and of no interest (the server or the window may be gone).
inline int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Whether requests sent on the connection may still be unanswered: the last
// one the server is known to have processed is not the last one sent. After
// a reply or a sync there are none, and a sync would be a round trip to the
// server for nothing.
inline bool HasUnansweredRequests(Display *display)
{
    return LastKnownRequestProcessed(display) != NextRequest(display) - 1;
}

// Syncs only when there is something to sync.
inline void SyncIfPending(Display *display)
{
    if (HasUnansweredRequests(display))
        XSync(display, False);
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
        SyncIfPending(m_display);
        m_previous = XSetErrorHandler(&IgnoreXErrors);
    }
    ~TErrorTrap()
    {
        SyncIfPending(m_display);
        XSetErrorHandler(m_previous);
    }
    TErrorTrap(const TErrorTrap &) = delete;
    TErrorTrap &operator=(const TErrorTrap &) = delete;

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};
