#include "platform/os/DisplayChoice.h"

#include <QByteArray>
#include <QList>

#if defined(TORVEL_HAVE_X11)
#include <X11/Xlib.h>

namespace {

Display *g_probed = nullptr;

// The value of a command-line option ("-name value" or "--name value");
// empty when it is not given.
QByteArray Option(int argc, char **argv, const char *name)
{
    const QByteArray single = QByteArray("-") + name;
    const QByteArray twice = "-" + single;
    for (int i = 1; i + 1 < argc; ++i) {
        if (single == argv[i] || twice == argv[i])
            return argv[i + 1];
    }
    return {};
}

// The display the toolkit will use: -display, else DISPLAY.
QByteArray DisplayName(int argc, char **argv)
{
    const QByteArray option = Option(argc, argv, "display");
    return option.isEmpty() ? qgetenv("DISPLAY") : option;
}

bool XServerAnswers(const QByteArray &name)
{
    if (g_probed)
        return true;
    // An empty name would make Xlib read DISPLAY, which names no server then.
    if (name.isEmpty())
        return false;
    g_probed = XOpenDisplay(name.constData());
    return g_probed != nullptr;
}

std::string NoDisplayLine(const QByteArray &name)
{
    const std::string start = name.isEmpty()
        ? std::string("torvel12: no display: DISPLAY is not set; set it to a running X server "
                      "(for example DISPLAY=:0)")
        : "torvel12: no display: no X server answers at " + name.toStdString() +
              "; start it or set DISPLAY to a running one";
    return start + ", or start the program with tools/run.sh, which makes a virtual display";
}

} // namespace
#endif

std::string ChooseWindowPlatform(int argc, char **argv)
{
#if defined(TORVEL_HAVE_X11)
    const QByteArray display = DisplayName(argc, argv);
    QByteArray named = Option(argc, argv, "platform");
    if (named.isEmpty())
        named = qgetenv("QT_QPA_PLATFORM");
    if (!named.isEmpty()) {
        // Options may follow the name ("xcb:...").
        if (named.split(':').constFirst() == "xcb" && !XServerAnswers(display))
            return NoDisplayLine(display);
        return {};
    }
    if (XServerAnswers(display)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        return {};
    }
    return NoDisplayLine(display);
#else
    // Windows and the like: the toolkit's own platform always has a display.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

Display *TakeProbedXConnection()
{
#if defined(TORVEL_HAVE_X11)
    Display *display = g_probed;
    g_probed = nullptr;
    return display;
#else
    return nullptr;
#endif
}

std::string ProbedDisplayName()
{
#if defined(TORVEL_HAVE_X11)
    return g_probed ? std::string(DisplayString(g_probed)) : std::string();
#else
    return {};
#endif
}
