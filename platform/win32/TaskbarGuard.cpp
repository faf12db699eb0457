// torvel12-taskbar-guard.exe: shows the taskbar again when the program that
// hid it ends without doing it itself (End task, taskkill /F, a crash that
// skips the program's own handlers).
//
// The program starts it when it first hides the taskbar, with one inherited
// handle of the program's process as its argument. The guard waits for that
// process to end, however it ends; if the taskbar is hidden then, it shows it.
// The program shows the taskbar when its window closes, so after an ordinary
// end there is nothing left to do. Plain user32: nothing of the program is
// loaded here.

#include "platform/win32/Win32Services.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(argv[1], &end, 10);
    if (value == 0 || *end != '\0')
        return 2;
    const auto program = NativeHandle<HANDLE>(static_cast<std::uintptr_t>(value));
    if (::WaitForSingleObject(program, INFINITE) != WAIT_OBJECT_0)
        return 1;
    ::CloseHandle(program);

    const HWND taskbar = ::FindWindowA("Shell_TrayWnd", nullptr);
    if (IsTaskbarWindow(taskbar) && !::IsWindowVisible(taskbar))
        ::ShowWindow(taskbar, SW_SHOW);
    return 0;
}
