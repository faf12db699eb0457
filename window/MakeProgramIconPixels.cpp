// Writes the source file that holds the program's icon pixels, drawn here
// once when the program is built:  MakeProgramIconPixels OUTPUT.cpp
#include "window/ProgramIconDrawing.h"

#include <cstdio>

// The exit status tells the build what happened: 2 for wrong arguments, 1 for an icon of the wrong
// size or a file that cannot be opened or closed, 0 for success.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeProgramIconPixels OUTPUT.cpp\n");
        return 2;
    }
    // ProgramIconImage wraps the finished array in this same format, so the pixels must be written
    // premultiplied for it to show the right colours.
    const QImage icon = DrawProgramIcon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (icon.size() != QSize(32, 32))
        return 1;
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Made by MakeProgramIconPixels from DrawProgramIcon; not to be edited.\n"
                      "#include \"window/ProgramIconPixels.h\"\n\n"
                      "const std::uint32_t ProgramIconPixels[32 * 32] = {\n");
    for (int y = 0; y < 32; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(icon.constScanLine(y));
        for (int x = 0; x < 32; ++x)
            std::fprintf(out, "%s0x%08x,", x % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(row[x]));
    }
    std::fprintf(out, "\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
