#pragma once

// Plain Xlib and POSIX, shared by the X11 services and the taskbar guard.
//
// A dock the program hides carries a mark naming the run that hid it, in the
// property _TORVEL12_HIDDEN_BY (STRING): "HOST PID START", the host's name,
// the process id and the process's start time in clock ticks since boot (as
// /proc/PID/stat gives it; 0 where there is no /proc). The mark is put on
// before the dock is unmapped and taken off when it is mapped again, by the
// program or by its guard. So a hidden dock that still has a mark when a run
// starts was hidden by another run: if that run is alive (its process is
// there with the same start time), the dock is its own and is left alone; if
// it is gone (killed together with its guard), the dock is shown again. A
// mark from another host cannot be checked and counts as alive.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

inline constexpr const char *DockMarkProperty = "_TORVEL12_HIDDEN_BY";

// The process's state letter and start time from /proc/PID/stat; false
// when they cannot be read (no such process, no /proc).
inline bool ReadProcessStat(long pid, char &state, unsigned long long &start)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    std::FILE *file = std::fopen(path, "re");
    if (!file)
        return false;
    char text[1024] = {};
    const std::size_t count = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[count] = '\0';
    // The command's name may hold blanks and parentheses: the fields are
    // counted from the last ')'. The state is field 3, the start time 22.
    const char *p = std::strrchr(text, ')');
    if (!p || p[1] != ' ' || !p[2])
        return false;
    state = p[2];
    p += 2;
    for (int field = 3; field < 22 && *p; ++field) {
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
    start = std::strtoull(p, nullptr, 10);
    return true;
}

inline std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "-";
    return name[0] ? name : "-";
}

// This process's mark.
inline std::string OwnDockMark()
{
    const long pid = static_cast<long>(getpid());
    char state = 0;
    unsigned long long start = 0;
    ReadProcessStat(pid, state, start);
    return HostName() + ' ' + std::to_string(pid) + ' ' + std::to_string(start);
}

// Whether the run a mark names is alive, as far as this host can tell: a
// mark that does not parse or that names another host counts as alive, so
// that only a dock known to be left by a dead run is taken from it.
inline bool IsMarkOfLiveRun(const std::string &mark)
{
    const std::size_t first = mark.find(' ');
    const std::size_t second = first == std::string::npos ? first : mark.find(' ', first + 1);
    if (second == std::string::npos || mark.substr(0, first) != HostName())
        return true;
    char *end = nullptr;
    const long pid = std::strtol(mark.c_str() + first + 1, &end, 10);
    if (end != mark.c_str() + second || pid <= 0)
        return true;
    const unsigned long long start = std::strtoull(mark.c_str() + second + 1, nullptr, 10);
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process with that id but started at another time (the id was
    // reused), or only its zombie: the run is gone.
    char state = 0;
    unsigned long long now = 0;
    if (!ReadProcessStat(pid, state, now))
        return true;
    return state != 'Z' && state != 'X' && (start == 0 || now == start);
}

// The window's mark; empty when it has none.
inline std::string DockMark(Display *display, Window window, Atom markAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, markAtom, 0, 64, False, XA_STRING, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return {};
    std::string mark;
    if (type == XA_STRING && format == 8)
        mark.assign(reinterpret_cast<const char *>(data), count);
    XFree(data);
    return mark;
}

inline void MarkDock(Display *display, Window window, Atom markAtom, const std::string &mark)
{
    XChangeProperty(display, window, markAtom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(mark.data()), static_cast<int>(mark.size()));
}

inline void UnmarkDock(Display *display, Window window, Atom markAtom)
{
    XDeleteProperty(display, window, markAtom);
}
