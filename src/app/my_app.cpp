/*
 * Builds and takes down everything behind the main window: the back-end clients, the window with
 * its feedback, the registry of state objects and the navigator with its first page. The
 * constructor first makes what the factories read, then registers the factories, then builds the
 * frame, which already asks for some of the objects. The small coroutines turn provider calls into
 * the tasks that the refresh stages and the settings hooks expect. Objects that need each other
 * are joined in the factory of the one made later, so the factories must never ask for each other
 * in a circle.
 */
#include "app/my_app.h"

#include "providers/kiosk/kiosk_credential_verifier.h"

#include "api/api_client.h"
#include "app/checkout_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/customer_wiring.h"
#include "app/home.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "app/retail_home.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_display/customer_display_manager.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/data_sync/data_sync_progress.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/inventory/inventory_provider.h"
#include "providers/location/location_provider.h"
#include "providers/login/login_provider.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_orders/pending_carts_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_search_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/printer/auto_print.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "providers/search/retail_search_provider.h"
#include "providers/search/search_provider.h"
#include "providers/setting/setting_provider.h"
#include "providers/table/table_provider.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "ui/timer_service.h"
#include "view/customer_display/customer_display_sync_listener.h"

#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace app {

namespace {
// The frame's light theme: a blue primary colour on white.
constexpr QRgb kPrimaryBlue = 0xFF2196F3;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Gives a plain call the form of a task, which is what the settings object's currency hook
// returns. The guarded pointer turns it into a no-op when the order object is gone.
QCoro::Task<void> updateCurrency(QPointer<OrderProvider> order) {
    if (order)
        order->updateCurrencyFromSettings();
    // Nothing is awaited here; this statement is what makes the function a coroutine, so the
    // caller gets a task that has already finished.
    co_return;
}

// Takes the root instead of the provider, so the table object is made, if need be, when the stage
// runs and not when it is wired.
QCoro::Task<void> refreshTables(MyApp* app) {
    co_await app->get<TableProvider>().getTables();
}

QCoro::Task<void> refreshCustomers(MyApp* app) {
    co_await app->get<CustomerInfoProvider>().getAllCustomers();
}

QCoro::Task<void> refreshMerchantProfile(MyApp* app) {
    co_await app->get<CustomerInfoProvider>().getMerchantInfo();
}

// The address lookup's settings download: its failure shows its message but never closes the
// form the cashier is typing in.
QCoro::Task<void> lookupSettings(MyApp* app) {
    SettingsCallContext context;
    context.owner = app;
    SettingDetailsOptions options;
    options.dismissActiveDialogs = false;
    co_await app->get<SettingProvider>().getSettingDetails(context, options);
}

// Unlike lookupSettings() it also switches the user messages off; both leave open dialogs alone.
QCoro::Task<void> refreshSettings(MyApp* app) {
    SettingsCallContext context;
    context.owner = app;
    SettingDetailsOptions options;
    options.showUserMessages = false;
    options.dismissActiveDialogs = false;
    co_await app->get<SettingProvider>().getSettingDetails(context, options);
}

// The refresh's payment-options stage: the silent download, which reports nothing itself.
QCoro::Task<void> reloadPaymentOptions(QPointer<OrderProvider> order) {
    if (order)
        co_await order->getPaymentOptionsList(true);
}
} // namespace

// From here on the start values are read from m_values, because the parameter has been moved from.
MyApp::MyApp(RootValues values, QObject* parent)
    : QObject(parent)
    , m_values(std::move(values)) {
    // Checked before anything else is made: registerStateObjects() dereferences this pointer, and
    // so do many of the factories later.
    if (!m_values.appSettings)
        throw std::invalid_argument("the root needs the loaded application settings");
    m_api = std::make_unique<api::ApiClient>(m_values.ssl);
    m_api->setBaseAddress(m_values.baseAddress);
    // Made even when no lookup host is set; addressLookupClient() then returns null in its place.
    // It shares the trust settings of the main client but has an empty API root, so that its paths
    // are sent whole.
    m_lookupApi = std::make_unique<api::ApiClient>(m_values.ssl);
    m_lookupApi->setApiRoot(QString());
    m_lookupApi->setBaseAddress(m_values.addressLookupHost);
    m_kioskVerifier = std::make_unique<KioskCredentialVerifier>(m_api.get(), m_values.kioskClock);
    m_window = std::make_unique<QWidget>();
    m_feedback = std::make_unique<ui::QtUserFeedback>(m_window.get());
    m_pollTimers = std::make_unique<ui::QtTimerService>();
    // Must follow the members above and come before buildFrame(): the frame asks for state objects
    // at once, and their factories read m_api, m_feedback and m_pollTimers as they run.
    registerStateObjects();
    buildFrame();
}

MyApp::~MyApp() {
    // The screens go first, then the state objects they read, then what those were given.
    m_home = nullptr;
    // The window's widget tree owns both the navigator and Home, so these pointers are only
    // cleared here; the reset of the window below is what deletes the widgets.
    m_navigator = nullptr;
    m_window.reset();
    m_autoPrint.reset();
    m_stateObjects.clear();
    m_pollTimers.reset();
    m_feedback.reset();
    m_lookupApi.reset();
    // Holds the plain pointer to m_api that it was made with, so it has to go before the client
    // does.
    m_kioskVerifier.reset();
    m_api.reset();
}

CustomerDisplayManager& MyApp::customerDisplay() const {
    return m_values.customerDisplay ? *m_values.customerDisplay
                                    : CustomerDisplayManager::instance();
}

feedback::UserFeedback& MyApp::feedback() const {
    return *m_feedback;
}

// The long-lived state objects in their fixed order. Each factory runs when the object is first
// asked for; an object that needs another asks the root for it in its factory.
void MyApp::registerStateObjects() {
    StateObjects& s = m_stateObjects;
    s.addExisting(*m_values.appSettings); // AppSettingsProvider
    // ApiHandler
    s.add<LoginProvider>([this] {
        return std::make_unique<LoginProvider>(m_api.get(), m_values.appSettings,
                                               &get<SettingProvider>(), &feedback());
    });
    // This factory must not ask for TableProvider or CatItemProvider. Their factories ask for the
    // order, so the two would call each other without end; instead they attach themselves to the
    // order when they are made.
    s.add<OrderProvider>([this] {
        auto order = std::make_unique<OrderProvider>(
            feedback(), *m_api, get<ConnectivityProvider>(), offlineModeReader());
        // The cart engine reaches the customer through the process-wide slot.
        order->followPhoneCustomer(&get<CustomerInfoProvider>());
        return order;
    });
    // Asking for this object first makes five others: the connectivity, settings, catalogue, order
    // and sync-progress objects, each through its own factory when it does not exist yet.
    s.add<IntegrityCheckProvider>([this] {
        return std::make_unique<IntegrityCheckProvider>(
            get<ConnectivityProvider>(), get<SettingProvider>(), *m_values.appSettings,
            get<CatItemProvider>(), get<OrderProvider>(), get<DataSyncProgress>());
    });
    s.add<OfflineSyncProvider>([this] {
        auto sync = std::make_unique<OfflineSyncProvider>(*m_api, m_values.connectivitySource);
        sync->setCartPanel(&get<OrderProvider>());
        // A split's order that went out with an upload is settled by it: the split ends there.
        QObject::connect(sync.get(), &OfflineSyncProvider::uploadFinished, &get<OrderProvider>(),
                         [order = &get<OrderProvider>()] { order->finishSettledSplits(); });
        return sync;
    });
    s.add<OfflineOrdersProvider>([] { return std::make_unique<OfflineOrdersProvider>(); });
    s.add<PendingCartsProvider>([] { return std::make_unique<PendingCartsProvider>(); });
    s.add<TableProvider>([this] {
        auto tables =
            std::make_unique<TableProvider>(feedback(), *m_api, get<ConnectivityProvider>(),
                                            offlineModeReader(), &get<OrderProvider>());
        // The order learns of the tables here, so until something first asks for TableProvider it
        // has had none from the root. The plain pointer stays valid after the return, since moving
        // the unique_ptr leaves the object where it is.
        get<OrderProvider>().setTableProvider(tables.get());
        get<OrderProvider>().bringBackHeldTableBill();
        return tables;
    });
    s.add<SearchProvider>([] { return std::make_unique<SearchProvider>(); });
    s.add<RetailSearchProvider>([] { return std::make_unique<RetailSearchProvider>(); });
    s.add<CatItemProvider>([this] {
        auto catalogue = std::make_unique<CatItemProvider>(
            feedback(), *m_api, get<ConnectivityProvider>(), &get<OrderProvider>());
        // The same late link as for the tables: the order has no catalogue from the root until
        // this factory has run.
        get<OrderProvider>().setCatItemProvider(catalogue.get());
        catalogue->setDataSyncProgress(&get<DataSyncProgress>());
        wireRefreshStages(*catalogue);
        return catalogue;
    });
    s.add<PrinterSettingsProvider>([] { return std::make_unique<PrinterSettingsProvider>(); });
    s.add<PrinterProvider>([this] {
        auto transports = m_values.printTransportFactory ? m_values.printTransportFactory
                                                         : printing::defaultPrintTransportFactory();
        auto printer = std::make_unique<PrinterProvider>(feedback(), std::move(transports));
        // The settings are captured as a pointer, so the user id is read whenever it is asked for
        // and not fixed when the printer object is made. A change of user in between is therefore
        // seen.
        AppSettingsProvider* settings = m_values.appSettings;
        printer->setOrderPrintServices(
            {.api = m_api.get(),
             .sections = &get<PrinterSettingsProvider>(),
             .posUserId = [settings] { return settings->userDetails().posUserId; }});
        return printer;
    });
    s.add<AllOrdersProvider>(
        [this] { return std::make_unique<AllOrdersProvider>(feedback(), *m_api); });
    s.add<NonPosOrderNotificationProvider>([this] {
        // The callback goes through autoPrint() at each call, so making the poller makes neither
        // the printer object nor the order list; the first order to print does.
        MyApp* app = this;
        return std::make_unique<NonPosOrderNotificationProvider>(
            *m_api, *m_pollTimers, [app](QPointer<QObject> context, QString orderId) {
                app->autoPrint().autoPrintNewOrder(std::move(context), std::move(orderId));
            });
    });
    s.add<CustomerInfoProvider>([] { return std::make_unique<CustomerInfoProvider>(); });
    // ProductDetailsService
    // SoldOutDropdownService
    s.add<ConnectivityProvider>([this] {
        return std::make_unique<ConnectivityProvider>(m_values.connectivitySource,
                                                      m_values.hasInitialConnection);
    });
    // PaymentMethodsDropdownService
    s.add<BottomBarProvider>([] { return std::make_unique<BottomBarProvider>(0); });
    s.add<PhoneOrderProvider>([this] { return makePhoneOrderProvider(*this); });
    s.add<PhoneOrderSearchProvider>(
        [this] { return std::make_unique<PhoneOrderSearchProvider>(m_api.get(), &feedback()); });
    s.add<LocationProvider>([this] {
        LocationProvider::Services services;
        // Null when no lookup host is set.
        services.client = addressLookupClient();
        services.feedback = &feedback();
        services.downloadSettings = [this] { return lookupSettings(this); };
        return std::make_unique<LocationProvider>(services);
    });
    s.add<InventoryProvider>(
        [this] { return std::make_unique<InventoryProvider>(feedback(), *m_api); });
    s.add<SettingProvider>([this] {
        auto settings = std::make_unique<SettingProvider>(m_api.get(), m_values.appSettings,
                                                          &feedback(), m_values.connectivitySource);
        // A download brings the cart's currency up to date.
        settings->setCurrencyUpdater([this] { return updateCurrency(&get<OrderProvider>()); });
        return settings;
    });
    s.add<DataSyncProgress>([] { return std::make_unique<DataSyncProgress>(); });
    s.add<PriceOverrideProvider>([this] {
        return std::make_unique<PriceOverrideProvider>(feedback(), *m_api, get<OrderProvider>());
    });
}

// The refresh's stages that other state objects carry out.
void MyApp::wireRefreshStages(CatItemProvider& catalogue) {
    // The stages capture the root and look their objects up when they run. Wiring them therefore
    // makes no state object, and each run starts a new task.
    catalogue.setStageAction(RefreshStage::tables, [this] { return refreshTables(this); });
    catalogue.setStageAction(RefreshStage::customers, [this] { return refreshCustomers(this); });
    catalogue.setStageAction(RefreshStage::merchantProfile,
                             [this] { return refreshMerchantProfile(this); });
    catalogue.setStageAction(RefreshStage::paymentOptions,
                             [this] { return reloadPaymentOptions(&get<OrderProvider>()); });
    catalogue.setStageAction(RefreshStage::settings, [this] { return refreshSettings(this); });
}

namespace {

// The automatic prints load the order as it stands, leaving it unviewed and without the popup,
// and print the order that this load returned.
QCoro::Task<std::optional<model::OrderDataModel>> loadOrderForAutoPrint(AllOrdersProvider* orders,
                                                                        QString orderId) {
    co_return co_await orders->getNonPosOrderDetailsForCashier(nullptr, std::move(orderId), false,
                                                               false);
}

} // namespace

AutoPrint& MyApp::autoPrint() {
    if (!m_autoPrint) {
        // A plain pointer is enough for the loader, because the destructor drops m_autoPrint
        // before it clears the state objects.
        AllOrdersProvider* orders = &get<AllOrdersProvider>();
        m_autoPrint =
            std::make_unique<AutoPrint>(get<PrinterProvider>(), [orders](QString orderId) {
                return loadOrderForAutoPrint(orders, std::move(orderId));
            });
    }
    return *m_autoPrint;
}

// The reader captures the settings object and not the root, so it depends only on the object that
// start-up owns.
std::function<bool()> MyApp::offlineModeReader() const {
    AppSettingsProvider* settings = m_values.appSettings;
    return [settings] { return settings->isOfflineMode(); };
}

// The order inside matters: the window gets its size and layout, then the navigator is made, then
// the services that reach the screens are installed, and Home comes last.
void MyApp::buildFrame() {
    m_window->setWindowTitle(QString::fromLatin1(kWindowTitle));
    m_window->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Child widgets inherit the locale and the palette of the window unless they set their own, so
    // both are set once here, before any page exists.
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kWhite));
    palette.setColor(QPalette::Base, QColor::fromRgba(kWhite));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(kPrimaryBlue));
    palette.setColor(QPalette::HighlightedText, QColor::fromRgba(kWhite));
    palette.setColor(QPalette::Link, QColor::fromRgba(kPrimaryBlue));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    // Has to come before Home is made. Its first choice of screen depends on the width, and this
    // way it starts from a window 1280 wide and not from a default size.
    m_window->resize(1280, 800);

    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the width it is given: each page picks its phone or desktop form from
    // that width, so a page's desktop form (or a page under the current one) must not hold the
    // window wider than a phone.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_navigator = new Navigator(m_window.get());
    layout->addWidget(m_navigator);
    // m_navigator must be set by now: navigator() dereferences it, and the phone-order factory,
    // which runs just below, calls it.
    installPlacementScreens(*this);
    installCustomerServices(*this);
    // Phone-order locks left behind by an earlier run are given back from the start.
    get<PhoneOrderProvider>();
    // Made inside the window, so that its first decision sees the window's width.
    m_home = new Home(*this, m_values.isSignedIn, m_values.merchantKey, m_navigator);
    // Looked up once and kept in the listener's callback, so the display manager has to outlive
    // the window's pages.
    CustomerDisplayManager* display = &customerDisplay();
    auto* displaySync = new view::CustomerDisplaySyncListener(
        m_home, &get<OrderProvider>(),
        [display](const CustomerDisplayCartData& data) { display->sendCartUpdate(data); });
    // Home is handed to the listener and the listener to the guard, and it is the guard that goes
    // on the navigator. The navigator's bottom page is thus not m_home itself; code that wants
    // Home asks home() for it.
    m_navigator->push(new view::VoucherOfflineGuard(displaySync, &get<ConnectivityProvider>(),
                                                    voucherGuardHooks(*this)));
}

// The constructor does not show the window, so start-up can finish its own work before calling
// this.
void MyApp::show() {
    m_window->show();
}

} // namespace app

#include "moc_my_app.cpp"
