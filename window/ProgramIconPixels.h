#pragma once

#include <cstdint>

// The program's icon as DrawProgramIcon draws it, 32 x 32, row by row, each
// pixel a premultiplied 0xAARRGGBB value. Made when the program is built.
extern const std::uint32_t ProgramIconPixels[32 * 32];
