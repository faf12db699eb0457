#pragma once

#include <QIcon>
#include <QImage>

// Pictures drawn by our own code: the two-state tick glyphs of the
// registration buttons (36 x 18, 16 colours, olive background) and the
// program's 32 x 32 icon.
QImage EnterGlyph(); // green tick
QImage ExitGlyph();  // red tick
QImage ProgramIconImage();
QIcon ProgramIcon();
