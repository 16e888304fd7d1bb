/*
 * Builds the customer column of the retail home and keeps it in step with the shared state. The
 * widgets are made once; afterwards followTile() adjusts the Add Customer tile on settings and
 * connectivity changes, and followCustomer() refills the picker text, detail rows and points text
 * on customer and order changes. Choosing or clearing a customer does not touch the widgets here:
 * it goes to the shared cart functions, and the column redraws from the providers when they
 * signal.
 */
#include "view/retail/retail_customer_panel.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/retail_home_rules.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/customer/customer_choice.h"
#include "view/customer/customer_picker_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {

// The name serves as both object name and style selector. Selecting by id keeps the grey and the
// rounded corners on the box itself instead of passing them to the widgets inside it. The
// attribute makes the box draw its style sheet background.
QWidget* greyBox(QWidget* parent, const char* name) {
    auto* box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #9E9E9E; border-radius: 8px; }")
                           .arg(QLatin1String(name)));
    return box;
}

} // namespace

// Lays out both boxes, connects the signals and fills the column for the first time. The settings
// and order providers must be set; connectivity and customers may be null. The box heights are
// left to the layout until applySizes() is called.
RetailCustomerPanel::RetailCustomerPanel(RetailDeps deps, QWidget* homeContext, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext) {
    setObjectName(QStringLiteral("retailCustomerPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    m_tileBox = greyBox(this, "addCustomerBox");
    auto* tileColumn = new QVBoxLayout(m_tileBox);
    tileColumn->setSpacing(5);
    // This stretch and the one after the label centre the tile and its caption vertically in the
    // box.
    tileColumn->addStretch(1);
    m_tile = new QToolButton(m_tileBox);
    m_tile->setObjectName(QStringLiteral("addCustomerTile"));
    m_tile->setFixedSize(60, 60);
    m_tile->setIconSize(QSize(32, 32));
    connect(m_tile, &QToolButton::clicked, this, [this] {
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
        // With no action set, a press just plays the sound. If the home widget is gone, the panel
        // itself serves as the context.
        if (m_deps.openAddCustomer)
            m_deps.openAddCustomer(m_home ? m_home.data() : this);
    });
    tileColumn->addWidget(m_tile, 0, Qt::AlignHCenter);
    m_tileLabel = new QLabel(QStringLiteral("Add Customer"), m_tileBox);
    m_tileLabel->setObjectName(QStringLiteral("addCustomerLabel"));
    tileColumn->addWidget(m_tileLabel, 0, Qt::AlignHCenter);
    tileColumn->addStretch(1);
    column->addWidget(m_tileBox);

    m_panelBox = greyBox(this, "customerPanelBox");
    auto* panelOuter = new QVBoxLayout(m_panelBox);
    panelOuter->setContentsMargins(0, 0, 0, 0);
    // The box gets a fixed height from applySizes(), so a customer with many details scrolls
    // inside it instead of stretching the column.
    auto* scroll = new QScrollArea(m_panelBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("customerPanelInner"));
    // The inner widget is transparent as well, so that the grey of the box shows behind the white
    // text.
    inner->setStyleSheet(QStringLiteral("#customerPanelInner { background: transparent; }"));
    auto* panel = new QVBoxLayout(inner);
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Select Customer"), inner);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 28px;"));
    panel->addWidget(heading);
    m_picker = new CustomerPickerField(m_deps.cart.customers, m_deps.customerSearchDelay, inner);
    connect(m_picker, &CustomerPickerField::chosen, this, &RetailCustomerPanel::choose);
    panel->addWidget(m_picker);
    // A container of its own lets followCustomer() empty and refill the detail rows without
    // disturbing the picker above or the button below.
    m_detailBox = new QWidget(inner);
    auto* details = new QVBoxLayout(m_detailBox);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(4);
    panel->addWidget(m_detailBox);
    m_clear = new QPushButton(QStringLiteral("Clear Customer"), inner);
    m_clear->setObjectName(QStringLiteral("clearCustomerButton"));
    m_clear->setFixedHeight(32);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; color: white; "
                                          "font-size: 14px; border: none; border-radius: 6px; }"));
    connect(m_clear, &QPushButton::clicked, this, &RetailCustomerPanel::pressClear);
    panel->addWidget(m_clear);
    m_earn = new QLabel(inner);
    m_earn->setObjectName(QStringLiteral("pointsEarn"));
    m_earn->setAlignment(Qt::AlignCenter);
    m_earn->setWordWrap(true);
    m_earn->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    panel->addWidget(m_earn);
    panel->addStretch(1);
    // The scroll area takes ownership of inner, which was created without a parent.
    scroll->setWidget(inner);
    panelOuter->addWidget(scroll);
    column->addWidget(m_panelBox);
    column->addStretch(1);

    connect(m_deps.cart.appSettings, &AppSettingsProvider::changed, this,
            &RetailCustomerPanel::followTile);
    if (m_deps.cart.connectivity)
        connect(m_deps.cart.connectivity, &ConnectivityProvider::changed, this,
                &RetailCustomerPanel::followTile);
    if (m_deps.cart.customers)
        connect(m_deps.cart.customers, &CustomerInfoProvider::changed, this,
                &RetailCustomerPanel::followCustomer);
    // Order changes lead to followCustomer() because the points text comes from the loaded cart
    // details, not from the customer.
    connect(m_deps.cart.order, &OrderProvider::changed, this, &RetailCustomerPanel::followCustomer);
    // The signals report later changes only, so the present state is read once here.
    followTile();
    followCustomer();
}

// Gives the tile a fifth of the screen height, at least 110, and the panel the height divided by
// 2.6, at least 200. A height of 900 gives 180 and 346; a height of 500 would give 100 and 192, so
// both minimums apply.
void RetailCustomerPanel::applySizes(double screenHeight) {
    m_tileBox->setFixedHeight(std::max(110, int(screenHeight / 5)));
    m_panelBox->setFixedHeight(std::max(200, int(screenHeight / 2.6)));
}

// One answer from addCustomerAllowed() drives both the tile and its caption, so the two agree: the
// caption is white when adding is allowed and light grey when it is not.
void RetailCustomerPanel::followTile() {
    const bool enabled = addCustomerAllowed(m_deps.cart);
    showAddCustomerButton(m_tile, enabled, 10);
    m_tileLabel->setStyleSheet(
        QStringLiteral("font-size: 28px; color: %1;")
            .arg(enabled ? QStringLiteral("white") : QStringLiteral("#E0E0E0")));
}

// Redraws everything that depends on the customer or the order. Without a customer provider an
// empty customer model is used, so the same path also serves that case.
void RetailCustomerPanel::followCustomer() {
    const model::CustomerDetailsModel customer = m_deps.cart.customers
                                                     ? m_deps.cart.customers->selectedCustomer()
                                                     : model::CustomerDetailsModel{};
    m_picker->field()->setText(retail::customerLabel(customer));
    QLayout* rows = m_detailBox->layout();
    // takeAt() hands over the layout item but not the widget in it, which still belongs to
    // m_detailBox. Each row is therefore emptied first, deleting its labels and then their items.
    // For a row, item->widget() is null and deleting the item deletes the row layout itself.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* cell = row->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        delete item->widget();
        delete item;
    }
    // The labels these pointers named were deleted just above, so the list is emptied before the
    // new ones are added.
    m_details.clear();
    for (const retail::DetailRow& detail : retail::customerDetailRows(customer)) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(detail.label, m_detailBox);
        label->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
        // Cut with an ellipsis at the panel's edge (the tool tip holds it whole) rather than
        // pushing the whole panel sideways under a scroll bar.
        auto* value = new ui::ElidingLabel(detail.value, m_detailBox);
        value->setObjectName(QStringLiteral("detailValue"));
        value->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
        row->addWidget(label);
        row->addWidget(value, 1);
        // The cast holds because the constructor gives m_detailBox a QVBoxLayout; QLayout itself
        // has no addLayout().
        static_cast<QVBoxLayout*>(rows)->addLayout(row);
        // The caption label is kept, not the value; the value can be found by its object name.
        m_details.append(label);
    }
    // A cart without a points text clears the label, so the text of an earlier order does not
    // stay.
    m_earn->setText(m_deps.cart.order->loadCartDetailsModel().ptsLabelEarn.value_or(QString()));
}

// Takes the picker's signal and can also be called directly. The choice is applied to the cart's
// shared state, and the panel shows it through followCustomer() once a provider signals.
void RetailCustomerPanel::choose(const model::CustomerDetailsModel& customer) {
    chooseCartCustomer(m_deps.cart, customer);
}

void RetailCustomerPanel::pressClear() {
    clearCartCustomer(m_deps.cart);
}

} // namespace view

#include "moc_retail_customer_panel.cpp"
