#pragma once

#include <functional>

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP on POSIX; console
// close and Ctrl+C on Windows) into a call on the event loop's thread, so that
// the program closes its window the ordinary way: taskbar shown, record released.
// A second signal while the first is being handled ends the program at once.
void CloseOnTerminationSignals(std::function<void()> close);

#if defined(_WIN32)
// The console control handler CloseOnTerminationSignals installs (Ctrl+C,
// Ctrl+Break, the console closed, log-off, shut-down): it returns only once
// the close has run on the event loop's thread, or after four seconds.
int __stdcall ConsoleHandler(unsigned long controlType);
#endif
