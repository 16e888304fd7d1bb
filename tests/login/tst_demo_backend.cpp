/*
 * Runs the till's own login, settings and inventory code against the demo back end over TLS on the
 * loopback address, instead of against the fixture's fake. DemoRun starts the server and redirects
 * the fixture's API client to it; signIn() then logs a sample user in and reports the home screens
 * opened. The last test skips the network and calls the settings answer directly.
 */
#include "data/shared_pref_helper.h"
#include "demo_backend.h"
#include "demo_inventory.h"
#include "http_wire.h"
#include "login_fixture.h"
#include "providers/inventory/inventory_provider.h"
#include "test_registry.h"
#include "tls_material.h"

#include <QTest>

using logintest::LoginFixture;

namespace {

// The demo back end on 127.0.0.1 and a till that trusts its certificate.
struct DemoRun {
    // Member order matters here: the certificate is made first, the server is built from it,
    // listening needs both, and the till comes last.
    demobackend::TlsMaterial tls = demobackend::makeTlsMaterial();
    demobackend::DemoBackend demo{demobackend::DemoMerchant::sample(), tls};
    // A failed certificate skips listen() altogether, and a port of 0 means that listening failed.
    // Tests check this flag before they sign in.
    bool listening = tls.valid && demo.listen() != 0;
    LoginFixture f;

    // Replaces the address of the fixture's own fake back end, so requests from the till reach the
    // demo.
    DemoRun() {
        f.api.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        f.api.setBaseAddress(demo.baseAddress());
    }
    // Signs the sample user in; the home screens the sign-in opened.
    QList<HomeScreen> signIn(int user) {
        // The user number is an index into the sample merchant's list and must be within it: 0 is
        // the cashier, 1 the waiter.
        const auto& account = demo.merchant().users.at(user);
        QList<HomeScreen> homes;
        LoginContext context;
        context.popup = f.feedback.showLoadingPopup();
        // Capturing homes by reference is sound because the login is awaited below, before homes
        // goes out of scope.
        context.openHome = [&](HomeScreen screen) { homes << screen; };
        logintest::await(f.login->login(context, demo.merchant().merchantKey, account.password,
                                        account.username));
        return homes;
    }
};

} // namespace

// The demo back end signs the sample users in and serves their settings, through the same code
// the till runs.
class TestDemoBackend : public QObject {
    Q_OBJECT
private slots:
    void signInAndDownloadSettings_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("type");
        QTest::newRow("cashier") << 0 << "cashier";
        QTest::newRow("waiter") << 1 << "waiter";
    }
    void signInAndDownloadSettings() {
        QFETCH(int, user);
        QFETCH(QString, type);
        DemoRun run;
        QVERIFY(run.listening);
        LoginFixture& f = run.f;
        const QList<HomeScreen> homes = run.signIn(user);
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Successfully Logged In."));
        QCOMPARE(f.appSettings->userDetails().type, type);
        QCOMPARE(homes, QList<HomeScreen>{HomeScreen::Homepage});

        const auto maps = logintest::await(f.settings->getSettingDetails({}));
        QVERIFY(f.settings->posSettings().has_value());
        // The second half of the result is the country code that the demo's settings carry.
        QCOMPARE(maps.second, QStringLiteral("NZ"));
        // The demo merchant takes fast orders.
        QVERIFY(f.appSettings->isFastOrderAllowed());
    }

    // The stock check of the till against the demo: one sample item is sold out.
    void inventoryCheck_data() {
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("in stock") << "1501" << true;
        QTest::newRow("sold out") << demobackend::kSoldOutItemId << false;
    }
    void inventoryCheck() {
        DemoRun run;
        QVERIFY(run.listening);
        LoginFixture& f = run.f;
        run.signIn(0);
        InventoryProvider inventory(f.feedback, f.api);
        QFETCH(QString, itemId);
        const InventoryProvider::Result result = logintest::await(
            inventory.checkInventory("7", itemId, "", "5.00|Regular|1", 1, "dinein", "0"));
        QFETCH(bool, allowed);
        // The first half is true for both items; only the second half tells the sold-out one
        // apart.
        QCOMPARE(result, (InventoryProvider::Result{true, allowed}));
    }

    void refusals_data() {
        QTest::addColumn<bool>("rightKey");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong merchant key") << false << true << "Invalid merchant key.";
        QTest::newRow("wrong password") << true << false << "Invalid username or password.";
    }
    // Starts its own server because DemoRun::signIn() can only send correct credentials. Each row
    // spoils one value and keeps the other right, so the message shows which check refused it.
    void refusals() {
        QFETCH(bool, rightKey);
        QFETCH(bool, rightPassword);
        QFETCH(QString, message);
        const auto tls = demobackend::makeTlsMaterial();
        demobackend::DemoBackend demo(demobackend::DemoMerchant::sample(), tls);
        QVERIFY(demo.listen() != 0);
        LoginFixture f;
        f.api.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        f.api.setBaseAddress(demo.baseAddress());
        const auto& account = demo.merchant().users.first();
        LoginContext context;
        logintest::await(f.login->login(
            context, rightKey ? demo.merchant().merchantKey : QStringLiteral("MK-other"),
            rightPassword ? account.password : account.password + "x", account.username));
        QCOMPARE(f.feedback.lastMessage(), message);
        // A flag that was never stored counts as not signed in.
        QVERIFY(!SharedPrefHelper::getIsSignedIn().value_or(false));
    }

    // Settings are served only for a POS key that the back end handed out.
    void settingsNeedThePosKey() {
        const auto merchant = demobackend::DemoMerchant::sample();
        const auto& user = merchant.users.first();
        const demobackend::Pairs good{{"pos_keys", user.posKey},
                                      {"merchant_id", merchant.merchantId},
                                      {"pos_user_id", user.posUserId}};
        QCOMPARE(demobackend::answerGetSettings(merchant, good).body["msg"], "ok");
        demobackend::Pairs wrong = good;
        // Entry 0 is pos_keys, so the order of the pairs above matters. The merchant key is
        // accepted there at login, but settings want the user's own POS key.
        wrong[0].second = merchant.merchantKey;
        QCOMPARE(demobackend::answerGetSettings(merchant, wrong).body["msg"], "Invalid POS key");
    }
};

POS_TEST_CLASS(TestDemoBackend)
#include "tst_demo_backend.moc"
