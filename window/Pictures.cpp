#include "window/Pictures.h"

#include "window/ProgramIconDrawing.h"
#include "window/ProgramIconPixels.h"

#include <QPixmap>

#include <cmath>

namespace {

// The 16 colours of the classic palette.
enum TColour : uchar {
    Black, Maroon, Green, Olive, Navy, Purple, Teal, Grey,
    Silver, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White
};

QVector<QRgb> SixteenColours()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
            qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    const double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// Distance of a pixel centre from the tick's two strokes.
double TickDistance(int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    return std::min(DistanceToSegment(px, py, 3.5, 9.5, 7.5, 13.5),
                    DistanceToSegment(px, py, 7.5, 13.5, 14.5, 4.5));
}

QImage TwoStateTick(TColour fill, TColour edge)
{
    QImage image(36, 18, QImage::Format_Indexed8);
    image.setColorTable(SixteenColours());
    image.fill(Olive);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const double d = TickDistance(x, y);
            // Enabled picture, left half.
            if (d <= 1.1)
                image.setPixel(x, y, fill);
            else if (d <= 1.9)
                image.setPixel(x, y, edge);
        }
    }
    // Disabled picture, right half: a white outline with a grey one over it,
    // one pixel up and to the left.
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const double d = TickDistance(x, y);
            const bool outline = d > 1.1 && d <= 1.9;
            if (outline && x + 1 < 18 && y + 1 < 18)
                image.setPixel(18 + x + 1, y + 1, White);
        }
    }
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const double d = TickDistance(x, y);
            if (d > 1.1 && d <= 1.9)
                image.setPixel(18 + x, y, Grey);
        }
    }
    image.setPixel(0, 17, Olive); // the transparent colour stands in the bottom-left pixel
    return image;
}

} // namespace

QImage EnterGlyph()
{
    return TwoStateTick(Lime, Green);
}

QImage ExitGlyph()
{
    return TwoStateTick(Red, Maroon);
}

QImage ProgramIconImage(int size)
{
    // The window's size: pixels drawn by DrawProgramIcon when the program was
    // built; drawing them at start would cost a gradient fill (and the thread
    // pool it starts). Other sizes (the installed icon files) are drawn.
    if (size == 32)
        return QImage(reinterpret_cast<const uchar *>(ProgramIconPixels), 32, 32, 32 * 4,
                      QImage::Format_ARGB32_Premultiplied);
    return DrawProgramIcon(size);
}

QIcon ProgramIcon()
{
    return QIcon(QPixmap::fromImage(ProgramIconImage()));
}
