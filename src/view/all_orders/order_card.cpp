/*
 * Builds the cards and small widgets that show an order in a list, along with label and button
 * helpers that the details page uses too. An OrderCard is laid out once, in its constructor, from
 * its own copy of the order, and nothing here updates it later, so a changed order needs a new
 * card. The card sends no request itself: a click on its body leaves as tapped with the order id,
 * and a click on an action button leaves as actionRequested with that action's key. Whoever owns
 * the card has to connect both.
 */
#include "view/all_orders/order_card.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "utils/order_status_actions.h"
#include "view/all_orders/order_texts.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

namespace {

using constants::ConstantColors;
using pagestyle::css;

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// newly added one. EmptyCircle breaks out to the plain ring below, which also catches a value
// outside the enum.
ui::Icon actionIconOf(OrderActionIcon icon) {
    switch (icon) {
    case OrderActionIcon::CheckCircle:
        return ui::Icon::CheckCircle;
    case OrderActionIcon::CancelCircle:
        return ui::Icon::Close;
    case OrderActionIcon::Block:
        return ui::Icon::Blocked;
    case OrderActionIcon::Restaurant:
        return ui::Icon::Flame;
    case OrderActionIcon::Schedule:
        return ui::Icon::Clock;
    case OrderActionIcon::Sync:
        return ui::Icon::Swap;
    case OrderActionIcon::TaskDone:
        return ui::Icon::Check;
    case OrderActionIcon::EmptyCircle:
        break;
    }
    return ui::Icon::RadioOff;
}

// The type is compared in lower case, so "Pickup" and "TAKEAWAY" both give the Upload icon.
// Whatever is not matched, an empty type included, falls through to Send.
ui::Icon transIconOf(const QString& transType) {
    const QString t = transType.toLower();
    if (t == u"pickup" || t == u"takeaway")
        return ui::Icon::Upload;
    if (t == u"dinein")
        return ui::Icon::Flame;
    return ui::Icon::Send;
}

// An outlined chip with an icon before its words.
QFrame* iconPill(ui::Icon icon, const QString& text, quint32 colour) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("iconPill"));
    // The rule is bound to the object name because QLabel is itself a QFrame: a rule on the class
    // would draw the same border around the icon and the words inside the chip.
    chip->setStyleSheet(QStringLiteral("#iconPill { border: 1px solid %1; border-radius: 10px; }")
                            .arg(css(colour)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(ui::iconLabel(icon, ui::color(colour), 14));
    auto* words = new QLabel(text);
    words->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    row->addWidget(words);
    return chip;
}

// A filled pill lays its own colour behind the text at alpha 30 of 255, about 12 percent, so the
// full-strength text stays readable. %1 stands twice in the style, and a single argument fills
// both the text and the border colour.
QLabel* pill(const QString& text, quint32 colour, bool filled) {
    auto* label = new QLabel(text);
    const QColor c = ui::color(colour);
    label->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; border-radius: 10px; padding: 2px 8px; "
                       "background: %2;")
            .arg(css(colour),
                 filled
                     ? QStringLiteral("rgba(%1,%2,%3,30)").arg(c.red()).arg(c.green()).arg(c.blue())
                     : QStringLiteral("transparent")));
    return label;
}

} // namespace

QLabel* orderText(const QString& value, int size, quint32 colour, QFont::Weight weight, bool wrap) {
    auto* label = new QLabel(value);
    label->setFont(ui::pixelFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    label->setWordWrap(wrap);
    return label;
}

// The key picks both the icon and the colour, while the label is only shown. The key is also
// stored as the "actionKey" property, so a button can be told apart without reading its text. The
// click is left unconnected for the caller.
QPushButton* orderActionButton(const QString& key, const QString& label) {
    auto* button = new QPushButton(label);
    ui::setIcon(button, actionIconOf(orderActionIcon(key)), Qt::white, 14);
    const quint32 colour = orderActionColor(key);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                         "none; border-radius: 8px; padding: 8px 2px; "
                                         "font-weight: 600; }")
                              .arg(css(colour)));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("actionKey", key);
    return button;
}

QFrame* orderSummaryMetricCard(const QString& title, const QString& value, quint32 accent,
                               ui::Icon glyph) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("metricCard"));
    card->setStyleSheet(QStringLiteral("#metricCard { background: white; border: 1px solid %1; "
                                       "border-radius: 12px; }")
                            .arg(css(ConstantColors::dividerGrey)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    const QColor c = ui::color(accent);
    auto* icon = new QLabel;
    ui::setIcon(icon, glyph, c, 22);
    // The 22 pixel glyph sits centred in a fixed 40 pixel tile, so titles line up across cards
    // whatever the icon.
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,30); border-radius: 8px; "
                                       "color: %4;")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue())
                            .arg(css(accent)));
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* titleLabel = orderText(title, 13, ConstantColors::paragraphGrey);
    titleLabel->setObjectName(QStringLiteral("metricTitle"));
    auto* valueLabel = orderText(value, 20, accent, QFont::Bold);
    valueLabel->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(titleLabel);
    column->addWidget(valueLabel);
    row->addLayout(column, 1);
    return card;
}

// The order is moved into m_order before the body runs, so everything below has to read m_order;
// the parameter is left in a moved-from state.
OrderCard::OrderCard(model::OrdersModel order, bool isMobile, QWidget* parent)
    : QFrame(parent)
    , m_order(std::move(order)) {
    setObjectName(QStringLiteral("orderCard"));
    setStyleSheet(QStringLiteral("#orderCard { background: white; border: 1px solid %1; "
                                 "border-radius: 12px; }")
                      .arg(css(ConstantColors::dividerGrey)));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->addWidget(orderText(QStringLiteral("Order #") + m_order.orderNumber, 16,
                             ConstantColors::headingBlack, QFont::Bold),
                   1);
    m_badge = pill(orderview::cardBadgeText(m_order), orderview::cardBadgeColor(m_order), true);
    top->addWidget(m_badge);
    column->addLayout(top);
    column->addWidget(
        orderText(orderview::cardQuantityText(m_order), 13, ConstantColors::paragraphGrey));
    auto* when = new QHBoxLayout;
    when->addWidget(orderText(m_order.dateCreated, 13, ConstantColors::paragraphGrey), 1);
    // The total can carry its currency sign as an HTML entity, so "&#36;12.50" has to be decoded
    // to show as "$12.50".
    when->addWidget(orderText(model::decodeHtmlEntities(m_order.totalWTax), 15,
                              ConstantColors::headingBlack, QFont::DemiBold));
    column->addLayout(when);

    if (orderview::cardHasChipRow(m_order)) {
        auto* chips = new QHBoxLayout;
        // The two chips are tested separately, so either can stand alone; the stretch after them
        // keeps them at the left.
        if (m_order.hasPaymentInfo())
            chips->addWidget(
                pill(orderview::paymentPillText(m_order),
                     m_order.isPaid() ? ConstantColors::successGreen : ConstantColors::refusalRed,
                     false));
        if (!m_order.transType.isEmpty())
            chips->addWidget(
                iconPill(transIconOf(m_order.transType),
                         orderview::transTypeChipText(m_order.transType, m_order.isPhone()),
                         ConstantColors::labelDarkGrey));
        chips->addStretch(1);
        column->addLayout(chips);
    }

    // Other orders end here, with m_actions left empty.
    if (!m_order.isWebOrder())
        return;
    const QList<OrderActionEntry> actions =
        orderActionsFor(m_order.requestCancel == u"1", m_order.status);
    // Leaving before the divider is made keeps a card without actions from ending in a stray line.
    if (actions.isEmpty())
        return;
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(ConstantColors::dividerGrey)));
    column->addWidget(line);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const int perRow = isMobile ? 2 : 4;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QPushButton* button = orderActionButton(actions[i].key, actions[i].label);
        if (!isMobile)
            button->setFixedWidth(168);
        // The click comes long after this constructor has returned and its action list is gone, so
        // the handler holds its own copy of the key.
        const QString key = actions[i].key;
        connect(button, &QPushButton::clicked, this, [this, key] { emit actionRequested(key); });
        m_actions.append(button);
        // On mobile an odd last button would leave a hole beside it, so it spans both columns.
        // With 3 actions, index 2 lands in row 1, column 0 and takes the full width.
        const bool lastAlone = isMobile && i == actions.size() - 1 && actions.size() % 2 == 1;
        grid->addWidget(button, int(i / perRow), int(i % perRow), 1, lastAlone ? 2 : 1);
    }
    // Column 4 holds no button. Giving it the spare width keeps the fixed-width buttons together
    // at the left.
    if (!isMobile)
        grid->setColumnStretch(perRow, 1);
    column->addLayout(grid);
}

// A tap counts on release and only inside the card, so dragging off before letting go cancels it.
// Action buttons take their own mouse events, which is why pressing one does not also open the
// order. The base handler still runs after the signal, so a slot must not delete the card
// directly; deleteLater is fine.
void OrderCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(m_order.orderId);
    QFrame::mouseReleaseEvent(event);
}

} // namespace view

#include "moc_order_card.cpp"
