#pragma once

#include "platform/os/OsServices.h"

#include <memory>

// The implementation for the platform the program runs on: "windows" and "xcb"
// get the real services; any other (Wayland, vnc, offscreen, ...) the plain Qt
// ones of TDesktopOs, with a line on stderr saying so.
std::unique_ptr<TOsServices> CreateOsServices();

// Called once the window platform is chosen (ChooseWindowPlatform) and before
// the application object is made: on X11 the desktop's docks are looked for,
// and the taskbar guard started for them, on a thread of their own while the
// toolkit starts; the services made afterwards take them over. Nothing
// elsewhere.
void PrepareOsServices();

#if defined(TORVEL_HAVE_X11)
std::unique_ptr<TOsServices> CreateX11OsServices();
#endif
#if defined(_WIN32)
std::unique_ptr<TOsServices> CreateWindowsOsServices();
#endif
