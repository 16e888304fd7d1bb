/*
 * Lays a dimmed barrier over a window with a centred card that dialogs fill through content().
 * place() works out the card's size and position and runs again after the window resizes or the
 * card's layout asks for it. m_closed links the ways out: dismiss() and the destructor both test
 * it before emitting closed(), the signal exec() waits for.
 */
#include "view/checkout/checkout_overlay.h"

#include <QCoroSignal>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

CheckoutOverlay::CheckoutOverlay(QWidget* window, Frame frame)
    : QWidget(window)
    , m_frame(frame) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    if (window)
        window->installEventFilter(this);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("checkoutCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("#checkoutCard { background: white; border-radius: %1px; }")
            .arg(m_frame.radius));
    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(16);
    // Content that changes after the card was placed (methods that arrive, boxes a method hides)
    // asks its layout again: the card then takes the height it now needs.
    m_card->installEventFilter(this);
    place();
}

CheckoutOverlay::~CheckoutOverlay() {
    // Reached with m_closed unset when close() or the window's destruction ends the overlay;
    // emitting here lets a waiting exec() finish.
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

QCoro::Task<void> CheckoutOverlay::exec() {
    QPointer<CheckoutOverlay> self(this);
    place();
    show();
    raise();
    setFocus();
    // Showing and focusing can run handlers that dismiss the overlay; waiting for a closed()
    // already emitted would never end.
    if (!self || m_closed)
        co_return;
    co_await qCoro(this, &CheckoutOverlay::closed);
}

void CheckoutOverlay::dismiss() {
    if (m_closed)
        return;
    // Set before hide() and closed(), so a handler that calls dismiss() again, or the later
    // destructor, does not emit a second time.
    m_closed = true;
    hide();
    emit closed();
    deleteLater();
}

void CheckoutOverlay::place() {
    QWidget* window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    // A window 300 wide with a share of 0.5 gives 150, so the card gets 200.
    const int width = qMax(200, int(window->width() * m_frame.widthShare));
    m_card->setFixedWidth(width);
    m_card->setMaximumHeight(int(window->height() * m_frame.maxHeightShare));
    m_card->adjustSize();
    // A wrapped message is as tall as the card's width makes it, not as its one-line hint says.
    const int needed =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    const QSize size(width, qMin(needed, m_card->maximumHeight()));
    m_card->resize(size);
    m_card->move((window->width() - size.width()) / 2, (window->height() - size.height()) / 2);
}

void CheckoutOverlay::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint()) && m_frame.closeOnBarrier)
        dismiss();
    // Accepted in every case, so a press on the barrier does not go on to the window below.
    event->accept();
}

void CheckoutOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (mayCloseByKey())
            dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckoutOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, m_frame.barrierAlpha));
}

bool CheckoutOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The zero timer lets the pending resize or layout pass finish first, and drops the call if
    // the overlay is gone by then.
    if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
        (watched == m_card && event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, [this] { place(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace view

#include "moc_checkout_overlay.cpp"
