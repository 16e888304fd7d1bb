/*
 * Binds the root's state objects to the status pill, the voucher guard, the home gates and the
 * settings page, which receive pointers and callbacks instead of knowing the root. The pointers
 * are borrowed, so the root has to outlive what is built here. The pill is the shared piece: the
 * settings page shows one, and its printer, receipt and payment sub-pages are each given their
 * own. Widgets are returned without a parent, so the caller has to place them.
 */
#include "app/connectivity_wiring.h"

#include "api/api_client.h"
#include "app/cart_wiring.h"
#include "app/kiosk_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_display/customer_display_manager.h"
#include "providers/data_sync/data_sync_progress.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/cart_helper.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/kiosk/kiosk_entry_gate.h"
#include "view/printers/cashier_printer_settings.h"
#include "view/printers/manage_printers.h"
#include "view/printers/printer_attach.h"
#include "view/printers/printer_settings_dialog.h"
#include "view/settings/payment_method_selection_settings.h"
#include "view/settings/settings.h"

#include <QDesktopServices>
#include <QPointer>

#include <memory>

namespace app {

view::StatusPillDeps statusPillDeps(MyApp& root) {
    view::StatusPillDeps deps;
    deps.connectivity = &root.get<ConnectivityProvider>();
    deps.dataSync = &root.get<DataSyncProgress>();
    deps.catalogue = &root.get<CatItemProvider>();
    deps.feedback = &root.feedback();
    return deps;
}

QWidget* makeStatusPill(MyApp& root, bool showRefresh, bool mobile) {
    if (mobile)
        return new view::OnlineOfflineStatusMobile(statusPillDeps(root));
    return new view::OnlineOfflineStatus(statusPillDeps(root), showRefresh);
}

// Both hooks look the order state up when they run, not when they are made, so the guard can be
// installed before there is a cart and still sees one created later.
view::VoucherGuardHooks voucherGuardHooks(MyApp& root) {
    MyApp* app = &root;
    view::VoucherGuardHooks hooks;
    hooks.hasVoucherToClear = [app] {
        // Nothing to clear before the cart exists.
        const OrderProvider* order = app->stateObjects().ifCreated<OrderProvider>();
        // With a table's cart active the answer is no, whatever voucher it holds; the two sources
        // below are not even read.
        if (!order || order->isActiveTableCartMode())
            return false;
        // Either sign is enough: no applied voucher but a lessVoucher of 5.0 gives true, while an
        // unset lessVoucher counts as 0.0 and gives false.
        return order->appliedVoucher().has_value() ||
               order->orderTotalModel().lessVoucher.value_or(0.0) > 0;
    };
    // Clearing is local and finishes at once; the guard shows its own notice, so nothing waits.
    hooks.clearVoucher = [app] {
        // The order state is also the context of the connect, so the empty continuation is dropped
        // if that object is destroyed first.
        OrderProvider* order = app->stateObjects().ifCreated<OrderProvider>();
        if (order)
            QCoro::connect(order->clearVoucherDueToOfflineIfNeeded(), order, [] {});
    };
    return hooks;
}

QWidget* gatedHomeScreen(MyApp& root, std::function<QWidget*()> build) {
    // A kiosk shows its shell in place of the sync gate, which is then never built.
    IntegrityCheckProvider* check = &root.get<IntegrityCheckProvider>();
    // `build` is moved into this callback and copied on into the sync gate's, because both can run
    // after this function has returned. An empty `build` yields null on either path instead of
    // throwing std::bad_function_call.
    return new view::KioskEntryGate(kioskDeps(root), [check, build = std::move(build)]() -> QWidget* {
        // A device that holds the data already opens on the home itself: the gate would only
        // be built and painted for one frame before handing over.
        if (check->hasStoredData())
            return build ? build() : nullptr;
        return new view::InitialDataSyncGate(
            *check, [build](QWidget*) { return build ? build() : nullptr; });
    });
}

// The callbacks capture `app`, `navigator` and `pop` by value since they run after this function
// has returned; references to these locals would dangle. Sub-pages fetch their state objects from
// the root at the moment they are made.
QWidget* buildSettingsPage(MyApp& root) {
    MyApp* app = &root;
    Navigator* navigator = &root.navigator();
    const auto pop = [navigator] { navigator->pop(); };
    view::SettingsDeps deps;
    deps.appSettings = &root.appSettings();
    deps.offlineSync = &root.get<OfflineSyncProvider>();
    deps.printer = &root.get<PrinterProvider>();
    deps.tables = &root.get<TableProvider>();
    deps.order = &root.get<OrderProvider>();
    deps.catalogue = &root.get<CatItemProvider>();
    deps.feedback = &root.feedback();
    // Built right away for the settings page itself. A widget has one parent at a time, so the
    // sub-page makers below cannot reuse it and call makeStatusPill again.
    deps.statusChip = makeStatusPill(root, false);
    deps.close = pop;
    deps.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    deps.makeAddPrinterPage = [app, pop] {
        return new view::PrinterAttach(&app->get<PrinterProvider>(),
                                       &app->get<PrinterSettingsProvider>(), &app->appSettings(),
                                       &app->feedback(), makeStatusPill(*app, false), pop);
    };
    deps.makeSavedPrintersPage = [app, pop] {
        return new view::ManagePrinters(&app->get<PrinterProvider>(), &app->appSettings(),
                                        &app->feedback(), makeStatusPill(*app, false), pop);
    };
    deps.makeReceiptSettingsPage = [app, pop] {
        return new view::CashierPrinterSettings(&app->get<PrinterSettingsProvider>(),
                                                &app->feedback(), makeStatusPill(*app, false), pop);
    };
    deps.makeDefaultPaymentPage = [app, pop] {
        return new view::PaymentMethodSelectionSettings(
            &app->get<OrderProvider>(), &app->feedback(), makeStatusPill(*app, false), pop);
    };
    deps.baseAddress = [app] { return app->apiClient().baseAddress(); };
    deps.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    deps.showTextDialog = [app, navigator](const QString& message) {
        // The popup is a coroutine on this helper, so the continuation holds the shared pointer;
        // otherwise the helper would die when this lambda returns, with the task possibly still
        // suspended inside it.
        auto helper = std::make_shared<view::CartHelper>(cartDeps(*app));
        QCoro::connect(helper->customTextPopup(navigator, message), navigator, [helper] {});
    };
    wireCustomerDisplaySwitch(deps, root.customerDisplay());
    return new view::Settings(std::move(deps));
}

void wireCustomerDisplaySwitch(view::SettingsDeps& deps, CustomerDisplayManager& display) {
    // These two capture nothing, unlike the open action below, which keeps the manager's address
    // and so needs the manager to outlive the page.
    deps.customerDisplayAutoOpen = &CustomerDisplayManager::getAutoOpen;
    deps.setCustomerDisplayAutoOpen = &CustomerDisplayManager::setAutoOpen;
    CustomerDisplayManager* manager = &display;
    deps.openCustomerDisplay = [manager] { manager->openOrShow(); };
}

} // namespace app
