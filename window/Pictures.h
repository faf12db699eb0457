#pragma once

#include <QIcon>
#include <QImage>

// Pictures drawn by our own code: the two-state tick glyphs of the
// registration buttons (36 x 18, 16 colours, olive background) and the
// program's icon, drawn on a 32 x 32 grid and scaled to the size asked for
// (the installed icon files are made from the same drawing).
QImage EnterGlyph(); // green tick
QImage ExitGlyph();  // red tick
QImage ProgramIconImage(int size = 32);
QIcon ProgramIcon();
