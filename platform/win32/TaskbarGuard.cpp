// torvel12-taskbar-guard.exe: shows the taskbar again when the program that
// hid it ends without doing it itself (End task, taskkill /F, a crash that
// skips the program's own handlers).
//
// The program starts it when it first hides the taskbar, with one inherited
// handle of the program's process as its argument (through a first guard
// process that only starts this one: see main). The guard waits for that
// process to end, however it ends; if the taskbar is hidden then, it shows it.
// The program shows the taskbar when its window closes, so after an ordinary
// end there is nothing left to do. Plain user32: nothing of the program is
// loaded here.

#include "platform/win32/TaskbarGuardLaunch.h"
#include "platform/win32/Win32Services.h"

#include <cstdlib>
#include <cstring>

namespace {

HANDLE HandleArgument(const char *text)
{
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return value == 0 || *end != '\0' ? nullptr : NativeHandle<HANDLE>(static_cast<std::uintptr_t>(value));
}

} // namespace

int main(int argc, char *argv[])
{
    // "--detach HANDLE": start the guard proper, handing the handle on, and
    // end, so that the guard proper has no living parent in the program's
    // process tree.
    if (argc == 3 && std::strcmp(argv[1], "--detach") == 0) {
        const HANDLE program = HandleArgument(argv[2]);
        return program && LaunchTaskbarGuard(RunningProgramPath(), program, false, nullptr) ? 0 : 1;
    }
    if (argc != 2)
        return 2;
    const HANDLE program = HandleArgument(argv[1]);
    if (!program)
        return 2;
    if (::WaitForSingleObject(program, INFINITE) != WAIT_OBJECT_0)
        return 1;
    ::CloseHandle(program);

    const HWND taskbar = ::FindWindowA("Shell_TrayWnd", nullptr);
    if (IsTaskbarWindow(taskbar) && !::IsWindowVisible(taskbar))
        ::ShowWindow(taskbar, SW_SHOW);
    return 0;
}
