/*
 * Builds, places and paints the message bar and its icon. The two factories create the labels and
 * layout first and then call place(), which needs both to work out the bar's size. An event filter
 * on the window calls place() again on each resize, so the geometry is derived afresh from the
 * current window width and text. The factories do not show the bar; the caller does that.
 */
#include "ui/message_bar.h"

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

using namespace constants;

MessageBar::MessageBar(QWidget* window, const QColor& background, bool titled)
    : QWidget(window)
    , m_background(background)
    , m_titled(titled) {
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    // The bar is a child of the window and watches it without the window knowing about the bar. Qt
    // drops the filter when the bar is destroyed.
    if (window)
        window->installEventFilter(this);
}

MessageBar* MessageBar::message(QWidget* window, const QString& text, const QColor& background) {
    auto* bar = new MessageBar(window, background, false);
    // The icon follows from the colour alone: the full RGBA value must match, so even a slightly
    // different green gets the exclamation mark. It is set before the row is filled because the
    // icon widget takes it in its constructor.
    bar->m_successIcon = background.rgba() == feedback::kSuccessGreen;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kMessageBarPadding, kMessageBarPadding, kMessageBarPadding,
                            kMessageBarPadding);
    row->setSpacing(10);
    row->addWidget(new MessageBarIcon(bar->m_successIcon), 0, Qt::AlignTop);
    bar->m_text = new QLabel(text);
    // Plain text keeps Qt from reading markup in the message, so angle brackets appear as typed.
    bar->m_text->setTextFormat(Qt::PlainText);
    bar->m_text->setWordWrap(true);
    bar->m_text->setFont(pixelFont(kMessageBarFontSize, QFont::Bold));
    row->addWidget(bar->m_text, 1);
    bar->place();
    return bar;
}

MessageBar* MessageBar::titled(QWidget* window, const QString& title, const QString& body,
                               const QColor& background) {
    auto* bar = new MessageBar(window, background, true);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(kMessageBarPadding, kMessageBarPadding, kMessageBarPadding,
                               kMessageBarPadding);
    column->setSpacing(2);
    bar->m_title = new QLabel(title);
    bar->m_title->setTextFormat(Qt::PlainText);
    bar->m_title->setWordWrap(true);
    bar->m_title->setFont(pixelFont(kMessageBarFontSize, QFont::Bold));
    bar->m_text = new QLabel(body);
    bar->m_text->setTextFormat(Qt::PlainText);
    bar->m_text->setWordWrap(true);
    bar->m_text->setFont(pixelFont(kMessageBarBodyFontSize));
    column->addWidget(bar->m_title, 0, Qt::AlignLeft);
    column->addWidget(bar->m_text, 0, Qt::AlignLeft);
    bar->place();
    return bar;
}

QString MessageBar::text() const {
    return m_text ? m_text->text() : QString();
}

QString MessageBar::title() const {
    return m_title ? m_title->text() : QString();
}

void MessageBar::place() {
    // An untitled bar has no title label, so the null entry is skipped.
    for (QLabel* label : {m_title, m_text}) {
        if (!label)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color(kWhite));
        label->setPalette(palette);
    }
    const QWidget* window = parentWidget();
    const int windowWidth = window ? window->width() : kMessageBarMaxWidth;
    int width = kMessageBarMaxWidth;
    if (m_titled) {
        // Both labels exist whenever m_titled is set. The padding is counted once for each side,
        // and 2 pixels are added to the measured text width.
        const int longest = std::max(QFontMetrics(m_title->font()).horizontalAdvance(title()),
                                     QFontMetrics(m_text->font()).horizontalAdvance(text()));
        width = std::clamp(longest + 2 * kMessageBarPadding + 2, kMessageBarMinWidth,
                           kMessageBarMaxWidth);
    }
    // A window narrower than the bar keeps the bar on screen rather than cutting it off.
    const int room = windowWidth - kMessageBarRightGap;
    // With no room left the width stays as it was, since a zero or negative width would be useless
    // for the height calculation below.
    if (room > 0)
        width = std::min(width, room);
    // Wrapped labels grow taller as the bar gets narrower, so the width must be final before the
    // height is asked for.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                                     : layout()->sizeHint().height();
    // The bar is anchored by its right edge. When the room set the width, x comes out as 0: a 300
    // pixel window with a gap of 20 gives width 280 and x = 300 - 20 - 280.
    setGeometry(windowWidth - kMessageBarRightGap - width, kMessageBarTopGap, width, height);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is passed on rather than swallowed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The shadow goes first and sits one pixel lower; the coloured box ends one pixel short of the
    // bottom, which leaves a thin strip of shadow visible.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), kMessageBarRadius, kMessageBarRadius);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), kMessageBarRadius, kMessageBarRadius);
}

MessageBarIcon::MessageBarIcon(bool success, QWidget* parent)
    : QWidget(parent)
    , m_success(success) {
    setFixedSize(kMessageBarIconSize, kMessageBarIconSize);
}

void MessageBarIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All icon coordinates are fractions of the side: at 20 pixels the circle spans 2 to 18.
    const qreal s = width();
    QPen pen(color(kWhite), s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
    if (m_success) {
        QPainterPath tick;
        tick.moveTo(s * 0.31, s * 0.52);
        tick.lineTo(s * 0.45, s * 0.65);
        tick.lineTo(s * 0.70, s * 0.38);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(s * 0.5, s * 0.30), QPointF(s * 0.5, s * 0.56));
        p.setBrush(color(kWhite));
        // The dot is filled without an outline, as the thick pen would make it larger than its
        // radius.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.69), s * 0.055, s * 0.055);
    }
}

} // namespace ui

#include "moc_message_bar.cpp"
