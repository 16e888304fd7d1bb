// The phone orders as the root wires them: the uploads leave the cart open in the cart panel,
// Proceed opens the root's customer form only for a cart without a customer, and the address
// lookup's host as start-up gives it.
#include "api/api_client.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "sample_cart_line.h"
#include "test_registry.h"

#include <QTest>

using apptest::AppFixture;
using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// A phone-order cart of one line kept on this device, loaded into the root's cart.
void loadPhoneCart(OrderProvider& order, const QString& id, const QString& status) {
    model::CartHeaderSnapshot header;
    header.localCartId = id;
    header.isPhoneOrder = true;
    header.orderCategory = QStringLiteral("phone");
    header.orderType = QStringLiteral("pickup");
    header.status = status;
    QList<model::CartItem> lines{synctest::flatWhiteLine()};
    LocalDatabase::saveCartSnapshot(header, lines);
    QVERIFY(order.loadCartLocally(id));
}

} // namespace

class TestPhoneWiring : public QObject {
    Q_OBJECT
private slots:
    // The root's upload of pending phone orders never takes the one open in the root's cart.
    void uploadLeavesTheOpenCart() {
        AppFixture f;
        FakeBackend backend;
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, false, links);
        loadPhoneCart(root->get<OrderProvider>(), QStringLiteral("open-1"),
                      QStringLiteral("phone_order_pending"));
        backend.setReply("POST", "/sync_offline_request_phoneorder",
                         FakeReply::envelope(1, QStringLiteral("ok")));
        apptest::await(root->get<OfflineSyncProvider>().syncPhoneOrders());
        QCOMPARE(backend.requestsTo("/sync_offline_request_phoneorder").size(), 0);
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("open-1")).has_value());
    }

    // Proceed in queued mode: the customer form opens only when no customer with a phone is
    // known; with one, the order is kept on this device at once.
    void proceedOpensTheFormOnlyWithoutACustomer_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("form");
        QTest::newRow("no customer") << "" << true;
        QTest::newRow("customer without a phone") << "no phone" << true;
        QTest::newRow("customer with a phone") << "0400 111 222" << false;
    }
    void proceedOpensTheFormOnlyWithoutACustomer() {
        QFETCH(QString, customer);
        QFETCH(bool, form);
        AppFixture f;
        FakeBackend backend;
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        AppSettingsProvider settings;
        apptest::await(settings.load());
        settings.setIsOfflineMode(true);
        apptest::ScriptedLinks links;
        auto root = apptest::rootOn(backend, settings, false, links);
        root->window()->resize(1280, 800);
        root->show();
        loadPhoneCart(root->get<OrderProvider>(), QStringLiteral("cart-1"),
                      QStringLiteral("active"));
        if (!customer.isEmpty()) {
            model::PhoneCustomerOfflineModel known;
            known.name = QStringLiteral("Ada Lovelace");
            if (customer != QLatin1String("no phone"))
                known.phone = customer;
            root->get<CustomerInfoProvider>().setPhoneCustomerOfflineData(known);
        }
        apptest::await(root->get<PhoneOrderProvider>().phoneOrderHandlerOnCartProcessOnTap());
        QTest::qWait(50);
        QCOMPARE(root->window()->findChild<QWidget*>(QStringLiteral("addCustomerPopup")) != nullptr,
                 form);
        QCOMPARE(LocalDatabase::getPendingPhoneOrderCarts().size(), form ? 0 : 1);
        QCOMPARE(root->get<OrderProvider>().onlineCartItems().isEmpty(), !form);
        QVERIFY(backend.requests().isEmpty());
    }

    // The address lookup asks the service's public host unless start-up names another; only an
    // explicit empty host switches lookups off.
    void addressLookupHost_data() {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("host");
        QTest::newRow("not given") << std::optional<QString>() << "maps.googleapis.com";
        QTest::newRow("another host")
            << std::optional<QString>(QStringLiteral("127.0.0.1:8443")) << "127.0.0.1:8443";
        QTest::newRow("empty") << std::optional<QString>(QString()) << "";
    }
    void addressLookupHost() {
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, host);
        AppFixture f;
        FakeBackend backend;
        apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        LocalDatabase::saveBaseUrl(backend.baseAddress());
        app::StartupOptions options;
        options.extraCaCertificates = {FakeBackend::caCertificate()};
        if (given)
            options.addressLookupHost = *given;
        apptest::ScriptedLinks links;
        app::MainProcess process(options, {QStringLiteral("mirtavo-pos")}, &links);
        apptest::await(process.start());
        QVERIFY(process.root());
        const api::ApiClient* lookup = process.root()->addressLookupClient();
        QCOMPARE(lookup ? lookup->baseAddress() : QString(), host);
    }
};

POS_TEST_CLASS(TestPhoneWiring)
#include "tst_phone_wiring.moc"
