#include "app/cart_wiring.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"

#include "view/cart/cart_helper.h"

#include <QLoggingCategory>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcCartWiring, "pos.app.cart")
} // namespace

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
    view::CartHelper::setNavigatorWidget(&root.navigator());
    deps.openPaymentDialog = [](QWidget*, bool isOfflineMode, bool mobile) {
        qCInfo(lcCartWiring) << "payment dialog requested; offline form:" << isOfflineMode
                             << "phone form:" << mobile;
    };
    return deps;
}

} // namespace app
