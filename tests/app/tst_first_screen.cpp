/*
 * Checks two start-up decisions and the page stack with plain inputs, with no window shown. Width,
 * sign-in, merchant key, settings state, retail mode and user type go into decideFirstScreen, and
 * each table row names the one page expected. Command-line arguments go through windowArgumentOf
 * and then windowRoleOf, where whatever is not a well-formed customer display request ends as the
 * main window. The navigator test drives a single stack through push, replace and pop, so its
 * steps depend on their order.
 */
#include "app/first_screen.h"
#include "app/navigator.h"
#include "app/window_role.h"
#include "test_registry.h"

#include <QPointer>
#include <QTest>

using app::FirstScreen;
using app::WindowRole;

// QTest columns carry their values by metatype, which the "expected" column of windowRole_data
// needs for this enum.
Q_DECLARE_METATYPE(WindowRole)

namespace {
// Settings as start-up leaves them: loaded.
app::FirstScreenInput loaded(double width, bool signedIn, const QString& key) {
    // The failed-load flag, retail mode and user type keep their defaults here; decide() fills
    // them from the row.
    app::FirstScreenInput input;
    input.width = width;
    input.isSignedIn = signedIn;
    input.merchantKey = key;
    input.settingsLoaded = true;
    return input;
}
} // namespace

// QTest runs each private slot as a test and pairs it by name with its _data slot, so decide_data
// feeds decide: renaming one without the other leaves the test without its rows.
class TestFirstScreen : public QObject {
    Q_OBJECT
private slots:
    void decide_data() {
        // Rows must stream their values in this column order and with these exact types. A width
        // is written 950.0 because an int would not match the double column.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("settingsLoaded");
        QTest::addColumn<bool>("loadFailed");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<FirstScreen>("expected");

        const QString k = QStringLiteral("MK-1");
        // Widths at each border.
        QTest::newRow("950 desktop, fresh machine")
            << 950.0 << false << "" << true << false << false << "" << FirstScreen::MerchantKey;
        // Both sides of 950 expect the same page; the mobile pages begin below 600, as the 600 and
        // 599 rows show with Login and LoginMobile.
        QTest::newRow("949 tablet, fresh machine")
            << 949.0 << false << "" << true << false << false << "" << FirstScreen::MerchantKey;
        QTest::newRow("600 tablet, key, signed out")
            << 600.0 << false << k << true << false << false << "" << FirstScreen::Login;
        QTest::newRow("599 phone, key, signed out")
            << 599.0 << false << k << true << false << false << "" << FirstScreen::LoginMobile;
        QTest::newRow("400 phone, fresh machine") << 400.0 << false << "" << true << false << false
                                                  << "" << FirstScreen::MerchantKeyMobile;
        QTest::newRow("300 phone, signed in")
            << 300.0 << true << k << true << false << false << "cashier" << FirstScreen::MobileHome;
        // Below 300 the width outranks the rest: neither a sign-in with a key nor a missing key
        // brings up a page.
        QTest::newRow("299 too narrow, signed in")
            << 299.0 << true << k << true << false << false << "cashier" << FirstScreen::Empty;
        QTest::newRow("299 too narrow, fresh machine")
            << 299.0 << false << "" << true << false << false << "" << FirstScreen::Empty;
        // Signed in: which home.
        QTest::newRow("signed in cashier")
            << 1280.0 << true << k << true << false << false << "cashier" << FirstScreen::Homepage;
        // The user type is matched without regard to case: "Cashier" here and "CASHIER" below both
        // reach the retail home.
        QTest::newRow("retail Cashier, any case") << 1280.0 << true << k << true << false << true
                                                  << "Cashier" << FirstScreen::RetailHomepage;
        // Retail mode alone is not enough; the user must be a cashier too.
        QTest::newRow("retail on, waiter")
            << 1280.0 << true << k << true << false << true << "waiter" << FirstScreen::Homepage;
        QTest::newRow("retail on, tablet cashier") << 700.0 << true << k << true << false << true
                                                   << "CASHIER" << FirstScreen::RetailHomepage;
        // The phone size wins over retail mode: at 400 a retail cashier gets MobileHome, at 700
        // RetailHomepage.
        QTest::newRow("retail on, phone cashier")
            << 400.0 << true << k << true << false << true << "cashier" << FirstScreen::MobileHome;
        // Signed in without a key: no home on any size.
        QTest::newRow("signed in, no key, desktop")
            << 1280.0 << true << "" << true << false << false << "cashier"
            << FirstScreen::MerchantKey;
        QTest::newRow("signed in, no key, phone") << 400.0 << true << "" << true << false << false
                                                  << "cashier" << FirstScreen::MerchantKeyMobile;
        // Settings still loading: the desktop waits, the phone size does not.
        QTest::newRow("loading, desktop")
            << 1280.0 << true << k << false << false << false << "" << FirstScreen::Loading;
        // The tablet size waits as the desktop does, even with no key and nobody signed in.
        QTest::newRow("loading, tablet, fresh")
            << 700.0 << false << "" << false << false << false << "" << FirstScreen::Loading;
        QTest::newRow("loading, phone, signed in")
            << 400.0 << true << k << false << false << false << "" << FirstScreen::MobileHome;
        // The settings could not be loaded: a page the person can act on, never a home.
        QTest::newRow("load failed, desktop, no key")
            << 1280.0 << true << "" << false << true << false << "" << FirstScreen::MerchantKey;
        // The sign-in does not count when the settings never loaded: with a key the person is sent
        // to Login, without one to MerchantKey.
        QTest::newRow("load failed, desktop, key")
            << 1280.0 << true << k << false << true << false << "" << FirstScreen::Login;
        QTest::newRow("load failed, phone, key")
            << 400.0 << true << k << false << true << false << "" << FirstScreen::LoginMobile;
        // A failure matters only while nothing is loaded. Here both flags are true, and the
        // settings already loaded still lead to the home.
        QTest::newRow("refresh failed after a load")
            << 1280.0 << true << k << true << true << false << "cashier" << FirstScreen::Homepage;
    }
    void decide() {
        QFETCH(double, width);
        QFETCH(bool, signedIn);
        QFETCH(QString, key);
        QFETCH(bool, settingsLoaded);
        QFETCH(bool, loadFailed);
        QFETCH(bool, retail);
        QFETCH(QString, userType);
        QFETCH(FirstScreen, expected);
        app::FirstScreenInput input = loaded(width, signedIn, key);
        // Replaces the true set by loaded(), so that the loading and load-failed rows take effect.
        input.settingsLoaded = settingsLoaded;
        input.settingsLoadFailed = loadFailed;
        input.isRetailMode = retail;
        input.userType = userType;
        // Comparing names rather than enum values makes a failed row print which page came and
        // which was expected.
        QCOMPARE(app::firstScreenName(app::decideFirstScreen(input)),
                 app::firstScreenName(expected));
    }

    void windowRole_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<WindowRole>("expected");
        const QString exe = QStringLiteral("mirtavo-pos");
        const QString option = QString::fromLatin1(app::kWindowArgumentOption);
        QTest::newRow("no argument") << QStringList{exe} << WindowRole::Main;
        QTest::newRow("display") << QStringList{exe, option, R"({"role": "customer_display"})"}
                                 << WindowRole::CustomerDisplay;
        // Option and value may also come as one argument joined by "=", and a further field such
        // as "x" does not disturb the role.
        QTest::newRow("display, joined form")
            << QStringList{exe, option + R"(={"role":"customer_display","x":1})"}
            << WindowRole::CustomerDisplay;
        QTest::newRow("empty text") << QStringList{exe, option, ""} << WindowRole::Main;
        QTest::newRow("option without value") << QStringList{exe, option} << WindowRole::Main;
        QTest::newRow("not JSON") << QStringList{exe, option, "customer_display"}
                                  << WindowRole::Main;
        // The right text inside an array does not count; the role must be a text under "role" in
        // an object.
        QTest::newRow("JSON array")
            << QStringList{exe, option, R"(["customer_display"])"} << WindowRole::Main;
        QTest::newRow("object without role")
            << QStringList{exe, option, R"({"kind":"customer_display"})"} << WindowRole::Main;
        QTest::newRow("role not a text")
            << QStringList{exe, option, R"({"role":1})"} << WindowRole::Main;
        QTest::newRow("another role")
            << QStringList{exe, option, R"({"role":"kiosk"})"} << WindowRole::Main;
        // The first argument is the program's own name and is skipped, even when it reads like a
        // valid option.
        QTest::newRow("the program's own name")
            << QStringList{option + R"(={"role":"customer_display"})"} << WindowRole::Main;
    }
    void windowRole() {
        QFETCH(QStringList, arguments);
        QFETCH(WindowRole, expected);
        QCOMPARE(app::windowRoleOf(app::windowArgumentOf(arguments)), expected);
    }
};

class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    // Replacing frees the page it replaces; the first page is never popped.
    void pushReplacePop() {
        app::Navigator navigator;
        auto* first = new QWidget;
        navigator.push(first);
        // With one page on the stack pop refuses, returns false and leaves that page current.
        QVERIFY(!navigator.pop());
        QCOMPARE(navigator.currentPage(), first);

        auto* second = new QWidget;
        navigator.push(second);
        QCOMPARE(navigator.currentPage(), second);
        // A QPointer turns null when its widget is destroyed, so the deletion can be seen without
        // touching freed memory.
        QPointer<QWidget> replaced(second);
        auto* third = new QWidget;
        navigator.replace(third);
        // Replace swaps the top page and adds none: first and second become first and third, still
        // a depth of 2.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.currentPage(), third);
        // Waits while the event loop runs, so a deletion put off until control returns to the loop
        // passes as well.
        QTRY_VERIFY(replaced.isNull());

        QVERIFY(navigator.pop());
        QCOMPARE(navigator.currentPage(), first);
        QCOMPARE(navigator.depth(), 1);
    }
};

POS_TEST_CLASS(TestFirstScreen)
POS_TEST_CLASS(TestNavigator)
#include "tst_first_screen.moc"
