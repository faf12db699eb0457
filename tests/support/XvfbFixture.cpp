/*
 * Runs an Xvfb server and other programs as child processes and talks to the server through Xlib.
 * TXvfb::Start spawns the server, reads the display number it writes to a pipe and forms the
 * display name, with which TXClient and TFakeTopLevel each open a connection of their own. TXvfb
 * and TBackgroundProgram share Spawn and Terminate, while RunProgram waits for its child itself.
 */
#include "tests/support/XvfbFixture.h"

#include "platform/x11/ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of argv, so the result is valid only while that vector lives
// unchanged. The closing null marks the end for posix_spawnp.
std::vector<char *> ArgvOf(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    return args;
}

// Spawns a program with its output thrown away; with keepFd >= 0, that
// descriptor reaches the child as descriptor 3.
int Spawn(const std::vector<std::string> &argv, int keepFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 doesn't inherit close-on-exec, so descriptor 3 survives the exec even
    // though TXvfb opens keepFd with that flag.
    if (keepFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    std::vector<char *> args = ArgvOf(argv);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void Terminate(int pid)
{
    // kill with 0 or -1 would signal a whole process group or every process within reach, so the
    // -1 of a program that isn't running must stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Up to 100 looks 20 ms apart give the child about 2 seconds to end by itself; waitpid also
    // reaps it, so no zombie stays. SIGKILL can't be ignored, which is why the last wait may
    // block.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
} // namespace

std::string FindOnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // Without a colon, substr takes the whole rest. "/a::/b" yields "/a", then an empty part
        // read as the current directory, then "/b".
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Blocks without a time limit. The result is the exit code, or -1 when the program could not be
// started or was ended by a signal.
int RunProgram(const std::vector<std::string> &argv)
{
    const int pid = Spawn(argv);
    if (pid <= 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool TBackgroundProgram::Start(const std::vector<std::string> &argv)
{
    // Ends an earlier program first, since its pid is about to be overwritten.
    Stop();
    m_pid = Spawn(argv);
    return m_pid > 0;
}

void TBackgroundProgram::Stop()
{
    Terminate(m_pid);
    m_pid = -1;
}

bool TXvfb::Start(int width, int height)
{
    Stop();
    if (FindOnPath("Xvfb").empty()) {
        m_error = "Xvfb is not on PATH";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "no pipe for -displayfd";
        return false;
    }
    // Above 3, so that the child's descriptor 3 is a fresh copy.
    const int readFd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    const int writeFd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
    close(fds[1]);

    // -noreset: the server would otherwise drop the keymap and every property
    // each time its last client leaves.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  writeFd);
    // The parent's write end must go, or read would never report end of file when the server exits
    // without writing.
    close(writeFd);
    if (m_pid <= 0) {
        close(readFd);
        m_error = "Xvfb could not be started";
        return false;
    }

    // The server writes its display number once it takes clients.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        // Waits at most 100 ms at a time, so that the deadline is checked again while the server
        // stays silent.
        pollfd poller{readFd, POLLIN, 0};
        if (poll(&poller, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(readFd, &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    close(readFd);
    if (number.empty()) {
        m_error = "Xvfb announced no display";
        Stop();
        return false;
    }
    m_displayName = ":" + number;
    return true;
}

void TXvfb::Stop()
{
    Terminate(m_pid);
    m_pid = -1;
}

TXClient::TXClient(const std::string &displayName)
    : m_display(XOpenDisplay(displayName.c_str()))
{
}

TXClient::~TXClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Coordinates are relative to the root window; the result is false when the pointer is on another
// screen.
bool TXClient::PointerPosition(int &x, int &y) const
{
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned int mask = 0;
    return XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &winX,
                         &winY, &mask) == True;
}

int TXClient::KeyboardGroup() const
{
    XkbStateRec state;
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success)
        return -1;
    // The locked group is the one LockKeyboardGroup sets; the effective group would also include
    // latched changes.
    return state.locked_group;
}

void TXClient::LockKeyboardGroup(int group) const
{
    XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned>(group));
    // Xlib buffers requests; the sync returns once the server has handled this one, so other
    // clients asking afterwards find the new group.
    XSync(m_display, False);
}

void TXClient::DeleteRulesNames() const
{
    XDeleteProperty(m_display, DefaultRootWindow(m_display),
                    XInternAtom(m_display, "_XKB_RULES_NAMES", False));
    XSync(m_display, False);
}

std::vector<long> TXClient::LongProperty(unsigned long window, const char *name) const
{
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length 64 counts 32-bit units, so at most 64 items of format 32 come back. A property
    // that isn't set leaves the result empty.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as longs.
        if (format == 32)
            values.assign(reinterpret_cast<const long *>(data), reinterpret_cast<const long *>(data) + count);
        XFree(data);
    }
    return values;
}

TFakeTopLevel::TFakeTopLevel(const std::string &displayName, const char *windowType)
    : m_display(XOpenDisplay(displayName.c_str()))
{
    if (!m_display)
        return;
    const int screen = DefaultScreen(m_display);
    // Along the bottom of the screen, as a panel sits.
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, height - 30,
                                   static_cast<unsigned>(width), 30, 0,
                                   BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    const Atom type = XInternAtom(m_display, windowType, False);
    // Xlib takes format 32 data as an array of longs, which an Atom matches in size. The type is
    // set before mapping, so that a window manager can read it when the window appears.
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False),
                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&type), 1);
    XStoreName(m_display, m_window, "fake panel");
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
}

TFakeTopLevel::~TFakeTopLevel()
{
    if (!m_display)
        return;
    // The server may be gone already, or the window with it.
    XErrorHandler previous = XSetErrorHandler(&IgnoreXErrors);
    if (m_window)
        XDestroyWindow(m_display, m_window);
    // Brings in any error from XDestroyWindow while the ignoring handler is installed. The handler
    // is process-wide, so the previous one is put back afterwards.
    XSync(m_display, False);
    XCloseDisplay(m_display);
    XSetErrorHandler(previous);
}

int TFakeTopLevel::MapState() const
{
    XWindowAttributes attributes;
    // Asking about a destroyed window raises an X error, on which Xlib's default handler ends the
    // process; here it becomes -1.
    XErrorHandler previous = XSetErrorHandler(&IgnoreXErrors);
    const Status ok = XGetWindowAttributes(m_display, m_window, &attributes);
    XSetErrorHandler(previous);
    return ok ? attributes.map_state : -1;
}

bool TFakeTopLevel::WaitForMapState(int state, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (MapState() != state) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool TFakeTopLevel::IsReparented() const
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    // The window starts as a child of the root; a window manager that frames it makes the frame
    // its parent.
    return parent != root;
}

bool TFakeTopLevel::WaitForReparented(bool reparented, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsReparented() != reparented) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool WaitForWindowManager(const std::string &displayName, int timeoutMs)
{
    // A window mapped while the manager is still starting may be missed by
    // it, so each probe gets a second and then a successor.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // With 5000 ms there is time for about five probes, each removed by its destructor before the
    // next. The deadline is checked between probes, so the wait can overrun by about a second.
    while (Clock::now() < deadline) {
        const TFakeTopLevel probe(displayName, "_NET_WM_WINDOW_TYPE_NORMAL");
        if (!probe.IsCreated())
            return false;
        if (probe.WaitForReparented(true, 1000))
            return true;
    }
    return false;
}
