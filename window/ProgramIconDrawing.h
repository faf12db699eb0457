#pragma once

#include <QImage>

// Draws the program's icon on a 32 x 32 grid, scaled to the size asked for.
// The window does not draw its 32 x 32 icon at start: those pixels are made
// from this drawing when the program is built (MakeProgramIconPixels) and kept
// in ProgramIconPixels.
QImage DrawProgramIcon(int size = 32);
