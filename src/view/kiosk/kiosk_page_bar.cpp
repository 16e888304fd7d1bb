/*
 * Supplies the kiosk pages' shared look: a title bar, icons drawn in code and a white card
 * background. The bar hands its callbacks on to the back arrow and the staff exit and keeps no
 * page state of its own. The drawing helpers are independent of the bar, and sizes and colours
 * come from their callers.
 */
#include "view/kiosk/kiosk_page_bar.h"

#include "constants/constant_colors.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_staff_exit_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace view {

// Keeps the alpha channel in the text, so 0xFFBDBDBD becomes "#ffbdbdbd".
QString kioskColour(quint32 argb) {
    return ui::color(argb).name(QColor::HexArgb);
}

// Shapes are placed as fractions of the side length, so one set of numbers serves any size.
QPixmap kioskIcon(KioskIcon icon, quint32 colour, int size) {
    const qreal ratio = 2.0;
    // Twice the pixels for sharp edges on dense screens: size 20 gives a 40 by 40 pixmap, still
    // drawn and laid out as 20 by 20 once the ratio is set.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The line grows with the icon but never drops below 1.5: size 14 would give 1.0 and gets 1.5,
    // while size 28 gets 2.0.
    QPen pen(ui::color(colour), qMax(1.5, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (icon == KioskIcon::food) {
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.26, s * 0.26);
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.15, s * 0.15);
        painter.drawLine(QPointF(s * 0.12, s * 0.2), QPointF(s * 0.12, s * 0.8));
        painter.drawLine(QPointF(s * 0.88, s * 0.2), QPointF(s * 0.88, s * 0.8));
        painter.drawLine(QPointF(s * 0.06, s * 0.2), QPointF(s * 0.06, s * 0.38));
        painter.drawLine(QPointF(s * 0.18, s * 0.2), QPointF(s * 0.18, s * 0.38));
    } else {
        // One open path, from the handle down and around the basket, so the round joins apply at
        // its corners.
        QPainterPath basket;
        basket.moveTo(s * 0.08, s * 0.2);
        basket.lineTo(s * 0.22, s * 0.2);
        basket.lineTo(s * 0.32, s * 0.64);
        basket.lineTo(s * 0.8, s * 0.64);
        basket.lineTo(s * 0.9, s * 0.32);
        basket.lineTo(s * 0.25, s * 0.32);
        painter.drawPath(basket);
        // The brush is set only now, so the wheels are filled while the basket stays an outline.
        painter.setBrush(ui::color(colour));
        painter.drawEllipse(QPointF(s * 0.38, s * 0.8), s * 0.06, s * 0.06);
        painter.drawEllipse(QPointF(s * 0.74, s * 0.8), s * 0.06, s * 0.06);
    }
    return pixmap;
}

KioskPageBar::KioskPageBar(const QString& title, std::function<void()> back, KioskDeps deps,
                           std::function<void()> onExit, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("kioskPageBar"));
    // Lets the style sheet's white background be painted on this QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#kioskPageBar { background: white; }"));
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("kioskBack"));
    ui::setIcon(m_back, ui::Icon::ArrowBack, ui::color(constants::ConstantColors::headingBlack),
                28);
    m_back->setFixedSize(48, 48);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }")
                              .arg(ui::color(constants::ConstantColors::headingBlack).name()));
    // The callback is moved into the connection and may be empty; the arrow then does nothing.
    connect(m_back, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    m_title = new QLabel(title);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(ui::pixelFont(20, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;")
                               .arg(ui::color(constants::ConstantColors::headingBlack).name()));
    m_exit = new KioskStaffExitButton(std::move(deps), std::move(onExit), kKioskBarExitColour);
    row->addWidget(m_back);
    // The stretch gives the title the width left between the two 48-pixel ends.
    row->addWidget(m_title, 1);
    // As wide as the arrow, so the title stays in the middle.
    auto* right = new QWidget;
    right->setFixedWidth(48);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addWidget(m_exit, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(right);
}

// Must be called from the card's own paintEvent(), as Qt allows painting on a widget only there.
void paintKioskCard(QWidget* card) {
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline inside the widget, so its outer half is
    // not cut off at the edge.
    path.addRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, Qt::white);
    painter.setPen(ui::color(constants::ConstantColors::dividerGrey));
    painter.drawPath(path);
}

} // namespace view

#include "moc_kiosk_page_bar.cpp"
