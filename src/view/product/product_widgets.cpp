/*
 * Supplies the small building blocks of the product views: a fading placeholder block, a layout
 * that wraps its items onto lines, a tap area, and factories for the close cross, the step buttons
 * and a see-through scroll area. The factories return widgets without a parent, so the caller has
 * to put them into a layout or give them an owner. Tap callbacks may be empty, in which case a tap
 * does nothing.
 */
#include "view/product/product_widgets.h"

#include "constants/constant_colors.h"
#include "ui/icons.h"
#include "ui/styles.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace view {

namespace {

// One clock for every block on screen, so that they fade together.
qreal shimmerPhase() {
    // Started on the first call and shared from then on, so blocks created at different times
    // still show the same phase.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // A smooth swing between 0 and 1 every 1.5 seconds: 0 at 0 ms, 1 at 750 ms where the cosine is
    // -1, and 0 again at 1500 ms.
    return 0.5 - 0.5 * std::cos(clock.elapsed() / 1500.0 * 2 * M_PI);
}

} // namespace

ShimmerBlock::ShimmerBlock(int width, int height, int radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius) {
    // A width or height of 0 means not fixed: the width then expands, while the height is left to
    // the parent's layout.
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    if (height > 0)
        setFixedHeight(height);
    // Each block drives its own repaints, about 30 per 1.5-second cycle. The timer is the block's
    // child and ends with it.
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start();
}

void ShimmerBlock::paintEvent(QPaintEvent*) {
    const QColor from = ui::color(0xFFF9F9FB);
    const QColor to = ui::color(0xFFE6E8EB);
    const qreal t = shimmerPhase();
    // Each channel is mixed separately; at t = 0.5 red lies halfway between 249 and 230.
    const QColor mixed = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                          from.greenF() + (to.greenF() - from.greenF()) * t,
                                          from.blueF() + (to.blueF() - from.blueF()) * t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mixed);
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

FlowLayout::FlowLayout(int hSpacing, int vSpacing, bool centred, QWidget* parent)
    : QLayout(parent)
    , m_h(hSpacing)
    , m_v(vSpacing)
    , m_centred(centred) {
    setContentsMargins(0, 0, 0, 0);
}

// A layout owns its items, so they are deleted here; the widgets they refer to belong to their
// parent widget. takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The widest and the tallest single item decide, since in the narrowest case every item can stand
// on a line of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height the items need at the rectangle's width and moves them only when apply is
// true, so measuring and placing follow the same line breaks. With width 100, spacing 10 and three
// items 40 wide, two fit (40 + 10 + 40 = 90) and the third would need 140, so it starts a second
// line.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int y = rect.y();
    int i = 0;
    while (i < m_items.size()) {
        // Take as many items as fit on this line.
        int lineWidth = 0;
        int lineHeight = 0;
        int end = i;
        while (end < m_items.size()) {
            // An item wider than the rectangle is cut to its width. The placing loop below must
            // bound the hint in the same way, or its positions would drift from the measured line.
            const QSize hint = m_items[end]->sizeHint().boundedTo(QSize(rect.width(), 100000));
            const int needed = lineWidth + (end > i ? m_h : 0) + hint.width();
            // The first item of a line is taken without this test, so every pass moves forward and
            // the outer loop ends.
            if (end > i && needed > rect.width())
                break;
            lineWidth = needed;
            lineHeight = qMax(lineHeight, hint.height());
            ++end;
        }
        // Centring splits what the line leaves over: 90 used of 100 shifts it by 5.
        int x = rect.x() + (m_centred ? qMax(0, (rect.width() - lineWidth) / 2) : 0);
        for (int k = i; k < end; ++k) {
            const QSize hint = m_items[k]->sizeHint().boundedTo(QSize(rect.width(), 100000));
            // Items get the height of the whole line, not their own, so neighbours line up.
            if (apply)
                m_items[k]->setGeometry(QRect(QPoint(x, y), QSize(hint.width(), lineHeight)));
            x += hint.width() + m_h;
        }
        // The vertical gap is added only between lines, so the returned height has none at the
        // end.
        y += lineHeight + (end < m_items.size() ? m_v : 0);
        i = end;
    }
    return y - rect.y();
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void TapArea::tap() {
    if (m_onTap)
        m_onTap();
}

void TapArea::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that it never reaches the dialog behind as a tap outside.
    event->accept();
}

// The accepted press makes later mouse events come here even when the pointer has moved away, so
// the position is checked: letting go outside cancels the tap.
void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

QToolButton* closeCross(std::function<void()> onTap) {
    auto* cross = new QToolButton();
    cross->setObjectName(QStringLiteral("closeCross"));
    ui::setIcon(cross, ui::Icon::Close, ui::color(constants::ConstantColors::primaryOrange), 26);
    cross->setFixedSize(36, 36);
    cross->setCursor(Qt::PointingHandCursor);
    cross->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: "
                                        "transparent; }")
                             .arg(ui::color(constants::ConstantColors::primaryOrange).name()));
    // The button is also the connection's context, so the callback is dropped together with it.
    QObject::connect(cross, &QToolButton::clicked, cross, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return cross;
}

QScrollArea* transparentScroll(QWidget* body) {
    auto* scroll = new QScrollArea();
    scroll->setWidget(body);
    // Lets the body follow the viewport's width, which matters because the horizontal scroll bar
    // is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the body's background filling on.
    body->setAutoFillBackground(false);
    return scroll;
}

// Half the side serves as both icon size and corner radius, so the button is round: a side of 50
// gives a 25-pixel icon and a radius of 25.
QToolButton* stepButton(ui::Icon sign, int side, std::function<void()> onTap) {
    auto* button = new QToolButton();
    ui::setIcon(button, sign, ui::color(constants::ConstantColors::headingBlack), side / 2);
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: %4px; }")
            .arg(ui::color(constants::ConstantColors::headingBlack).name(),
                 ui::color(constants::kWhite).name(),
                 ui::color(constants::ConstantColors::borderGrey).name(),
                 QString::number(side / 2)));
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return button;
}

} // namespace view

#include "moc_product_widgets.cpp"
