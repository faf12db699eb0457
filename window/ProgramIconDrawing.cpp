/*
 * Paints the icon back to front in a fixed 32-unit coordinate system, leaving the painter's scale
 * to map it to the requested pixel size.
 */
#include "window/ProgramIconDrawing.h"

#include <QPainter>
#include <QRadialGradient>

QImage DrawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 64 the factor is 2, so the 6 x 14 bar covers 12 x 28 pixels; pen widths grow with
    // it.
    painter.scale(size / 32.0, size / 32.0);
    QRadialGradient gradient(12, 10, 24);
    gradient.setColorAt(0, QColor(90, 140, 230));
    gradient.setColorAt(1, QColor(20, 40, 120));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(10, 20, 70), 1));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    // Two bars of unequal height: one factor weighed against another.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 210, 60));
    painter.drawRect(QRectF(8, 12, 6, 14));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawRect(QRectF(18, 18, 6, 8));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawLine(QPointF(6, 27), QPointF(26, 27));
    return image;
}
