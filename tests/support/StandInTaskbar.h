#pragma once

// Helpers of the tests that run against the real Win32 calls: a window of the
// taskbar's class standing in for the shell's taskbar, and waits.

#include "platform/win32/Win32Services.h"

#include <functional>
#include <string>
#include <thread>

// Whether the tests run under Wine rather than on Windows itself.
bool RunningUnderWine();

// Polls a condition for up to timeoutMs; true as soon as it holds.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs);

// A visible top-level window of the class "Shell_TrayWnd", owned by a thread
// of its own that answers its messages (ShowWindow from another thread or
// process waits for that thread). Topmost, so that FindWindowA finds it before
// a taskbar of the same class that Wine's own shell may hold.
class TStandInTaskbar
{
public:
    TStandInTaskbar();
    ~TStandInTaskbar();
    TStandInTaskbar(const TStandInTaskbar &) = delete;
    TStandInTaskbar &operator=(const TStandInTaskbar &) = delete;

    HWND Handle() const { return m_window; }
    bool Visible() const { return ::IsWindowVisible(m_window) != FALSE; }
    bool WaitVisible(bool visible, int timeoutMs) const;

private:
    void Run(HANDLE ready);

    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

// A child process of the tests: the command line and its process handle,
// killed and closed when it goes.
class TChildProcess
{
public:
    explicit TChildProcess(std::wstring commandLine);
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    DWORD Id() const { return m_process.dwProcessId; }
    // Its exit code once it has ended within timeoutMs; STILL_ACTIVE if not.
    DWORD Wait(int timeoutMs) const;
    void Kill() const;

private:
    PROCESS_INFORMATION m_process = {};
};
