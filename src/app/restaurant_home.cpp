/*
 * Fills one set of pointers and callbacks from the root's providers and hands it to the home page
 * that the width selects. The callbacks run after the builder has returned, so they capture
 * pointers by value and nothing local to it. The root is held by plain pointer and has to outlive
 * the page. A retail cashier gets an empty widget before any of this is set up.
 */
#include "app/restaurant_home.h"

#include "app/cart_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "view/cart/cart.h"
#include "view/home/home_products.h"
#include "view/home/homepage.h"

#include <QPointer>

#include <QCoroCore>

namespace app {

namespace {
// Both parameters are taken by value so that they live in the coroutine's frame across the await;
// references would dangle once the placement callback had returned.
QCoro::Task<void> placeDirectOrder(QPointer<OrderProvider> order,
                                   view::DirectOrderRequest request) {
    if (!order)
        co_return;
    co_await order->placeDirectOrder(request.catId, request.cookingRef, request.itemId,
                                     request.item, request.size);
}
} // namespace

QWidget* buildRestaurantHome(MyApp& root, QWidget* home, double width, HomeOpening opening) {
    const AppSettingsProvider& settings = root.appSettings();
    // Retail cashiers keep an empty page until their own home exists.
    if (settings.isRetailMode() &&
        settings.userDetails().type.toLower() == QLatin1String("cashier"))
        return new QWidget;
    view::HomeDeps deps;
    deps.appSettings = &root.appSettings();
    deps.order = &root.get<OrderProvider>();
    deps.catalogue = &root.get<CatItemProvider>();
    deps.search = &root.get<SearchProvider>();
    deps.connectivity = &root.get<ConnectivityProvider>();
    deps.tables = &root.get<TableProvider>();
    deps.feedback = &root.feedback();
    const QPointer<IntegrityCheckProvider> integrity = &root.get<IntegrityCheckProvider>();
    deps.initialSyncSucceeded = [integrity] {
        return integrity && integrity->status() == IntegrityCheckStatus::success;
    };
    const QPointer<OrderProvider> order = deps.order;
    deps.placement = [order](view::DirectOrderRequest request) {
        return placeDirectOrder(order, std::move(request));
    };
    CustomerInfoProvider* customers = &root.get<CustomerInfoProvider>();
    // The result is dropped. The provider is also the context, so the empty callback cannot run
    // after the provider is gone.
    deps.loadCustomers = [customers] {
        QCoro::connect(customers->getAllCustomers(), customers, [] {});
    };
    deps.loadMerchantInfo = [customers] {
        QCoro::connect(customers->getMerchantInfo(), customers, [] {});
    };
    MyApp* app = &root;
    deps.makeCart = [app](QWidget* homeContext) -> QWidget* {
        return new view::Cart(cartDeps(*app), homeContext);
    };
    Navigator* navigator = &root.navigator();
    deps.openPhoneOrders = [app, navigator] { navigator->push(makePhoneOrdersPage(*app)); };
    deps.pushPage = [navigator](QWidget* page) { navigator->push(page); };
    // A page is popped only while it is on top: if another page was pushed over it, a late close
    // would otherwise take that one away.
    deps.popPage = [navigator](QWidget* page) {
        if (navigator->currentPage() == page)
            navigator->pop();
    };
    view::ProductDetailsDeps details{deps.order, deps.catalogue, deps.feedback, home};
    view::ProductHelper::installOrderHooks(details, deps.pushPage, deps.popPage);
    if (ui::Responsive::isMobileWidth(width)) {
        // The phone product area is not handed the opening, so its start-up loads are run here
        // before it is built; the desktop page receives both flags instead.
        view::runHomeStartupLoads(opening.fromLogin, opening.loadInitialData, deps);
        return new view::HomeProductsMobile(home, deps);
    }
    return new view::Homepage(opening.fromLogin, opening.loadInitialData, deps);
}

} // namespace app
