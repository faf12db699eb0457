// Build-time tool: writes the program's icon as PNG files of the sizes given,
// from the same drawing the window uses, so that the installed icons and the
// window's icon never differ.
//   torvel12-make-icons FOLDER SIZE...   writes FOLDER/SIZE.png for each SIZE
#include "window/Pictures.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        char *end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 16 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        const QString path = folder + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!ProgramIconImage(static_cast<int>(size)).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
