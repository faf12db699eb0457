#include "platform/os/DisplayChoice.h"

#include <QByteArray>
#include <QList>

#include <cstring>

#if defined(TORVEL_HAVE_X11)
#include <X11/Xlib.h>

namespace {

// The platform named on the command line or in the environment; empty when
// there is none.
QByteArray NamedPlatform(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    return qgetenv("QT_QPA_PLATFORM");
}

bool XServerAnswers()
{
    // XOpenDisplay reads DISPLAY itself; an empty one names no server.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

std::string NoDisplayLine()
{
    const QByteArray display = qgetenv("DISPLAY");
    const std::string start = display.isEmpty()
        ? std::string("torvel12: no display: DISPLAY is not set; set it to a running X server "
                      "(for example DISPLAY=:0)")
        : "torvel12: no display: no X server answers at DISPLAY=" + display.toStdString() +
              "; start it or set DISPLAY to a running one";
    return start + ", or start the program with tools/run.sh, which makes a virtual display";
}

} // namespace
#endif

std::string ChooseWindowPlatform(int argc, char **argv)
{
#if defined(TORVEL_HAVE_X11)
    const QByteArray named = NamedPlatform(argc, argv);
    if (!named.isEmpty()) {
        // Options may follow the name ("xcb:...").
        const QByteArray name = named.split(':').constFirst();
        if (name == "xcb" && !XServerAnswers())
            return NoDisplayLine();
        return {};
    }
    if (XServerAnswers()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        return {};
    }
    return NoDisplayLine();
#else
    // Windows and the like: the toolkit's own platform always has a display.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}
