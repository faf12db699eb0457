#pragma once

#include <string>

// Which window platform the program asks the toolkit for, chosen before the
// application object exists (the toolkit ends the process when it finds no
// display). A platform named by -platform or QT_QPA_PLATFORM is kept; with
// none named, an X server that answers (XWayland's too) is preferred, then a
// Wayland display. Returns an empty text when the program can go on, or else
// the one line that says why it cannot.
std::string ChooseWindowPlatform(int argc, char **argv);
