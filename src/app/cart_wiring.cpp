/*
 * Builds the bundle of provider pointers and callbacks that the cart panels and their dialogs run
 * on. The order of the steps matters: plain pointers come first, then callbacks, and two of the
 * callbacks carry a copy of the bundle as it stood when they were made. The payment and split
 * callbacks ask checkoutContext for its context only when they run, and the checkout wiring
 * likewise calls cartDeps only from its own callbacks and coroutines, so the two do not recurse
 * into each other while building.
 */
#include "app/cart_wiring.h"

#include "app/checkout_wiring.h"
#include "app/customer_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"

#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"
#include "ui/responsive.h"
#include "view/cart/cart_helper.h"
#include "view/split_bill/split_share_dialog.h"
#include "view/cart/voucher_points_hooks.h"

#include <QCoroCore>

namespace app {

namespace {

// By-value parameters live in the coroutine's frame, so the payment can go on after the callback
// that started it is gone. The provider is tested once, before the launch; if it is already
// destroyed the result is false and nothing is launched.
QCoro::Task<bool> launchSplitCard(QPointer<OrderProvider> order, QString amount, QString cartRef,
                                  std::function<void()> paidAtOnce) {
    if (!order)
        co_return false;
    co_return co_await order->launchSplitPaymentWebView(std::move(amount), std::move(cartRef),
                                                        std::nullopt, std::move(paidAtOnce));
}

} // namespace

// Root must outlive the returned value and its copies, because the callbacks hold root's address
// and pointers taken from it.
view::CartDeps cartDeps(MyApp& root) {
    view::CartDeps deps;
    deps.appSettings = &root.appSettings();
    deps.order = &root.get<OrderProvider>();
    deps.tables = &root.get<TableProvider>();
    deps.customers = &root.get<CustomerInfoProvider>();
    deps.connectivity = &root.get<ConnectivityProvider>();
    deps.printer = &root.get<PrinterProvider>();
    deps.priceOverride = &root.get<PriceOverrideProvider>();
    deps.feedback = &root.feedback();
    // Kept on the class, not in deps, and set again at each call; the split dialog's window and
    // phone callbacks below ask CartHelper for their context when they run.
    view::CartHelper::setNavigatorWidget(&root.navigator());
    MyApp* app = &root;
    deps.openPaymentDialog = [app](QWidget* context, bool isOfflineMode, bool mobile) {
        view::CheckoutDialogs dialogs(checkoutContext(*app));
        // The dialog runs on after this returns; its task keeps what it needs.
        if (mobile)
            QCoro::connect(dialogs.createPaymentPopupMobile(context, isOfflineMode), context,
                           [] {});
        else
            QCoro::connect(dialogs.createPaymentPopup(context, false, isOfflineMode), context,
                           [] {});
    };
    deps.phoneOrderHandler = [app](QWidget*, QWidget*) {
        return app->get<PhoneOrderProvider>().phoneOrderHandlerOnCartProcessOnTap();
    };
    deps.unlockPhoneCart = [app](QString cartId) {
        PhoneOrderProvider* phone = &app->get<PhoneOrderProvider>();
        // Not awaited: the cart is cleared whatever the back end answers.
        QCoro::connect(phone->unlockPhoneCart(std::move(cartId)), phone, [](bool) {});
    };
    view::bindVoucherPoints(deps);
    Navigator* navigator = &root.navigator();
    deps.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    deps.closePage = [navigator](QWidget* page) { navigator->close(page); };
    OrderProvider* order = deps.order;
    // Each call makes a new store, placement and dialog runner, so two split screens do not share
    // these objects.
    deps.splitScreenDeps = [app, order] {
        view::SplitScreenDeps screen;
        screen.store = std::make_shared<split::LocalSplitSessionStore>();
        screen.placement = std::make_shared<split::OrderSplitPlacement>(*order);
        screen.feedback = &app->feedback();
        view::SplitShareDialogRunner::Deps dialog;
        dialog.context = checkoutContext(*app);
        dialog.currencySign = order->currencySymbol();
        dialog.window = [] { return view::CartHelper::navigatorContext(nullptr); };
        dialog.phone = [] {
            return ui::Responsive::isMobile(view::CartHelper::navigatorContext(nullptr));
        };
        // Becomes null when the provider is destroyed, so a late card step ends with no cart id or
        // with false instead of reaching a dead object.
        QPointer<OrderProvider> watched(order);
        dialog.resolveCardCartId = [watched](QString fallback) -> std::optional<QString> {
            if (!watched)
                return std::nullopt;
            return watched->resolveSplitWindcaveCartId(fallback);
        };
        dialog.launchCardPayment = [watched](QString amount, QString cartRef,
                                             std::function<void()> paidAtOnce) {
            return launchSplitCard(watched, std::move(amount), std::move(cartRef),
                                   std::move(paidAtOnce));
        };
        // The screen and its dialog runner share ownership of one store object; a second store
        // here would give them separate ones.
        dialog.store = screen.store;
        screen.dialog = std::make_shared<view::SplitShareDialogRunner>(std::move(dialog));
        return screen;
    };
    // Copied by value because deps is a local that ends with this function. The copy has the split
    // screen's parts but not the two callbacks assigned below.
    const view::CartDeps launcher = deps;
    deps.openSplitPaymentCheckout = [launcher](QWidget* context) {
        view::CartHelper helper(launcher);
        QCoro::connect(helper.openSplitPaymentCheckout(context), context, [] {});
    };
    // Taken after openSplitPaymentCheckout is set, so the customer picker's copy can open the
    // split checkout too; moving it up would drop that callback.
    const view::CartDeps panel = deps;
    deps.customerPicker = [app, panel](QWidget* homeContext, bool mobile) {
        return makeCustomerPicker(*app, panel, homeContext, mobile);
    };
    return deps;
}

} // namespace app
