#include "app/cart_wiring.h"
#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "providers/setting/setting_provider.h"
#include "test_registry.h"
#include "ui/custom_input.h"
#include "view/cart/cart_deps.h"
#include "view/customer/add_customer.h"
#include "view/customer/customer_dropdown.h"
#include "view/login/login_page.h"
#include "view/retail/retail_customer_panel.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using app::FirstScreen;
using apptest::AppFixture;
using apptest::rootOn;
using testsupport::FakeBackend;
using testsupport::FakeJson;
using testsupport::FakeReply;


namespace {

FakeReply settingsReply(const char* currency) {
    return FakeReply::envelope(1, "ok",
                               FakeJson{{"is_fast_order", false},
                                        {"google_api_key", ""},
                                        {"google_default_country", "no"},
                                        {"country_set", "NZ"},
                                        {"currency_code", currency}});
}

} // namespace

// The root and Home talking to a real back end.
class TestRootOnBackEnd : public QObject {
    Q_OBJECT
private slots:
    // The login picks the home by its own width rule (phone size below 650 pixels), and Home
    // shows that choice: a 620-pixel window gets the login page of the desktop and then the
    // phone-size home.
    void loginOpensTheHomeItChose_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<FirstScreen>("home");
        QTest::newRow("620 pixels") << 620 << FirstScreen::MobileHome;
        QTest::newRow("1280 pixels") << 1280 << FirstScreen::Homepage;
    }
    void loginOpensTheHomeItChose() {
        QFETCH(int, width);
        QFETCH(FirstScreen, home);
        AppFixture f;
        FakeBackend backend;
        backend.setReply("POST", "/login",
                         FakeReply::envelope(1, "Login successful",
                                             apptest::user(QStringLiteral("cashier")).toJson()));
        backend.setReply("GET", "/getSettings", settingsReply("&#36;"));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, false, links);
        root->window()->resize(width, 800);
        root->show();
        QTRY_COMPARE(root->home()->currentScreen(), FirstScreen::Login);

        auto* page = qobject_cast<view::LoginPageBase*>(root->home()->currentPage());
        QVERIFY(page);
        page->usernameField()->lineEdit()->setText(QStringLiteral("robin"));
        page->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(root->home()->currentScreen(), home);
        QCOMPARE(backend.requestsTo("/login").size(), 1);
        // The choice stands when the window changes size afterwards.
        root->window()->resize(width + 10, 800);
        QTest::qWait(20);
        QCOMPARE(root->home()->currentScreen(), home);
        // Widened across the phone-size line, the window's own rule takes over.
        if (home == FirstScreen::MobileHome) {
            root->window()->resize(1280, 800);
            QTRY_COMPARE(root->home()->currentScreen(), FirstScreen::Homepage);
        }
    }

    // The cart panels' customer picker comes from the root in the window's form; its add button
    // opens the add-customer page of the same form, and a registration closes that page, not the
    // page a later screen put above it.
    void customerPickerOpensAddCustomer_data() {
        QTest::addColumn<bool>("mobile");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }
    void customerPickerOpensAddCustomer() {
        QFETCH(bool, mobile);
        AppFixture f;
        FakeBackend backend;
        backend.setReply("POST", "/customerRegisters",
                         FakeReply::envelope(1, "Customer added")
                             .delayed(std::chrono::milliseconds(200)));
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, true, links);
        app::Navigator& navigator = root->navigator();
        auto* home = new QWidget;
        navigator.push(home);

        const view::CartDeps deps = app::cartDeps(*root);
        QVERIFY(deps.customerPicker);
        std::unique_ptr<QWidget> picker(deps.customerPicker(home, mobile));
        auto* dropdown = qobject_cast<view::CustomerDropdownBase*>(picker.get());
        QVERIFY(dropdown);
        QCOMPARE(qobject_cast<view::CustomerDropdownMobile*>(picker.get()) != nullptr, mobile);
        QVERIFY(dropdown->addButton()->isEnabled());
        dropdown->addButton()->click();
        QPointer<view::AddCustomerPage> page =
            qobject_cast<view::AddCustomerPage*>(navigator.currentPage());
        QVERIFY(page);
        QCOMPARE(qobject_cast<view::AddCustomerMobile*>(page.data()) != nullptr, mobile);

        page->firstName()->setText(QStringLiteral("Ana"));
        page->email()->setText(QStringLiteral("ana@shop.test"));
        page->pressSave();
        auto* above = new QWidget;
        navigator.push(above);
        QTRY_VERIFY(page.isNull());
        QCOMPARE(backend.requestsTo("/customerRegisters").size(), 1);
        QCOMPARE(navigator.currentPage(), above);
        QVERIFY(navigator.indexOf(home) >= 0);
    }

    // The retail home's "Add Customer" tile, as the root wires it, opens the add-customer page
    // over the home.
    void retailTileOpensAddCustomer() {
        AppFixture f;
        FakeBackend backend;
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        settings.setIsRetailMode(true);
        // The menu is on the device already, so the home stands without a download first.
        SharedPrefHelper::setInitialDataSynced(true);
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, true, links);
        root->window()->resize(1280, 800);
        root->show();
        QTRY_COMPARE(root->home()->currentScreen(), FirstScreen::RetailHomepage);
        view::RetailCustomerPanel* panel = nullptr;
        QTRY_VERIFY((panel = root->home()->findChild<view::RetailCustomerPanel*>()));
        QVERIFY(!qobject_cast<view::AddCustomerPage*>(root->navigator().currentPage()));
        panel->addCustomerTile()->click();
        auto* page = qobject_cast<view::AddCustomerPage*>(root->navigator().currentPage());
        QVERIFY(page);
        QVERIFY(!qobject_cast<view::AddCustomerMobile*>(page));
    }

    // A start with somebody signed in refreshes the POS settings from the back end; a start
    // without does not ask.
    void startRefreshesSettingsOfSignedInUser_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void startRefreshesSettingsOfSignedInUser() {
        QFETCH(bool, signedIn);
        AppFixture f;
        FakeBackend backend;
        backend.setReply("GET", "/getSettings", settingsReply("&pound;"));
        // The sign-out case gets the login page, which must not ask either.
        apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        LocalDatabase::saveBaseUrl(backend.baseAddress());
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        SharedPrefHelper::setIsSignedIn(signedIn);
        // The first download after that sign-in is done: only the start's refresh asks.
        SharedPrefHelper::setInitialDataSynced(signedIn);

        app::StartupOptions options;
        options.extraCaCertificates = {FakeBackend::caCertificate()};
        apptest::ScriptedLinks links;
        app::MainProcess process(options, {QStringLiteral("mirtavo-pos")}, &links);
        apptest::await(process.start());

        if (signedIn) {
            QTRY_COMPARE(backend.requestsTo("/getSettings").size(), 1);
            QTRY_VERIFY(LocalDatabase::getPosSettings().has_value());
            QCOMPARE(LocalDatabase::getPosSettings()->currencyCode, QStringLiteral("&pound;"));
            QCOMPARE(backend.requestsTo("/getSettings").first().queryValue("pos_user_id"),
                     QStringLiteral("31"));
        } else {
            QTest::qWait(300);
            QCOMPARE(backend.requestsTo("/getSettings").size(), 0);
            QVERIFY(!LocalDatabase::getPosSettings().has_value());
        }
    }

    // Every download brings the cart's currency sign up to date.
    void downloadUpdatesTheCartCurrency() {
        AppFixture f;
        FakeBackend backend;
        backend.enqueueReply("GET", "/getSettings", settingsReply("&pound;"));
        backend.enqueueReply("GET", "/getSettings", settingsReply("NZ$"));
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, false, links);
        OrderProvider& order = root->get<OrderProvider>();
        SettingProvider& download = root->get<SettingProvider>();

        apptest::await(download.getSettingDetails(SettingsCallContext{root->home(), {}}));
        QCOMPARE(order.currencySymbol(), QStringLiteral("£"));
        apptest::await(download.getSettingDetails(SettingsCallContext{root->home(), {}}));
        QCOMPARE(order.currencySymbol(), QStringLiteral("NZ$"));
        QCOMPARE(backend.requestsTo("/getSettings").size(), 2);
    }
};

POS_TEST_CLASS(TestRootOnBackEnd)
#include "tst_root_backend.moc"
