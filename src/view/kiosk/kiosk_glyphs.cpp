/*
 * Draws the kiosk's pictures with painter strokes and fills into a transparent pixmap. Coordinates
 * are fractions of the asked size, so one set of shapes serves each size, and the result carries a
 * device pixel ratio of 2 to stay sharp on dense screens.
 */
#include "view/kiosk/kiosk_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace view {

QPixmap kioskGlyph(KioskGlyph glyph, const QColor& colour, int size) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter opens, so drawing uses logical units: size 24 gives 48 x 48 pixels,
    // yet the shapes still run from 0 to 24.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The floor keeps strokes visible on small glyphs: size 24 gives 2.0, size 12 would give 1.0
    // and gets 1.5.
    QPen pen(colour, qMax<qreal>(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case KioskGlyph::DineIn:
        // A fork and a knife.
        p.drawLine(QPointF(s * 0.32, s * 0.12), QPointF(s * 0.32, s * 0.88));
        p.drawLine(QPointF(s * 0.2, s * 0.12), QPointF(s * 0.2, s * 0.36));
        p.drawLine(QPointF(s * 0.44, s * 0.12), QPointF(s * 0.44, s * 0.36));
        p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.24, s * 0.24), 180 * 16, 180 * 16);
        p.drawLine(QPointF(s * 0.7, s * 0.5), QPointF(s * 0.7, s * 0.88));
        p.setBrush(colour);
        p.drawPie(QRectF(s * 0.56, s * 0.12, s * 0.28, s * 0.76), 0, 180 * 16);
        break;
    case KioskGlyph::Takeaway: {
        // A bag with its handle.
        QPainterPath bag;
        bag.addRoundedRect(QRectF(s * 0.18, s * 0.34, s * 0.64, s * 0.54), s * 0.06, s * 0.06);
        p.drawPath(bag);
        p.drawArc(QRectF(s * 0.34, s * 0.12, s * 0.32, s * 0.4), 0, 180 * 16);
        break;
    }
    case KioskGlyph::Card:
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.22, s * 0.8, s * 0.56), s * 0.08, s * 0.08);
        p.setBrush(colour);
        p.drawRect(QRectF(s * 0.1, s * 0.34, s * 0.8, s * 0.1));
        p.drawRect(QRectF(s * 0.2, s * 0.6, s * 0.22, s * 0.06));
        break;
    case KioskGlyph::Check:
        pen.setWidthF(s / 8.0);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{QPointF(s * 0.2, s * 0.52), QPointF(s * 0.42, s * 0.72),
                                 QPointF(s * 0.8, s * 0.3)});
        break;
    case KioskGlyph::Spinner:
        pen.setWidthF(s / 10.0);
        p.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so this
        // leaves the upper right quarter open.
        p.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 90 * 16, 270 * 16);
        break;
    }
    return pixmap;
}

} // namespace view
