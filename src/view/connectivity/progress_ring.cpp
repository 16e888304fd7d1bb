/*
 * Paints a ring that fills up to a value or, without one, turns an arc endlessly. The timer runs
 * only while the widget is visible and has no value. It merely asks for repaints: the angle comes
 * from the clock, so late frames do not slow the turn.
 */
#include "view/connectivity/progress_ring.h"

#include <QPainter>

#include <algorithm>

namespace view {

ProgressRing::ProgressRing(int size, double stroke, const QColor& color, const QColor& track,
                           QWidget* parent)
    : QWidget(parent)
    , m_stroke(stroke)
    , m_color(color)
    , m_track(track) {
    setFixedSize(size, size);
    m_frames.setInterval(40);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void ProgressRing::setValue(std::optional<double> value) {
    // Clamped before the comparison, so 1.2 followed by 1.5 is no change and causes no repaint.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    updateTimer();
    update();
}

void ProgressRing::updateTimer() {
    if (!m_value && isVisible())
        m_frames.start();
    else
        m_frames.stop();
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames.stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen lies outside the ellipse; a stroke of 4 gives an inset of 3.
    const double inset = m_stroke / 2 + 1;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(m_track, m_stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    if (m_value) {
        // Starts at twelve o'clock and, being negative, runs clockwise: 0.25 ends at three
        // o'clock.
        painter.drawArc(ring, 90 * 16, -int(*m_value * 360 * 16));
        return;
    }
    // One turn takes 1200 ms, so 300 ms gives 90 degrees.
    const int start = int((m_clock.elapsed() % 1200) * 360 / 1200);
    painter.drawArc(ring, -start * 16, 100 * 16);
}

} // namespace view

#include "moc_progress_ring.cpp"
