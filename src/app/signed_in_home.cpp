#include "app/signed_in_home.h"

#include "app/cart_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "database/tables/orders_table.h"
#include "model/json_read.h"
#include "model/money.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/local_cart_totals.h"
#include "providers/order/order_provider.h"
#include "providers/search/retail_search_provider.h"
#include "providers/search/search_provider.h"
#include "providers/table/table_provider.h"
#include "utils/user_feedback.h"
#include "view/cart/cart.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/order_category_widget.h"
#include "view/home/sidebar_drawer.h"

#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcLogout, "pos.logout")
constexpr std::chrono::milliseconds kRefusalTime{4000};
// Only a card order waits for its payment: the cashier pays it, or lets it go unpaid (the
// customer may have gone).
const QString kUnpaidOnScreen = QStringLiteral(
    "The back end holds the order for the payment of %1, not paid yet. Before signing out, press "
    "Pay Now to pay it by card, or Clear to let it go unpaid.");
const QString kUnpaidListed = QStringLiteral(
    "The back end holds the order for the payment of %1, not paid yet. Before signing out, open "
    "it under Offline Orders and press Continue, then Pay Now to pay it by card, or Clear to let "
    "it go unpaid.");
const QString kUnpaidUnreadable = QStringLiteral(
    "The stored orders could not be read, so signing out could lose an unpaid order. Restart "
    "the app and sign out again.");
} // namespace

SignedInHome::SignedInHome(MyApp& root, std::function<void()> signedOut, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_signedOut(std::move(signedOut)) {}

view::DrawerContext SignedInHome::drawerContext() {
    view::DrawerContext context;
    context.appSettings = &m_root.appSettings();
    context.connectivity = &m_root.get<ConnectivityProvider>();
    context.feedback = &m_root.feedback();
    Navigator* navigator = &m_root.navigator();
    context.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    context.popPage = [navigator] { navigator->pop(); };
    MyApp* root = &m_root;
    context.clearCart = [root] {
        root->get<OrderProvider>().clearCartLocally();
        root->get<OrderProvider>().clearActiveCartLocally();
    };
    context.cartMayGo = [root] {
        return root->get<OrderProvider>().letSaleLeave(cart::SaleIdentity::Leave::Replaced);
    };
    QPointer<SignedInHome> self(this);
    context.logout = [self] {
        if (self)
            self->logout();
    };
    context.makeStatusPill = [root](bool mobile) { return makeStatusPill(*root, true, mobile); };
    context.makePagePill = [root] { return makeStatusPill(*root, false); };
    context.makeCategorySelector = [root]() -> QWidget* {
        view::HomeDeps deps;
        deps.appSettings = &root->appSettings();
        deps.order = &root->get<OrderProvider>();
        deps.feedback = &root->feedback();
        return new view::OrderCategoryWidget(true, deps);
    };
    context.makeBell = [root](QWidget* host) { return makeNotificationBell(*root, host); };
    context.openSettings = [root, navigator] { navigator->push(buildSettingsPage(*root)); };
    context.makePage = [root](view::DrawerEntry entry) { return makeDrawerPage(*root, entry); };
    return context;
}

QWidget* SignedInHome::buildDesktop(QWidget* content, bool withBell) {
    view::DrawerContext context = drawerContext();
    if (!withBell)
        context.makeBell = {};
    return new view::HomeShell(std::move(context), content);
}

QWidget* SignedInHome::buildMobile(QWidget* homePage) {
    auto* bar = new view::BottomNavBarMobile(drawerContext(), &m_root.get<BottomBarProvider>(),
                                             &m_root.get<OrderProvider>(), {}, homePage);
    bar->setCartPage(new view::CartMobile(cartDeps(m_root)));
    return bar;
}

namespace {

// Why the cashier may not sign out yet: an order the back end made that is not paid, and the
// step that pays it.
std::optional<QString> unpaidOrderBeforeSignOut(MyApp& root) {
    QList<db::Order> unpaid;
    try {
        unpaid = LocalDatabase::getMadeUnpaidOrders();
    } catch (const std::exception& error) {
        qCWarning(lcLogout) << "unpaid orders could not be read:" << error.what();
        return kUnpaidUnreadable;
    }
    if (unpaid.isEmpty()) {
        // A cash order the back end holds for the sale on screen is paid, but the sale is not
        // finished here: the sign-out would leave it on screen with nothing stored behind it.
        return root.get<OrderProvider>().saleHeldText();
    }
    const db::Order& first = unpaid.first();
    const model::Json& sent = first.orderDataJson;
    const QString currency = sent.is_object() && sent.contains("currency_sign")
                                 ? model::textForm(sent["currency_sign"])
                                 : QString();
    const QString amount =
        currency + model::fixedDecimals(cart::parseToDouble(first.totalWTax).value_or(0.0), 2);
    // The sale on screen is paid from the cart; one put away comes back from its list.
    if (root.get<OrderProvider>().saleHeldText())
        return kUnpaidOnScreen.arg(amount);
    return kUnpaidListed.arg(amount);
}

} // namespace

QCoro::Task<bool> SignedInHome::logout() {
    if (m_loggingOut)
        co_return false;
    m_loggingOut = true;
    QPointer<SignedInHome> self(this);
    struct Busy {
        QPointer<SignedInHome> owner;
        ~Busy() {
            if (owner)
                owner->m_loggingOut = false;
        }
    } busy{self};

    MyApp& root = m_root;
    feedback::UserFeedback& feedback = root.feedback();
    feedback.playSound(feedback::Sound::Button);
    // A card window still open could be paid by a guest after the cashier went: the cashier
    // finishes or closes it first.
    const auto refuseOpenCardPayment = [&root, &feedback] {
        const std::optional<QString> open = root.get<OrderProvider>().openCardPayment();
        if (!open)
            return false;
        feedback.playSound(feedback::Sound::Failure);
        feedback.showMsg(card::kOpenBeforeSignOut.arg(*open), feedback::kStandardRed, kRefusalTime);
        return true;
    };
    if (refuseOpenCardPayment())
        co_return false;
    const feedback::PopupHandle popup = feedback.showLoadingPopup();

    SyncBeforeLogoutResult result;
    try {
        result = co_await root.get<OfflineSyncProvider>().syncAllPendingBeforeLogout();
    } catch (const std::exception& error) {
        qCWarning(lcLogout) << "pending work could not be checked:" << error.what();
        result = SyncBeforeLogoutResult{false, true, std::nullopt};
    }
    if (!self)
        co_return false;

    // A placement answered while the upload ran may have opened a card window meanwhile.
    if (result.success && root.get<OrderProvider>().openCardPayment()) {
        feedback.closeLoadingPopup(popup);
        refuseOpenCardPayment();
        co_return false;
    }
    // A sign-out forgets every stored order and cart: an order the back end made and nobody
    // paid yet would be lost with its sale.
    if (result.success) {
        if (const std::optional<QString> unpaid = unpaidOrderBeforeSignOut(root)) {
            feedback.closeLoadingPopup(popup);
            feedback.playSound(feedback::Sound::Failure);
            feedback.showMsg(*unpaid, feedback::kStandardRed, kRefusalTime);
            co_return false;
        }
    }
    if (result.success) {
        try {
            SharedPrefHelper::signOut();
            co_await LocalDatabase::signOut();
            if (!self)
                co_return false;
            const QString merchantKey = co_await LocalDatabase::getMerchantKey();
            if (!self)
                co_return false;
            qCInfo(lcLogout) << "signed out; merchant key kept:" << !merchantKey.isEmpty();
            OrderProvider& order = root.get<OrderProvider>();
            order.closeCardWindows();
            order.clearCartLocally();
            order.clearActiveCartLocally();
            order.logout();
            root.get<TableProvider>().logout();
            root.get<CustomerInfoProvider>().logout();
            root.get<CatItemProvider>().logout();
            root.get<AllOrdersProvider>().logout();
            root.get<NonPosOrderNotificationProvider>().logout();
            // The next user's home must not open over this user's results.
            root.get<SearchProvider>().logout();
            root.get<RetailSearchProvider>().logout();
            // The previous user must not linger in memory until the next login: the settings
            // read the store again, which no longer holds a user.
            try {
                co_await root.appSettings().refresh();
            } catch (const std::exception& error) {
                qCWarning(lcLogout) << "settings not read again after logout:" << error.what();
            }
            if (!self)
                co_return false;
        } catch (const std::exception& error) {
            qCWarning(lcLogout) << "logout failed:" << error.what();
            feedback.closeLoadingPopup(popup);
            feedback.showMsg(QString::fromLatin1(kCouldNotSync), feedback::kStandardRed,
                             kRefusalTime);
            co_return false;
        }
        feedback.closeLoadingPopup(popup);
        while (root.navigator().pop()) {
        }
        if (m_signedOut)
            m_signedOut();
        co_return true;
    }

    feedback.closeLoadingPopup(popup);
    feedback.showMsg(result.message.value_or(QString::fromLatin1(kCouldNotSync)),
                     feedback::kStandardRed, kRefusalTime);
    co_return false;
}

} // namespace app

#include "moc_signed_in_home.cpp"
