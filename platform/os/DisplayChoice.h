#pragma once

#include <string>

// Xlib's display, declared as Xlib does (its name is Xlib's, not ours).
typedef struct _XDisplay Display; // NOLINT(bugprone-reserved-identifier)

// Which window platform the program asks the toolkit for, chosen before the
// application object exists (the toolkit ends the process when it finds no
// display). A platform named by -platform or QT_QPA_PLATFORM is kept; with
// none named, an X server that answers (XWayland's too) is preferred, then a
// Wayland display. Returns an empty text when the program can go on, or else
// the one line that says why it cannot.
std::string ChooseWindowPlatform(int argc, char **argv);

// The connection opened to see that the X server answers, handed over once
// (nullptr when there is none). It is kept rather than closed: a server whose
// only client it was could reset just as the toolkit connects.
Display *TakeProbedXConnection();

// The name of the display that connection is to; empty when there is none.
std::string ProbedDisplayName();
