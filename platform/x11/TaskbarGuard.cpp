// torvel12-taskbar-guard: shows the desktop's docks again when the program
// that hid them ends without doing it itself (a crash, SIGKILL, an exit that
// skips the window's close).
//
// The program starts it when it first hides the docks, with a pipe on stdin
// whose write end only the program holds. It reads lines until end of file:
//
//   display <name>              the X display the docks are on
//   mark <host> <pid> <start>   the mark the program puts on the docks it
//                               hides (platform/x11/DockMarks.h)
//   hidden <window> <window>... the docks are (being) hidden: these windows
//   shown                       the program has shown them again itself
//
// End of file on stdin means the program has gone, however it went. If the
// last "hidden" line came after the last "shown" one, the guard maps those
// windows again, on a connection of its own opened only then, takes the
// program's mark off them, and exits. A dock that carries another run's mark
// by then was taken over by that run, and is left to it.
//
// Its stdout is a pipe back to the program, never written to: the program
// sees its end of file when the guard ends, for whatever reason, and starts
// a new one, and waits for it after its own close of stdin.
// Plain Xlib: nothing of the program is loaded here.

#include "platform/x11/DockMarks.h"
#include "platform/x11/DockWindows.h"
#include "platform/x11/ErrorTrap.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace {

struct TGuardState
{
    std::string Display;
    std::string Mark; // empty when the program gave none
    std::vector<unsigned long> Hidden; // empty when nothing is to be shown
};

// Only the three standard descriptors stay: whatever else the program had
// open (its X connection, files) must not be kept alive by the guard.
void CloseInheritedDescriptors()
{
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    const long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
        close(static_cast<int>(fd));
}

void ApplyLine(const std::string &line, TGuardState &state)
{
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == "display") {
        state.Display = rest;
    } else if (word == "mark") {
        state.Mark = rest;
    } else if (word == "hidden") {
        state.Hidden.clear();
        const char *p = rest.c_str();
        while (*p) {
            char *end = nullptr;
            errno = 0;
            const unsigned long id = std::strtoul(p, &end, 0);
            if (end == p)
                break;
            if (errno == 0 && id != 0)
                state.Hidden.push_back(id);
            p = end;
        }
    } else if (word == "shown") {
        state.Hidden.clear();
    }
}

// Reads stdin to its end, line by line.
TGuardState ReadUntilEnd()
{
    TGuardState state;
    std::string pending;
    char buffer[512];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t newline = 0;
        while ((newline = pending.find('\n')) != std::string::npos) {
            ApplyLine(pending.substr(0, newline), state);
            pending.erase(0, newline + 1);
        }
    }
    // A last line without its newline was cut off by the program's end:
    // it is not acted on.
    return state;
}

// Only windows that still say they are docks are mapped: an id whose window
// has gone meanwhile may name another client's window by now.
bool IsDock(Display *display, Window window, Atom windowType, Atom dockType)
{
    return IsDockWindow(display, window, windowType, dockType);
}

int ShowAgain(const TGuardState &state)
{
    Display *display = XOpenDisplay(state.Display.empty() ? nullptr : state.Display.c_str());
    if (!display) {
        std::fprintf(stderr, "torvel12-taskbar-guard: cannot open display %s\n",
                     state.Display.c_str());
        return 1;
    }
    {
        TErrorTrap trap(display);
        const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dockType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        const Atom markAtom = XInternAtom(display, DockMarkProperty, False);
        for (const unsigned long window : state.Hidden) {
            if (!IsDock(display, window, windowType, dockType))
                continue;
            const std::string mark = DockMark(display, window, markAtom);
            if (!state.Mark.empty() && !mark.empty() && mark != state.Mark)
                continue;
            XMapWindow(display, window);
            if (!mark.empty())
                UnmarkDock(display, window, markAtom);
        }
    } // synced here
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main()
{
    CloseInheritedDescriptors();
    // The guard ends with the program's end of file, not with the signals a
    // terminal or a session sends to the whole group: those reach the program
    // too, and the guard has to outlive it to be of any use.
    for (const int number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
        std::signal(number, SIG_IGN);

    const TGuardState state = ReadUntilEnd();
    if (state.Hidden.empty())
        return 0;
    return ShowAgain(state);
}
