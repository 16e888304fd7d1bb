/*
 * Runs logins against a fake back end and checks what each one leaves behind: message, colour,
 * sound, popup, stored user, signed-in flag and opened screen. A LoginFixture supplies the back
 * end, the feedback recorder and the providers, and contextFor adds the callbacks that a login
 * needs. A test sets its replies first, awaits the login and then inspects the fixture. The
 * settings download that follows a successful login is not awaited, so tests that look at it wait
 * for its request.
 */
#include "data/shared_pref_helper.h"
#include "login_fixture.h"
#include "platform/device_info.h"
#include "providers/app_settings/app_settings_store.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using feedback::Sound;
using logintest::LoginFixture;
using testsupport::FakeReply;

namespace {

const QString kKey = QStringLiteral("MK-9f2c-SECRET");
// The space, the plus and the ampersand all matter in a query string: unescaped, "+" can be read
// as a space and "&" starts a new pair. loginQuery relies on them to show that the value arrives
// unchanged.
const QString kPassword = QStringLiteral("pa ss+word&1");

struct Opened {
    QList<HomeScreen> screens;
};

// Opens the loading popup itself, so each call leaves one popup for the login to close; tests
// check that through openPopups. The context keeps a reference to opened, which must therefore
// outlive the login.
LoginContext contextFor(LoginFixture& f, Opened& opened, bool mobile = false) {
    LoginContext context;
    context.popup = f.feedback.showLoadingPopup();
    context.isMobileWindow = [mobile] { return mobile; };
    context.openHome = [&opened](HomeScreen screen) { opened.screens << screen; };
    return context;
}

// A store whose user record cannot be written: the failure between the reply and the sign-in.
class FailingUserStore : public AppSettingsStore {
public:
    QCoro::Task<void> saveUserDetails(model::UserDetailsModel) override {
        throw std::runtime_error("disk full");
        // Not reached, but co_return is what makes this function a coroutine: the exception is
        // kept in the task and thrown where it is awaited, instead of straight at the call.
        co_return;
    }
};

} // namespace

class TestLoginProvider : public QObject {
    Q_OBJECT

private slots:
    void replies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");

        QTest::newRow("success") << FakeReply::envelope(1, "Login successful",
                                                        logintest::userJson())
                                 << true << "Successfully Logged In.";
        // The message is the back end's own, whatever "code" says.
        QTest::newRow("another msg") << FakeReply::envelope(2, "Invalid username or password")
                                     << false << "Invalid username or password.";
        // Code 1 is not enough: the text has to match with its capital L. A refusal shows the back
        // end's text with a full stop added, so "login successful" is shown as "login successful."
        QTest::newRow("success text with code 1 but other case")
            << FakeReply::envelope(1, "login successful", logintest::userJson()) << false
            << "login successful.";
        QTest::newRow("500 with an HTML body")
            << FakeReply::raw("<html><body>Internal error</body></html>", "text/html", 500) << false
            << "The server's answer could not be read. Something went wrong while logging in. "
               "Please check internet connectivity & try again.";
        // The body parses here, so the sentence about an unreadable answer is missing; the status
        // 500 still makes it a failure, and "boom" does not reach the user.
        QTest::newRow("500 with a JSON body")
            << FakeReply::json({{"code", 0}, {"msg", "boom"}}, 500) << false
            << "Something went wrong while logging in. Please check internet connectivity & try "
               "again.";
        QTest::newRow("details not an object")
            << FakeReply::envelope(1, "Login successful", testsupport::FakeJson::array()) << false
            << "The server's answer could not be read. Something went wrong while logging in. "
               "Please check internet connectivity & try again.";
        // The details are an object but lack one field, and that has to fail the login as a whole:
        // the test expects an empty stored user, not a partial one.
        QTest::newRow("user record without pos_key")
            << FakeReply::envelope(1, "Login successful",
                                   {{"merchant_id", "501"}, {"name", "casey"}})
            << false
            << "The server's answer could not be read. Something went wrong while logging in. "
               "Please check internet connectivity & try again.";
        QTest::newRow("msg missing") << FakeReply::json({{"code", 1}}) << false
                                     << "The server's answer could not be read. Something went "
                                        "wrong while logging in. Please check internet "
                                        "connectivity & try again.";
    }
    void replies() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        LoginFixture f;
        f.backend.setReply("POST", "/login", reply);
        Opened opened;
        const LoginContext context = contextFor(f, opened);

        logintest::await(f.login->login(context, kKey, kPassword, QStringLiteral("casey")));

        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color,
                 signedIn ? feedback::kSuccessGreen : feedback::kDefaultRed);
        QCOMPARE(f.feedback.sounds.last(), signedIn ? Sound::Success : Sound::Failure);
        QCOMPARE(SharedPrefHelper::getIsSignedIn().value_or(false), signedIn);
        QCOMPARE(opened.screens.size(), signedIn ? 1 : 0);
        // After a failure the stored user has to equal a default-constructed model, so nothing
        // from a rejected reply may be written.
        const auto stored = logintest::await(LocalDatabase::getUserDetails());
        QCOMPARE(stored, signedIn ? logintest::sampleUser() : model::UserDetailsModel{});
        if (signedIn) {
            QCOMPARE(f.appSettings->userDetails(), logintest::sampleUser());
            // The settings download starts after the login without being waited for.
            QVERIFY(f.waitForRequests("/getSettings", 1));
        }
    }

    void unreachableHost() {
        LoginFixture f;
        f.api.setBaseAddress(QStringLiteral("127.0.0.1:%1").arg(logintest::closedPort()));
        Opened opened;
        // The capture has to exist before the login starts, or lines logged early would be missed.
        logintest::LogCapture log;
        logintest::await(
            f.login->login(contextFor(f, opened), kKey, kPassword, QStringLiteral("casey")));
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("The server refused the connection. Something went wrong while "
                                "logging in. Please check internet connectivity & try again."));
        QVERIFY(f.feedback.openPopups.isEmpty());
        QVERIFY(!SharedPrefHelper::getIsSignedIn().value_or(false));
        // Neither the message nor the log quotes the request.
        QVERIFY(!f.feedback.lastMessage().contains(QStringLiteral("127.0.0.1")));
        QVERIFY(!log.all().contains(kKey));
        // Shows that the failure was logged at all; without it an empty log would pass the check
        // for the key.
        QVERIFY(log.all().contains(QStringLiteral("error in catch login: ")));
    }

    // The query, exactly: names, order and values, with the password trimmed and sent intact.
    void loginQuery() {
        LoginFixture f;
        f.backend.setReply("POST", "/login", FakeReply::envelope(2, "No"));
        Opened opened;
        // The outer spaces go and the inner one stays: two leading spaces and one trailing space
        // are cut from the password, and " casey " becomes "casey".
        logintest::await(f.login->login(contextFor(f, opened), kKey,
                                        QStringLiteral("  ") + kPassword + QStringLiteral(" "),
                                        QStringLiteral(" casey ")));
        const auto requests = f.backend.requestsTo("/login");
        QCOMPARE(requests.size(), 1);
        const auto& r = requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.body.isEmpty());
        // Read at run time because it differs between machines; the same name is expected as both
        // device_id and device_uiid.
        const QString computer = platform::getDeviceInfo().computerName;
        const testsupport::FakePairs expected{{"pos_keys", kKey},        {"device_id", computer},
                                              {"device_uiid", computer}, {"username", "casey"},
                                              {"password", kPassword},   {"device_platform", "ios"},
                                              {"code_version", "2.3"}};
        QCOMPARE(r.query, expected);
    }

    // The log of a whole login (success and refusal) carries neither secret.
    void logCarriesNoSecret() {
        LoginFixture f;
        f.backend.enqueueReply("POST", "/login", FakeReply::envelope(2, "Wrong password"));
        f.backend.enqueueReply("POST", "/login",
                               FakeReply::envelope(1, "Login successful", logintest::userJson()));
        // This reply makes the background download fail and log its FAILURE line, which gives the
        // test something definite to wait for.
        f.backend.setReply("GET", "/getSettings", FakeReply::json({{"code", 1}, {"msg", "nope"}}));
        logintest::LogCapture log;
        Opened opened;
        logintest::await(
            f.login->login(contextFor(f, opened), kKey, kPassword, QStringLiteral("casey")));
        logintest::await(
            f.login->login(contextFor(f, opened), kKey, kPassword, QStringLiteral("casey")));
        // Waits for the request and then for its log line, so that the log is searched after the
        // download has written its part too.
        QVERIFY(f.waitForRequests("/getSettings", 1));
        QTRY_VERIFY(log.all().contains(QStringLiteral("[SettingsFetch] FAILURE")));
        QVERIFY(log.all().contains(QStringLiteral("on login")));
        QVERIFY2(!log.all().contains(kPassword), qPrintable(log.all()));
        QVERIFY2(!log.all().contains(kKey), qPrintable(log.all()));
        // This key belongs to the sample user and is what the settings request sends as pos_keys.
        QVERIFY(!log.all().contains(QStringLiteral("PK-secret-77")));
    }

    // The user is stored before "isSignedIn": a failed store leaves the device signed out.
    void failedUserStoreLeavesSignedOut() {
        // Declared before the fixture that receives its address, so it is destroyed after it.
        FailingUserStore store;
        LoginFixture f(&store);
        f.backend.setReply("POST", "/login",
                           FakeReply::envelope(1, "Login successful", logintest::userJson()));
        Opened opened;
        logintest::await(
            f.login->login(contextFor(f, opened), kKey, kPassword, QStringLiteral("casey")));
        QVERIFY(!SharedPrefHelper::getIsSignedIn().value_or(false));
        QVERIFY(opened.screens.isEmpty());
        QVERIFY(f.feedback.openPopups.isEmpty());
        // The exception's own text becomes the first sentence: "disk full", a full stop, then the
        // general login failure text.
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("disk full. Something went wrong while logging in. Please check "
                                "internet connectivity & try again."));
    }

    void homeChoice_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("type");
        QTest::addColumn<HomeScreen>("screen");
        // The phone row sets retail and cashier too, so it shows the mobile window winning over
        // both.
        QTest::newRow("phone") << true << true << "cashier" << HomeScreen::BottomNavBarMobile;
        // The capital C matters: a comparison that needs exactly "cashier" would fail this row.
        QTest::newRow("retail cashier") << false << true << "Cashier" << HomeScreen::RetailHomepage;
        QTest::newRow("retail waiter") << false << true << "waiter" << HomeScreen::Homepage;
        QTest::newRow("cashier, retail off") << false << false << "cashier" << HomeScreen::Homepage;
    }
    void homeChoice() {
        QFETCH(bool, mobile);
        QFETCH(bool, retail);
        QFETCH(QString, type);
        QFETCH(HomeScreen, screen);
        QCOMPARE(chooseHomeScreen(mobile, retail, logintest::sampleUser(type)), screen);
    }
};

POS_TEST_CLASS(TestLoginProvider)
#include "tst_login_provider.moc"
