/*
 * Draws a modal-looking card over the window of its context and reports once, through closed(),
 * how it went away. A caller builds the frame, fills the body from top to bottom with the add
 * functions, then calls open(), which measures the card and shows it. Buttons, the barrier and
 * outside callers end it through finish(), where m_finished lets the first call through and stops
 * later ones. Coroutines wait for that moment with waitClosed(). The frame deletes itself after
 * closing, so a pointer kept beyond that point has to be a QPointer.
 */
#include "view/cart/confirm_dialog_frame.h"

#include "constants/constant_colors.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;

namespace {

// Paints at twice the size with a device pixel ratio of 2, so the icon stays sharp on dense
// screens while the coordinates below stay in logical pixels. For size 50 the pixmap is 100 by
// 100, the circle spans 2 to 48 and the strokes are 5 wide.
QPixmap statusPixmap(bool success, int size) {
    QPixmap pixmap(2 * size, 2 * size);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = ui::color(success ? ConstantColors::successGreen : 0xFFF04438);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    p.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (success) {
        p.drawPolyline(QList<QPointF>{
            {size * 0.28, size * 0.52}, {size * 0.44, size * 0.67}, {size * 0.72, size * 0.36}});
    } else {
        // An exclamation mark: the round cap of the pen turns the single point into a dot as wide
        // as the stroke.
        p.drawLine(QPointF(size / 2.0, size * 0.27), QPointF(size / 2.0, size * 0.58));
        p.drawPoint(QPointF(size / 2.0, size * 0.72));
    }
    return pixmap;
}

} // namespace

// Without a context there is no parent: the frame becomes a window of its own and follows nobody's
// size. The phone or desktop choice is made here once and stays, even if the window is resized
// later.
ConfirmDialogFrame::ConfirmDialogFrame(QWidget* context, feedback::UserFeedback& feedback,
                                       Widths widths)
    : QWidget(context ? context->window() : nullptr)
    , m_feedback(feedback)
    , m_widths(widths)
    , m_phone(ui::Responsive::isMobile(context ? context->window() : nullptr)) {
    setObjectName(QStringLiteral("confirmDialogFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        parentWidget()->installEventFilter(this);
    }
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("confirmDialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("#confirmDialogCard { background: white; border-radius: 8px; }"));
    m_body = new QVBoxLayout(m_card);
    m_body->setContentsMargins(24, 24, 24, 24);
    m_body->setSpacing(16);
}

// A frame destroyed without finish(), for instance along with its parent window, still emits
// closed(false). The flag is set first so that a slot calling finish() returns at once.
ConfirmDialogFrame::~ConfirmDialogFrame() {
    if (!m_finished) {
        m_finished = true;
        emit closed(false);
    }
}

QLabel* ConfirmDialogFrame::addIcon(bool success, int size) {
    auto* icon = new QLabel(m_card);
    icon->setObjectName(success ? QStringLiteral("successIcon") : QStringLiteral("errorIcon"));
    icon->setPixmap(statusPixmap(success, size));
    icon->setAlignment(Qt::AlignHCenter);
    m_body->addWidget(icon);
    return icon;
}

QLabel* ConfirmDialogFrame::addText(const QString& text, int pointSize, bool semiBold) {
    auto* label = new QLabel(text, m_card);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: #475467;")
                             .arg(pointSize)
                             .arg(semiBold ? 600 : 500));
    m_body->addWidget(label);
    return label;
}

// The colours are written channel by channel because the greys are translucent, and QColor::name()
// would drop the alpha.
QPushButton* ConfirmDialogFrame::button(const QString& text, quint32 bg, quint32 fg) {
    auto* b = new QPushButton(text, m_card);
    b->setCursor(Qt::PointingHandCursor);
    const QColor back = ui::color(bg);
    const QColor front = ui::color(fg);
    b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: "
                                    "rgba(%5,%6,%7,%8); border: none; border-radius: 8px; "
                                    "font-size: 18px; padding: 14px 8px; }"
                                    "QPushButton:disabled { background: #D0D5DD; }")
                         .arg(back.red())
                         .arg(back.green())
                         .arg(back.blue())
                         .arg(back.alpha())
                         .arg(front.red())
                         .arg(front.green())
                         .arg(front.blue())
                         .arg(front.alpha()));
    return b;
}

// The row is created by the first decline or accept button and takes its place in the body at that
// moment, so texts meant to stand above the buttons must be added before them.
void ConfirmDialogFrame::ensureButtonRow() {
    if (m_buttonRow)
        return;
    m_buttonRow = new QWidget(m_card);
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_body->addWidget(m_buttonRow);
}

QPushButton* ConfirmDialogFrame::addDecline(const QString& text, std::function<void()> then) {
    ensureButtonRow();
    QPushButton* b = button(text, 0x33808080, 0x80000000);
    b->setObjectName(QStringLiteral("declineButton"));
    // closed() goes out before `then` runs. The frame is still alive at that point, since its
    // deletion waits for the event loop.
    connect(b, &QPushButton::clicked, this, [this, then = std::move(then)] {
        m_feedback.playSound(feedback::Sound::Button);
        finish();
        if (then)
            then();
    });
    m_buttonRow->layout()->addWidget(b);
    return b;
}

// Unlike the decline button, this neither plays a sound nor closes the dialog: onTap has to do
// both if wanted. It is called unchecked, so it must not be empty.
QPushButton* ConfirmDialogFrame::addAccept(const QString& text, std::function<void()> onTap) {
    ensureButtonRow();
    QPushButton* b = button(text, ConstantColors::successGreen, 0xFFFFFFFF);
    b->setObjectName(QStringLiteral("acceptButton"));
    connect(b, &QPushButton::clicked, this, std::move(onTap));
    m_buttonRow->layout()->addWidget(b);
    return b;
}

QPushButton* ConfirmDialogFrame::addSingleGrey(const QString& text, std::function<void()> onTap) {
    QPushButton* b = button(text, 0x33808080, 0x80000000);
    b->setObjectName(QStringLiteral("singleButton"));
    connect(b, &QPushButton::clicked, this, std::move(onTap));
    m_body->addWidget(b);
    return b;
}

// The body should be complete by now: place() fixes the card's height from its present content,
// and only a resize of the parent measures it again.
void ConfirmDialogFrame::open() {
    place();
    show();
    raise();
    setFocus();
}

void ConfirmDialogFrame::finish(bool byBarrier) {
    if (m_finished)
        return;
    // Both flags are set before the signal, so slots already see isFinished() and
    // closedByBarrier() with their final values.
    m_finished = true;
    m_byBarrier = byBarrier;
    hide();
    emit closed(byBarrier);
    // The waiter's wake-up is queued to this frame; deleting it first would drop the wake-up and
    // leave the question unanswered for good. The close (and with it the deletion) queues after.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QCoro::Task<void> ConfirmDialogFrame::waitClosed(QPointer<ConfirmDialogFrame> frame) {
    // A finished frame lives on until its queued close, but its signal has already gone out;
    // waiting for it then would never end.
    if (!frame || frame->isFinished())
        co_return;
    co_await qCoro(frame.data(), &ConfirmDialogFrame::closed);
}

// The width is a fraction of the window, at least 260 but leaving 16 pixels free. On the desktop
// 1280 gives 426; a phone 390 wide gives 331; a window of 250 gives 234.
void ConfirmDialogFrame::place() {
    const int windowWidth = width() > 0 ? width() : 1280;
    const double fraction = m_phone ? m_widths.phone : m_widths.desktop;
    const int cardWidth = std::max(260, int(windowWidth * fraction));
    m_card->setFixedWidth(std::min(cardWidth, std::max(200, windowWidth - 16)));
    // Wrapped texts need the height for this width, not the width-free hint.
    QLayout* layout = m_card->layout();
    const int wanted = layout->hasHeightForWidth() ? layout->heightForWidth(m_card->width())
                                                   : layout->sizeHint().height();
    // A card too tall for the window is cut to leave 16 pixels above and below: in a window 600
    // high, a wanted 700 becomes 568, placed at 16.
    const int cardHeight = std::min(wanted, std::max(120, height() - 32));
    m_card->setFixedHeight(cardHeight);
    m_card->move((width() - m_card->width()) / 2, std::max(16, (height() - cardHeight) / 2));
}

// Presses that the card's labels or empty areas ignore travel up to this handler too, hence the
// test against the card's area.
void ConfirmDialogFrame::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint()))
        finish(true);
}

void ConfirmDialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 153));
}

// A child widget does not follow its parent's size by itself, so the barrier is stretched and the
// card centred anew on each resize. The event is passed on, and the window still handles it.
bool ConfirmDialogFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace view

#include "moc_confirm_dialog_frame.cpp"
