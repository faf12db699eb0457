/*
 * Gives system tests a way to start programs in a controlled environment and to watch them from
 * outside, through their exit status, the X server and /proc. A test builds the variables with
 * ProgramEnvironment, passes them to TChild or RunTool, then polls with WaitUntil until a window
 * or process reaches the state it expects. TChild changes its idea of the child only in Start and
 * Wait, so an ended child counts as running until Wait has collected it. The X and /proc queries
 * keep no state: each call asks afresh, and an object that vanishes meanwhile gives an empty, zero
 * or -1 result.
 */
#include "tests/system/SystemSupport.h"

#include "platform/x11/ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The pointers refer to the buffers of the strings passed in, so that vector must stay alive and
// unchanged until the spawn call returns. The closing null pointer is what ends argv and envp for
// exec.
std::vector<char *> PointersOf(const std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (const std::string &s : strings)
        pointers.push_back(const_cast<char *>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::optional<std::string>> &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Names with a new value are left out here as well as removed ones, because the second
        // loop adds the set ones. Copying both would put the same name in the block twice, and
        // which one a program then sees is up to its lookup.
        if (!changes.count(name))
            result.push_back(text);
    }
    for (const auto &[name, value] : changes) {
        if (value)
            result.push_back(name + "=" + *value);
    }
    return result;
}

// Starts from a fixed table of removals and values, and lets the caller's changes overwrite
// entries of the same name, so a change can also remove one of the defaults. DISPLAY and
// QT_QPA_PLATFORM are absent unless the caller sets them. The home and run folders are only named
// here, not created.
std::vector<std::string> ProgramEnvironment(const std::string &folder,
                                            const std::map<std::string, std::optional<std::string>> &changes)
{
    const char *lsan = std::getenv("LSAN_OPTIONS");
    // LSAN_OPTIONS is a colon-separated list, so options already set are kept and ours follow:
    // "verbosity=1" becomes "verbosity=1:suppressions=...". An unset or empty variable adds no
    // leading colon.
    std::string lsanOptions = lsan && *lsan ? std::string(lsan) + ":" : std::string();
    lsanOptions += "suppressions=" TORVEL_SYSTEM_LSAN_SUPPRESSIONS;
    std::map<std::string, std::optional<std::string>> all{
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"XDG_SESSION_TYPE", std::nullopt},
        {"QT_QPA_PLATFORM", std::nullopt},
        {"HOME", folder + "/home"},
        {"XDG_RUNTIME_DIR", folder + "/run"},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"XDG_CONFIG_DIRS", std::nullopt},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CACHE_HOME", std::nullopt},
        {"XDG_STATE_HOME", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/run/no-bus"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", std::nullopt},
        {"LANGUAGE", std::nullopt},
        {"LSAN_OPTIONS", lsanOptions}};
    for (const auto &[name, value] : changes)
        all[name] = value;
    return EnvironmentWith(all);
}

// The waitpid after the kill reaps the child, so no zombie outlives the object. The signal goes to
// the child alone and not to its process group, even when Start was given ownGroup.
TChild::~TChild()
{
    if (IsRunning()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

// Needs a non-empty argv, whose first element is looked up in PATH when it holds no slash. The
// object follows one process at a time: a second Start replaces the pid, so wait for the earlier
// child first.
bool TChild::Start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                   const std::string &logPath, bool ownGroup)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        // Group 0 means a new group whose ID is the child's own pid. The attribute is ignored
        // unless the flag on the next line is set too.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so descriptor 1 must already be the log when
    // it is copied to 2. Both streams then share one open file, and their output stays in the
    // order it was written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char *> args = PointersOf(argv);
    std::vector<char *> env = PointersOf(environment);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A failed spawn leaves -1, which makes IsRunning false and turns Signal, Wait and the
    // destructor into no-ops.
    m_pid = rc == 0 ? pid : -1;
    m_ended = false;
    m_exitCode = -1;
    m_termSignal = 0;
    return m_pid > 0;
}

// The check matters because kill with pid -1 would signal every process the user may signal. It
// also stops signals after Wait has reaped the child, when the system may give the same pid to
// another process.
void TChild::Signal(int number) const
{
    if (IsRunning())
        kill(m_pid, number);
}

// Polls with WNOHANG every 10 ms, and looks at least once even when the timeout is 0. A child that
// was never started gives false.
bool TChild::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return false;
    // A pid can be reaped only once, so later calls answer from the stored result instead of
    // asking the kernel again.
    if (m_ended)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_ended = true;
            // Just one of the two fields changes from its starting value: exit(3) gives code 3 and
            // signal 0, while a SIGKILL gives code -1 and signal 9.
            if (WIFEXITED(status))
                m_exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                m_termSignal = WTERMSIG(status);
            return true;
        }
        if (done < 0 || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Reads the output while the program runs, since a program that fills the pipe would block for
// good if nobody emptied it. *output is left untouched when the pipe or the spawn fails, but after
// a timeout it holds what had arrived by then.
int RunTool(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
            std::string *output, int timeoutMs)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copies that dup2 makes on 1 and 2
    // do not inherit the flag and stay open there.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char *> args = PointersOf(argv);
    std::vector<char *> env = PointersOf(environment);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go, or read would never report end of file after the
    // program ends.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The time left is cut to whole milliseconds, so less than 1 ms counts as timed out. This
        // also keeps a negative number away from poll, which would take it as "wait forever".
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{fds[0], POLLIN, 0};
        // A timeout or an interrupting signal goes back to the deadline check, which decides
        // whether to go on.
        if (poll(&poller, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = read(fds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(fds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The condition is tested before the clock, so it runs at least once and may succeed even with a
// timeout of 0. A slow condition is not interrupted and can overrun the deadline.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Copies until end of file without asking for the size, which /proc files report as 0. A file that
// cannot be opened gives an empty string, and the ProcLook functions take that as "no such
// process".
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace XLook {

// Walks the tree one level at a time, so windows nearer the root come first in the result; the
// root itself is not in it. Depth 1 gives only the root's children, depth 2 adds the clients that
// a window manager has put inside frames.
std::vector<unsigned long> Windows(Display *display, int depth)
{
    // Other clients' windows can disappear between two requests, and Xlib's default handler ends
    // the process on an error such as BadWindow. The trap therefore covers the whole walk.
    TErrorTrap quiet(display);
    std::vector<unsigned long> all;
    std::vector<Window> level{DefaultRootWindow(display)};
    for (int d = 0; d < depth; ++d) {
        std::vector<Window> next;
        for (const Window parent : level) {
            Window root = 0, parentOfParent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            // A parent that has gone since the last level is skipped, and the walk goes on with
            // its siblings.
            if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
                continue;
            for (unsigned int i = 0; i < count; ++i)
                next.push_back(children[i]);
            if (children)
                XFree(children);
        }
        all.insert(all.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return all;
}

long WindowPid(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so the value
        // must be read as a long and not as a 32-bit integer.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<const long *>(data);
        XFree(data);
    }
    return pid;
}

// Reads WM_NAME, not _NET_WM_NAME. A window without a name gives an empty string.
std::string WindowName(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    char *name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) && name) {
        result = name;
        XFree(name);
    }
    return result;
}

std::string StringProperty(Display *display, unsigned long window, const char *property)
{
    TErrorTrap quiet(display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string result;
    // The length is counted in 32-bit units, so 256 means that at most 1024 bytes are read and
    // longer text is cut. A property of another type, such as UTF8_STRING, gives an empty string.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 256, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_STRING && format == 8)
            result.assign(reinterpret_cast<const char *>(data), count);
        XFree(data);
    }
    return result;
}

std::string WindowClass(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    XClassHint hint{};
    std::string result;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class)
            result = hint.res_class;
        // Xlib allocates both strings, so the unused instance name has to be freed too.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

int MapState(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return -1;
    return attributes.map_state;
}

bool IsOverrideRedirect(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect;
}

std::vector<std::string> AtomList(Display *display, unsigned long window, const char *property)
{
    TErrorTrap quiet(display);
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) != Success ||
        !data)
        return names;
    if (type == XA_ATOM && format == 32) {
        // As with _NET_WM_PID, the atoms arrive as longs. At most 64 are read, and each name costs
        // a round trip to the server.
        const auto *atoms = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (char *name = XGetAtomName(display, static_cast<Atom>(atoms[i]))) {
                names.emplace_back(name);
                XFree(name);
            }
        }
    }
    XFree(data);
    return names;
}

// Returns the first match in the order of Windows, so the one nearest the root wins.
// Override-redirect windows are left out, which keeps menus and tooltips from being taken for the
// window.
unsigned long FindWindow(Display *display, int pid, const std::string &name)
{
    for (const unsigned long window : Windows(display)) {
        if (WindowPid(display, window) == pid && MapState(display, window) == IsViewable &&
            !IsOverrideRedirect(display, window) && WindowName(display, window) == name)
            return window;
    }
    return 0;
}

unsigned long FindPopupMenu(Display *display, int pid)
{
    // Qt's menus are override-redirect windows straight below the root (their
    // window type is not to be relied on).
    for (const unsigned long window : Windows(display, 1)) {
        if (WindowPid(display, window) == pid && MapState(display, window) == IsViewable &&
            IsOverrideRedirect(display, window))
            return window;
    }
    return 0;
}

bool ClientGeometry(Display *display, unsigned long window, int &x, int &y, int &width, int &height)
{
    TErrorTrap quiet(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    Window child = 0;
    // The x and y in the attributes are relative to the parent, which may be a frame, so the
    // window's own origin is translated to the root instead. A client at 4,24 inside a borderless
    // frame at 100,50 gives 104,74.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Besides a window ID, the server can answer None (0) or PointerRoot (1), and neither is a window
// to query.
unsigned long FocusedWindow(Display *display)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// XWithdrawWindow also sends the root a synthetic UnmapNotify, which tells the window manager of
// the withdrawal even if the window was already unmapped.
void Withdraw(Display *display, unsigned long window)
{
    TErrorTrap quiet(display);
    XWithdrawWindow(display, window, DefaultScreen(display));
}

} // namespace XLook

namespace ProcLook {

// Zombies are included, as they keep their stat entry until they are reaped.
std::vector<int> Children(int pid)
{
    // The processes whose parent it is ("pid (comm) state ppid ...").
    std::vector<int> children;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        // The name in parentheses may itself contain spaces and ')', so fields are counted from
        // the last one: "42 (a) b) S 7" leaves " S 7", state S and parent 7. A process that ended
        // since the listing has an empty stat and is skipped.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == pid)
            children.push_back(std::stoi(name));
    }
    return children;
}

// Empty when the link cannot be read, as for a process that is gone or belongs to another user.
// Linux adds " (deleted)" to the path when the file has been removed since the start.
std::string Executable(int pid)
{
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : target.string();
}

std::map<int, std::string> Descriptors(int pid)
{
    std::map<int, std::string> descriptors;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        // A descriptor closed between the listing and this read stays in the map with an empty
        // target. Those that are not files read like "pipe:[123]" or "socket:[123]".
        descriptors[std::stoi(entry.path().filename().string())] = linkError ? std::string() : target.string();
    }
    return descriptors;
}

int Session(int pid)
{
    // "pid (comm) state ppid pgrp session ..."
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int parent = 0, group = 0, session = -1;
    return rest >> state >> parent >> group >> session ? session : -1;
}

bool IsGone(int pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return true;
    // "pid (comm) S ...": the state follows the last ')'.
    const std::size_t close = stat.rfind(')');
    // One space separates ')' from the state: in "42 (x) Z 7" the parenthesis is at 5 and the
    // state at 7. A zombie has finished running and only waits for its parent, so it counts as
    // gone.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

} // namespace ProcLook
