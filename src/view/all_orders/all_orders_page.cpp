#include "view/all_orders/all_orders_page.h"

#include "constants/constant_colors.h"
#include "providers/all_orders/all_orders_provider.h"
#include "ui/common_helper.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "utils/order_status_actions.h"
#include "utils/user_feedback.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"
#include "view/all_orders/order_texts.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcAllOrdersPage, "pos.all_orders_page")

using constants::ConstantColors;
using pagestyle::css;

QCoro::Task<void> loadList(QPointer<AllOrdersProvider> orders, feedback::UserFeedback* context) {
    if (!orders)
        co_return;
    try {
        co_await orders->getAllOrdersOfTodayForCashier(context);
    } catch (const std::exception& error) {
        qCWarning(lcAllOrdersPage) << "the day's orders did not load:" << error.what();
    }
}

QWidget* salesBanner(const QString& amount) {
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("salesBanner"));
    banner->setStyleSheet(QStringLiteral("#salesBanner { background: %1; border: 1px solid %2; "
                                         "border-radius: 12px; }")
                              .arg(css(0xFFFFF3EE), css(0xFFFFD2C2)));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(ui::iconLabel(ui::Icon::Home, ui::color(ConstantColors::primaryOrange), 26));
    auto* label = new QLabel(QStringLiteral("Total sales today (POS + Online)"));
    label->setFont(ui::pixelFont(15, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(ConstantColors::labelDarkGrey)));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    auto* value = new QLabel(amount);
    value->setObjectName(QStringLiteral("bannerAmount"));
    value->setFont(ui::pixelFont(24, QFont::Bold));
    value->setStyleSheet(QStringLiteral("color: %1;").arg(css(ConstantColors::primaryOrange)));
    row->addWidget(value);
    return banner;
}

} // namespace

void startAllOrdersLoad(AllOrdersProvider* orders, feedback::UserFeedback* context) {
    loadList(orders, context);
}

OrderActionDeps orderActionDeps(const DrawerPagesDeps& deps, QWidget* dialogParent) {
    OrderActionDeps actions;
    actions.orders = deps.allOrders;
    actions.settings = deps.settings;
    actions.autoPrint = deps.autoPrint;
    actions.feedback = deps.feedback;
    actions.dialogParent = dialogParent;
    return actions;
}

AllOrdersPage::AllOrdersPage(DrawerPagesDeps deps, QWidget* parent)
    : AllOrdersPage(std::move(deps), false, parent) {}

AllOrdersPageMobile::AllOrdersPageMobile(DrawerPagesDeps deps, QWidget* parent)
    : AllOrdersPage(std::move(deps), true, parent) {}

AllOrdersPage::AllOrdersPage(DrawerPagesDeps deps, bool mobile, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_mobile(mobile) {
    build();
}

void AllOrdersPage::build() {
    m_tabs = new QTabBar;
    m_tabs->addTab(QStringLiteral("Online Orders"));
    m_tabs->addTab(QStringLiteral("POS Orders"));
    m_tabs->setExpanding(true);
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px 18px; color: %1; background: white; "
                       "border: none; } QTabBar::tab:selected { color: %2; border-bottom: 3px "
                       "solid %2; font-weight: 600; }")
            .arg(css(ConstantColors::paragraphGrey), css(ConstantColors::primaryOrange)));
    m_refresh = new QToolButton;
    ui::setIcon(m_refresh, ui::Icon::Refresh, ui::color(ConstantColors::headingBlack), 22);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    ui::AppBarOptions options;
    options.bottom = m_tabs;
    options.extraActions = {m_refresh};
    QVBoxLayout* outer =
        startDrawerPage(this, m_deps, QStringLiteral("All orders (today)"), nullptr, options);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(m_scroll, 1);

    feedback::UserFeedback* feedback = m_deps.feedback;
    connect(m_tabs, &QTabBar::currentChanged, this, [this, feedback] {
        if (feedback)
            feedback->playSound(feedback::Sound::Button);
        redraw();
    });
    AllOrdersProvider* orders = m_deps.allOrders;
    connect(m_refresh, &QToolButton::clicked, this, [orders, feedback] {
        if (feedback)
            feedback->playSound(feedback::Sound::Button);
        startAllOrdersLoad(orders, feedback);
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(kReloadMs);
    connect(m_timer, &QTimer::timeout, this,
            [orders, feedback] { startAllOrdersLoad(orders, feedback); });
    m_timer->start();
    if (orders)
        connect(orders, &AllOrdersProvider::changed, this, [this] { redraw(); });
    redraw();
}

void AllOrdersPage::redraw() {
    m_cards.clear();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("allOrdersContent"));
    auto* column = new QVBoxLayout(content);
    const int side = m_mobile ? 12 : 40;
    column->setContentsMargins(side, 16, side, 16);
    column->setSpacing(12);
    const bool online = m_tabs->currentIndex() == 0;
    QList<model::OrdersModel> shown;
    QString sign;
    double total = 0;
    if (m_deps.allOrders) {
        for (const model::OrdersModel& order : m_deps.allOrders->todayOrders())
            if (order.isWebOrder() == online)
                shown.append(order);
        sign = m_deps.allOrders->listCurrencySign();
        total = m_deps.allOrders->totalSale();
    }
    column->addWidget(salesBanner(orderview::signedAmount(sign, total)));
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    metrics->addWidget(orderSummaryMetricCard(online ? QStringLiteral("Online orders today")
                                                     : QStringLiteral("POS orders today"),
                                              QString::number(shown.size()),
                                              ConstantColors::primaryOrange,
                                              online ? ui::Icon::Globe : ui::Icon::PointOfSale),
                       1);
    metrics->addWidget(
        orderSummaryMetricCard(QStringLiteral("Sales total"),
                               orderview::signedAmount(sign, orderview::tabSalesTotal(shown)),
                               ConstantColors::successGreen, ui::Icon::Money),
        1);
    column->addLayout(metrics);
    if (shown.isEmpty()) {
        auto* empty = new QLabel(online ? QStringLiteral("No online orders yet today")
                                        : QStringLiteral("No POS orders yet today"));
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(
            QStringLiteral("color: %1; padding: 40px;").arg(css(ConstantColors::paragraphGrey)));
        column->addWidget(empty);
    }
    for (const model::OrdersModel& order : shown) {
        auto* card = new OrderCard(order, m_mobile);
        connect(card, &OrderCard::tapped, this,
                [this](const QString& id) { openOrderDetails(id); });
        connect(card, &OrderCard::actionRequested, this,
                [this, order](const QString& key) { runAction(key, order); });
        m_cards.append(card);
        column->addWidget(card);
    }
    column->addStretch(1);
    m_content = content;
    // A card may be redrawn away from inside its own tap.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(content);
}

QCoro::Task<void> AllOrdersPage::openOrderDetails(QString orderId) {
    if (!m_deps.allOrders)
        co_return;
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    QPointer<AllOrdersPage> self(this);
    const std::optional<model::OrderDataModel> order =
        co_await m_deps.allOrders->getOrdersDetailsForCashier(m_deps.feedback, orderId);
    if (!self || !order || !m_deps.pushPage)
        co_return;
    m_deps.pushPage(m_mobile ? new OrderDetailsPageMobile(m_deps, *order)
                             : new OrderDetailsPage(m_deps, *order));
}

QCoro::Task<void> AllOrdersPage::runAction(QString key, model::OrdersModel order) {
    QPointer<AllOrdersPage> self(this);
    OrderActionOptions options;
    options.isFutureOrder = order.preOrder == u"1";
    options.scheduleText = orderview::scheduleText(order.deliveryDate, order.deliveryTime);
    options.isDeliveryTransType = order.transType.toLower() == u"delivery";
    const bool done = co_await runOrderStatusAction(key, orderActionDeps(m_deps, window()),
                                                    order.orderId, options);
    if (done && self && m_deps.allOrders)
        co_await m_deps.allOrders->getAllOrdersOfTodayForCashier(m_deps.feedback);
}

} // namespace view

#include "moc_all_orders_page.cpp"
