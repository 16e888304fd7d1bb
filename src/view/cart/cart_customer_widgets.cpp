/*
 * Builds three cart widgets: a rounded summary of customer rows, a checkbox tied to the order's
 * ready-to-pay state, and a fixed notice. The summary reads the order once, while the checkbox
 * writes taps to the order and follows its changed signal. Child widgets belong to their parent,
 * so Qt deletes them with it.
 */
#include "view/cart/cart_customer_widgets.h"

#include "providers/cart_panel/cart_panel_model.h"
#include "providers/order/order_provider.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace view {

// The rows are read here and no signal is connected, so later changes to the cart details show
// only in a newly built widget.
CartCustomerStaticInfoWidget::CartCustomerStaticInfoWidget(OrderProvider& order, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cartCustomerSummary"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(4);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const cartpanel::CustomerRow& entry :
         cartpanel::customerSummaryRows(order.loadCartDetailsModel().cartDetails)) {
        // The trailing semicolon matters, since the label appends its bold weight to this string;
        // a pointSize of 14 gives "font-size: 14px;".
        const QString style =
            QStringLiteral("color: rgba(52,64,84,204); font-size: %1px;").arg(entry.pointSize);
        auto* label = new QLabel(entry.label, this);
        label->setStyleSheet(style + QStringLiteral("font-weight: 700;"));
        auto* value = new QLabel(entry.value, this);
        value->setStyleSheet(style);
        value->setWordWrap(true);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
}

void CartCustomerStaticInfoWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QColor(16, 24, 40, 26));
}

ReadyToPaySwitch::ReadyToPaySwitch(OrderProvider& order, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_order(order) {
    setObjectName(QStringLiteral("readyToPaySwitch"));
    // A plain QWidget subclass does not draw its style sheet border without this attribute; the id
    // selector keeps the border off the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#readyToPaySwitch { border: 2px solid #D0D5DD; "
                                 "border-radius: 8px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    m_toggle = new QCheckBox(QStringLiteral("Ready To Pay"), this);
    m_toggle->setStyleSheet(QStringLiteral("QCheckBox { font-size: %1px; spacing: 6px; }"
                                           "QCheckBox::indicator:checked { background: #FF5722; "
                                           "border-radius: 3px; }")
                                .arg(compact ? 16 : 18));
    // Set before toggled is connected, so the starting state is not written back to the order.
    m_toggle->setChecked(order.readyToPay());
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) { m_order.toggleReadyToPay(on); });
    connect(&order, &OrderProvider::changed, this, [this] {
        // Without the blocker, setChecked would emit toggled and send the order's own change back
        // to it.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(m_order.readyToPay());
    });
    row->addWidget(m_toggle);
    if (!compact)
        row->addStretch(1);
    // Maximum caps the compact switch at its size hint's width; the wide form has a stretch that
    // takes up the spare room instead.
    if (compact)
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QueuedModeBanner::QueuedModeBanner(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("queuedModeBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#queuedModeBanner { background: #FFF4E5; border: 1px solid "
                                 "#FF9800; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(kTitle, this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #B54708;"));
    auto* text = new QLabel(kText, this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; color: #7A2E0E;"));
    column->addWidget(title);
    column->addWidget(text);
}

} // namespace view

#include "moc_cart_customer_widgets.cpp"
