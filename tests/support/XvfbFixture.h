#pragma once

// A private X server for tests, and the few X clients they need: a dock
// window standing for the taskbar, and looks at the pointer and the keyboard
// group. Plain Xlib, no Qt, so that any test can use it.

#include <string>
#include <vector>

typedef struct _XDisplay Display;

// Where a program is on PATH; empty when it is not.
std::string FindOnPath(const std::string &program);

// Runs a program to its end; its exit code, or -1 when it could not run.
int RunProgram(const std::vector<std::string> &argv);

// A program left running in the background until Stop (or the destructor).
class TBackgroundProgram
{
public:
    TBackgroundProgram() = default;
    ~TBackgroundProgram() { Stop(); }
    TBackgroundProgram(const TBackgroundProgram &) = delete;
    TBackgroundProgram &operator=(const TBackgroundProgram &) = delete;

    bool Start(const std::vector<std::string> &argv);
    void Stop();
    bool IsRunning() const { return m_pid > 0; }

private:
    int m_pid = -1;
};

// Xvfb on a display number it picks itself (-displayfd), so that parallel
// tests never meet.
class TXvfb
{
public:
    TXvfb() = default;
    ~TXvfb() { Stop(); }
    TXvfb(const TXvfb &) = delete;
    TXvfb &operator=(const TXvfb &) = delete;

    // Starts the server with one screen of the size given and waits until it
    // takes clients. False, with the reason in Error(), when it cannot.
    bool Start(int width = 1024, int height = 768);
    void Stop();
    // ":N"
    const std::string &DisplayName() const { return m_displayName; }
    const std::string &Error() const { return m_error; }

private:
    int m_pid = -1;
    std::string m_displayName;
    std::string m_error;
};

// A connection of the test's own to the server.
class TXClient
{
public:
    explicit TXClient(const std::string &displayName);
    ~TXClient();
    TXClient(const TXClient &) = delete;
    TXClient &operator=(const TXClient &) = delete;

    Display *Get() const { return m_display; }
    bool IsOpen() const { return m_display != nullptr; }

    // The pointer on the root window.
    bool PointerPosition(int &x, int &y) const;
    // The locked XKB group of the core keyboard (0 = the first layout).
    int KeyboardGroup() const;
    void LockKeyboardGroup(int group) const;
    // Removes the root window's _XKB_RULES_NAMES, leaving only the groups' names.
    void DeleteRulesNames() const;
    // A window's 32-bit property, item by item; empty when it has none.
    std::vector<long> LongProperty(unsigned long window, const char *name) const;

private:
    Display *m_display = nullptr;
};

// A mapped top-level window with a given EWMH window type (the default makes
// it a dock, the way desktop panels and taskbars mark themselves).
class TFakeTopLevel
{
public:
    explicit TFakeTopLevel(const std::string &displayName,
                           const char *windowType = "_NET_WM_WINDOW_TYPE_DOCK");
    ~TFakeTopLevel();
    TFakeTopLevel(const TFakeTopLevel &) = delete;
    TFakeTopLevel &operator=(const TFakeTopLevel &) = delete;

    bool IsCreated() const { return m_window != 0; }
    unsigned long Id() const { return m_window; }
    // IsUnmapped (0), IsUnviewable (1) or IsViewable (2); -1 when it is gone.
    int MapState() const;
    // Polls until the map state is the one given; false after the timeout.
    bool WaitForMapState(int state, int timeoutMs = 5000) const;
    // Whether a window manager has put it in a frame.
    bool IsReparented() const;
    // Polls until it is in a frame (or, with false, out of it again).
    bool WaitForReparented(bool reparented = true, int timeoutMs = 5000) const;

private:
    Display *m_display = nullptr;
    unsigned long m_window = 0;
};

// Waits until a window manager frames new windows (its announcement comes
// before that). False after the timeout.
bool WaitForWindowManager(const std::string &displayName, int timeoutMs = 10000);

inline constexpr int MapStateUnmapped = 0;
inline constexpr int MapStateViewable = 2;
