#include "view/retail/retail_customer_panel.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/customer_search_box.h"
#include "providers/retail/retail_home_rules.h"
#include "utils/user_feedback.h"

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

QIcon personPlusIcon(const QColor& color) {
    QPixmap pixmap(64, 64);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(12, 10), 5, 5);
    p.drawArc(QRectF(3, 17, 18, 16), 0, 180 * 16);
    p.drawLine(QPointF(25, 8), QPointF(25, 18));
    p.drawLine(QPointF(20, 13), QPointF(30, 13));
    return QIcon(pixmap);
}

QWidget* greyBox(QWidget* parent, const char* name) {
    auto* box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #9E9E9E; border-radius: 8px; }")
                           .arg(QLatin1String(name)));
    return box;
}

QCoro::Task<QList<model::CustomerDetailsModel>> findCustomers(CustomerInfoProvider* customers,
                                                              QString text) {
    if (!customers)
        co_return QList<model::CustomerDetailsModel>{};
    co_return co_await customers->getFilteredCustomers(std::move(text));
}

} // namespace

RetailCustomerPicker::RetailCustomerPicker(const RetailDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(deps) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QPushButton(this);
    m_field->setObjectName(QStringLiteral("customerField"));
    m_field->setFixedHeight(44);
    // As wide as the panel whatever the chosen customer's name and address.
    m_field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_field->setCursor(Qt::PointingHandCursor);
    m_field->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #101828; "
                                          "border: none; border-radius: 6px; font-size: 15px; "
                                          "text-align: left; padding: 0 10px; }"));
    layout->addWidget(m_field);
    connect(m_field, &QPushButton::clicked, this, &RetailCustomerPicker::openMenu);

    CustomerInfoProvider* customers = m_deps.cart.customers;
    m_box = new retail::CustomerSearchBox(
        [customers](QString text) { return findCustomers(customers, std::move(text)); }, this);
    m_box->setDelay(m_deps.customerSearchDelay);
    connect(m_box, &retail::CustomerSearchBox::entriesChanged, this,
            &RetailCustomerPicker::showEntries);

    m_menu = new QFrame(this, Qt::Popup);
    m_menu->setObjectName(QStringLiteral("customerMenu"));
    m_menu->setStyleSheet(QStringLiteral("#customerMenu { background: white; border: 1px solid "
                                         "#D0D5DD; border-radius: 6px; }"));
    m_menu->setMaximumHeight(350);
    auto* menu = new QVBoxLayout(m_menu);
    menu->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(m_menu);
    m_search->setObjectName(QStringLiteral("customerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedHeight(36);
    connect(m_search, &QLineEdit::textEdited, m_box, &retail::CustomerSearchBox::setText);
    menu->addWidget(m_search);
    m_list = new QListWidget(m_menu);
    m_list->setObjectName(QStringLiteral("customerEntries"));
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; font-size: 14px; } "
                                         "QListWidget::item { padding: 6px; }"));
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseRow(m_list->row(item)); });
    menu->addWidget(m_list, 1);
}

RetailCustomerPicker::~RetailCustomerPicker() = default;

void RetailCustomerPicker::openMenu() {
    m_menu->setFixedWidth(std::max(width(), 240));
    m_menu->move(mapToGlobal(QPoint(0, height())));
    m_menu->resize(m_menu->width(), 350);
    m_menu->show();
    m_search->setFocus();
    m_box->open();
}

bool RetailCustomerPicker::isMenuOpen() const {
    return m_menu && m_menu->isVisible();
}

void RetailCustomerPicker::showEntries() {
    m_list->clear();
    if (m_box->isWaiting()) {
        m_list->addItem(QStringLiteral("Loading\u2026"));
        m_list->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    if (m_box->entries().isEmpty()) {
        m_list->addItem(QStringLiteral("No data found"));
        m_list->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const model::CustomerDetailsModel& customer : m_box->entries())
        m_list->addItem(retail::customerLabel(customer));
}

void RetailCustomerPicker::chooseRow(int row) {
    if (m_box->isWaiting() || row < 0 || row >= m_box->entries().size())
        return;
    const model::CustomerDetailsModel customer = m_box->entries().at(row);
    m_menu->hide();
    emit chosen(customer);
}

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
    tileColumn->addStretch(1);
    m_tile = new QToolButton(m_tileBox);
    m_tile->setObjectName(QStringLiteral("addCustomerTile"));
    m_tile->setFixedSize(60, 60);
    m_tile->setIconSize(QSize(32, 32));
    connect(m_tile, &QToolButton::clicked, this, [this] {
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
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
    auto* scroll = new QScrollArea(m_panelBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("customerPanelInner"));
    inner->setStyleSheet(QStringLiteral("#customerPanelInner { background: transparent; }"));
    auto* panel = new QVBoxLayout(inner);
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Select Customer"), inner);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 28px;"));
    panel->addWidget(heading);
    m_picker = new RetailCustomerPicker(m_deps, inner);
    connect(m_picker, &RetailCustomerPicker::chosen, this, &RetailCustomerPanel::choose);
    panel->addWidget(m_picker);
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
    connect(m_deps.cart.order, &OrderProvider::changed, this, &RetailCustomerPanel::followCustomer);
    followTile();
    followCustomer();
}

void RetailCustomerPanel::applySizes(double screenHeight) {
    m_tileBox->setFixedHeight(std::max(110, int(screenHeight / 5)));
    m_panelBox->setFixedHeight(std::max(200, int(screenHeight / 2.6)));
}

void RetailCustomerPanel::followTile() {
    const bool queued = m_deps.cart.appSettings->isOfflineMode() ||
                        (m_deps.cart.connectivity && !m_deps.cart.connectivity->isConnected());
    const bool local =
        m_deps.cart.order->shouldHandleCartLocally(m_deps.cart.appSettings->userDetails());
    const bool enabled = retail::addCustomerEnabled(local, queued);
    m_tile->setEnabled(enabled);
    m_tile->setIcon(personPlusIcon(enabled ? Qt::white : QColor(0xE0, 0xE0, 0xE0)));
    m_tile->setStyleSheet(enabled ? QStringLiteral("QToolButton { background: #FF5722; border: "
                                                   "none; border-radius: 10px; }")
                                  : QStringLiteral("QToolButton { background: #BDBDBD; border: "
                                                   "none; border-radius: 10px; }"));
    m_tileLabel->setStyleSheet(
        QStringLiteral("font-size: 28px; color: %1;")
            .arg(enabled ? QStringLiteral("white") : QStringLiteral("#E0E0E0")));
}

void RetailCustomerPanel::followCustomer() {
    const model::CustomerDetailsModel customer = m_deps.cart.customers
                                                     ? m_deps.cart.customers->selectedCustomer()
                                                     : model::CustomerDetailsModel{};
    m_picker->field()->setText(retail::customerLabel(customer));
    QLayout* rows = m_detailBox->layout();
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
    m_details.clear();
    for (const retail::DetailRow& detail : retail::customerDetailRows(customer)) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(detail.label, m_detailBox);
        label->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
        auto* value = new QLabel(detail.value, m_detailBox);
        value->setObjectName(QStringLiteral("detailValue"));
        value->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
        // Cut at the panel's edge (the tool tip holds it whole) rather than pushing the whole
        // panel sideways under a scroll bar.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setToolTip(detail.value);
        row->addWidget(label);
        row->addWidget(value, 1);
        static_cast<QVBoxLayout*>(rows)->addLayout(row);
        m_details.append(label);
    }
    m_earn->setText(m_deps.cart.order->loadCartDetailsModel().ptsLabelEarn.value_or(QString()));
}

bool RetailCustomerPanel::cartHasLines() const {
    return !m_deps.cart.order->onlineCartItems().isEmpty();
}

void RetailCustomerPanel::choose(const model::CustomerDetailsModel& customer) {
    feedback::UserFeedback& shown = *m_deps.cart.feedback;
    shown.playSound(feedback::Sound::Button);
    CustomerInfoProvider* customers = m_deps.cart.customers;
    if (!customers)
        return;
    OrderProvider& order = *m_deps.cart.order;
    const retail::CustomerChange change =
        retail::chooseCustomer(cartHasLines(), order.onlineCartDetails().pointsApply,
                               customers->selectedCustomer().clientId, customer.clientId);
    if (change == retail::CustomerChange::Refused) {
        shown.showMsg(retail::kPointsKeepCustomer);
        return;
    }
    customers->setCustomerFirstName(customer.firstName);
    customers->setCustomerLastName(customer.lastName);
    customers->setCustomerEmail(customer.emailAddress);
    customers->setSelectedCustomer(customer);
    if (change == retail::CustomerChange::ApplyAndReload)
        order.loadCart();
}

void RetailCustomerPanel::pressClear() {
    feedback::UserFeedback& shown = *m_deps.cart.feedback;
    shown.playSound(feedback::Sound::Button);
    CustomerInfoProvider* customers = m_deps.cart.customers;
    if (!customers)
        return;
    OrderProvider& order = *m_deps.cart.order;
    switch (retail::clearCustomer(cartHasLines(), order.onlineCartDetails().pointsApply)) {
    case retail::CustomerChange::Refused:
        shown.showMsg(retail::kPointsKeepCustomer);
        return;
    case retail::CustomerChange::ApplyAndReload:
        customers->clearSelectedCustomer();
        order.loadCart();
        return;
    case retail::CustomerChange::Apply:
        customers->clearSelectedCustomer();
        return;
    }
}

} // namespace view
