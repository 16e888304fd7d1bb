#include "app/customer_wiring.h"

#include "app/my_app.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"

#include <QPointer>

namespace app {

namespace {
QCoro::Task<void> reloadCart(QPointer<OrderProvider> order) {
    if (order)
        co_await order->loadCart(OrderProvider::LoadCartOptions{});
}
} // namespace

void installCustomerServices(MyApp& root) {
    AppSettingsProvider* settings = &root.appSettings();
    ConnectivityProvider* connectivity = &root.get<ConnectivityProvider>();
    OrderProvider* order = &root.get<OrderProvider>();
    CustomerInfoProvider::Services services;
    services.api = &root.apiClient();
    services.feedback = &root.feedback();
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

} // namespace app
