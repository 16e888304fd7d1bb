/*
 * Builds the pages behind the side drawer's entries, together with the dependency structs they and
 * the top bar's bell share. makeDrawerPage is the entry point: it picks the page for an entry,
 * starts the load some of them need first, and returns the page without pushing it. Navigation
 * goes through callbacks on the root's navigator, so pages can open and close others without
 * knowing the root.
 */
#include "app/drawer_pages_wiring.h"

#include "app/cart_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/kiosk_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_orders/pending_carts_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/setting/setting_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "view/all_orders/all_orders_page.h"
#include "view/cart/cart_helper.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/drawer_pages/pending_carts_page.h"
#include "view/kiosk/kiosk_setup_page.h"
#include "view/online_orders/non_pos_order_notification_bell.h"
#include "view/table/active_orders_page.h"
#include "view/table/add_table_page.h"

namespace app {

namespace {

// The cart deps and header are taken by value and the helper is a local, so all three live in the
// coroutine's frame until the split is done. References to the caller's objects could dangle after
// the first suspension.
QCoro::Task<void> continueSplitFrom(view::CartDeps cart, QWidget* context,
                                    model::CartHeaderSnapshot header) {
    view::CartHelper helper(std::move(cart));
    co_await helper.continueSplitFromOfflineOrders(context, std::move(header));
}

} // namespace

view::DrawerPagesDeps drawerPagesDeps(MyApp& root) {
    view::DrawerPagesDeps deps;
    deps.offlineOrders = &root.get<OfflineOrdersProvider>();
    deps.offlineSync = &root.get<OfflineSyncProvider>();
    deps.pendingCarts = &root.get<PendingCartsProvider>();
    deps.order = &root.get<OrderProvider>();
    deps.printer = &root.get<PrinterProvider>();
    deps.appSettings = &root.appSettings();
    deps.feedback = &root.feedback();
    deps.allOrders = &root.get<AllOrdersProvider>();
    deps.settings = &root.get<SettingProvider>();
    deps.autoPrint = &root.autoPrint();
    Navigator* navigator = &root.navigator();
    deps.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    deps.popPage = [navigator] { navigator->pop(); };
    MyApp* app = &root;
    deps.makeStatusPill = [app] { return makeStatusPill(*app, false); };
    // The cart deps are gathered once, here, and copied for each call, so the callback can run
    // repeatedly and each split owns its own set.
    deps.continueSplit = [cart = cartDeps(root)](QWidget* context,
                                                 model::CartHeaderSnapshot header) {
        return continueSplitFrom(cart, context, std::move(header));
    };
    return deps;
}

QWidget* makeNotificationBell(MyApp& root, QWidget* host) {
    view::BellDeps deps;
    deps.poller = &root.get<NonPosOrderNotificationProvider>();
    deps.connectivity = &root.get<ConnectivityProvider>();
    deps.pages = drawerPagesDeps(root);
    return new view::NonPosOrderNotificationBell(std::move(deps), host);
}

// Each call gives a fresh set of deps with its own callbacks, over the same navigator and state
// objects.
view::TableDeps tableDeps(MyApp& root) {
    view::TableDeps deps;
    deps.cart = cartDeps(root);
    Navigator* navigator = &root.navigator();
    deps.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    deps.popPage = [navigator] { navigator->pop(); };
    MyApp* app = &root;
    deps.makeStatusPill = [app] { return makeStatusPill(*app, false); };
    BottomBarProvider* bottomBar = &root.get<BottomBarProvider>();
    // Switches the bottom bar's index instead of pushing a page, so there is nothing to pop
    // afterwards.
    deps.showMobileCart = [bottomBar] { bottomBar->updateCurrentIndex(1); };
    return deps;
}

// Calling this has effects beyond building a widget: the table and all-orders entries start loads
// on shared providers. Call it only when the page is going to be shown, and place the result,
// which has no owner yet.
QWidget* makeDrawerPage(MyApp& root, view::DrawerEntry entry) {
    QWidget* home = &root.navigator();
    switch (entry) {
    case view::DrawerEntry::TableOrders: {
        TableProvider& tables = root.get<TableProvider>();
        // Both calls come before the page is constructed, so its first look at the provider
        // already follows them.
        tables.getTables(false, true);
        tables.changeHasSelectedTableLoadingStatus(false);
        // The form is chosen once, from the width at opening; nothing here swaps the page when the
        // window is resized later.
        if (ui::Responsive::isMobile(home))
            return new view::ActiveOrdersPageMobile(tableDeps(root), home);
        return new view::ActiveOrdersPage(tableDeps(root), home);
    }
    case view::DrawerEntry::AddTable:
        root.get<TableProvider>().getTables();
        return new view::AddTablePage(tableDeps(root), home);
    case view::DrawerEntry::OfflineOrders:
        return new view::OfflineOrdersPage(drawerPagesDeps(root));
    case view::DrawerEntry::PendingCarts:
        return new view::PendingCartsPage(drawerPagesDeps(root));
    case view::DrawerEntry::AllOrders: {
        // One set of deps serves both the load and the page, so the page watches the same provider
        // the load fills.
        const view::DrawerPagesDeps deps = drawerPagesDeps(root);
        // The page shows what the provider holds and redraws when this load lands.
        view::startAllOrdersLoad(deps.allOrders, deps.feedback);
        if (ui::Responsive::isMobile(root.window()))
            return new view::AllOrdersPageMobile(deps);
        return new view::AllOrdersPage(deps);
    }
    case view::DrawerEntry::KioskSetup:
        return new view::KioskSetupPage(kioskDeps(root), drawerPagesDeps(root));
    case view::DrawerEntry::PhoneOrders:
        return makePhoneOrdersPage(root);
    // A newly added entry lands here without a compiler warning about a missing case, so callers
    // have to check for null before pushing.
    default:
        return nullptr;
    }
}

} // namespace app
