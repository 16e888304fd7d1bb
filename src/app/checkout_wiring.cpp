/*
 * Connects OrderProvider and the checkout dialogs in both directions. checkoutContext gives the
 * dialogs services that call the provider, while installPlacementScreens gives the provider hooks
 * that open dialogs, so an order can start in a dialog, run in the provider and come back to a
 * success or error popup. The services hold a guard on the provider and turn into a no-op or a
 * false result once it is gone. The provider has these hooks and card screens only after
 * installPlacementScreens has run.
 */
#include "app/checkout_wiring.h"

#include "app/cart_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "view/cart/cart_helper.h"
#include "view/checkout/checkout_context.h"
#include "view/payment/payment_web_window.h"

#include <QCoroCore>
#include <QPointer>

namespace app {

namespace {

// Shared by the online and the offline cashier-only placement. The request's paymentProviderCode
// is not carried over here; completeLocally copies it itself.
OrderProvider::PlaceOrderOptions placeOptions(const checkout::PlacementRequest& request) {
    OrderProvider::PlaceOrderOptions options;
    options.isFromRetailHome = request.isFromRetailHome;
    options.tableNo = request.tableNo;
    options.closePaymentDialog = request.closePaymentDialog;
    return options;
}

// The services outlive no closure: each one calls a named coroutine that holds its own copy of
// the provider's guard.
QCoro::Task<void> loadPaymentOptions(QPointer<OrderProvider> order, bool silent) {
    // With the provider gone the task simply finishes, and the caller gets no sign that nothing
    // was loaded.
    if (order)
        co_await order->getPaymentOptionsList(silent);
}

// False also stands for a provider that no longer exists, so a caller cannot tell that case from a
// false given by the provider.
QCoro::Task<bool> emailReceipt(QPointer<OrderProvider> order, QString address, QString orderId) {
    if (!order)
        co_return false;
    co_return co_await order->emailOrderReceipt(std::move(address), std::move(orderId));
}

// Local completion has an options type of its own, so placeOptions does not fit; isFromRetailHome
// is not passed on this way.
QCoro::Task<bool> completeLocally(QPointer<OrderProvider> order,
                                  checkout::PlacementRequest request) {
    if (!order)
        co_return false;
    OrderProvider::LocalCompletionOptions options;
    options.paymentProviderCode = request.paymentProviderCode;
    options.tableNo = request.tableNo;
    options.closePaymentDialog = request.closePaymentDialog;
    co_return co_await order->completeOrderLocally(std::move(options));
}

QCoro::Task<bool> placeOfflineCashierOnly(QPointer<OrderProvider> order,
                                          checkout::PlacementRequest request) {
    if (!order)
        co_return false;
    OrderProvider::PlaceOrderOptions options = placeOptions(request);
    co_return co_await order->placeOrderOfflineCashierOnly(std::move(options));
}

QCoro::Task<bool> placeOrder(QPointer<OrderProvider> order, checkout::PlacementRequest request) {
    if (!order)
        co_return false;
    OrderProvider::PlaceOrderOptions options = placeOptions(request);
    // The table number travels twice: for a request with table "12" the provider gets "12" as the
    // first argument and again in options.tableNo.
    const QString tableNo = request.tableNo;
    co_return co_await order->placeOrder(tableNo, std::move(options));
}

// Launch is taken by value, so its fields stay readable in this frame for as long as the
// provider's own task runs.
QCoro::Task<void> launchPaymentWebView(QPointer<OrderProvider> order,
                                       OrderProvider::CardPaymentLaunch launch) {
    if (order)
        co_await order->launchPaymentWebView(launch.amount, launch.order, launch.orderId,
                                             launch.tableNo, std::nullopt, launch.saleLocalCartId,
                                             launch.saleServerCartId);
}

// Each closure copies the guard, not the provider's address, so the services may be kept by a
// dialog that outlasts the provider.
checkout::CheckoutServices orderServices(OrderProvider& provider) {
    const QPointer<OrderProvider> order(&provider);
    checkout::CheckoutServices services;
    services.getPaymentOptionsList = [order](bool silent) {
        return loadPaymentOptions(order, silent);
    };
    // This one is a plain call with no task to wait for, so it tests the guard itself; a choice
    // made after the provider is gone is dropped.
    services.selectPaymentOption = [order](int position, const model::PaymentOptionModel& option) {
        if (order)
            order->selectPaymentOption(position, option);
    };
    services.emailOrderReceipt = [order](QString address, QString orderId) {
        return emailReceipt(order, std::move(address), std::move(orderId));
    };
    services.completeOrderLocally = [order](checkout::PlacementRequest request) {
        return completeLocally(order, std::move(request));
    };
    services.placeOrderOfflineCashierOnly = [order](checkout::PlacementRequest request) {
        return placeOfflineCashierOnly(order, std::move(request));
    };
    services.placeOrder = [order](checkout::PlacementRequest request) {
        return placeOrder(order, std::move(request));
    };
    return services;
}

// The question is the cart's: its helper is a temporary, and the question copies what it needs.
QCoro::Task<bool> askKeepForLater(QPointer<MyApp> app, QString text) {
    // A destroyed root gives false, the same result as a question answered with false.
    if (!app)
        co_return false;
    // The temporary helper belongs to the awaited expression, so it stays in this coroutine's
    // frame until the answer arrives.
    co_return co_await view::CartHelper(cartDeps(*app))
        .keepForLaterQuestion(&app->navigator(), std::move(text));
}

} // namespace

// The navigator is set on the class before the context is made, so dialogs built on the result
// find it in place. The services are made anew at each call, but they all lead to root's one order
// provider.
std::shared_ptr<const view::CheckoutContext> checkoutContext(MyApp& root) {
    auto& order = root.get<OrderProvider>();
    view::CheckoutDialogs::setNavigator(&root.navigator());
    return view::makeCheckoutContext(order, root.feedback(), root.appSettings(),
                                     root.get<ConnectivityProvider>(), &root.get<TableProvider>(),
                                     root.get<PrinterProvider>(), orderServices(order));
}

// Most hooks hold root's bare address, so root must be alive whenever the provider calls them.
void installPlacementScreens(MyApp& root) {
    MyApp* app = &root;
    OrderProvider::PlacementHooks hooks;
    // A navigator that exists but is hidden counts as none.
    hooks.hasNavigator = [app] { return app->navigator().isVisible(); };
    hooks.showOrderSuccess = [app](const QString& text, bool isLocalOrder) {
        QWidget* window = &app->navigator();
        // An empty text becomes nullopt, so the popup is told that no text was given: "" gives
        // nullopt, while "Paid" is passed on as it is.
        const std::optional<QString> shown =
            text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        view::CheckoutDialogs dialogs(checkoutContext(*app));
        // The dialog runs on after this returns; its task owns what it needs.
        if (ui::Responsive::isMobileWidth(window->width()))
            QCoro::connect(dialogs.orderSuccessPopupMobile(window, isLocalOrder, shown), window,
                           [] {});
        else
            QCoro::connect(dialogs.orderSuccessPopup(window, isLocalOrder, shown), window, [] {});
    };
    hooks.showSuccessText = [app](const QString& text) {
        view::CheckoutDialogs::noticePopup(&app->navigator(), app->feedback(), text, true);
    };
    const QPointer<OrderProvider> order(&root.get<OrderProvider>());
    hooks.launchPaymentWebView = [order](OrderProvider::CardPaymentLaunch launch) {
        return launchPaymentWebView(order, std::move(launch));
    };
    // Unlike the hooks above that hold app, this one holds a guard, so a call after root's
    // destruction yields false.
    const QPointer<MyApp> guarded(&root);
    hooks.askKeepForLater = [guarded](QString text) {
        return askKeepForLater(guarded, std::move(text));
    };
    // The move empties the local hooks, so a hook assigned below this line would not reach the
    // provider.
    root.get<OrderProvider>().setPlacementHooks(std::move(hooks));

    card::CardPaymentScreens card;
    // The web engine starts with the first card window, not with the program.
    card.createWindow = view::paymentWebWindowFactory(root.extraCaCertificates());
    // The popup takes the message last, after the two callbacks, although the hook receives it
    // first.
    card.showPaymentError = [app](const QString& message, std::function<void()> retry,
                                  std::function<void()> dismiss) {
        view::CartHelper(cartDeps(*app))
            .paymentErrorPopup(&app->navigator(), std::move(retry), std::move(dismiss), message);
    };
    card.openPaymentDialog = [app] {
        // A payment error dialog still open when the window goes is dismissed by its own
        // destruction: no screen opens on a window that is going.
        if (!app->window())
            return;
        // Reuses the cart's own payment callback, so a reopened dialog takes the same path as one
        // opened from the cart. Offline mode and window width are read now, so a change since the
        // first dialog is respected; a hidden navigator opens nothing.
        const view::CartDeps deps = cartDeps(*app);
        QWidget* window = &app->navigator();
        if (deps.openPaymentDialog && window->isVisible())
            deps.openPaymentDialog(window, app->appSettings().isOfflineMode(),
                                   ui::Responsive::isMobileWidth(window->width()));
    };
    root.get<OrderProvider>().setCardPaymentScreens(std::move(card));
}

} // namespace app
