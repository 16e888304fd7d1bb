/*
 * Draws the icons with QPainter from fractions of a square, so one set of proportions serves any
 * size. paintGlyph centres that square in the given box, derives the pen from it and draws the
 * chosen glyph; the cloud glyphs share the outline from cloudPath and differ in the mark on top.
 * GlyphIcon is a fixed-size widget that hands its stored glyph and colour to paintGlyph at each
 * paint.
 */
#include "view/connectivity/glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace view {

namespace {

QPainterPath cloudPath(const QRectF& b) {
    // Three bumps over a flat base, in a box twice as wide as high.
    const double w = b.width();
    const double h = b.height();
    QPainterPath base;
    // The corner radius of 0.27h is just under half the base's height of 0.55h, so its ends are
    // nearly half circles.
    base.addRoundedRect(QRectF(b.left(), b.top() + h * 0.45, w, h * 0.55), h * 0.27, h * 0.27);
    QPainterPath left;
    left.addEllipse(QRectF(b.left() + w * 0.12, b.top() + h * 0.22, w * 0.38, h * 0.62));
    QPainterPath right;
    right.addEllipse(QRectF(b.left() + w * 0.34, b.top(), w * 0.46, h * 0.8));
    // One outline: the bumps' arcs inside the base are not drawn.
    return base.united(left).united(right);
}

} // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
    // Pairs with the restore at the end, so the caller's pen, brush and render hints survive; a
    // case must break, not return, to reach it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    // The largest centred square: a 40 by 30 box gives s = 30, starting 5 pixels from the left.
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Below a side of 18 the pen stays at 1.5 pixels, so small icons do not fade.
    const double stroke = std::max(1.5, s / 12);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The cloud ends at 0.7s, which leaves room for the download arrow to come out below it, down
    // to 0.82s.
    const QRectF cloud(b.left() + s * 0.04, b.top() + s * 0.2, s * 0.92, s * 0.5);
    switch (glyph) {
    case Glyph::CloudDownload:
    case Glyph::CloudCheck:
    case Glyph::CloudOff: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cloudPath(cloud));
        const QPointF c(b.center().x(), b.top() + s * 0.5);
        if (glyph == Glyph::CloudDownload) {
            painter.drawLine(QPointF(c.x(), c.y() - s * 0.12), QPointF(c.x(), c.y() + s * 0.32));
            painter.drawLine(QPointF(c.x() - s * 0.12, c.y() + s * 0.2),
                             QPointF(c.x(), c.y() + s * 0.32));
            painter.drawLine(QPointF(c.x() + s * 0.12, c.y() + s * 0.2),
                             QPointF(c.x(), c.y() + s * 0.32));
        } else if (glyph == Glyph::CloudCheck) {
            painter.drawLine(QPointF(c.x() - s * 0.14, c.y()),
                             QPointF(c.x() - s * 0.03, c.y() + s * 0.1));
            painter.drawLine(QPointF(c.x() - s * 0.03, c.y() + s * 0.1),
                             QPointF(c.x() + s * 0.16, c.y() - s * 0.1));
        } else {
            painter.drawLine(QPointF(b.left() + s * 0.12, b.top() + s * 0.1),
                             QPointF(b.right() - s * 0.12, b.bottom() - s * 0.1));
        }
        break;
    }
    case Glyph::Lock: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF shackle(b.left() + s * 0.3, b.top() + s * 0.1, s * 0.4, s * 0.44);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this is the upper half of the ellipse.
        painter.drawArc(shackle, 0, 180 * 16);
        // The legs run to 0.45s, slightly past the body's top at 0.44s, so no gap shows between
        // them.
        painter.drawLine(QPointF(shackle.left(), shackle.center().y()),
                         QPointF(shackle.left(), b.top() + s * 0.45));
        painter.drawLine(QPointF(shackle.right(), shackle.center().y()),
                         QPointF(shackle.right(), b.top() + s * 0.45));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(b.left() + s * 0.2, b.top() + s * 0.44, s * 0.6, s * 0.46),
                                s * 0.06, s * 0.06);
        break;
    }
    case Glyph::Refresh: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = b.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2);
        // From 60 degrees counter-clockwise to 350, leaving a gap of 70 degrees at the right.
        painter.drawArc(ring, 60 * 16, 290 * 16);
        // The arc's start at 60 degrees: half a radius right of the centre (cos 60 = 0.5) and
        // about 7% of the height below the top. A change of the start angle must move this point
        // too.
        const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5,
                          ring.top() + ring.height() * 0.07);
        painter.drawLine(tip, QPointF(tip.x() - s * 0.16, tip.y() - s * 0.06));
        painter.drawLine(tip, QPointF(tip.x() - s * 0.02, tip.y() + s * 0.16));
        break;
    }
    case Glyph::Close:
        painter.setPen(pen);
        painter.drawLine(b.topLeft() + QPointF(s * 0.25, s * 0.25),
                         b.bottomRight() - QPointF(s * 0.25, s * 0.25));
        painter.drawLine(QPointF(b.right() - s * 0.25, b.top() + s * 0.25),
                         QPointF(b.left() + s * 0.25, b.bottom() - s * 0.25));
        break;
    }
    painter.restore();
}

GlyphIcon::GlyphIcon(Glyph glyph, const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(color) {
    setFixedSize(size, size);
    // Clicks pass to the widget beneath, so an icon laid over a button does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlyph(painter, m_glyph, QRectF(rect()), m_color);
}

} // namespace view

#include "moc_glyphs.cpp"
