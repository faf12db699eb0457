#pragma once

#include "platform/os/OsServices.h"

#include <memory>

// The implementation for the platform the program runs on: "windows" and "xcb"
// get the real services; any other (Wayland, vnc, offscreen, ...) the plain Qt
// ones of TDesktopOs, with a line on stderr saying so.
std::unique_ptr<TOsServices> CreateOsServices();

#if defined(TORVEL_HAVE_X11)
std::unique_ptr<TOsServices> CreateX11OsServices();
#endif
#if defined(_WIN32)
std::unique_ptr<TOsServices> CreateWindowsOsServices();
#endif
