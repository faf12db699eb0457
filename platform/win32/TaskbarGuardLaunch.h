#pragma once

#include <windows.h>

#include <string>

// Starts the taskbar guard (platform/win32/TaskbarGuard.cpp) for this
// process: it is handed a handle of this process, waits for its end and then
// shows the taskbar if it is still hidden. False, with a line on stderr, when
// it cannot be started; the program goes on without it.
bool StartTaskbarGuard(const std::wstring &guardProgram);

// Starts guardProgram with the handle of the program to watch, which it
// inherits (and nothing else). With detach, the guard started only starts
// the real one and ends, so that the real one is no child of the program and
// ending the program's process tree leaves it alone. False, with the
// system's error in *error, when it cannot be started.
bool LaunchTaskbarGuard(const std::wstring &guardProgram, HANDLE program, bool detach, DWORD *error);
