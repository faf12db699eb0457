/*
 * Provides a live window of the taskbar's class on its own thread, a polling wait and a child
 * process wrapper. The constructor waits up to 10 seconds for Run to store the window and thread
 * id and signal the event. The destructor posts WM_QUIT to that thread and joins it, so the window
 * is destroyed by the thread that made it, as Win32 requires.
 */
#include "tests/support/StandInTaskbar.h"

#include <chrono>

bool RunningUnderWine()
{
    // Wine's ntdll exports wine_get_version; the one in Windows does not.
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the clock, so a timeout of 0 still checks once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::Sleep(20);
    }
}

TStandInTaskbar::TStandInTaskbar()
{
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this, ready] { Run(ready); });
    ::WaitForSingleObject(ready, 10000);
    ::CloseHandle(ready);
}

TStandInTaskbar::~TStandInTaskbar()
{
    if (m_threadId)
        ::PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    if (m_thread.joinable())
        m_thread.join();
}

void TStandInTaskbar::Run(HANDLE ready)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_TrayWnd";
    ::RegisterClassW(&windowClass); // fails harmlessly when a second one registers it again
    m_window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd", L"",
                                 WS_POPUP | WS_VISIBLE, 0, 980, 1280, 44, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    m_threadId = ::GetCurrentThreadId();
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for WM_QUIT
    ::SetEvent(ready);
    // GetMessageW returns 0 on WM_QUIT and -1 on an error; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(m_window);
}

bool TStandInTaskbar::WaitVisible(bool visible, int timeoutMs) const
{
    return WaitFor([&] { return Visible() == visible; }, timeoutMs);
}

TChildProcess::TChildProcess(std::wstring commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write to the command line buffer, hence the string taken by value.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &m_process))
        m_process = {};
}

TChildProcess::~TChildProcess()
{
    if (!m_process.hProcess)
        return;
    if (Wait(0) == STILL_ACTIVE) {
        Kill();
        // TerminateProcess returns before the process is gone, so its end is awaited, for at most
        // 5 seconds, before the handles close.
        Wait(5000);
    }
    ::CloseHandle(m_process.hThread);
    ::CloseHandle(m_process.hProcess);
}

DWORD TChildProcess::Wait(int timeoutMs) const
{
    // A process that never started gives STILL_ACTIVE too, at once and without waiting.
    if (!m_process.hProcess || ::WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void TChildProcess::Kill() const
{
    if (m_process.hProcess)
        ::TerminateProcess(m_process.hProcess, 137);
}
