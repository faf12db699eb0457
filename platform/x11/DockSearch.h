#pragma once

// The desktop's docks looked for over XCB, and that search made at the
// program's start on a thread of its own, together with the start of the
// taskbar guard, so that both fall while the toolkit starts (the toolkit
// takes some 15 ms there; the search's round trips to the server, its wait
// for the window manager's answers and the guard's start, 1 to 2 ms, would
// otherwise come between the window's making and its showing).
#include "platform/x11/TaskbarGuardClient.h"

#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

// The windows whose EWMH type is the dock's: the top-level windows and two
// levels below them (window managers put each client in a frame, some in a
// wrapper inside that), a level at a time, every request of a level sent
// before any reply is read, so that a level costs one round trip however
// many windows it has. The map state is not looked at: hidden docks are
// found too. False when the connection is broken.
bool FindDocksOnConnection(xcb_connection_t *connection, unsigned long root, unsigned long windowTypeAtom,
                           unsigned long dockTypeAtom, std::vector<unsigned long> &docks);

// What the search at the start found.
struct TDockSearch
{
    std::vector<unsigned long> Docks; // in the walk's order
    std::vector<std::string> Marks; // each dock's mark (DockMarks.h); empty without one
    // Started when there were docks, told the display and this run's mark
    // and not yet watched (TTaskbarGuard::Watch): null when there were none
    // or when it could not be started (GuardTried says which).
    std::unique_ptr<TTaskbarGuard> Guard;
    bool GuardTried = false;
};

// Starts the search on the display named (as Xlib and the toolkit name it),
// on a connection and a thread of its own. Call it once, before the
// application object exists; nowhere else is the environment read from
// that thread (its copy is taken here).
void StartDockSearch(const std::string &displayName);

// Waits for the search started for the display named and hands its results
// over, once. False when none was started for that display, or when the
// server did not answer it: the caller then looks for itself.
bool TakeDockSearch(const std::string &displayName, TDockSearch &search);
