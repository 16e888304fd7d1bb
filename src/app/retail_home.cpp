/*
 * Assembles the retail home: one structure gathers the cart's dependencies, the payment and
 * customer screens and the start-up loads, the page is built from it, and the signed-in frame goes
 * around the page. The builder stores the loads by key without running them. The frame is created
 * after its page, so the page's drawer callback reaches it through a shared holder that is filled
 * in afterwards.
 */
#include "app/retail_home.h"

#include "app/cart_wiring.h"
#include "app/checkout_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/customer_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/signed_in_home.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/retail_search_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/retail/retail_homepage.h"

#include <QPointer>
#include <QToolButton>

#include <QCoroCore>

#include <memory>

namespace app {

QWidget* buildRetailHome(MyApp& root, SignedInHome& signedIn, QWidget* home, HomeOpening opening) {
    view::RetailDeps deps;
    deps.cart = cartDeps(root);
    deps.search = &root.get<RetailSearchProvider>();
    deps.catalogue = &root.get<CatItemProvider>();
    MyApp* app = &root;
    deps.openRetailPayment = [app](QWidget* context, bool isOfflineMode) {
        view::CheckoutDialogs dialogs(checkoutContext(*app));
        QCoro::connect(dialogs.createPaymentPopup(context, true, isOfflineMode), context, [] {});
    };
    // Phone or desktop is judged when the callback runs, not when the home is built, so a window
    // resized in between is measured afresh.
    deps.openAddCustomer = [app](QWidget* homeContext) {
        openAddCustomerPage(*app, homeContext, ui::Responsive::isMobile(homeContext));
    };
    // The loads outlive the local structure, so they capture these pointers and not the structure
    // itself.
    OrderProvider* order = deps.cart.order;
    TableProvider* tables = deps.cart.tables;
    CatItemProvider* catalogue = deps.catalogue;
    using retail::StartupLoad;
    deps.startup[StartupLoad::Tables] = [tables] { tables->getTables(false, false, false); };
    deps.startup[StartupLoad::PaymentOptions] = [order] {
        QCoro::connect(order->getPaymentOptionsList(true), order, [] {});
    };
    // The order category is read when the load runs, so the fetch uses the category of that moment
    // and not the one at building time.
    deps.startup[StartupLoad::Categories] = [catalogue, order] {
        QCoro::connect(
            catalogue->getCategories(false, false, lowerCaseName(order->orderCategory()), false),
            catalogue, [](const QList<model::CategoryModel>&) {});
    };
    deps.startup[StartupLoad::Refresh] = [catalogue] { catalogue->refreshAllLocalData(); };
    CustomerInfoProvider* customers = deps.cart.customers;
    deps.startup[StartupLoad::MerchantInfo] = [customers] {
        QCoro::connect(customers->getMerchantInfo(), customers, [] {});
    };
    // The printer's Bluetooth stream has no load of its own yet.
    const QPointer<IntegrityCheckProvider> integrity = &root.get<IntegrityCheckProvider>();
    // A provider that is already destroyed counts as a check that has not succeeded.
    deps.integrityCheckSucceeded = [integrity] {
        return integrity && integrity->status() == IntegrityCheckStatus::success;
    };
    // The shell's own bar is hidden below, so the pill with its refresh control sits in the
    // retail bar.
    deps.makeStatusPill = [app](QWidget*) { return makeStatusPill(*app, true); };
    deps.makeBell = [app](QWidget* host) { return makeNotificationBell(*app, host); };

    // Copies of the callback share this holder, so filling it later also reaches the copy handed
    // to the page. While it is empty, or once the frame is destroyed and the QPointer turns null,
    // opening the drawer does nothing.
    auto shell = std::make_shared<QPointer<view::HomeShell>>();
    deps.openDrawer = [shell] {
        if (*shell)
            (*shell)->openDrawer();
    };
    auto* page = new view::RetailHomepage(deps, opening.fromLogin, opening.loadInitialData);
    // The cast is unchecked and holds because buildDesktop creates a HomeShell and returns it as a
    // plain widget; returning another type there would break it.
    auto* frame = static_cast<view::HomeShell*>(signedIn.buildDesktop(page, false));
    *shell = frame;
    // The retail page's own top bar carries the menu button.
    frame->menuButton()->parentWidget()->hide();
    return frame;
}

} // namespace app
