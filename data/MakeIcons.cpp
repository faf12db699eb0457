// Build-time tool: writes the program's icon as PNG files of the sizes given,
// or as one Windows icon file holding those sizes, from the same drawing the
// window uses, so that the installed icons and the window's icon never differ.
//   torvel12-make-icons FOLDER SIZE...      writes FOLDER/SIZE.png for each SIZE
//   torvel12-make-icons --ico FILE SIZE...  writes FILE, an .ico of those sizes
#include "window/Pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void AppendLittleEndian(QByteArray &bytes, unsigned value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// An .ico file whose images are PNG streams, as Windows reads them since
// Vista: the header, one directory entry per image, then the images.
QByteArray IconFile(const std::vector<int> &sizes)
{
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!ProgramIconImage(size).save(&buffer, "PNG"))
            return {};
        images.push_back(png);
    }
    constexpr unsigned HeaderSize = 6;
    constexpr unsigned EntrySize = 16;
    QByteArray file;
    AppendLittleEndian(file, 0, 2); // reserved
    AppendLittleEndian(file, 1, 2); // an icon, not a cursor
    AppendLittleEndian(file, static_cast<unsigned>(sizes.size()), 2);
    unsigned offset = HeaderSize + EntrySize * static_cast<unsigned>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]); // 0 stands for 256
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, 0, 1); // no palette
        AppendLittleEndian(file, 0, 1);
        AppendLittleEndian(file, 1, 2);  // planes
        AppendLittleEndian(file, 32, 2); // bits per pixel
        AppendLittleEndian(file, static_cast<unsigned>(images[i].size()), 4);
        AppendLittleEndian(file, offset, 4);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const QByteArray &image : images)
        file.append(image);
    return file;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool ico = argc > 1 && QByteArray(argv[1]) == "--ico";
    const int first = ico ? 3 : 2;
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n       %s --ico FILE SIZE...\n", argv[0], argv[0]);
        return 2;
    }
    std::vector<int> sizes;
    for (int i = first; i < argc; ++i) {
        char *end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 16 || size > (ico ? 256 : 1024)) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        sizes.push_back(static_cast<int>(size));
    }
    const QString target = QString::fromLocal8Bit(argv[first - 1]);
    if (ico) {
        const QByteArray bytes = IconFile(sizes);
        QFile file(target);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(target));
            return 1;
        }
        return 0;
    }
    for (const int size : sizes) {
        const QString path = target + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!ProgramIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
