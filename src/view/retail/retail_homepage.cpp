/*
 * Builds the retail page: a top bar, the products body, and a black bottom bar with the totals in
 * its left half and the actions in its right. Changes in the order, settings, connectivity and
 * customer providers go through scheduleBottomBar, which merges a burst of them into one queued
 * rebuildBottomBar that draws both halves anew. Helpers in the retail and cartpanel namespaces
 * decide which rows and buttons appear, and this code turns their answers into widgets. Proceed,
 * Redeem and Use Voucher read the order again when pressed instead of relying on what was drawn.
 * The start-up loads are launched last in the constructor, after the bar has its first content.
 */
#include "view/retail/retail_homepage.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/split_bill/stored_split.h"
#include "ui/clamped_label.h"
#include "ui/icons.h"
#include "ui/responsive.h"
#include "ui/stay_in_view.h"
#include "utils/user_feedback.h"
#include "view/cart/cart_helper.h"
#include "view/retail/retail_home_products.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcRetailHome, "pos.retail.home")

QPushButton* primary(const QString& text, const QString& background, const char* name,
                     QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(36);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                         "none; border-radius: 8px; font-size: 18px; }")
                              .arg(background));
    return button;
}

QPushButton* orangeBox(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(35);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; color: white; "
                                         "border: none; border-radius: 6px; font-size: 14px; "
                                         "padding: 0 12px; }"));
    return button;
}

QLineEdit* input(const QString& text, const QString& hint, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(hint);
    field->setFixedHeight(35);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; "
                                        "border-radius: 6px; padding: 0 8px; font-size: 16px; }"));
    return field;
}

// The most lines the customer's points label takes before it is cut.
constexpr int kRetailPointsLabelLines = 2;

// A half of the bottom bar: it holds one column, drawn anew on every change.
QWidget* barHalf(QWidget* parent) {
    // The half itself outlives every redraw and only the column inside it is swapped, so the
    // layout of the bar that holds the two halves is never touched.
    auto* half = new QWidget(parent);
    auto* inner = new QVBoxLayout(half);
    inner->setContentsMargins(0, 0, 0, 0);
    return half;
}

} // namespace

// The order, settings and feedback in deps.cart must be set, as they are used without a test.
// Connectivity, customers and the callbacks tested before use may be missing.
RetailHomepage::RetailHomepage(RetailDeps deps, bool fromLogin, bool loadInitialData,
                               QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_fromLogin(fromLogin)
    , m_loadInitialData(loadInitialData) {
    setObjectName(QStringLiteral("retailHomepage"));
    // The page squeezes rather than hold the window wide: Home chooses the phone-size screen once
    // the window is narrowed, and the window must be able to get there.
    setMinimumSize(1, 1);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("retailTopBar"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setStyleSheet(QStringLiteral("#retailTopBar { background: white; border-bottom: "
                                           "1px solid #EAECF0; }"));
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(16, 0, 16, 0);
    m_menu = new QToolButton(m_topBar);
    m_menu->setObjectName(QStringLiteral("retailMenu"));
    ui::setIcon(m_menu, ui::Icon::Menu, QColor(0x10, 0x18, 0x28), 26);
    m_menu->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 26px; color: "
                                         "#101828; }"));
    m_menu->setCursor(Qt::PointingHandCursor);
    // Without a drawer callback the press still plays its sound and does nothing more.
    connect(m_menu, &QToolButton::clicked, this, [this] {
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
        if (m_deps.openDrawer)
            m_deps.openDrawer();
    });
    bar->addWidget(m_menu);
    // The stretches before and after the title share the spare width equally, so the title is
    // centred between the menu and whatever stands on the right, not in the window as a whole.
    bar->addStretch(1);
    auto* title = new QLabel(retail::kTitle, m_topBar);
    title->setObjectName(QStringLiteral("retailTitle"));
    title->setStyleSheet(QStringLiteral("color: #F44336; font-size: 20pt;"));
    bar->addWidget(title);
    bar->addStretch(1);
    // Either the factory may be unset or it may return null; both are tested because a layout
    // cannot take a null widget. The status pill follows the same rule.
    if (m_deps.makeBell)
        if (QWidget* bell = m_deps.makeBell(this))
            bar->addWidget(bell);
    bar->addSpacing(8);
    if (m_deps.makeStatusPill)
        if (QWidget* pill = m_deps.makeStatusPill(this))
            bar->addWidget(pill);
    column->addWidget(m_topBar);

    m_products = new RetailHomeProducts(m_deps, this, this);
    column->addWidget(m_products, 1);

    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("retailBottomBar"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setStyleSheet(QStringLiteral("#retailBottomBar { background: black; }"));
    auto* halves = new QHBoxLayout(m_bottomBar);
    halves->setContentsMargins(20, 6, 20, 6);
    halves->setSpacing(30);
    // Nothing in the bar scrolls: it is as tall as its taller half needs, never less than its
    // share of the screen, so that every total and control shows whole.
    m_bottomBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_totalsHost = barHalf(m_bottomBar);
    m_actionsHost = barHalf(m_bottomBar);
    halves->addWidget(m_totalsHost, 1);
    halves->addWidget(m_actionsHost, 1);
    column->addWidget(m_bottomBar);

    // All these signals lead to the scheduler and not to the rebuild itself, so several providers
    // changing in the same turn of the event loop cost one redraw.
    connect(m_deps.cart.order, &OrderProvider::changed, this, &RetailHomepage::scheduleBottomBar);
    connect(m_deps.cart.appSettings, &AppSettingsProvider::changed, this,
            &RetailHomepage::scheduleBottomBar);
    if (m_deps.cart.connectivity)
        connect(m_deps.cart.connectivity, &ConnectivityProvider::changed, this,
                &RetailHomepage::scheduleBottomBar);
    if (m_deps.cart.customers)
        connect(m_deps.cart.customers, &CustomerInfoProvider::changed, this,
                &RetailHomepage::scheduleBottomBar);
    // Called directly, not scheduled, so that both halves have content before the page is first
    // shown and before a start-up load can report a change.
    rebuildBottomBar();

    // The loads run once per page; none is awaited, so none delays the first drawing.
    const bool synced = m_deps.integrityCheckSucceeded && m_deps.integrityCheckSucceeded();
    m_started = retail::startupLoads(m_fromLogin, synced);
    // m_started keeps every load that was chosen, including one with no function registered:
    // value() then returns an empty function, and the load is logged but not run.
    for (const retail::StartupLoad load : m_started) {
        qCInfo(lcRetailHome) << "start-up load:" << retail::startupLoadName(load);
        if (const std::function<void()> run = m_deps.startup.value(load))
            run();
    }
}

void RetailHomepage::mousePressEvent(QMouseEvent* event) {
    // A tap outside any control takes the keyboard away, the scan field's too.
    ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

void RetailHomepage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double height = ui::screenHeight(this);
    const double width = ui::screenWidth(this);
    // A screen height of 840 gives 840 / 14 = 60 pixels, while 700 would give 50 and is held at
    // 56.
    m_topBar->setFixedHeight(std::max(56, int(height / 14)));
    // This sets only a lower bound, so the bar can still grow with its content. A height of 800
    // gives 200 pixels; 600 would give 150 and is lifted to 170.
    m_bottomBar->setMinimumHeight(std::max(170, int(height / 4)));
    m_products->applySizes(width, height);
}

bool RetailHomepage::isQueued() const {
    // Offline mode in the settings is enough by itself, whatever the connection. With no
    // connectivity provider the till counts as connected, and the settings alone decide.
    return m_deps.cart.appSettings->isOfflineMode() ||
           (m_deps.cart.connectivity && !m_deps.cart.connectivity->isConnected());
}

void RetailHomepage::scheduleBottomBar() {
    // One rebuild is already waiting in the event queue and will read the state as it is when it
    // runs, so further changes before then need no call of their own.
    if (m_pending)
        return;
    m_pending = true;
    // The queued call matters for more than merging. A button in the bar may change the order from
    // its own click handler, and a direct rebuild would delete that button while its signal is
    // still being delivered.
    QMetaObject::invokeMethod(this, &RetailHomepage::rebuildBottomBar, Qt::QueuedConnection);
}

void RetailHomepage::rebuildBottomBar() {
    // Cleared before any drawing, so that a change reported during the rebuild schedules another
    // one instead of being swallowed.
    m_pending = false;
    const auto fresh = [](const char* name, QWidget* host) {
        auto* content = new QWidget(host);
        content->setObjectName(QLatin1String(name));
        content->setStyleSheet(QStringLiteral("#%1 { background: black; }").arg(name));
        return content;
    };
    QWidget* totals = fresh("retailTotals", m_totalsHost);
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(0, 0, 0, 0);
    totalsColumn->setSpacing(2);
    // Equal stretches above and below keep the rows centred vertically when the half is taller
    // than they need.
    totalsColumn->addStretch(1);
    buildTotals(totalsColumn, totals);
    totalsColumn->addStretch(1);
    m_totalsHost->layout()->addWidget(totals);
    totals->show(); // now, with everything in it, not on a later turn of the event loop
    // The old column goes only once the new one is filled, laid out and shown, so the half is
    // never left empty between the two.
    delete m_totalsContent;
    m_totalsContent = totals;

    // The right half is swapped in the same order as the left: build, add, show, then delete the
    // old column.
    QWidget* actions = fresh("retailActions", m_actionsHost);
    auto* actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(0, 0, 0, 0);
    actionsColumn->setSpacing(4);
    actionsColumn->addStretch(1);
    buildActions(actionsColumn, actions);
    actionsColumn->addStretch(1);
    m_actionsHost->layout()->addWidget(actions);
    actions->show();
    delete m_actionsContent;
    m_actionsContent = actions;
}

void RetailHomepage::buildTotals(QVBoxLayout* column, QWidget* content) {
    const OrderProvider& order = *m_deps.cart.order;
    // The rows are worked out from the order on each redraw and kept in m_rows, so the member
    // matches what the left half shows.
    m_rows = retail::totalsRows(cartpanel::totalsInputOf(order));
    for (const cartpanel::TotalsRow& row : m_rows) {
        // A divider carries no label or value. It becomes a line one pixel high, and the loop
        // moves on before the text code.
        if (row.kind == cartpanel::TotalsRow::Divider) {
            auto* line = new QFrame(content);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #475467;"));
            column->addWidget(line);
            continue;
        }
        const bool total = row.kind == cartpanel::TotalsRow::Total;
        const QString style = total ? QStringLiteral("color: #E0E0E0; font-size: 20pt; "
                                                     "font-weight: 600;")
                                    : QStringLiteral("color: #E0E0E0; font-size: 15px;");
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(row.label, content);
        label->setStyleSheet(style);
        auto* value = new QLabel(row.value, content);
        // Only the total row's value gets an object name, so a lookup by retailTotalValue cannot
        // land on another row.
        value->setObjectName(total ? QStringLiteral("retailTotalValue") : QString());
        value->setStyleSheet(style);
        line->addWidget(label, 1);
        line->addWidget(value, 0, Qt::AlignRight);
        column->addLayout(line);
    }
}

// Works in two steps: it gathers the state of the providers into one ActionInput, then draws what
// decideActions returned. All widgets are parented to content, directly or through the banner, so
// deleting the old column removes them together with their connections.
void RetailHomepage::buildActions(QVBoxLayout* column, QWidget* content) {
    // The members still point into the column that is about to be deleted. Clearing them all first
    // means that a control not drawn this time reads as null and not as a dangling pointer.
    m_proceed = m_reset = m_clear = m_split = m_redeem = m_voucher = m_splitOpen = nullptr;
    m_removePoints = m_removeVoucher = nullptr;
    m_pointsInput = m_voucherInput = nullptr;
    m_pointsLabel = nullptr;
    const AppSettingsProvider& settings = *m_deps.cart.appSettings;
    OrderProvider& order = *m_deps.cart.order;
    const bool queued = isQueued();
    retail::ActionInput in;
    in.isLoaded = settings.isLoaded();
    in.userType = settings.userDetails().type;
    in.queued = queued;
    in.hasLines = !order.onlineCartItems().isEmpty();
    in.voucherPointsAllowed =
        cartpanel::shouldShowVoucherPointsFields(in.userType, queued, order.isPhoneOrder(),
                                                 order.currentCartId(), order.currentLocalCartId());
    // Without a customer provider these two fields keep the defaults of ActionInput.
    if (m_deps.cart.customers) {
        in.customerClientId = m_deps.cart.customers->selectedCustomer().clientId;
        in.customerAvailablePoints = m_deps.cart.customers->selectedCustomer().availablePoints;
    }
    in.cartAvailablePoints = order.loadCartDetailsModel().availablePoints;
    in.pointsApply = order.onlineCartDetails().pointsApply;
    in.voucherType = order.orderTotalModel().voucherType.value_or(QString());
    // The same split test is made again in pressProceed, because a split can begin after the bar
    // was drawn.
    in.splitInProgress = split::wholeBillRefused(order);
    m_actions = retail::decideActions(in);
    // Until the settings are loaded the right half stays empty. m_actions is already set by then,
    // while all the control pointers remain null.
    if (!in.isLoaded)
        return;
    const retail::ActionView& view = m_actions;
    // The click handlers below capture this copy of the dependencies and a guarded pointer. They
    // reach the callbacks without going through the page, and they check that the page still
    // exists before passing it on.
    const CartDeps d = m_deps.cart;
    const QPointer<RetailHomepage> self(this);

    if (view.pointsLabel) {
        // The back end words the label: a long one wraps, then shortens, within its half.
        m_pointsLabel = new ui::ClampedLabel(
            m_deps.cart.customers->selectedCustomer().availablePointsLabel + QLatin1Char(' '),
            kRetailPointsLabelLines, content);
        m_pointsLabel->setObjectName(QStringLiteral("pointsLabel"));
        m_pointsLabel->setStyleSheet(QStringLiteral("color: white; font-size: 16pt;"));
        column->addWidget(m_pointsLabel);
    }
    // Remove and input exclude each other: the points row shows one button, or a field with its
    // Redeem button, or nothing for any other value.
    if (view.pointsRow == cartpanel::PointsRow::RemovePoints) {
        m_removePoints = orangeBox(QStringLiteral("Remove points"), "removePointsButton", content);
        connect(m_removePoints, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self && d.removeRedeemPoints)
                d.removeRedeemPoints(self.data());
        });
        column->addWidget(m_removePoints);
    } else if (view.pointsRow == cartpanel::PointsRow::RedeemInput) {
        auto* row = new QHBoxLayout;
        // The field starts with the text held by the order, so what was typed survives a redraw
        // that replaces the field. The text is set before the signal is connected, so filling the
        // field does not write back to the order.
        m_pointsInput = input(order.pointsController(), QStringLiteral("Enter Points Here"),
                              "pointsInput", content);
        OrderProvider* o = &order;
        connect(m_pointsInput, &QLineEdit::textChanged, this,
                [o](const QString& text) { o->setPointsController(text); });
        row->addWidget(m_pointsInput, 1);
        m_redeem = orangeBox(QStringLiteral("Redeem"), "redeemButton", content);
        connect(m_redeem, &QPushButton::clicked, this, &RetailHomepage::pressRedeem);
        row->addWidget(m_redeem);
        column->addLayout(row);
    }
    // The voucher row follows the pattern of the points row, with its own text kept in the order
    // through voucherController.
    if (view.voucherRow == cartpanel::VoucherRow::RemoveVoucher) {
        m_removeVoucher =
            orangeBox(QStringLiteral("Remove Voucher"), "removeVoucherButton", content);
        connect(m_removeVoucher, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self && d.removeVoucher)
                d.removeVoucher(self.data());
        });
        column->addWidget(m_removeVoucher);
    } else if (view.voucherRow == cartpanel::VoucherRow::VoucherInput) {
        auto* row = new QHBoxLayout;
        m_voucherInput = input(order.voucherController(), QStringLiteral("Enter Voucher Here"),
                               "voucherInput", content);
        OrderProvider* o = &order;
        connect(m_voucherInput, &QLineEdit::textChanged, this,
                [o](const QString& text) { o->setVoucherController(text); });
        row->addWidget(m_voucherInput, 1);
        m_voucher = orangeBox(QStringLiteral("Use Voucher"), "voucherButton", content);
        connect(m_voucher, &QPushButton::clicked, this, &RetailHomepage::pressVoucher);
        row->addWidget(m_voucher);
        column->addLayout(row);
    }
    // splitBanner also sets m_splitOpen, which therefore stays null while no banner is drawn.
    if (view.splitBanner)
        column->addWidget(splitBanner(content));
    if (view.resetAndClear) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        m_reset =
            primary(QStringLiteral("Reset"), QStringLiteral("#F04438"), "resetButton", content);
        // Neither Reset nor Clear Cart changes the order in its handler; both hand over to a
        // CartHelper popup.
        connect(m_reset, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self)
                CartHelper(d).resetConfirmationPopup(self.data());
        });
        m_clear = primary(QStringLiteral("Clear Cart"), QStringLiteral("#FF5722"),
                          "clearCartButton", content);
        connect(m_clear, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self)
                CartHelper(d).clearCartConfirmationPopup(self.data(), self.data());
        });
        row->addWidget(m_reset);
        row->addWidget(m_clear);
        column->addLayout(row);
    }
    if (view.proceed) {
        m_proceed =
            primary(QStringLiteral("Proceed"), QStringLiteral("#4CAF50"), "proceedButton", content);
        ui::markMustStayInView(m_proceed);
        // The returned task is dropped on purpose. A QCoro task starts at once and runs on without
        // being awaited, so the click handler returns while the user is still being read.
        connect(m_proceed, &QPushButton::clicked, this, [this] { pressProceed(); });
        column->addWidget(m_proceed);
    }
    if (view.splitPayment) {
        m_split = primary(QStringLiteral("Split Payment"), QStringLiteral("#E64A19"),
                          "splitPaymentButton", content);
        connect(m_split, &QPushButton::clicked, this, [d, self] {
            if (self && d.openSplitPaymentCheckout)
                d.openSplitPaymentCheckout(self.data());
        });
        column->addWidget(m_split);
    }
}

// The cart panel's banner on the black bar: the bill is being paid in shares, and "Open" goes on
// with them.
QWidget* RetailHomepage::splitBanner(QWidget* content) {
    auto* banner = new QWidget(content);
    banner->setObjectName(QStringLiteral("splitBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(QStringLiteral("#splitBanner { background: #FFF3E0; border: 1px solid "
                                         "#E64A19; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(ui::iconLabel(ui::Icon::Lock, QColor(0xE6, 0x4A, 0x19), 16, banner), 0,
                   Qt::AlignTop);
    auto* text = new QLabel(split::kSplitInProgressNotice, banner);
    text->setObjectName(QStringLiteral("splitBannerText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #E64A19; font-size: 13px;"));
    row->addWidget(text, 1);
    // The button belongs to the banner and the banner to the content column, so it lasts until the
    // next redraw and must not be kept beyond that.
    m_splitOpen = new QPushButton(QStringLiteral("Open"), banner);
    m_splitOpen->setObjectName(QStringLiteral("splitBannerOpen"));
    m_splitOpen->setFlat(true);
    m_splitOpen->setCursor(Qt::PointingHandCursor);
    m_splitOpen->setStyleSheet(QStringLiteral("QPushButton { color: #E64A19; font-size: 14px; "
                                              "font-weight: 600; border: none; padding: 0 6px; }"));
    const CartDeps d = m_deps.cart;
    const QPointer<RetailHomepage> self(this);
    connect(m_splitOpen, &QPushButton::clicked, this, [d, self] {
        if (self && d.openSplitPaymentCheckout)
            d.openSplitPaymentCheckout(self.data());
    });
    row->addWidget(m_splitOpen);
    return banner;
}

// Runs in two parts around the read of the user: a quick test for an empty cart, then the full
// decision on fresh state. The page can be destroyed during the wait, so the guarded pointer is
// taken before it, and members are used again only after that pointer has been tested.
QCoro::Task<void> RetailHomepage::pressProceed() {
    const QPointer<RetailHomepage> self(this);
    feedback::UserFeedback& shown = *m_deps.cart.feedback;
    shown.playSound(feedback::Sound::Button);
    OrderProvider* order = m_deps.cart.order;
    // An empty cart is refused here without touching the database. The outcome is the same as in
    // the EmptyCart case below.
    if (order->onlineCartItems().isEmpty()) {
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(retail::kAddItems);
        co_return;
    }
    model::UserDetailsModel user;
    try {
        // The user type for the decision comes from the database at the time of the press, while
        // buildActions takes it from the settings.
        user = co_await LocalDatabase::getUserDetails();
    } catch (const std::exception& error) {
        qCWarning(lcRetailHome) << "proceed: the user could not be read:" << error.what();
        // When the read fails the press ends here: the order is unchanged, no payment is opened,
        // and the cause goes to the log.
        co_return;
    }
    // This must stay ahead of isQueued and every use of m_deps below, since both belong to the
    // page.
    if (!self)
        co_return;
    // Everything is read again because the cart, the connection or a split may have changed during
    // the wait. An order with no total counts as 0.
    const retail::ProceedDecision decision = retail::decideProceed(
        !order->onlineCartItems().isEmpty(), user.type, order->orderTotalModel().total.value_or(0),
        isQueued(), split::wholeBillRefused(*order));
    switch (decision.step) {
    case retail::ProceedStep::EmptyCart:
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(retail::kAddItems);
        co_return;
    // A user whose type may not take payment gets no message and no failure sound; the button
    // sound at the start is all that is heard.
    case retail::ProceedStep::NotCashier:
        co_return;
    case retail::ProceedStep::SplitInProgress:
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(split::kSplitInProgressNotice);
        co_return;
    case retail::ProceedStep::Pay:
        // The amount is stored before the payment callback runs, so whatever that opens already
        // finds it in the order.
        order->setAmountDue(decision.amountDue);
        if (m_deps.openRetailPayment)
            m_deps.openRetailPayment(this, decision.isOfflineMode);
        co_return;
    case retail::ProceedStep::NegativeTotal:
        // Nothing depends on how the popup ends, hence the empty callback. Passing the page as
        // context ties that callback to the page's lifetime.
        QCoro::connect(CartHelper(m_deps.cart).customTextPopup(this, retail::kNegativeTotal), this,
                       [] {});
        co_return;
    }
}

void RetailHomepage::pressRedeem() {
    feedback::UserFeedback& shown = *m_deps.cart.feedback;
    shown.playSound(feedback::Sound::Button);
    OrderProvider& order = *m_deps.cart.order;
    // The order holds the current text even if the field has been redrawn since it was typed.
    const QString text = order.pointsController();
    // A refusal carries the message to show; an empty optional means the text is accepted.
    if (const std::optional<QString> refusal = cartpanel::redeemRefusal(text)) {
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(*refusal);
        return;
    }
    // Both conditions are needed. A cart that the order would handle locally still gives false
    // while the till is offline or in offline mode.
    const bool local =
        order.shouldHandleCartLocally(m_deps.cart.appSettings->userDetails()) && !isQueued();
    if (m_deps.cart.redeemPoints)
        m_deps.cart.redeemPoints(this, local, text.trimmed(),
                                 order.orderTotalModel().subtotal.value_or(0));
}

// Takes the same path as pressRedeem with the voucher text: sound, refusal test, choice of local
// handling, then the optional callback. A change to the local rule in one of them has to be made
// in the other too.
void RetailHomepage::pressVoucher() {
    feedback::UserFeedback& shown = *m_deps.cart.feedback;
    shown.playSound(feedback::Sound::Button);
    OrderProvider& order = *m_deps.cart.order;
    const QString text = order.voucherController();
    if (const std::optional<QString> refusal = cartpanel::voucherRefusal(text)) {
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(*refusal);
        return;
    }
    const bool local =
        order.shouldHandleCartLocally(m_deps.cart.appSettings->userDetails()) && !isQueued();
    if (m_deps.cart.applyVoucher)
        m_deps.cart.applyVoucher(this, local, text.trimmed(),
                                 order.orderTotalModel().subtotal.value_or(0));
}

} // namespace view

#include "moc_retail_homepage.cpp"
