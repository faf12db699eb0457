#pragma once

// Plain Xlib, shared by the X11 services and the taskbar guard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Whether the window's EWMH type list holds the dock type.
inline bool IsDockWindow(Display *display, Window window, Atom windowType, Atom dockType)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, windowType, 0, 32, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return false;
    bool dock = false;
    if (type == XA_ATOM && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto *atoms = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count && !dock; ++i)
            dock = static_cast<Atom>(atoms[i]) == dockType;
    }
    XFree(data);
    return dock;
}
