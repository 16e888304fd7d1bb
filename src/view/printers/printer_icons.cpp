/*
 * Paints the icons in code, so that they take the colour and size the caller asks for. Each icon
 * function passes a lambda of shapes to draw(), which prepares the pixmap and painter, runs the
 * lambda at once and returns the result. Shapes are laid one over another, so their order matters.
 * White details are painted on, not cut out, and so blend only with a white background.
 */
#include "view/printers/printer_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace view::printer_icons {

namespace {

// Draws on a 24 x 24 grid scaled to the size, sharp on high-density screens.
QPixmap draw(int size, const std::function<void(QPainter&)>& paint) {
    // Without an application object the ratio falls back to 1. At ratio 2 a size of 24 gives a 48
    // pixel pixmap that still counts as 24 wide in layouts.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    return pixmap;
}

} // namespace

QPixmap printer(const QColor& color, int size) {
    return draw(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(6, 3, 12, 4));              // paper in
        p.drawRoundedRect(QRectF(2, 8, 20, 9), 2, 2); // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 13, 10, 6)); // paper out, white behind
        // One unit inside the white rectangle on the left, right and top, which leaves a white
        // edge between sheet and body.
        p.setBrush(color);
        p.drawRect(QRectF(8, 14, 8, 6));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(18, 11), 1, 1);
    });
}

QPixmap gear(const QColor& color, int size) {
    return draw(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.translate(12, 12);
        // Eight turns of 45 degrees make a full circle. The teeth reach from radius 11 in to 5, so
        // the disc of radius 7.5 drawn next covers their inner ends.
        for (int i = 0; i < 8; ++i) {
            p.drawRoundedRect(QRectF(-2, -11, 4, 6), 1, 1);
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 7.5, 7.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 3, 3);
    });
}

QPixmap pointer(const QColor& color, int size) {
    return draw(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(8, 2, 4, 12), 2, 2); // the pointing finger
        QPainterPath hand;
        hand.addRoundedRect(QRectF(6, 10, 14, 12), 4, 4);
        p.drawPath(hand);
        p.drawRoundedRect(QRectF(3, 11, 4, 7), 2, 2); // the thumb
    });
}

QPixmap check(const QColor& color, int size) {
    return draw(size, [&](QPainter& p) {
        QPen pen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
    });
}

QPixmap saved(const QColor& color, int size) {
    return draw(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)}));
    });
}

} // namespace view::printer_icons
