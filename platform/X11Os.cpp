// The services on an X11 desktop, each with the nearest real effect:
//   keyboard layouts   the XKB groups of the server's keymap, found by the
//                      layout names of _XKB_RULES_NAMES ("us,ru") or else by
//                      the groups' own names ("English (US)", "Russian");
//   the taskbar        the desktop's dock and panel windows (EWMH
//                      _NET_WM_WINDOW_TYPE_DOCK), unmapped and mapped again;
//   mouse_event        a pointer warp to the pixel the 0..65535 coordinates
//                      name on the primary screen;
//   the system menu    our own popup, as on any Qt desktop (TDesktopOs);
//   the window frame   without the resize function in the window's Motif
//                      hints, where the window manager keeps the window
//                      maximized all the same; one that allows no maximizing
//                      without resizing (openbox) gets Qt's hints back and the
//                      maximizing asked for again.
// X11 has no announcement of changed regional settings, so SettingsChanged is
// never called here.
//
// Hidden docks outlive a program that dies without showing them again, so
// the first hiding starts a small guard process (torvel12-taskbar-guard, next
// to the program) that is told which windows are hidden and maps them again
// when the program's end closes its stdin; see platform/x11/TaskbarGuard.cpp.
//
// The X calls go over a connection of our own to the display Qt uses, so that
// our requests and their errors stay apart from Qt's; every change is synced
// before the call returns, so that the effect is there when it does.

#include "platform/DesktopOs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Xlib's display, declared as Xlib does, for the part before its headers.
typedef struct _XDisplay Display;

namespace {

// The languages we can find in a keymap: the layout name of xkeyboard-config
// and the start of the group name it gives that layout.
struct TLanguageLayout
{
    std::uint16_t Language;
    const char *Layout;
    const char *GroupName;
};

constexpr TLanguageLayout KnownLayouts[] = {
    {0x0409, "us", "English (US"},  {0x0809, "gb", "English (UK"}, {0x0419, "ru", "Russian"},
    {0x0422, "ua", "Ukrainian"},    {0x0423, "by", "Belarusian"},  {0x0407, "de", "German"},
    {0x040C, "fr", "French"},       {0x0410, "it", "Italian"},     {0x0C0A, "es", "Spanish"},
    {0x0415, "pl", "Polish"},       {0x043F, "kz", "Kazakh"},
};

const TLanguageLayout *LayoutOf(const char *klid)
{
    if (!klid || std::strlen(klid) != 8)
        return nullptr;
    bool ok = false;
    const unsigned value = QString::fromLatin1(klid).toUInt(&ok, 16);
    if (!ok)
        return nullptr;
    for (const TLanguageLayout &layout : KnownLayouts) {
        if (layout.Language == (value & 0xFFFF))
            return &layout;
    }
    return nullptr;
}

// The guard process that shows the docks again if the program ends without
// doing so. It gets stdin from a pipe whose write end only we hold (close on
// exec, so no other child keeps it), and every other descriptor of ours is
// closed for it: our end, whatever way it comes, is its end of file.
class TTaskbarGuard
{
public:
    TTaskbarGuard() = default;
    ~TTaskbarGuard();
    TTaskbarGuard(const TTaskbarGuard &) = delete;
    TTaskbarGuard &operator=(const TTaskbarGuard &) = delete;

    bool IsStarted() const { return m_fd >= 0; }
    // Starts the guard for the display given; false (with a line on stderr)
    // when it cannot be started, and the program goes on without it.
    bool Start(const QByteArray &displayName);
    // One line of the guard's protocol, newline included.
    void Send(const QByteArray &line);

private:
    static QByteArray ProgramPath();
    int m_fd = -1;
    pid_t m_pid = -1;
};

QByteArray TTaskbarGuard::ProgramPath()
{
    static const char name[] = "torvel12-taskbar-guard";
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
#if defined(TORVEL_TASKBAR_GUARD_BUILD_PATH)
    // Where the build puts it, for programs that run from elsewhere in the
    // build tree (the tests).
    candidates << QString::fromUtf8(TORVEL_TASKBAR_GUARD_BUILD_PATH);
#endif
    for (const QString &candidate : std::as_const(candidates)) {
        QByteArray path = candidate.toLocal8Bit();
        if (access(path.constData(), X_OK) == 0)
            return path;
    }
    return {};
}

bool TTaskbarGuard::Start(const QByteArray &displayName)
{
    const QByteArray path = ProgramPath();
    if (path.isEmpty()) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard not found next to the program; "
                             "the taskbar is shown again only when the window closes\n");
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // Both ends above the standard descriptors, so that the child's stdin is
    // a fresh copy whatever of 0, 1, 2 the program had open.
    int readFd = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    m_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    close(fds[0]);
    close(fds[1]);
    if (readFd < 0 || m_fd < 0) {
        if (readFd >= 0)
            close(readFd);
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        return false;
    }
    // A guard that stops reading must never stall the window.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readFd, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // A clean start: no signal blocked or ignored the way our threads have them,
    // and a session of its own, so that a signal to our process group (a
    // session manager's, kill -- -PGID, the terminal's) does not reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    const int rc = posix_spawn(&m_pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(readFd);
    if (rc != 0) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard could not be started: %s\n",
                     std::strerror(rc));
        close(m_fd);
        m_fd = -1;
        m_pid = -1;
        return false;
    }
    Send("display " + displayName + '\n');
    return true;
}

void TTaskbarGuard::Send(const QByteArray &line)
{
    if (m_fd < 0)
        return;
    // A guard that is gone must not take the program with it: SIGPIPE is
    // held back on this thread while writing, and one it raised is taken.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t written = write(m_fd, line.constData() + done,
                                      static_cast<std::size_t>(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += written;
    }
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 &&
        sigismember(&previous, SIGPIPE) == 0) {
        // Pending, so this takes it at once.
        int taken = 0;
        sigwait(&pipeSignal, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TTaskbarGuard::~TTaskbarGuard()
{
    if (m_fd < 0)
        return;
    // End of file: with the docks shown, the guard just ends.
    close(m_fd);
    m_fd = -1;
    // Reaped if it ends soon; otherwise it goes on alone and is reaped by
    // whoever inherits it when we are gone.
    for (int i = 0; i < 50; ++i) {
        const pid_t done = waitpid(m_pid, nullptr, WNOHANG);
        if (done == m_pid || done < 0)
            break;
        usleep(10 * 1000);
    }
}

// The taskbar's handle: our window handles count up from 0x1000 and X
// resource ids have 29 bits, so it is mistaken for neither.
constexpr Os::HWND DockHandle = 0xE0000D0C;

// The system menu, the standard commands and the screen size are the plain
// Qt ones of TDesktopOs; the rest reaches the X server.
class TX11Os final : public TDesktopOs
{
public:
    TX11Os();
    ~TX11Os() override;

    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) override;
    Os::HWND FindWindowA(const char *className, const char *windowName) override;
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow) override;
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                     Os::ULONG_PTR extraInfo) override;

protected:
    void WindowShown(QWidget *window) override;

private:
    // The X side, below.
    void OpenDisplay();
    // Once the window manager has taken the window: gives Qt's hints back
    // when it would not keep the window maximized without resizing.
    void CheckFrameFunctions();
    int GroupOfLayout(const TLanguageLayout &layout) const;
    QVector<unsigned long> FindDocks() const;
    bool IsDock(unsigned long window) const;

    Display *m_display = nullptr;
    unsigned long m_windowTypeAtom = 0;
    unsigned long m_dockTypeAtom = 0;
    unsigned long m_rulesNamesAtom = 0;
    unsigned long m_motifHintsAtom = 0;
    QVector<unsigned long> m_docks; // as the last FindWindowA found them
    TTaskbarGuard m_guard;
    bool m_guardTried = false;

    // The window whose resize function was taken out, with Qt's own hints.
    QPointer<QWidget> m_framed;
    unsigned long m_framedId = 0;
    QVector<long> m_qtHints;
    QTimer m_frameCheck;
    int m_frameChecksLeft = 0;
};

TX11Os::TX11Os()
{
    OpenDisplay();
    m_frameCheck.setInterval(20);
    QObject::connect(&m_frameCheck, &QTimer::timeout, this, [this] { CheckFrameFunctions(); });
}

} // namespace

// From here on the X headers are in, with their macros (None, KeyPress, Bool,
// ...): no Qt event names below this line.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "x11/DockWindows.h"

namespace {

// Collects the X errors of the requests made while it lives (a window that
// goes away between two requests, for one) instead of letting them end the
// program; the errors are of no interest beyond that.
class TErrorTrap
{
public:
    explicit TErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        m_previous = XSetErrorHandler(&TErrorTrap::Ignore);
    }
    ~TErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    TErrorTrap(const TErrorTrap &) = delete;
    TErrorTrap &operator=(const TErrorTrap &) = delete;

private:
    static int Ignore(Display *, XErrorEvent *) { return 0; }
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};

void TX11Os::OpenDisplay()
{
    QByteArray name;
#if QT_CONFIG(xcb)
    if (qGuiApp) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (Display *qtDisplay = x11->display())
                name = DisplayString(qtDisplay);
        }
    }
#endif
    Display *display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
    m_display = display;
    m_windowTypeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    m_dockTypeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    m_rulesNamesAtom = XInternAtom(display, "_XKB_RULES_NAMES", False);
    m_motifHintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status. With
// MWM_FUNC_ALL among the functions, the others listed are the ones taken away.
constexpr long MwmHintsFunctions = 1L << 0;
constexpr long MwmFuncAll = 1L << 0;
constexpr long MwmFuncResize = 1L << 1;
constexpr int MwmHintsLength = 5;

// A 32-bit property as longs (as Xlib hands them over); empty when the
// window has none.
QVector<long> LongProperty(Display *display, Window window, Atom property)
{
    QVector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const auto *items = reinterpret_cast<const long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(items[i]);
        }
        XFree(data);
    }
    return values;
}

void SetHints(Display *display, Window window, Atom property, const QVector<long> &hints)
{
    XChangeProperty(display, window, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints.constData()),
                    static_cast<int>(hints.size()));
}

void TX11Os::WindowShown(QWidget *window)
{
    const auto id = static_cast<Window>(window->winId());
    if (!m_display || id == m_framedId)
        return;
    // Qt wrote its hints when it made the native window: only their resize
    // function is taken out, before the window manager sees them.
    Display *display = m_display;
    TErrorTrap trap(display);
    m_framed = window;
    m_framedId = id;
    m_qtHints = LongProperty(display, id, m_motifHintsAtom);
    QVector<long> hints = m_qtHints;
    hints.resize(MwmHintsLength);
    if (!(hints[0] & MwmHintsFunctions)) {
        hints[0] |= MwmHintsFunctions;
        hints[1] = MwmFuncAll | MwmFuncResize;
    } else if (hints[1] & MwmFuncAll) {
        hints[1] |= MwmFuncResize;
    } else {
        hints[1] &= ~MwmFuncResize;
    }
    SetHints(display, id, m_motifHintsAtom, hints);
    // The window manager says what it allows once it has taken the window;
    // without one, nothing is ever said and the hints stay.
    m_frameChecksLeft = 250;
    m_frameCheck.start();
}

void TX11Os::CheckFrameFunctions()
{
    if (!m_framed || --m_frameChecksLeft < 0) {
        m_frameCheck.stop();
        return;
    }
    Display *display = m_display;
    TErrorTrap trap(display);
    const Atom allowedAtom = XInternAtom(display, "_NET_WM_ALLOWED_ACTIONS", False);
    const QVector<long> allowed = LongProperty(display, m_framedId, allowedAtom);
    if (allowed.isEmpty())
        return;
    m_frameCheck.stop();
    const Atom maximize = XInternAtom(display, "_NET_WM_ACTION_MAXIMIZE_HORZ", False);
    if (!(m_framed->windowState() & Qt::WindowMaximized) || allowed.contains(static_cast<long>(maximize)))
        return;
    if (m_qtHints.isEmpty())
        XDeleteProperty(display, m_framedId, m_motifHintsAtom);
    else
        SetHints(display, m_framedId, m_motifHintsAtom, m_qtHints);
    // _NET_WM_STATE: add both maximized states, asked by an ordinary client.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = m_framedId;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;
    request.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    request.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    request.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

TX11Os::~TX11Os()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int TX11Os::GroupOfLayout(const TLanguageLayout &layout) const
{
    Display *display = m_display;
    TErrorTrap trap(display);

    // _XKB_RULES_NAMES: rules, model, layouts, variants, options, each ended by a NUL.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), m_rulesNamesAtom, 0, 1024, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        data) {
        QList<QByteArray> fields = QByteArray(reinterpret_cast<const char *>(data),
                                              static_cast<qsizetype>(count))
                                       .split('\0');
        XFree(data);
        if (fields.size() > 2 && !fields[2].isEmpty()) {
            const QList<QByteArray> layouts = fields[2].split(',');
            for (qsizetype group = 0; group < layouts.size() && group < XkbNumKbdGroups; ++group) {
                if (layouts[group].trimmed() == layout.Layout)
                    return static_cast<int>(group);
            }
            return -1;
        }
    }

    // No layout list: the names the keymap gives its groups.
    int found = -1;
    // An empty map of the core keyboard, then its group names.
    if (XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd)) {
        if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
            for (int group = 0; group < XkbNumKbdGroups && found < 0; ++group) {
                if (keyboard->names->groups[group] == None)
                    continue;
                if (char *groupName = XGetAtomName(display, keyboard->names->groups[group])) {
                    if (std::strncmp(groupName, layout.GroupName, std::strlen(layout.GroupName)) == 0)
                        found = group;
                    XFree(groupName);
                }
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
    }
    return found;
}

Os::HKL TX11Os::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    const TLanguageLayout *layout = LayoutOf(klid);
    if (!layout || !m_display)
        return 0;
    // A layout the keymap lacks does not load, and the current one stays.
    const int group = GroupOfLayout(*layout);
    if (group < 0)
        return 0;
    if (flags & Os::KLF_ACTIVATE) {
        Display *display = m_display;
        TErrorTrap trap(display);
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    }
    const Os::HKL language = layout->Language;
    return (language << 16) | language;
}

bool TX11Os::IsDock(unsigned long window) const
{
    return IsDockWindow(m_display, window, m_windowTypeAtom, m_dockTypeAtom);
}

QVector<unsigned long> TX11Os::FindDocks() const
{
    Display *display = m_display;
    TErrorTrap trap(display);
    QVector<unsigned long> docks;

    // The top-level windows and, for window managers that put each client in
    // a frame (and some in a wrapper inside that), two levels below them. The
    // map state is not looked at: hidden docks are found too.
    QVector<Window> level{DefaultRootWindow(display)};
    for (int depth = 0; depth < 3; ++depth) {
        QVector<Window> next;
        for (const Window parent : level) {
            Window root = 0, parentOfParent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
                continue;
            for (unsigned int i = 0; i < count; ++i) {
                if (IsDock(children[i])) {
                    if (!docks.contains(children[i]))
                        docks.append(children[i]);
                } else {
                    next.append(children[i]);
                }
            }
            if (children)
                XFree(children);
        }
        level = next;
    }
    return docks;
}

Os::HWND TX11Os::FindWindowA(const char *className, const char *windowName)
{
    // Only the taskbar is looked for; it has no title, and a title asked for is
    // not compared.
    Q_UNUSED(windowName);
    if (!m_display || !className || qstricmp(className, "Shell_TrayWnd") != 0)
        return 0;
    m_docks = FindDocks();
    return m_docks.isEmpty() ? 0 : DockHandle;
}

Os::BOOL TX11Os::ShowWindow(Os::HWND window, int cmdShow)
{
    if (window != DockHandle || !m_display || m_docks.isEmpty())
        return 0;
    Display *display = m_display;
    const bool hide = cmdShow == Os::SW_HIDE;
    if (hide) {
        if (!m_guardTried) {
            m_guardTried = true;
            m_guard.Start(DisplayString(display));
        }
        // The guard hears of the windows before they go: whenever the program
        // ends from here on, they are mapped again.
        QByteArray line = "hidden";
        for (const Window dock : std::as_const(m_docks))
            line += " 0x" + QByteArray::number(static_cast<qulonglong>(dock), 16);
        m_guard.Send(line + '\n');
    }
    bool wasVisible = false;
    {
        TErrorTrap trap(display);
        for (const Window dock : std::as_const(m_docks)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, dock, &attributes) && attributes.map_state == IsViewable)
                wasVisible = true;
            if (hide) {
                // Unmapped, and the window manager told so as ICCCM asks, so that
                // a managed dock gives up its frame and its reserved space.
                XWithdrawWindow(display, dock, DefaultScreen(display));
            } else {
                XMapWindow(display, dock);
            }
        }
    } // synced here
    if (!hide)
        m_guard.Send("shown\n");
    return wasVisible ? 1 : 0;
}

void TX11Os::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                         Os::ULONG_PTR extraInfo)
{
    // Button and wheel events are not synthesized: the program only moves.
    Q_UNUSED(data);
    Q_UNUSED(extraInfo);
    if (!m_display || !(flags & Os::MOUSEEVENTF_MOVE))
        return;
    Display *display = m_display;
    TErrorTrap trap(display);
    if (flags & Os::MOUSEEVENTF_ABSOLUTE) {
        QRect screen = PrimaryScreen();
        if (screen.isEmpty()) {
            screen = QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                           DisplayHeight(display, DefaultScreen(display)));
        }
        const auto x = static_cast<int>(std::int64_t(dx) * screen.width() / 65536);
        const auto y = static_cast<int>(std::int64_t(dy) * screen.height() / 65536);
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screen.x() + x,
                     screen.y() + y);
    } else {
        // A relative move carries signed values.
        XWarpPointer(display, None, None, 0, 0, 0, 0, static_cast<std::int32_t>(dx),
                     static_cast<std::int32_t>(dy));
    }
}

} // namespace

std::unique_ptr<TOsServices> CreateX11OsServices()
{
    return std::make_unique<TX11Os>();
}
