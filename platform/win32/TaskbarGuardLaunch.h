#pragma once

#include <string>

// Starts the taskbar guard (platform/win32/TaskbarGuard.cpp) for this
// process: it is handed a handle of this process, waits for its end and then
// shows the taskbar if it is still hidden. False, with a line on stderr, when
// it cannot be started; the program goes on without it.
bool StartTaskbarGuard(const std::wstring &guardProgram);
