// The icon's SVG file against the window's own drawing of the icon: at every
// installed size the two must look the same, so that a change to one without
// the other shows.
#include "window/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

QImage RenderedSvg(int size)
{
    QSvgRenderer renderer(QStringLiteral(TORVEL_ICON_SVG));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// The share of pixels where some channel differs by more than a quarter of
// its range: edges may differ by a shade, a shape or a colour may not.
double ShareOfDifferentPixels(const QImage &a, const QImage &b)
{
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            different += d > 64;
        }
    }
    return double(different) / (a.width() * a.height());
}

class IconFiles : public testing::TestWithParam<int>
{
};

TEST_P(IconFiles, SvgLooksLikeTheWindowsIcon)
{
    const int size = GetParam();
    QSvgRenderer renderer(QStringLiteral(TORVEL_ICON_SVG));
    ASSERT_TRUE(renderer.isValid()) << TORVEL_ICON_SVG;
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 32, 32)) << "the drawing's grid";
    const QImage drawn = ProgramIconImage(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(drawn.size(), QSize(size, size));
    EXPECT_LT(ShareOfDifferentPixels(drawn, RenderedSvg(size)), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconFiles, testing::Values(16, 32, 64, 256));

} // namespace
