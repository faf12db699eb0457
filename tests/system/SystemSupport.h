#pragma once

// What the tests of the real program need beside the Xvfb fixture: child
// processes with an environment of their own, waiting for conditions, and
// looks at the program's windows and processes from outside.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

// The test's own environment with some variables set (a value) or removed
// (nullopt), as "NAME=value" strings.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::optional<std::string>> &changes);

// The program's environment for a test with its own folder: nothing of the
// user's desktop session reaches it, its home and runtime folder are under
// the folder, and the changes given come on top (the display, the platform).
std::vector<std::string> ProgramEnvironment(const std::string &folder,
                                            const std::map<std::string, std::optional<std::string>> &changes);

// A child process, killed (SIGKILL) by the destructor if it still runs.
class TChild
{
public:
    TChild() = default;
    ~TChild();
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    // stdin from /dev/null, stdout and stderr appended to the log file.
    // With ownGroup, it leads a process group of its own.
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const std::string &logPath, bool ownGroup = false);
    int Pid() const { return m_pid; }
    bool IsRunning() const { return m_pid > 0 && !m_ended; }
    void Signal(int number) const;
    // Waits for the end; false when it still runs after the timeout.
    bool Wait(int timeoutMs);
    // After the end: the exit code, or -1 when a signal ended it.
    int ExitCode() const { return m_exitCode; }
    int TermSignal() const { return m_termSignal; }

private:
    int m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    int m_termSignal = 0;
};

// Runs a program to its end (at most timeoutMs); its exit code, or -1. Its
// output (stdout and stderr) goes to *output when given.
int RunTool(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
            std::string *output = nullptr, int timeoutMs = 60000);

// Polls the condition every 20 ms until it holds; false after the timeout.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);

std::string ReadFile(const std::string &path);

// Looks at the server from a connection of the test's own.
namespace XLook {
// Every window below the root, to the given depth (frames and clients).
std::vector<unsigned long> Windows(Display *display, int depth = 4);
// _NET_WM_PID, or -1.
long WindowPid(Display *display, unsigned long window);
std::string WindowName(Display *display, unsigned long window);
// A STRING property's text; empty when the window has none.
std::string StringProperty(Display *display, unsigned long window, const char *property);
// The class part of WM_CLASS (the application's name, as the program sets it).
std::string WindowClass(Display *display, unsigned long window);
// IsUnmapped 0, IsUnviewable 1, IsViewable 2; -1 when there is no such window.
int MapState(Display *display, unsigned long window);
bool IsOverrideRedirect(Display *display, unsigned long window);
// The atoms of an ATOM-list property, by name.
std::vector<std::string> AtomList(Display *display, unsigned long window, const char *property);
// A viewable window of the process with that name; 0 when there is none.
unsigned long FindWindow(Display *display, int pid, const std::string &name);
// A viewable popup (menu) of the process; 0 when there is none.
unsigned long FindPopupMenu(Display *display, int pid);
// The client area's top-left corner and size on the screen.
bool ClientGeometry(Display *display, unsigned long window, int &x, int &y, int &width, int &height);
unsigned long FocusedWindow(Display *display);
// Unmaps a top-level window as ICCCM withdraws it, and syncs.
void Withdraw(Display *display, unsigned long window);
} // namespace XLook

// Looks at processes through /proc.
namespace ProcLook {
// The children of a process.
std::vector<int> Children(int pid);
std::string Executable(int pid);
// The session the process belongs to; -1 when it is gone.
int Session(int pid);
// The open descriptors: number -> what it names.
std::map<int, std::string> Descriptors(int pid);
// Whether the process is gone (or only a zombie is left of it).
bool IsGone(int pid);
} // namespace ProcLook
