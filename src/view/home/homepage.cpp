/*
 * Lays out the restaurant home for wide windows and starts its first loads. Homepage puts the
 * order category selector in a top bar, and below it the product area and the cart at equal
 * widths, then calls runHomeStartupLoads at the end of its constructor. The parts are handed the
 * same providers through HomeDeps, which is how they see each other's changes. CartLinesPanel,
 * used when no other cart is supplied, rewrites its list and total whenever the order announces a
 * change.
 */
#include "view/home/homepage.h"

#include "model/html_entities.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "view/home/home_products.h"
#include "view/home/order_category_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcHomepage, "pos.home.page")
} // namespace

CartLinesPanel::CartLinesPanel(OrderProvider& order, QWidget* parent)
    : QWidget(parent)
    , m_order(order) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    auto* title = new QLabel(QStringLiteral("Cart"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    column->addWidget(title);
    m_lines = new QListWidget(this);
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->setFocusPolicy(Qt::NoFocus);
    m_lines->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #EAECF0; "
                                          "border-radius: 8px; font-size: 15px; } "
                                          "QListWidget::item { padding: 8px; }"));
    column->addWidget(m_lines, 1);
    m_total = new QLabel(this);
    m_total->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; padding: 6px 0;"));
    column->addWidget(m_total);
    connect(&m_order, &OrderProvider::changed, this, &CartLinesPanel::refresh);
    refresh();
}

void CartLinesPanel::refresh() {
    m_lines->clear();
    // A dollar sign stands in while the order has no currency symbol.
    const QString sign =
        m_order.currencySymbol().isEmpty() ? QStringLiteral("$") : m_order.currencySymbol();
    for (const model::OnlineCartItem& line : m_order.onlineCartItems()) {
        QString text = model::decodeHtmlEntities(line.itemName);
        if (!line.sizeWords.isEmpty())
            text +=
                QStringLiteral(" (") + model::decodeHtmlEntities(line.sizeWords) + QLatin1Char(')');
        // A quantity of 2 at 4.5 adds "  x2  $4.50". The price is the line's own normalPrice, not
        // multiplied here. Sign and price are filled in by one call, so a percent sign in the
        // symbol would not be read as a place marker.
        text += QStringLiteral("  x%1  %2%3")
                    .arg(line.qty)
                    .arg(sign, QString::number(line.normalPrice, 'f', 2));
        m_lines->addItem(text);
    }
    // An order without a total shows as 0.00.
    const double total = m_order.orderTotalModel().total.value_or(0.0);
    m_total->setText(QStringLiteral("Total: %1%2").arg(sign, QString::number(total, 'f', 2)));
}

Homepage::Homepage(bool fromLogin, bool loadInitialData, const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_fromLogin(fromLogin)
    , m_loadInitialData(loadInitialData)
    , m_deps(deps) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("homeTopBar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    topBar->setStyleSheet(QStringLiteral("#homeTopBar { background: white; border-bottom: 1px "
                                         "solid #EAECF0; }"));
    topBar->setFixedHeight(70);
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(16, 0, 16, 0);
    m_selector = new OrderCategoryWidget(false, m_deps, topBar);
    bar->addWidget(m_selector);
    bar->addSpacing(3);
    bar->addStretch(1);
    column->addWidget(topBar);

    auto* halves = new QHBoxLayout;
    halves->setSpacing(0);
    m_products = new HomeProducts(this, m_deps, this);
    // An unset factory and one that returns null both end in the read-only panel.
    if (m_deps.makeCart)
        m_cart = m_deps.makeCart(this);
    if (!m_cart)
        m_cart = new CartLinesPanel(*m_deps.order, this);
    halves->addWidget(m_products, 1);
    halves->addWidget(m_cart, 1);
    column->addLayout(halves, 1);

    // Called last, so that the child widgets already exist when a load announces a change.
    m_started = runHomeStartupLoads(m_fromLogin, m_loadInitialData, m_deps);
}

void Homepage::mousePressEvent(QMouseEvent* event) {
    // A tap outside any control takes the keyboard away.
    ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

// Each load needs both its flag and its dependency: with an unset pointer or function it is
// skipped without a word, so a partly filled HomeDeps is accepted here.
home::StartupLoads runHomeStartupLoads(bool fromLogin, bool loadInitialData, const HomeDeps& deps) {
    const bool synced = deps.initialSyncSucceeded && deps.initialSyncSucceeded();
    const home::StartupLoads loads = home::startupLoads(fromLogin, loadInitialData, synced);
    qCInfo(lcHomepage) << "start-up loads: tables" << loads.tables << "refresh" << loads.refresh;
    if (loads.tables && deps.tables)
        deps.tables->getTables(false, false, false);
    // The coroutine is started and not awaited. The order is the context, so the callback is
    // dropped if the order goes first; it is empty because the result is not used.
    if (loads.paymentOptions && deps.order)
        QCoro::connect(deps.order->getPaymentOptionsList(true), deps.order, [] {});
    if (loads.customers && deps.loadCustomers)
        deps.loadCustomers();
    if (loads.merchantInfo && deps.loadMerchantInfo)
        deps.loadMerchantInfo();
    // The printer stream has no load of its own yet.
    if (loads.refresh && deps.catalogue)
        deps.catalogue->refreshAllLocalData();
    // The answer of the rules as it stands: a flag stays set even when its load was skipped for
    // lack of a dependency.
    return loads;
}

} // namespace view

#include "moc_homepage.cpp"
