/*
 * Makes the phone-order provider and the page that lists its orders. The provider knows no
 * screens: it gets pointers to other state objects and callbacks that open dialogs, print or move
 * between pages. The coroutines at the top do the work behind those callbacks, and most callbacks
 * hold the navigator as a guarded pointer, since it may be gone by the time they run.
 */
#include "app/phone_order_wiring.h"

#include "app/cart_wiring.h"
#include "app/checkout_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/customer_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_search_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "view/cart/cart_helper.h"
#include "view/checkout/add_customer_dialog.h"
#include "view/dialogs/send_to_printer_dialog.h"
#include "view/phone_order/phone_orders_page.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <QCoroCore>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcPhoneWiring, "pos.phone_orders.screens")

QCoro::Task<void> printTicketOn(QPointer<PrinterProvider> printer, model::PrinterDataModel target,
                                QList<model::OnlineCartItem> lines, model::OnlineCartTotal total,
                                model::OnlineCartDetails details, QString sign) {
    if (!printer)
        co_return;
    // The print call below takes no target, so the printer is passed on as the provider's selected
    // one. Nothing here puts the earlier selection back afterwards.
    printer->setSelectedPrinter(target);
    try {
        co_await printer->printWaiterOrderDetails(std::move(lines), std::move(total),
                                                  std::move(details), std::move(sign), true);
    } catch (const std::exception& error) {
        // A print that throws a standard exception ends here as a log line; the task still
        // finishes normally, so whoever awaits it sees no error.
        qCWarning(lcPhoneWiring) << "exception:" << error.what();
    }
}

// Gives true only when the popup has run its close hook by the time it returns, and false when the
// navigator was already gone.
QCoro::Task<bool> offlinePopup(QPointer<Navigator> navigator, view::CartDeps deps) {
    if (!navigator)
        co_return false;
    // The hook and this coroutine share the flag, so it lives until the last of them has let go of
    // it.
    auto closed = std::make_shared<bool>(false);
    view::CartHelper helper(deps);
    // Named, not written inside the co_await: GCC 12 destroys such a temporary twice.
    const std::function<void()> onClosed = [closed] { *closed = true; };
    co_await helper.onlinePhoneOrderOfflineErrorPopup(navigator, onClosed);
    co_return *closed;
}

// The parameters are taken by value so that they live in the coroutine's frame; a reference to a
// caller's temporary would dangle after the first suspension.
QCoro::Task<void> noPrinterDialog(QPointer<Navigator> navigator, view::CartDeps deps,
                                  QString message) {
    if (!navigator)
        co_return;
    view::CartHelper helper(deps);
    co_await helper.customTextPopup(navigator, message);
}

// Turns the form's request into the provider's own type. The values go in by position, so their
// order has to follow the fields of PhoneCustomerSave.
QCoro::Task<void> saveCustomer(QPointer<PhoneOrderProvider> phone, view::CustomerSaveRequest r) {
    if (!phone)
        co_return;
    // The values and the task are made before the co_await: GCC 12 destroys a temporary made
    // inside a co_await expression twice, and the close hook holds the dialog.
    PhoneCustomerSave values{r.address, r.contact, r.email, r.firstName, r.lastName, r.closeForm};
    QCoro::Task<void> saving = phone->onSaveCustomerInfoDialogSaveTap(std::move(values));
    co_await std::move(saving);
}

// The dialogs object lives in this coroutine's frame until the awaited form is done. Phone or
// desktop form is decided once, from the width at the moment of opening.
QCoro::Task<void> openCustomerForm(MyApp* app) {
    Navigator* navigator = &app->navigator();
    view::CustomerFormServices services;
    bindAddressLookup(*app, services);
    AppSettingsProvider* settings = &app->appSettings();
    ConnectivityProvider* connectivity = &app->get<ConnectivityProvider>();
    // Both conditions are read at each call. With offline mode switched on the form counts as
    // offline even while the connection is up.
    services.online = [settings, connectivity] {
        return !settings->isOfflineMode() && connectivity->isConnected();
    };
    const QPointer<PhoneOrderProvider> phone = &app->get<PhoneOrderProvider>();
    services.save = [phone](view::CustomerSaveRequest request) {
        return saveCustomer(phone, std::move(request));
    };
    view::AddCustomerDialogs dialogs(app->get<OrderProvider>(), services, app->feedback());
    if (ui::Responsive::isMobile(navigator))
        co_await dialogs.createAddCustomerPopupMobile(navigator, navigator);
    else
        co_await dialogs.createAddCustomerPopup(navigator, navigator);
}

} // namespace

// Runs as a factory of the root's registry, so the get() calls below may make other objects in
// turn. None of their factories asks for PhoneOrderProvider, and a new dependency must keep it
// that way.
std::unique_ptr<PhoneOrderProvider> makePhoneOrderProvider(MyApp& root) {
    MyApp* app = &root;
    PhoneOrderProvider::Services s;
    s.api = &root.apiClient();
    s.feedback = &root.feedback();
    s.order = &root.get<OrderProvider>();
    s.customers = &root.get<CustomerInfoProvider>();
    s.tables = &root.get<TableProvider>();
    s.connectivity = &root.get<ConnectivityProvider>();
    AppSettingsProvider* settings = &root.appSettings();
    s.isOfflineMode = [settings] { return settings->isOfflineMode(); };
    const QPointer<Navigator> navigator = &root.navigator();
    s.isMobile = [navigator] { return navigator && ui::Responsive::isMobile(navigator); };
    // The cart's dependencies are built anew for each call; without a navigator or a payment hook
    // the call does nothing.
    s.openPaymentDialog = [app, navigator](bool isOfflineMode) {
        const view::CartDeps deps = cartDeps(*app);
        if (navigator && deps.openPaymentDialog)
            deps.openPaymentDialog(navigator, isOfflineMode, ui::Responsive::isMobile(navigator));
    };
    s.openCustomerForm = [app, navigator] {
        // Started without waiting: the callback returns while the form is still open, and there is
        // nothing left to do when it closes.
        if (navigator)
            QCoro::connect(openCustomerForm(app), navigator.data(), [] {});
    };
    s.offlineErrorPopup = [app, navigator] { return offlinePopup(navigator, cartDeps(*app)); };
    BottomBarProvider* bottomBar = &root.get<BottomBarProvider>();
    s.goToCart = [navigator, bottomBar] {
        if (navigator && ui::Responsive::isMobile(navigator))
            bottomBar->updateCurrentIndex(1);
        // The page whose row was tapped goes once that tap has been handled.
        QTimer::singleShot(0, navigator.data(), [navigator] {
            // With three pages open this pops twice and stops at depth 1, on the first page.
            while (navigator && navigator->depth() > 1)
                navigator->pop();
        });
    };
    const QPointer<PrinterProvider> printer = &root.get<PrinterProvider>();
    s.ticket.printTicket = [printer](model::PrinterDataModel target,
                                     QList<model::OnlineCartItem> lines,
                                     model::OnlineCartTotal total, model::OnlineCartDetails details,
                                     QString sign) {
        return printTicketOn(printer, std::move(target), std::move(lines), std::move(total),
                             std::move(details), std::move(sign));
    };
    // A plain pointer will do, because the root clears its state objects before it drops the
    // feedback.
    feedback::UserFeedback* feedback = &root.feedback();
    s.ticket.choosePrinter = [navigator, feedback](QList<model::PrinterDataModel> printers,
                                                   OrderProvider::PhoneTicketServices::PrintOne print) {
        return view::SendToPrinterDialog::show(navigator, *feedback, std::move(print),
                                               std::move(printers));
    };
    s.ticket.noPrinterNotice = [app, navigator](QString message) {
        return noPrinterDialog(navigator, cartDeps(*app), std::move(message));
    };
    CustomerInfoProvider* customers = &root.get<CustomerInfoProvider>();
    // Returns before the download has landed, so a caller cannot count on new merchant data right
    // after the call.
    s.ticket.fetchMerchantInfo = [customers] {
        QCoro::connect(customers->getMerchantInfo(), customers, [] {});
    };
    return std::make_unique<PhoneOrderProvider>(std::move(s));
}

// Returns a page without a parent, so the caller must take ownership, as pushing it on the
// navigator does. Each call also starts a new download of the orders.
QWidget* makePhoneOrdersPage(MyApp& root) {
    view::PhoneOrdersPageDeps deps;
    deps.phoneOrders = &root.get<PhoneOrderProvider>();
    deps.search = &root.get<PhoneOrderSearchProvider>();
    deps.order = &root.get<OrderProvider>();
    deps.offlineOrders = &root.get<OfflineOrdersProvider>();
    deps.offlineSync = &root.get<OfflineSyncProvider>();
    deps.feedback = &root.feedback();
    const QPointer<Navigator> navigator = &root.navigator();
    // Pops whichever page is on top, so it is meant to be called while the orders page is the top
    // one.
    deps.popPage = [navigator] {
        if (navigator)
            navigator->pop();
    };
    MyApp* app = &root;
    deps.makeStatusPill = [app] { return makeStatusPill(*app, false); };
    // Started, not awaited: the page shows the loading view until it lands.
    QCoro::connect(deps.phoneOrders->getPhoneOrders(), deps.phoneOrders, [](auto) {});
    // Decided once for this page from the window's present width; a later resize does not come
    // back here.
    if (ui::Responsive::isMobile(root.window()))
        return new view::PhoneOrderPageMobile(deps);
    return new view::PhoneOrdersPage(deps);
}

} // namespace app
