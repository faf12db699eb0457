#pragma once

#include <QImage>

// Draws the program's 32 x 32 icon. The program does not draw it: its pixels
// are made from this drawing when the program is built (MakeProgramIconPixels)
// and kept in ProgramIconPixels.
QImage DrawProgramIcon();
