#pragma once

#include <functional>

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP on POSIX; console
// close and Ctrl+C on Windows) into a call on the event loop's thread, so that
// the program closes its window the ordinary way: taskbar shown, record released.
// A second signal while the first is being handled ends the program at once.
void CloseOnTerminationSignals(std::function<void()> close);
