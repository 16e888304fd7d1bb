/*
 * Checks the base address rule on its own, then drives the merchant key and login pages through
 * real button clicks and key presses. A page test builds a LoginFixture, a Navigator and then a
 * page from contextFor(), in that order, because the page works through pointers and callbacks
 * into the first two and has to be destroyed before them. Results are read from the outside:
 * messages, sounds and popups from the fixture's feedback, requests from the fake back end, stored
 * values from LocalDatabase, and page changes from the Navigator.
 */
#include "data/shared_pref_helper.h"
#include "login_fixture.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/login/base_address.h"
#include "test_registry.h"
#include "ui/custom_input.h"
#include "view/login/add_merchant_key_page.h"
#include "view/login/login_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using feedback::Sound;
using logintest::LoginFixture;
using testsupport::FakeReply;

namespace {

// Where the pages hand over: the page that replaced them, and the home screens opened.
struct Navigator {
    // Owns the page that was handed over. The page under test is never put here; each test holds
    // it itself, so it survives its own click handler when it asks to be replaced.
    std::unique_ptr<QWidget> current;
    QList<HomeScreen> homes;
};

// The context carries raw pointers into the fixture, and both callbacks capture nav by reference,
// so f and nav must outlive any page built from it. The tests here leave links at null.
AuthPagesContext contextFor(LoginFixture& f, Navigator& nav,
                            ConnectivityProvider* links = nullptr) {
    AuthPagesContext c;
    c.appSettings = f.appSettings.get();
    c.connectivity = links;
    c.api = &f.api;
    c.login = f.login.get();
    c.feedback = &f.feedback;
    // Takes ownership of next and deletes whatever page was handed over before it.
    c.replacePage = [&nav](QWidget* next) { nav.current.reset(next); };
    c.openHome = [&nav](HomeScreen screen) { nav.homes << screen; };
    return c;
}

// Replaces the whole content of the field in one step, without key events, so surrounding blanks
// arrive exactly as a row gives them.
void type(ui::CustomInput* field, const QString& text) {
    field->lineEdit()->setText(text);
}

} // namespace

class TestBaseAddress : public QObject {
    Q_OBJECT
private slots:
    // The accepted form is a host with an optional port, and nothing else of a URL. The refused
    // rows each break one part of it: 65536 is one above the largest port, 999 is too big for an
    // IPv4 part, and an IPv6 address without brackets leaves it unclear where a port would begin.
    void addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("host") << "pos.example.com" << true;
        QTest::newRow("host and port") << "pos.example.com:8443" << true;
        QTest::newRow("single label") << "localhost" << true;
        QTest::newRow("ipv4 and port") << "192.168.1.20:443" << true;
        QTest::newRow("ipv6 and port") << "[fe80::1]:8443" << true;
        QTest::newRow("scheme") << "https://pos.example.com" << false;
        QTest::newRow("path") << "pos.example.com/pos" << false;
        QTest::newRow("query") << "pos.example.com?x=1" << false;
        QTest::newRow("user info") << "me@pos.example.com" << false;
        QTest::newRow("blank inside") << "pos example.com" << false;
        QTest::newRow("port zero") << "pos.example.com:0" << false;
        QTest::newRow("port too big") << "pos.example.com:65536" << false;
        QTest::newRow("empty port") << "pos.example.com:" << false;
        QTest::newRow("bad ipv4") << "999.1.1.1" << false;
        QTest::newRow("label with underscore") << "pos_till.example.com" << false;
        QTest::newRow("leading hyphen") << "-pos.example.com" << false;
        QTest::newRow("empty label") << "pos..example.com" << false;
        QTest::newRow("ipv6 without brackets") << "fe80::1" << false;
    }
    void addresses() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(isValidBaseAddress(address), valid);
    }
};

// Covers what the merchant key page refuses, what it stores and hands on, and how it is filled
// again when the user returns from the login page. The desktop and phone forms share
// MerchantKeyPageBase, so one test body can drive either.
class TestMerchantKeyPage : public QObject {
    Q_OBJECT
private slots:
    // A value made only of blanks counts as missing. The two forms differ in the wording for
    // missing values and in sound: the phone form plays the button sound before the failure sound,
    // the desktop form only the failure sound. A malformed address gives the same message on both.
    void refusals_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<Sound>>("sounds");
        const QString desktopEmpty = "Please add your merchant key and base url to move forward. "
                                     "You cannot login without it.";
        const QString mobileEmpty =
            "Please add your merchant key to move forward. You cannot login without it.";
        QTest::newRow("desktop, no key")
            << false << "  "
            << "pos.example.com" << desktopEmpty << QList<Sound>{Sound::Failure};
        QTest::newRow("desktop, no url") << false << "MK"
                                         << "" << desktopEmpty << QList<Sound>{Sound::Failure};
        QTest::newRow("phone, no url")
            << true << "MK"
            << "   " << mobileEmpty << QList<Sound>{Sound::Button, Sound::Failure};
        QTest::newRow("desktop, url with a path")
            << false << "MK"
            << "pos.example.com/api" << QString(kInvalidBaseAddressMessage)
            << QList<Sound>{Sound::Failure};
        QTest::newRow("phone, url with a scheme")
            << true << "MK"
            << "https://pos.example.com" << QString(kInvalidBaseAddressMessage)
            << QList<Sound>{Sound::Button, Sound::Failure};
    }
    void refusals() {
        QFETCH(bool, mobile);
        QFETCH(QString, key);
        QFETCH(QString, base);
        QFETCH(QString, message);
        QFETCH(QList<Sound>, sounds);
        LoginFixture f;
        Navigator nav;
        std::unique_ptr<view::MerchantKeyPageBase> page;
        if (mobile)
            page = std::make_unique<view::AddMerchantKeyPageMobile>(contextFor(f, nav));
        else
            page = std::make_unique<view::AddMerchantKeyPage>(contextFor(f, nav));
        // The page loads its stored values asynchronously. Typing before that has finished could
        // race with the page filling its own fields.
        QTRY_VERIFY(page->isHydrated());
        type(page->merchantKeyField(), key);
        type(page->baseUrlField(), base);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);

        // Read straight after the click with no waiting, so a refusal has to be complete before
        // the click handler returns.
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.sounds, sounds);
        // A refusal leaves no trace: no page follows, and neither the address nor the key is
        // stored, even when one of the two was acceptable.
        QVERIFY(!nav.current);
        QCOMPARE(LocalDatabase::getBaseUrl(), QString());
        QCOMPARE(logintest::await(LocalDatabase::getMerchantKey()), QString());
    }

    // Both values are stored trimmed and the address is used at once; the login page follows.
    void storesTrimmedValues() {
        LoginFixture f;
        // The fixture has already pointed the API client at the fake back end. Clearing that
        // address means the later comparison passes only if the page sets the new one itself.
        f.api.setBaseAddress({});
        Navigator nav;
        view::AddMerchantKeyPage page(contextFor(f, nav));
        QTRY_VERIFY(page.isHydrated());
        type(page.merchantKeyField(), QStringLiteral("  MK-42  "));
        type(page.baseUrlField(), QStringLiteral(" pos.example.test:8443 "));
        QTest::mouseClick(page.addButton(), Qt::LeftButton);

        // Storing the key is asynchronous, so the login page appears some time after the click.
        // Once it is there, the key and the address are expected in every place that keeps them.
        QTRY_VERIFY(nav.current != nullptr);
        auto* login = qobject_cast<view::LoginPage*>(nav.current.get());
        QVERIFY(login);
        QCOMPARE(login->merchantKey(), QStringLiteral("MK-42"));
        QCOMPARE(f.api.baseAddress(), QStringLiteral("pos.example.test:8443"));
        QCOMPARE(LocalDatabase::getBaseUrl(), QStringLiteral("pos.example.test:8443"));
        QCOMPARE(logintest::await(LocalDatabase::getMerchantKey()), QStringLiteral("MK-42"));
        QCOMPARE(f.appSettings->merchantKey(), QStringLiteral("MK-42"));
        QVERIFY(f.feedback.sounds.isEmpty()); // the desktop page plays no button sound
    }

    // "Edit Merchant Key" goes back to a page that shows what is stored.
    void editShowsStoredValues_data() {
        QTest::addColumn<bool>("mobile");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }
    void editShowsStoredValues() {
        QFETCH(bool, mobile);
        LoginFixture f;
        LocalDatabase::saveBaseUrl(QStringLiteral("pos.example.test"));
        // Awaited so that the key is in the store before any page tries to read it.
        logintest::await(f.appSettings->setMerchantKey(QStringLiteral("MK-7")));
        // Cleared so that the last check shows the address reaching the API client again from the
        // stored copy, with no press of the add button.
        f.api.setBaseAddress({});
        Navigator nav;
        std::unique_ptr<view::LoginPageBase> login;
        if (mobile)
            login = std::make_unique<view::LoginPageMobile>(contextFor(f, nav), "MK-7");
        else
            login = std::make_unique<view::LoginPage>(contextFor(f, nav), "MK-7");
        QTest::mouseClick(login->editMerchantKeyButton(), Qt::LeftButton);
        auto* page = qobject_cast<view::MerchantKeyPageBase*>(nav.current.get());
        QVERIFY(page);
        // The form carries over: the phone login page leads back to the phone key page, and the
        // desktop one to the desktop key page.
        QCOMPARE(page->isMobileForm(), mobile);
        QTRY_VERIFY(page->isHydrated());
        QCOMPARE(page->merchantKeyField()->text(), QStringLiteral("MK-7"));
        QCOMPARE(page->baseUrlField()->text(), QStringLiteral("pos.example.test"));
        QCOMPARE(f.api.baseAddress(), QStringLiteral("pos.example.test"));
    }
};

// Covers when a login is sent, when it is held back, and what the user sees and hears meanwhile.
// Most tests here use the desktop page; the phone page appears only where its handling of Enter
// differs.
class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    void blanksAreRefused_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank user name") << "   "
                                         << "secret";
        QTest::newRow("blank password") << "casey"
                                        << "  ";
    }
    void blanksAreRefused() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        LoginFixture f;
        Navigator nav;
        view::LoginPage page(contextFor(f, nav), "MK-1");
        type(page.usernameField(), username);
        type(page.passwordField(), password);
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("Please enter your username and password to login."));
        QCOMPARE(f.feedback.sounds, (QList<Sound>{Sound::Button, Sound::Failure}));
        // The refusal comes before any loading popup is shown.
        QCOMPARE(f.feedback.popupsShown, 0);
        // Gives the event loop time to deliver a request sent by mistake; without the wait the
        // list could be empty merely because nothing had arrived yet.
        QTest::qWait(50);
        QVERIFY(f.backend.requests().isEmpty());
    }

    // Enter in the password field logs in on the desktop page, and a phone-size window (620 px,
    // tablet for Home) gets the phone-size home.
    void enterLogsInOnDesktop() {
        LoginFixture f;
        // Code 1 in the envelope is the success answer; the test of the second tap uses 2 for a
        // refused login.
        f.backend.setReply("POST", "/login",
                           FakeReply::envelope(1, "Login successful", logintest::userJson()));
        Navigator nav;
        view::LoginPage page(contextFor(f, nav), "MK-1");
        page.resize(620, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        type(page.usernameField(), QStringLiteral("casey"));
        type(page.passwordField(), QStringLiteral("secret"));
        page.passwordField()->lineEdit()->setFocus();
        QTest::keyClick(page.passwordField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(nav.homes, QList<HomeScreen>{HomeScreen::BottomNavBarMobile});
        // One loading popup was opened during the login, and none is left open once the home
        // screen has been asked for.
        QCOMPARE(f.feedback.popupsShown, 1);
        QVERIFY(f.feedback.openPopups.isEmpty());
        // The merchant key given to the page's constructor is what travels as pos_keys in the
        // login request.
        QCOMPARE(f.backend.requestsTo("/login").first().queryValue("pos_keys"), QString("MK-1"));
        // Lets the running login finish before the page and the fixture it uses go out of scope.
        QTRY_VERIFY(!page.isLoggingIn());
    }

    // Same filled fields and same key press as in the desktop test, so the missing popup and
    // request can only come from the phone page not reacting to Enter.
    void phonePageHasNoEnter() {
        LoginFixture f;
        Navigator nav;
        view::LoginPageMobile page(contextFor(f, nav), "MK-1");
        page.resize(400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        type(page.usernameField(), QStringLiteral("casey"));
        type(page.passwordField(), QStringLiteral("secret"));
        page.passwordField()->lineEdit()->setFocus();
        QTest::keyClick(page.passwordField()->lineEdit(), Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(f.feedback.popupsShown, 0);
        QVERIFY(f.backend.requests().isEmpty());
    }

    // A second tap while a login runs sends nothing more.
    void secondTapIgnoredWhileLoggingIn() {
        LoginFixture f;
        // The 300 ms delay keeps the first login unanswered while the second click arrives. The
        // reply's "Try later" is shown to the user with a full stop added.
        f.backend.setReply(
            "POST", "/login",
            FakeReply::envelope(2, "Try later").delayed(std::chrono::milliseconds(300)));
        Navigator nav;
        view::LoginPage page(contextFor(f, nav), "MK-1");
        type(page.usernameField(), QStringLiteral("casey"));
        type(page.passwordField(), QStringLiteral("secret"));
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        QTRY_COMPARE(f.feedback.lastMessage(), QStringLiteral("Try later."));
        QCOMPARE(f.backend.requestsTo("/login").size(), 1);
        QCOMPARE(f.feedback.popupsShown, 1);
    }

    // The password starts hidden. Each press flips both the flag and the echo mode, and plays one
    // button sound, hence two sounds after two presses.
    void eyeTogglesPassword() {
        LoginFixture f;
        Navigator nav;
        view::LoginPage page(contextFor(f, nav), "MK-1");
        QCOMPARE(page.passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(page.eyeButton(), Qt::LeftButton);
        QVERIFY(page.isPasswordVisible());
        QCOMPARE(page.passwordField()->lineEdit()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(page.eyeButton(), Qt::LeftButton);
        QCOMPARE(page.passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(f.feedback.sounds, (QList<Sound>{Sound::Button, Sound::Button}));
    }
};

// The test classes are declared in a .cpp file, so the moc output has to be included after them
// for their meta-objects to be built.
POS_TEST_CLASS(TestBaseAddress)
POS_TEST_CLASS(TestMerchantKeyPage)
POS_TEST_CLASS(TestLoginPage)
#include "tst_auth_pages.moc"
