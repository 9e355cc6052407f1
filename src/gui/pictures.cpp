/*
 * Paints the small cell pictures with vector drawing, so they scale with the cell and need no
 * image files. DrawCellPicture works out a square inside the cell, saves the painter, and passes
 * the square to one drawing function per picture. Those functions set pens and brushes freely and
 * restore nothing, so they must run between its save and restore.
 */
#include "gui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace dorvask::gui {

namespace {

// The points are fractions of the square. With a side of 14 at the origin the stroke runs from
// (2.52, 7.7) down to (5.88, 11.2) and up to (11.9, 3.08).
void DrawCheck(QPainter& p, const QRectF& r) {
    QPen pen(QColor(0, 110, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(r.left() + 0.18 * r.width(), r.top() + 0.55 * r.height());
    path.lineTo(r.left() + 0.42 * r.width(), r.top() + 0.80 * r.height());
    path.lineTo(r.left() + 0.85 * r.width(), r.top() + 0.22 * r.height());
    p.drawPath(path);
}

void DrawKey(QPainter& p, const QRectF& r) {
    const QColor gold(196, 150, 0);
    p.setPen(QPen(gold.darker(150), 1.0));
    p.setBrush(gold);
    // For a side of 14 the ring is 6.44 across and starts 3.78 below the top, which centres it
    // vertically.
    const double ring = 0.46 * r.width();
    QRectF bow(r.left() + 0.5, r.top() + (r.height() - ring) / 2, ring, ring);
    p.drawEllipse(bow);
    const double y = bow.center().y();
    // Starts half a pixel inside the ring, so no gap shows between the two.
    QRectF shaft(bow.right() - 0.5, y - 1.2, r.right() - bow.right(), 2.4);
    p.drawRect(shaft);
    p.drawRect(QRectF(r.right() - 0.22 * r.width(), y, 1.8, 0.26 * r.height()));
    p.drawRect(QRectF(r.right() - 0.42 * r.width(), y, 1.8, 0.18 * r.height()));
    // The hole is painted last, over the ring, and without a pen so that it gets no outline.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(bow.center(), ring * 0.16, ring * 0.16);
}

void DrawDot(QPainter& p, const QRectF& r) {
    // The light centre is moved up and to the left, which makes the dot look round.
    QRadialGradient g(r.center() - QPointF(r.width() * 0.12, r.height() * 0.12), r.width() * 0.5);
    g.setColorAt(0, QColor(140, 230, 140));
    g.setColorAt(1, QColor(0, 140, 40));
    p.setPen(QPen(QColor(0, 90, 20), 1.0));
    p.setBrush(g);
    p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
}

void DrawWarning(QPainter& p, const QRectF& r) {
    // The half-pixel inset keeps the one-pixel outline inside the square.
    QPolygonF triangle;
    triangle << QPointF(r.center().x(), r.top() + 0.5) << QPointF(r.right() - 0.5, r.bottom() - 0.5)
             << QPointF(r.left() + 0.5, r.bottom() - 0.5);
    p.setPen(QPen(QColor(150, 90, 0), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(triangle);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double x = r.center().x();
    p.drawLine(QPointF(x, r.top() + 0.35 * r.height()), QPointF(x, r.top() + 0.66 * r.height()));
    p.drawPoint(QPointF(x, r.top() + 0.82 * r.height()));
}

}  // namespace

void DrawCellPicture(QPainter& painter, const QRect& cell, CellPicture picture) {
    if (picture == CellPicture::None) return;
    // The side is limited by the cell: one 12 wide and 20 high gives min(14, 18, 10) = 10.
    const int side = std::min({kPictureSize, cell.height() - 2, cell.width() - 2});
    // Too small to be readable; this also covers empty cells, where the side is negative.
    if (side <= 4) return;
    const QRectF r(cell.left() + 2, cell.top() + 1, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
        case CellPicture::Checked:
            DrawCheck(painter, r);
            break;
        case CellPicture::Key:
            DrawKey(painter, r);
            break;
        case CellPicture::Enabled:
            DrawDot(painter, r);
            break;
        case CellPicture::Warning:
            DrawWarning(painter, r);
            break;
        // Already handled by the return at the top; listed so the switch names each value.
        case CellPicture::None:
            break;
    }
    painter.restore();
}

}  // namespace dorvask::gui
