/*
 * Shows the connectivity state as a painted dot beside a text label. Each change signal from the
 * provider runs refresh(), which stores the state in m_online; paintEvent() reads that stored
 * value, so dot and word agree.
 */
#include "view/login/connection_indicator.h"

#include "constants/constant_colors.h"
#include "providers/connectivity/connectivity_provider.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace view {

namespace {
constexpr int kDot = 10;
constexpr quint32 kIndicatorGreen = constants::ConstantColors::successGreen;
constexpr quint32 kIndicatorRed = constants::ConstantColors::refusalRed;
} // namespace

ConnectionIndicator::ConnectionIndicator(ConnectivityProvider* connectivity, QWidget* parent)
    : QWidget(parent)
    , m_connectivity(connectivity) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 18 keeps the label clear of the dot, which is painted from x = 2 to x =
    // 12.
    row->setContentsMargins(kDot + 8, 0, 4, 0);
    m_label = new QLabel;
    m_label->setFont(ui::pixelFont(14, ui::kSemiBold));
    row->addWidget(m_label);
    if (m_connectivity)
        connect(m_connectivity, &ConnectivityProvider::changed, this,
                &ConnectionIndicator::refresh);
    refresh();
}

QString ConnectionIndicator::text() const {
    return m_label->text();
}

void ConnectionIndicator::refresh() {
    // With no provider, or one already destroyed, the indicator reads as offline.
    m_online = m_connectivity && m_connectivity->isConnected();
    m_label->setText(m_online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::color(m_online ? kIndicatorGreen : kIndicatorRed));
    m_label->setPalette(palette);
    // The dot is painted by this widget, not by the label, so it needs its own repaint.
    update();
}

void ConnectionIndicator::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::color(m_online ? kIndicatorGreen : kIndicatorRed));
    p.drawEllipse(QRectF(2, (height() - kDot) / 2.0, kDot, kDot));
}

} // namespace view

#include "moc_connection_indicator.cpp"
