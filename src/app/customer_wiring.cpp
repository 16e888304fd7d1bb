/*
 * Connects the customer provider, the address lookup and the customer widgets to the root's state
 * objects. The provider gets its services once, as callbacks that ask the settings, connectivity
 * and order state at call time, so their answers follow the current state. The picker and the
 * add-customer page are built on demand, and the picker's add action leads to the same page opener
 * that other callers use.
 */
#include "app/customer_wiring.h"

#include "app/connectivity_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/location/location_provider.h"
#include "providers/order/order_provider.h"

#include "view/checkout/add_customer_dialog.h"
#include "view/customer/add_customer.h"
#include "view/customer/customer_dropdown.h"

#include <QPointer>

#include <QCoroCore>

namespace app {

namespace {
// The guarded pointer is taken by value, so it lives in the coroutine's own frame; a null one
// finishes without loading anything.
QCoro::Task<void> reloadCart(QPointer<OrderProvider> order) {
    if (order)
        co_await order->loadCart(OrderProvider::LoadCartOptions());
}
} // namespace

// The four callbacks share a guarded pointer: once the provider is gone they do nothing, and the
// suggestions come back as an empty list.
void bindAddressLookup(MyApp& root, view::CustomerFormServices& services) {
    const QPointer<LocationProvider> lookup = &root.get<LocationProvider>();
    services.searchAddress = [lookup](const QString& text) {
        if (lookup)
            // Not awaited: the form goes on while the lookup runs; its failures show nothing.
            QCoro::connect(lookup->onSearchChanged(text), lookup.data(), [](bool) {});
    };
    services.clearSuggestions = [lookup] {
        if (lookup)
            lookup->clearSearchedAddresses();
    };
    // A place without a description still adds an empty string, so positions in this list match
    // those in the provider's list.
    services.suggestions = [lookup] {
        QStringList out;
        if (lookup)
            for (const model::GooglePlacesModel& place : lookup->getList())
                out << place.description.value_or(QString());
        return out;
    };
    // `context` bounds the connection: Qt drops it when that object is destroyed. Each call adds
    // another connection, so a form should call this once.
    services.watchSuggestions = [lookup](QObject* context, std::function<void()> onChange) {
        if (lookup && context)
            QObject::connect(lookup.data(), &LocationProvider::changed, context,
                             std::move(onChange));
    };
}

void installCustomerServices(MyApp& root) {
    AppSettingsProvider* settings = &root.appSettings();
    ConnectivityProvider* connectivity = &root.get<ConnectivityProvider>();
    OrderProvider* order = &root.get<OrderProvider>();
    CustomerInfoProvider::Services services;
    services.api = &root.apiClient();
    services.feedback = &root.feedback();
    // Either condition queues: a connected device switched to offline mode still does. isConnected
    // below reports the network alone, so the two can both be true.
    services.isQueued = [settings, connectivity] {
        return settings->isOfflineMode() || !connectivity->isConnected();
    };
    services.isConnected = [connectivity] { return connectivity->isConnected(); };
    services.cartKeptLocally = [order](const model::UserDetailsModel& user) {
        return order->shouldHandleCartLocally(user);
    };
    services.isDelivery = [order] { return order->orderType() == OrderType::delivery; };
    services.reloadServerCart = [order] { return reloadCart(order); };
    root.get<CustomerInfoProvider>().setServices(services);
}

QWidget* makeCustomerPicker(MyApp& root, const view::CartDeps& cart, QWidget* homeContext,
                            bool mobile) {
    view::CustomerDropdownDeps deps;
    deps.cart = cart;
    MyApp* app = &root;
    // The home and the form size come from the picker's call, not from the arguments of this
    // function.
    deps.openAddCustomer = [app](QWidget* home, bool phone) {
        openAddCustomerPage(*app, home, phone);
    };
    if (mobile)
        return new view::CustomerDropdownMobile(std::move(deps), homeContext);
    return new view::CustomerDropdown(std::move(deps), homeContext);
}

void openAddCustomerPage(MyApp& root, QWidget* homeContext, bool mobile) {
    view::AddCustomerDeps deps;
    deps.customers = &root.get<CustomerInfoProvider>();
    deps.feedback = &root.feedback();
    const QPointer<Navigator> navigator = &root.navigator();
    deps.closePage = [navigator](QWidget* page) {
        if (navigator)
            navigator->close(page);
    };
    MyApp* app = &root;
    deps.makeStatusPill = [app] { return makeStatusPill(*app, false); };
    if (mobile)
        navigator->push(new view::AddCustomerMobile(std::move(deps)));
    else
        navigator->push(new view::AddCustomer(std::move(deps), homeContext));
}

} // namespace app
