/*
 * Assembles the shared context of the checkout dialogs from the application's state objects. Its
 * closures ask their source at each call, so a dialog sees the values of that moment. Settings,
 * connectivity and tables are held weakly, with a fallback once they are destroyed; order,
 * feedback and printer are plain pointers and must outlive the context.
 */
#include "view/checkout/checkout_context.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/table/table_provider.h"

namespace view {

namespace {
// Taking the pointer by value gives the coroutine frame its own copy, so the load doesn't depend
// on the closure that started it.
QCoro::Task<void> loadSettings(QPointer<AppSettingsProvider> app) {
    if (app)
        co_await app->load();
}
} // namespace

std::shared_ptr<CheckoutContext>
makeCheckoutContext(OrderProvider& order, feedback::UserFeedback& feedback,
                    AppSettingsProvider& settings, ConnectivityProvider& connectivity,
                    TableProvider* tables, PrinterProvider& printer,
                    checkout::CheckoutServices services) {
    auto context = std::make_shared<CheckoutContext>();
    QPointer<AppSettingsProvider> app(&settings);
    QPointer<ConnectivityProvider> link(&connectivity);
    QPointer<TableProvider> chosen(tables);
    context->order = &order;
    context->feedback = &feedback;
    context->services = std::move(services);
    // With its provider gone the switch reads as off, while the connection below reads as down.
    context->offlineSwitch = [app] { return app && app->isOfflineMode(); };
    context->connected = [link] { return link && link->isConnected(); };
    context->userDetails = [] { return LocalDatabase::getUserDetails(); };
    context->tableNo = [chosen] { return chosen ? chosen->selectedInactiveTable().id : QString(); };
    context->defaultPaymentMethod = [] { return LocalDatabase::getDefaultPaymentMethod(); };
    context->printer = &printer;
    // A missing provider counts as loaded, because loadSettings would then have nothing to load.
    context->printServices.settingsLoaded = [app] { return !app || app->isLoaded(); };
    context->printServices.loadSettings = [app] { return loadSettings(app); };
    context->printServices.posUserId = [app] {
        return app ? app->userDetails().posUserId : QString();
    };
    return context;
}

} // namespace view
