// The side drawers, the phone-size bottom bar and logout, through the real root: FakeBackend
// over HTTPS, a real SQLite file and the session's credential store.
#include "all_orders_fixture.h"
#include "all_pairs.h"
#include "await_task.h"
#include "catalogue_fixture.h"
#include "demo_printing.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "temp_home.h"
#include "test_registry.h"

#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/signed_in_home.h"
#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "data/shared_pref_helper.h"
#include "database/app_database.h"
#include "database/tables/orders_table.h"
#include "platform/connectivity_source.h"
#include "platform/credential_store.h"
#include "printing/network_print_transport.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/data_sync/data_sync_progress.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "providers/search/retail_search_provider.h"
#include "providers/search/search_provider.h"
#include "providers/table/table_provider.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_texts.h"
#include "view/connectivity/connectivity_restoration_banner.h"
#include "view/connectivity/online_offline_status.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/home/homepage.h"
#include "view/home/sidebar_drawer.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/login/login_page.h"
#include "view/retail/retail_homepage.h"
#include "view/settings/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <algorithm>

using model::Json;
using testsupport::await;
using testsupport::FakeReply;

// Lets a test data column hold a DrawerEntry, as cashierPages needs: QTest keeps column values by
// their meta type. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(view::DrawerEntry)

namespace {

// Twelve characters long, so the masked form in the drawer is eight bullets followed by 5678.
const QString kMerchantKey = QStringLiteral("MK-DEMO-5678");

// Stands in for the device's network state. It starts on Wi-Fi, in line with the
// hasInitialConnection value given to the root, and a test changes it through report().
class ScriptedLinks : public platform::ConnectivitySource {
public:
    QList<platform::LinkKind> current{platform::LinkKind::wifi};
    QList<platform::LinkKind> currentLinks() const override { return current; }
    // The list is stored before the signal goes out, so a slot that asks currentLinks() while
    // handling linksChanged gets the new links and not the old ones.
    void report(const QList<platform::LinkKind>& links) {
        current = links;
        emit linksChanged(links);
    }
};

// Writes a picture only when POS_TEST_OUTPUT names a folder, so an ordinary run leaves no files
// behind.
void saveShot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A signed-in cashier with a stored merchant key, and the root over FakeBackend.
class SignedInRoot {
public:
    // Sets up in the order of a real start: database and credential store, the saved session, the
    // settings, the fake replies, and then the root that uses them all. The credential store gets
    // a fresh UUID in its name, so no two instances share stored keys.
    explicit SignedInRoot(const QString& type = QStringLiteral("cashier"), int width = 1280,
                          bool retail = false, bool dataSynced = true)
        : credentials(std::make_unique<platform::CredentialStore>(
              QStringLiteral("Mirtavo POS drawer test ") +
              QUuid::createUuid().toString(QUuid::WithoutBraces))) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        // LocalDatabase is handed a plain pointer here and this object keeps the ownership, so the
        // destructor has to take the pointer back before the store is deleted.
        LocalDatabase::setCredentialStore(credentials.get());
        await(LocalDatabase::saveMerchantKey(kMerchantKey));
        await(LocalDatabase::saveUserDetails(model::UserDetailsModel{
            "501", "Casey Cashier", type, "PK-DRAWER-1", "casey@shop.test", "31"}));
        SharedPrefHelper::setIsSignedIn(true);
        // A device whose first download after this sign-in is done: the home opens at once.
        SharedPrefHelper::setInitialDataSynced(dataSynced);
        await(settings.load());
        // Comes after load(), so the mode the test asked for is the last one set before the root
        // is built.
        settings.setIsRetailMode(retail);
        app::RootValues values;
        values.appSettings = &settings;
        values.isSignedIn = true;
        values.merchantKey = kMerchantKey;
        values.hasInitialConnection = true;
        values.connectivitySource = &links;
        // The home's own loads find no tables and get the settings, quietly, so that their answers
        // never cover what a test shows.
        for (const QString& path :
             {QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")})
            backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
        // The home starts loading once it is up, so the replies are set before the root is made.
        // One set after that could come too late for the first request.
        backend.setReply("GET", QStringLiteral("/getSettings"),
                         FakeReply::envelope(1, QStringLiteral("ok"),
                                             testsupport::FakeJson{{"is_fast_order", false},
                                                                   {"google_api_key", ""},
                                                                   {"country_set", "NZ"},
                                                                   {"currency_code", "$"}}));
        // The address and the TLS settings come from the same fake back end, so the root's HTTPS
        // requests end there and its certificate is accepted.
        values.baseAddress = backend.baseAddress();
        values.ssl = backend.clientSslConfiguration();
        // Every network printer is the fake one.
        values.printTransportFactory =
            [port = printer.port()](
                const printing::PrintTarget& target) -> std::unique_ptr<printing::PrintTransport> {
            // Only the port is replaced. The address stays the one of the printer record, which is
            // why a test that prints saves its printer with FakePrinter::host().
            return std::make_unique<printing::NetworkPrintTransport>(
                target.address, port, std::chrono::milliseconds(1500));
        };
        root = std::make_unique<app::MyApp>(std::move(values));
        // Resized before it is shown, so the home is chosen for the test's width: 1280 gives the
        // page that shell() returns, 400 the one that bottomBar() returns.
        root->window()->resize(width, 800);
        root->show();
        QCoreApplication::processEvents();
    }
    // The root goes first, while the database and the credential store it may still use are in
    // place. LocalDatabase keeps both in static state, so they are cleared here, or the next test
    // would start with a pointer to a deleted store.
    ~SignedInRoot() {
        root.reset();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }

    // Waits until the home's own start-up loads have answered, so that none of their messages
    // covers what the test shows next.
    void settle() {
        // These three references belong to providers of the root and are read again on each poll
        // below.
        const auto& tables = root->get<TableProvider>();
        const auto& catalogue = root->get<CatItemProvider>();
        const auto& sync = root->get<DataSyncProgress>();
        // The first category request shows that the start-up loads have begun. Without this wait
        // the loading flags could be read before any load had set them, and a home that has not
        // started would look finished.
        QTRY_VERIFY(!backend.requestsTo(QStringLiteral("/loadCategory")).isEmpty());
        QTRY_VERIFY(!tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables() &&
                    !catalogue.isLoadingCategories() && !catalogue.isLoadingItems() &&
                    !sync.isRefreshing());
        // Gives the events queued by the last answers time to run, such as a message shown in
        // response to one.
        QTest::qWait(50);
    }
    // Signs out through the drawer's logout and in again through the login page, with a menu
    // for the first download after that sign-in.
    void signOutAndIn() {
        using cataloguetest::dataReply;
        // The user type is read from the settings while the first user is still signed in, since
        // the logout below empties the user details. The same kind of user therefore signs in
        // again, this time with PK-DRAWER-2.
        backend.setReply(
            "POST", QStringLiteral("/login"),
            FakeReply::envelope(1, QStringLiteral("Login successful"),
                                model::UserDetailsModel{"501", "Casey Cashier",
                                                        settings.userDetails().type, "PK-DRAWER-2",
                                                        "casey@shop.test", "31"}
                                    .toJson()));
        // The second sign-in has to download its data again, so the menu replies are set before
        // the login: one category holding one item, and an empty list for /getAllCategory.
        backend.setReply("GET", QStringLiteral("/loadCategory"),
                         dataReply(testsupport::FakeJson::array(
                             {cataloguetest::categoryJson("1", QStringLiteral("Coffee"))})));
        backend.setReply("GET", QStringLiteral("/loadItemByCategory"),
                         dataReply(testsupport::FakeJson::array(
                             {cataloguetest::itemJson("1", QStringLiteral("Flat white"))})));
        backend.setReply("GET", QStringLiteral("/getAllCategory"),
                         dataReply(testsupport::FakeJson::array()));
        // Calls logout() directly and waits for its result. A false result means the logout was
        // refused, and then there is no login page to go on with.
        QVERIFY(await(root->home()->signedInHome().logout()));
        // The window's width decides which of the two login pages comes up; both are reached
        // through LoginPageBase below.
        QTRY_VERIFY(root->home()->currentScreen() == app::FirstScreen::Login ||
                    root->home()->currentScreen() == app::FirstScreen::LoginMobile);
        auto* page = qobject_cast<view::LoginPageBase*>(root->home()->currentPage());
        QVERIFY(page);
        page->usernameField()->lineEdit()->setText(QStringLiteral("casey"));
        page->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
        // Returns right after the tap. The caller waits for the new home itself, and checks
        // currentTestFailed() first, because a failed QVERIFY in here leaves only this helper.
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    }
    // Null when the current page is something else, such as the phone-size home, a login page or
    // the sync gate. Tests use that to tell which home is on show, and ask again after a sign-in
    // since the page is a new one.
    view::HomeShell* shell() const {
        return qobject_cast<view::HomeShell*>(root->home()->currentPage());
    }
    // The phone-size counterpart of shell(), null at desktop width. The two cannot both be
    // non-null unless one page is of both types, so tests try one and fall back to the other.
    view::BottomNavBarMobile* bottomBar() const {
        return qobject_cast<view::BottomNavBarMobile*>(root->home()->currentPage());
    }
    // Counts by visibility, as a closed layer may stay in the window as a hidden child. After a
    // logout has ended, 0 shows that its loading dialog is gone.
    int visiblePopups() const {
        int n = 0;
        for (auto* layer : root->window()->findChildren<ui::LoadingLayer*>())
            n += layer->isVisible() ? 1 : 0;
        return n;
    }

    // Members are built in this order and destroyed in reverse. The root is last because it holds
    // pointers to settings and links and talks to the back end and the printer, so these must
    // exist before it and outlast it.
    testsupport::TempHome home;
    std::unique_ptr<platform::CredentialStore> credentials;
    testsupport::FakeBackend backend;
    ScriptedLinks links;
    AppSettingsProvider settings;
    testsupport::FakePrinter printer;
    std::unique_ptr<app::MyApp> root;
};

// Stores a pickup order with the status "queued" in the local database. Nothing is sent at this
// point; the logout tests rely on the sign-out finding it and posting it to /sync_offline_request.
void queueOrder(const QString& id) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = id;
    order.orderType = QStringLiteral("pickup");
    order.status = QStringLiteral("queued");
    order.totalWithTax = QStringLiteral("12.50");
    order.payload = Json{{"merchant_id", "501"},
                         {"pos_user_id", "31"},
                         {"pos_keys", ""},
                         {"grand_total", "12.5"},
                         {"items", Json::array()}};
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

// Where `apiPath` was first asked among the requests, -1 when never.
int firstRequestTo(const testsupport::FakeBackend& backend, const QString& apiPath) {
    // The index counts over all requests recorded since the last clearRequests(), so the results
    // for two paths can be compared to tell which was asked first.
    const QList<testsupport::RecordedRequest> requests = backend.requests();
    for (int i = 0; i < requests.size(); ++i)
        if (requests[i].apiPath == apiPath)
            return i;
    return -1;
}

// Keeps the order of the rows, so comparing the result with an expected list checks the sequence
// as well as the titles.
QStringList titles(const QList<view::DrawerRow>& rows) {
    QStringList out;
    for (const auto& row : rows)
        out.append(row.title);
    return out;
}

// A desktop and a phone-size window: the drawer each opens differs.
void addWindowWidths() {
    // The two widths lie on either side of the 650 px line between the desktop and the phone-size
    // home.
    QTest::addColumn<int>("width");
    QTest::newRow("desktop") << 1280;
    QTest::newRow("phone") << 400;
}

} // namespace

// Checks the rules behind the drawer as plain functions, without a window or a root.
// DrawerScreenTest then covers the same rows as widgets that can be tapped.
class DrawerEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void entriesByTypeAndMode_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QStringList>("expected");
        // Against hospitality mode, retail mode takes "Max home", "Table orders" and "Phone
        // orders" away from a cashier and turns the mode switch round.
        QTest::newRow("cashier, retail") << "cashier" << true << false
                                         << QStringList{"Profile",
                                                        "All orders",
                                                        "Offline orders",
                                                        "Kiosk Setup",
                                                        "Pending carts",
                                                        "Add table",
                                                        "Switch to Hospitality Mode",
                                                        "Settings"};
        // The capital C is deliberate input: the user type is matched whatever its case, so this
        // row gets the full cashier list.
        QTest::newRow("Cashier, hospitality")
            << "Cashier" << false << false << QStringList{"Profile",      "Max home",
                                                          "Table orders", "Phone orders",
                                                          "All orders",   "Offline orders",
                                                          "Kiosk Setup",  "Pending carts",
                                                          "Add table",    "Switch to Retail Mode",
                                                          "Settings"};
        // A waiter gets neither the pages for offline work nor the mode switch. In retail mode,
        // the next row, only "Max home" goes and "Table orders" stays.
        QTest::newRow("waiter, hospitality")
            << "waiter" << false << false
            << QStringList{"Profile", "Max home", "Table orders", "All orders", "Settings"};
        QTest::newRow("waiter, retail")
            << "waiter" << true << false
            << QStringList{"Profile", "Table orders", "All orders", "Settings"};
        // A type that is neither cashier nor waiter still gets phone orders and the mode switch,
        // but not the offline orders, kiosk setup, pending carts or add table rows.
        QTest::newRow("other type")
            << "manager" << false << false
            << QStringList{"Profile",      "Max home",   "Table orders",
                           "Phone orders", "All orders", "Switch to Retail Mode",
                           "Settings"};
        // At phone size the same hospitality cashier loses "Kiosk Setup" and the mode switch, and
        // the home row is spelt "Max Home" with a capital H, which the exact comparison checks.
        QTest::newRow("cashier, phone size")
            << "cashier" << false << true
            << QStringList{"Profile",       "Max Home",   "Table orders",
                           "Phone orders",  "All orders", "Offline orders",
                           "Pending carts", "Add table",  "Settings"};
    }
    void entriesByTypeAndMode() {
        QFETCH(QString, type);
        QFETCH(bool, retail);
        QFETCH(bool, mobile);
        QFETCH(QStringList, expected);
        // The third field stays false in all these rows, which gives the home row its "Max home"
        // title. homeLayoutTitleAndRowColours sets it to true.
        const view::DrawerInput input{
            type, retail, false, mobile ? view::DrawerForm::Mobile : view::DrawerForm::Desktop};
        QCOMPARE(titles(view::drawerRows(input)), expected);
    }

    void homeLayoutTitleAndRowColours() {
        // With the third field true, the second row of the phone-size drawer reads "Home" where
        // entriesByTypeAndMode expects "Max Home".
        view::DrawerInput input{QStringLiteral("cashier"), false, true, view::DrawerForm::Mobile};
        const auto rows = view::drawerRows(input);
        QCOMPARE(rows[1].title, QStringLiteral("Home"));
        // Colours are written as alpha, red, green, blue: 0xFF8BC34A is an opaque green and
        // 0xFFFFFFFF opaque white. The indexes follow the cashier's phone-size order, with table
        // orders third and phone orders fourth.
        QCOMPARE(rows[2].background, 0xFF8BC34Au); // table orders
        QCOMPARE(rows[3].background, 0xFF8BC34Au); // phone orders
        QCOMPARE(rows[0].background, 0xFFFFFFFFu);
        // Only the form changes. Table orders is the third row in both forms, so the same index
        // shows that the green background belongs to the phone-size drawer.
        input.form = view::DrawerForm::Desktop;
        QCOMPARE(view::drawerRows(input)[2].background, 0xFFFFFFFFu);
    }

    void maskedMerchantKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("masked");
        // U+2022 is the bullet that stands for one hidden character, so the masked text is as long
        // as the key. ABCD1234 becomes four bullets and 1234.
        const QChar b(0x2022);
        QTest::newRow("8 characters") << "ABCD1234" << QString(4, b) + "1234";
        QTest::newRow("3 characters") << "XYZ" << QString(3, b);
        // The edge of the rule: with four characters or fewer, showing the last four would give
        // away the whole key, so all of it is hidden.
        QTest::newRow("4 characters") << "WXYZ" << QString(4, b);
        QTest::newRow("empty") << ""
                               << "";
    }
    void maskedMerchantKey() {
        QFETCH(QString, key);
        QFETCH(QString, masked);
        QCOMPARE(view::maskMerchantKey(key), masked);
    }

    // An order kept on the device tells the cashier which page to find it on: a page the
    // cashier's drawer offers, by the name it shows there.
    void savedLocallyNamesADrawerPage_data() {
        // Each factor is listed with its values, and the rows are built from combinations of them.
        // A combination for which the function below returns false is left out.
        testsupport::pairRows(
            {{QStringLiteral("notice"),
              {QStringLiteral("queued order"), QStringLiteral("fast order"),
               QStringLiteral("phone order")}},
             {QStringLiteral("form"), {QStringLiteral("desktop"), QStringLiteral("phone")}},
             {QStringLiteral("mode"), {QStringLiteral("hospitality"), QStringLiteral("retail")}}},
            // Phone orders are taken on the hospitality home only.
            [](const testsupport::PairCase& c) {
                return !(c.is(QStringLiteral("notice"), QStringLiteral("phone order")) &&
                         c.is(QStringLiteral("mode"), QStringLiteral("retail")));
            });
    }
    void savedLocallyNamesADrawerPage() {
        QFETCH(testsupport::PairCase, row);
        const QString notice = row[QStringLiteral("notice")];
        // The texts are taken from OrderProvider's own constants, so a change of wording there is
        // checked against the drawer without touching this test.
        const QString text =
            notice == QLatin1String("queued order") ? OrderProvider::kOrderSavedLocally
            : notice == QLatin1String("fast order") ? OrderProvider::kFastOrderSavedLocally
                                                    : OrderProvider::kPhoneOrderSaved;
        // Captures the words between "from" or "in" and the first " page" after it, leaving out a
        // "the" in front. "in the Offline orders page" gives "Offline orders".
        const QRegularExpressionMatch named =
            QRegularExpression(QStringLiteral("(?:from|in) (?:the )?(.+?) page")).match(text);
        QVERIFY2(named.hasMatch(), qPrintable(text));
        const view::DrawerInput input{
            QStringLiteral("cashier"), row.is(QStringLiteral("mode"), QStringLiteral("retail")),
            false,
            row.is(QStringLiteral("form"), QStringLiteral("phone")) ? view::DrawerForm::Mobile
                                                                    : view::DrawerForm::Desktop};
        // The drawer's rows are worked out for the same form and mode as the notice, since a page
        // may be offered in one and be absent from another.
        const QStringList offered = titles(view::drawerRows(input));
        // Case is ignored because a notice names the page inside a sentence, while the drawer
        // titles differ in their capitals.
        QVERIFY2(offered.contains(named.captured(1), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("\"%1\" names \"%2\"; the drawer offers %3")
                                .arg(text, named.captured(1), offered.join(QStringLiteral(", ")))));
    }

    void tableOrdersGuard() {
        // An empty result means that table orders may be opened. Of the three calls only (false,
        // true) gets that; turning either argument round brings a refusal.
        QVERIFY(view::tableOrdersRefusal(false, true) == std::nullopt);
        QVERIFY(view::tableOrdersRefusal(true, true).has_value());
        QVERIFY(view::tableOrdersRefusal(false, false).has_value());
    }
};

// Taps the real widgets and then looks at the navigator: a page opened from the drawer raises its
// depth by one, and the back button brings it down again.
class DrawerScreenTest : public QObject {
    Q_OBJECT
private slots:
    // The desktop drawer: header, every page's row enabled, "Logout" only while
    // connected.
    void desktopDrawer() {
        SignedInRoot r;
        QVERIFY(r.shell());
        QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
        // Asked for after the tap, because the drawer is not built until its first opening.
        view::SidebarDrawer* drawer = r.shell()->drawer();
        QVERIFY(r.shell()->drawerHost()->isOpen());
        // The drawer takes the window's width divided by 2.5, here 1280 / 2.5 = 512 px.
        QCOMPARE(drawer->width(), int(1280 / 2.5));
        QCOMPARE(drawer->nameLabel()->text(), QStringLiteral("Casey Cashier"));
        // Eight bullets for the first eight of the key's twelve characters, then the last four as
        // they are.
        QCOMPARE(drawer->merchantKeyLabel()->text(),
                 QStringLiteral("Merchant key: ") + QString(8, QChar(0x2022)) + "5678");
        QVERIFY(drawer->item(view::DrawerEntry::Profile)->isEnabled());
        QVERIFY(drawer->item(view::DrawerEntry::KioskSetup)->isEnabled());
        QVERIFY(drawer->item(view::DrawerEntry::PhoneOrders)->isEnabled());
        QVERIFY(drawer->logoutButton());
        saveShot(r.root->window(), QStringLiteral("drawer-desktop"));

        r.links.report({platform::LinkKind::none});
        // logoutButton() is null while the device is offline. The drawer is asked of the shell on
        // each poll, so the check also holds if it was rebuilt for the new connection state.
        QTRY_VERIFY(!r.shell()->drawer()->logoutButton());
        r.links.report({platform::LinkKind::ethernet});
        QTRY_VERIFY(r.shell()->drawer()->logoutButton());

        // Profile opens its page above the home.
        const int depth = r.root->navigator().depth();
        // The depth just before the tap is the reference, so the test does not depend on how many
        // pages the home itself stands on.
        QTest::mouseClick(r.shell()->drawer()->item(view::DrawerEntry::Profile), Qt::LeftButton);
        QCOMPARE(r.root->navigator().depth(), depth + 1);
        QVERIFY(!r.shell()->drawerHost()->isOpen());
        // The profile page's bar has the page pill, without the home's refresh control.
        auto* bar = r.root->navigator().currentPage()->findChild<ui::AppBar*>();
        QVERIFY(bar);
        // Searched inside the page's own bar, since the home underneath is still in the window and
        // has a pill of its own.
        auto* pill = bar->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(pill);
        QVERIFY(!pill->refreshButton() && !pill->spinner());
    }

    // The root's guard takes a voucher off the till's own cart when the connection goes, and says
    // so; the stored cart follows.
    void connectionLossClearsLocalVoucher() {
        SignedInRoot r;
        // The start-up loads finish first, so that no answer of theirs reaches the order or the
        // messages while the voucher is being applied.
        r.settle();
        auto& order = r.root->get<OrderProvider>();
        // The code goes into the voucher field before the call, which is given nothing but the
        // order amount.
        order.setVoucherController(QStringLiteral("SAVE10"));
        // The numbers fit together: a voucher of 10 percent on the amount of 20 passed below gives
        // the discount of 2.
        testsupport::FakeJson details = {{"can_use", 1},
                                         {"discount_amount", 2},
                                         {"voucher",
                                          {{"voucher_id", 41},
                                           {"voucher_name", "SAVE10"},
                                           {"voucher_type", "percentage"},
                                           {"amount", 10}}}};
        r.backend.setReply("POST", QStringLiteral("/applyVoucher_offline"),
                           FakeReply::envelope(1, QStringLiteral("Voucher is valid"), details));
        const auto voucher = await(order.applyVoucherOfflineCashierOnly(20));
        // Both the returned voucher and the provider's own state are checked, since the connection
        // loss below has to clear a voucher that was really there.
        QVERIFY(voucher.has_value());
        QVERIFY(order.appliedVoucher().has_value());

        r.links.report({platform::LinkKind::none});
        QTRY_VERIFY(!order.appliedVoucher().has_value());
        // The discount has to be present and zero. A missing value would become -1 and fail.
        QCOMPARE(order.orderTotalModel().lessVoucher.value_or(-1), 0.0);
        auto* snack = r.root->window()->findChild<QLabel*>(QStringLiteral("voucherSnackBar"));
        QVERIFY(snack);
        // The snack bar's label may exist before it is needed, so finding it is not enough; it has
        // to become visible.
        QTRY_VERIFY(snack->isVisible());
    }

    // A start builds no drawer, which is not on show; the first tap on the menu builds it, for the
    // user signed in now, and shows it.
    void drawerIsBuiltOnItsFirstOpening_data() { addWindowWidths(); }
    void drawerIsBuiltOnItsFirstOpening() {
        QFETCH(int, width);
        SignedInRoot r(QStringLiteral("cashier"), width);
        QWidget* screen = r.root->home()->currentPage();
        // The menu button of whichever home this width gives; the rest of the test is the same for
        // both.
        QToolButton* menu = r.shell() ? r.shell()->menuButton() : r.bottomBar()->menuButton();
        QVERIFY(menu);
        // Looks in the widget tree and not through drawer(), so the question itself cannot bring a
        // drawer into being.
        QVERIFY(!screen->findChild<view::SidebarDrawer*>());
        QTest::mouseClick(menu, Qt::LeftButton);
        const QList<view::SidebarDrawer*> drawers = screen->findChildren<view::SidebarDrawer*>();
        // Exactly one: a tap that built a second drawer beside the first would be counted here.
        QCOMPARE(drawers.size(), 1);
        QVERIFY(drawers.first()->isVisible());
        QCOMPARE(drawers.first()->nameLabel()->text(), QStringLiteral("Casey Cashier"));
        QVERIFY(drawers.first()->item(view::DrawerEntry::Settings));
    }

    // "Settings" opens the settings page above the home, at desktop and phone widths, with the
    // page bar's pill; the home's top bar has the pill with its refresh control.
    void settingsFromTheDrawer_data() { addWindowWidths(); }
    void settingsFromTheDrawer() {
        QFETCH(int, width);
        SignedInRoot r(QStringLiteral("cashier"), width);
        view::DrawerHost* host = r.shell() ? r.shell()->drawerHost() : r.bottomBar()->drawerHost();
        QVERIFY(host);
        auto* homePill = r.root->home()->currentPage()->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(homePill);
        // Either of the two proves that the pill has its refresh control, as the spinner may be on
        // show in place of the button while the home is loading.
        QVERIFY(homePill->refreshButton() || homePill->spinner());
        // Opens the drawer through its host and not by a tap. The entry can be fetched only after
        // this, since the first opening builds the drawer.
        host->open();
        view::SidebarMenuItem* entry = host->drawer()->item(view::DrawerEntry::Settings);
        QVERIFY(entry && entry->isEnabled());
        const int depth = r.root->navigator().depth();
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(r.root->navigator().depth(), depth + 1);
        auto* page = qobject_cast<view::Settings*>(r.root->navigator().currentPage());
        QVERIFY(page);
        // A tap on an entry closes the drawer as well as opening the page, so the cashier comes
        // back to a home with nothing over it.
        QVERIFY(!host->isOpen());
        QVERIFY(page->offlineSwitch());
        auto* pagePill = page->appBar()->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(pagePill);
        QVERIFY(!pagePill->refreshButton() && !pagePill->spinner());
        // The page's own back button takes one page off, so the depth is again what it was before
        // the tap.
        QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
        QCOMPARE(r.root->navigator().depth(), depth);
    }

    // Below 650 px: the bottom bar with its drawer, the current tab from BottomBarProvider and
    // the cart badge.
    void phoneBottomBar() {
        SignedInRoot r(QStringLiteral("cashier"), 400);
        view::BottomNavBarMobile* bar = r.bottomBar();
        QVERIFY(bar);
        QCOMPARE(bar->homeTab()->text(), QStringLiteral("Home"));
        QCOMPARE(bar->cartTab()->text(), QStringLiteral("Cart"));
        // isHidden() asks whether the badge itself was hidden, whatever its parents do.
        // !isVisible() would also be true for a badge in a bar that is not on show.
        QVERIFY(bar->cartBadge()->isHidden());
        QTest::mouseClick(bar->cartTab(), Qt::LeftButton);
        // The tap has to reach both sides: the provider, which other code can read and change, and
        // the tab that the bar displays.
        QCOMPARE(r.root->get<BottomBarProvider>().currentIndex(), 1);
        QCOMPARE(bar->shownTab(), 1);
        QTest::mouseClick(bar->homeTab(), Qt::LeftButton);
        QCOMPARE(bar->shownTab(), 0);
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        QCOMPARE(bar->drawer()->form(), view::DrawerForm::Mobile);
        // The phone-size drawer writes a space before the colon; the desktop drawer has "Merchant
        // key: " without it.
        QVERIFY(bar->drawer()->merchantKeyLabel()->text().startsWith(
            QStringLiteral("Merchant key : ")));
        // Phone size has no kiosk row, and item() gives null for an entry the drawer does not
        // have.
        QVERIFY(!bar->drawer()->item(view::DrawerEntry::KioskSetup));
        saveShot(r.root->window(), QStringLiteral("drawer-phone"));
    }

    // "Offline orders", "Pending carts" and "Phone orders" open their pages above the home at both
    // widths (the phone orders page in the window's size); the back arrow returns to the home.
    void cashierPages_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<view::DrawerEntry>("entry");
        // The page is named by its exact class, as a cast would also accept a class derived from
        // the expected one.
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("offline orders, desktop")
            << 1280 << view::DrawerEntry::OfflineOrders << QByteArray("view::OfflineOrdersPage");
        QTest::newRow("offline orders, phone")
            << 400 << view::DrawerEntry::OfflineOrders << QByteArray("view::OfflineOrdersPage");
        QTest::newRow("pending carts, desktop")
            << 1280 << view::DrawerEntry::PendingCarts << QByteArray("view::PendingCartsPage");
        QTest::newRow("pending carts, phone")
            << 400 << view::DrawerEntry::PendingCarts << QByteArray("view::PendingCartsPage");
        // Of the three pages only phone orders has a class of its own for phone size; the other
        // two use the same class at both widths.
        QTest::newRow("phone orders, desktop")
            << 1280 << view::DrawerEntry::PhoneOrders << QByteArray("view::PhoneOrdersPage");
        QTest::newRow("phone orders, phone")
            << 400 << view::DrawerEntry::PhoneOrders << QByteArray("view::PhoneOrderPageMobile");
    }
    void cashierPages() {
        QFETCH(int, width);
        QFETCH(view::DrawerEntry, entry);
        QFETCH(QByteArray, page);
        SignedInRoot r(QStringLiteral("cashier"), width);
        view::SidebarDrawer* drawer = nullptr;
        // The same limit as the application's: below 650 px the home has a bottom bar, from 650 px
        // a shell. Each drawer is read after the menu tap that builds it.
        if (width < 650) {
            QVERIFY(r.bottomBar());
            QTest::mouseClick(r.bottomBar()->menuButton(), Qt::LeftButton);
            drawer = r.bottomBar()->drawer();
        } else {
            QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
            drawer = r.shell()->drawer();
        }
        QVERIFY(drawer->item(entry)->isEnabled());
        const int depth = r.root->navigator().depth();
        QTest::mouseClick(drawer->item(entry), Qt::LeftButton);
        QCOMPARE(r.root->navigator().depth(), depth + 1);
        QCOMPARE(QByteArray(r.root->navigator().currentPage()->metaObject()->className()), page);
        auto* bar = r.root->navigator().currentPage()->findChild<ui::AppBar*>();
        QVERIFY(bar);
        // A page bar's pill, without the home's refresh control.
        auto* pill = bar->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(pill);
        QVERIFY(!pill->refreshButton() && !pill->spinner());
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(r.root->navigator().depth(), depth);
    }

    // The home's banner about orders waiting for upload: "Sync Now" opens the phone orders page
    // of the window's size, where Sync is.
    void syncNowOpensPhoneOrders_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("desktop") << 1280 << QByteArray("view::PhoneOrdersPage");
        QTest::newRow("phone") << 400 << QByteArray("view::PhoneOrderPageMobile");
    }
    void syncNowOpensPhoneOrders() {
        QFETCH(int, width);
        QFETCH(QByteArray, page);
        SignedInRoot r(QStringLiteral("cashier"), width);
        view::ConnectivityRestorationBanner* banner = nullptr;
        // The banner may not be built yet when the root is shown. The assignment inside the
        // condition keeps the pointer from the poll that finds it.
        QTRY_VERIFY((banner = r.root->window()->findChild<view::ConnectivityRestorationBanner*>()));
        // Shows the banner directly, so the test needs neither a lost connection nor a stored
        // order.
        banner->setPresent(true);
        QVERIFY(banner->syncNowButton()->isEnabled());
        const int depth = r.root->navigator().depth();
        banner->syncNowButton()->click();
        QCOMPARE(r.root->navigator().depth(), depth + 1);
        QCOMPARE(QByteArray(r.root->navigator().currentPage()->metaObject()->className()), page);
    }
};

// Covers a logout that goes through and the ways it can be refused. Each refusal is held to the
// same end state: a red message, no loading layer left, the home still on show and the stored
// session untouched.
class LogoutTest : public QObject {
    Q_OBJECT
private slots:
    // Pending orders go up first; then the user's data is wiped, the user forgotten in memory,
    // and the login page shown with the merchant key kept.
    void logoutUploadsThenSignsOut() {
        SignedInRoot r;
        queueOrder(QStringLiteral("q1"));
        // The upload has to be answered with success, since the sign-out waits for it and a failed
        // upload keeps the user signed in.
        r.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok")));
        QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
        QTest::mouseClick(r.shell()->drawer()->logoutButton(), Qt::LeftButton);
        QTRY_COMPARE(r.root->home()->currentScreen(), app::FirstScreen::Login);
        // Exactly one upload, and the login page is already up: the order was sent before the
        // local data was wiped, not lost with it.
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
        QVERIFY(LocalDatabase::getLocalOrders(std::nullopt).isEmpty());
        // The flag has to be stored as false; a missing one would not compare equal.
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(false));
        QVERIFY(r.settings.userDetails().name.isEmpty());
        QCOMPARE(r.settings.merchantKey(), kMerchantKey);
        QCOMPARE(r.visiblePopups(), 0);
        saveShot(r.root->window(), QStringLiteral("logged-out"));
    }

    // A refusal closes the loading dialog and shows its text in red for 4 s; nothing changes.
    void refusedLogoutKeepsEverything() {
        SignedInRoot r;
        queueOrder(QStringLiteral("q1"));
        // The back end could not take the upload (a queued order it refuses is its own matter,
        // kept, and holds the sign-out back no more than the others).
        FakeReply paused = FakeReply::envelope(0, QStringLiteral("Sync is paused for maintenance"));
        // The HTTP status marks the upload itself as failed. The envelope still carries the text
        // that the message bar is expected to show.
        paused.status = 503;
        r.backend.setReply("POST", QStringLiteral("/sync_offline_request"), paused);
        // Messages of the start-up loads must be over, since only the current message bar is
        // looked at and one of theirs could stand in its place.
        r.settle();
        QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
        QTest::mouseClick(r.shell()->drawer()->logoutButton(), Qt::LeftButton);
        auto& feedback = r.root->qtFeedback();
        // Tested for null first, because there is no bar until the refusal arrives. The text is
        // part of the wait, so another message does not end it.
        QTRY_VERIFY(feedback.currentMessageBar() &&
                    feedback.currentMessageBar()->text() ==
                        QStringLiteral("Sync is paused for maintenance"));
        QElapsedTimer shown;
        // The clock starts when the bar is first seen, a little after it appeared, so the bar is
        // slightly older than shown.elapsed() says. The limits below leave room for that.
        shown.start();
        QCOMPARE(feedback.currentMessageBar()->text(),
                 QStringLiteral("Sync is paused for maintenance"));
        QCOMPARE(feedback.currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(r.visiblePopups(), 0);
        QCOMPARE(r.root->home()->currentScreen(), app::FirstScreen::Homepage);
        QVERIFY(LocalDatabase::hasPendingOrders());
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(true));
        QCOMPARE(r.settings.userDetails().name, QStringLiteral("Casey Cashier"));
        saveShot(r.root->window(), QStringLiteral("logout-refused"));
        // Still shown at 3.6 s after it appeared (the checks and the picture above take a
        // moment of their own on a busy machine), gone soon after 4 s.
        QTest::qWait(std::max<qint64>(0, 3600 - shown.elapsed()));
        // On a slow machine the wait may end past 3.9 s, when the bar may rightly be gone, so the
        // check is left out then. The last line still requires it to go within 2 s more.
        if (shown.elapsed() < 3900)
            QVERIFY(feedback.currentMessageBar());
        QTRY_VERIFY_WITH_TIMEOUT(!feedback.currentMessageBar(), 2000);
    }

    // A kept phone order open in the cart is the cashier's to send or put away: the refusal says
    // which, whatever the order holds of its customer, before anything is uploaded; once it is
    // put away the logout uploads it and signs out.
    void refusedOverAnOpenKeptPhoneOrderSaysWhatToDo_data() {
        // The empty braces stand for no filter, so no combination is turned away. The last list
        // names a row that is to be run in any case.
        testsupport::pairRows(
            {{"customer", {"name and phone", "phone only", "name only", "neither"}},
             {"width", {"desktop", "phone"}},
             {"also pending", {"nothing", "a queued sale"}}},
            {},
            // The case the test was written for.
            {{"name and phone", "desktop", "nothing"}});
    }
    void refusedOverAnOpenKeptPhoneOrderSaysWhatToDo() {
        QFETCH(testsupport::PairCase, row);
        SignedInRoot r(QStringLiteral("cashier"), row.is("width", "phone") ? 400 : 1280);
        // The status, the phone order flag and the category together make this stored cart a kept
        // phone order. The id is used again for opening it and for checking that it is still
        // there.
        model::CartHeaderSnapshot header;
        header.localCartId = QStringLiteral("kept-phone-1");
        header.status = QStringLiteral("phone_order_pending");
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        // Name and phone are left unset in the other cases, not set to empty text, as for an order
        // taken without them.
        if (row.is("customer", "name and phone") || row.is("customer", "name only"))
            header.customerName = QStringLiteral("Rangi Parata");
        if (row.is("customer", "name and phone") || row.is("customer", "phone only"))
            header.customerPhone = QStringLiteral("021 555 0199");
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QStringLiteral("101");
        line.itemName = QStringLiteral("Flat white");
        line.price = QStringLiteral("5.50|Regular|1");
        line.qty = QStringLiteral("1");
        line.discount = QStringLiteral("0.00");
        line.totalPrice = QStringLiteral("5.50");
        line.localLineId = QStringLiteral("kept-line-1");
        QList<model::CartItem> lines{line};
        // Stored before the order is tapped, because the tap passes little more than the cart id
        // and the lines come from the database.
        LocalDatabase::saveCartSnapshot(header, lines);
        const bool queued = row.is("also pending", "a queued sale");
        if (queued)
            queueOrder(QStringLiteral("q1"));
        r.backend.setReply("POST", QStringLiteral("/sync_offline_request_phoneorder"),
                           FakeReply::envelope(1, QStringLiteral("ok")));
        r.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok")));
        r.settle();
        auto& order = r.root->get<OrderProvider>();
        PhoneOrderModel shown;
        shown.cartId = header.localCartId;
        shown.customerName = header.customerName.value_or(QString());
        // Starts the coroutine without waiting for it; the root is the context, so the callback is
        // tied to its lifetime. The test follows the provider's state instead.
        QCoro::connect(r.root->get<PhoneOrderProvider>().onPhoneOrderTap(shown), r.root.get(),
                       [] {});
        // Both conditions are needed: the id alone could be set before the lines are loaded, and
        // the logout is to meet an open cart that holds something.
        QTRY_VERIFY(order.currentLocalCartId() == header.localCartId &&
                    !order.onlineCartItems().isEmpty());
        // Forgets the requests made so far, so the counts below cover the two logouts and nothing
        // before them.
        r.backend.clearRequests();

        // The drawer's logout, as the home of this width shows it.
        app::SignedInHome& home = r.root->home()->signedInHome();
        // Used for both logouts. It asks for the home, the drawer and the button afresh each time,
        // as any of them may have been redrawn after the first refusal.
        const auto tapLogout = [&r] {
            if (view::HomeShell* shell = r.shell()) {
                QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
                QTest::mouseClick(shell->drawer()->logoutButton(), Qt::LeftButton);
            } else if (view::BottomNavBarMobile* bar = r.bottomBar()) {
                QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
                QTest::mouseClick(bar->drawer()->logoutButton(), Qt::LeftButton);
            } else {
                QFAIL("no home with a drawer");
            }
        };
        tapLogout();
        // The logout runs on after the tap. Its end is awaited here, so the loading layers are
        // counted once it has finished with them.
        QTRY_VERIFY(!home.isLoggingOut());
        auto& feedback = r.root->qtFeedback();
        QTRY_VERIFY(feedback.currentMessageBar());
        QCOMPARE(feedback.currentMessageBar()->text(), OfflineSyncProvider::kOpenPhoneOrderRefusal);
        QCOMPARE(feedback.currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(r.visiblePopups(), 0);
        // The home differs with the width, so the check is that neither login page has come up.
        QVERIFY(r.root->home()->currentScreen() != app::FirstScreen::Login &&
                r.root->home()->currentScreen() != app::FirstScreen::LoginMobile);
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(true));
        // The refusal leaves the kept order stored and open in the cart, so the cashier can still
        // send it or put it away.
        QVERIFY(LocalDatabase::getCartHeaderById(header.localCartId).has_value());
        QCOMPARE(order.currentLocalCartId(), std::optional<QString>(header.localCartId));
        // Refused before anything went up.
        QVERIFY(r.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder")).isEmpty());
        QVERIFY(r.backend.requestsTo(QStringLiteral("/sync_offline_request")).isEmpty());
        // The kept phone order is not counted by hasPendingOrders(), which is true only in the
        // rows with a queued sale. hasPendingPhoneOrders() answers for phone orders.
        QCOMPARE(LocalDatabase::hasPendingOrders(), queued);
        saveShot(
            r.root->window(),
            QStringLiteral("logout-refused-open-phone-order-") +
                row.name().replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')));

        // Done as it says: the cart cleared, the kept order goes up with the logout.
        order.clearCartLocally();
        // Clearing the cart took the order off the till but left it stored, so this second logout
        // has one phone order to upload.
        tapLogout();
        QTRY_VERIFY(r.root->home()->currentScreen() == app::FirstScreen::Login ||
                    r.root->home()->currentScreen() == app::FirstScreen::LoginMobile);
        // The refused attempt sent nothing, so the single request belongs to the second logout;
        // the queued sale, where there is one, goes up with it.
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder")).size(),
                 1);
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(),
                 queued ? 1 : 0);
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
    }

    // A pending-work check that fails outright refuses like any other: the standard text in red
    // for 4 s, the user still signed in, the queued order still stored.
    void logoutWhoseCheckFailsKeepsEverything() {
        SignedInRoot r;
        queueOrder(QStringLiteral("q1"));
        r.settle();
        // The split sessions cannot be read, so the check throws before it uploads anything.
        auto& sqlite = LocalDatabase::database().executor().sqlite();
        // Renamed and not dropped, so the table can be put back with its rows at the end of the
        // test.
        sqlite.exec("ALTER TABLE cart_headers RENAME TO cart_headers_away");
        QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
        QTest::mouseClick(r.shell()->drawer()->logoutButton(), Qt::LeftButton);
        auto& feedback = r.root->qtFeedback();
        QTRY_VERIFY(feedback.currentMessageBar());
        // The failure comes from the device and not from a reply, so there is no text of the back
        // end to show and the standard one is used.
        QCOMPARE(feedback.currentMessageBar()->text(),
                 QStringLiteral("Could not sync pending orders. Please try again."));
        QCOMPARE(feedback.currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(r.visiblePopups(), 0);
        QCOMPARE(r.root->home()->currentScreen(), app::FirstScreen::Homepage);
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(true));
        QCOMPARE(r.settings.userDetails().name, QStringLiteral("Casey Cashier"));
        // The order was waiting and the back end could be reached, so 0 shows that the failed
        // check stopped the logout before the upload.
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 0);
        // The table gets its name back before the orders are read and before the root is taken
        // down, so that later database work finds it.
        sqlite.exec("ALTER TABLE cart_headers_away RENAME TO cart_headers");
        const auto orders = LocalDatabase::getLocalOrders(std::nullopt);
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().localOrderId, QStringLiteral("q1"));
    }

    // The next user's home opens over empty searches: the logout forgets the restaurant search's
    // text and results and the retail scan field's.
    void logoutForgetsTheSearches() {
        SignedInRoot r;
        r.settle();
        // The item is saved under the type that both searches are given below; saved under another
        // one it would not be theirs to find.
        const QString type = lowerCaseName(r.root->get<OrderProvider>().orderCategory());
        LocalDatabase::saveItems(QStringLiteral("1"),
                                 {model::ItemModel::fromJson(
                                     cataloguetest::itemJson("7", QStringLiteral("Flat white")))},
                                 type);
        // The same two objects are read again after the logout. They live on with the root, so
        // their contents have to be emptied and do not vanish with the home.
        auto& search = r.root->get<SearchProvider>();
        auto& retail = r.root->get<RetailSearchProvider>();
        await(search.searchItems(QStringLiteral("flat"), type));
        // The text of the scan field is kept apart from the search itself, so it is set on its own
        // and checked on its own afterwards.
        retail.setSearchText(QStringLiteral("947"));
        await(retail.searchItems(QStringLiteral("947"), type));
        // Both searches must hold a result first, or finding them empty after the logout would
        // prove nothing.
        QCOMPARE(search.searchedItems().size(), 1);
        QCOMPARE(retail.searchedItems().size(), 1);
        QVERIFY(search.isSearching() && retail.isSearching());

        QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
        QTest::mouseClick(r.shell()->drawer()->logoutButton(), Qt::LeftButton);
        QTRY_COMPARE(r.root->home()->currentScreen(), app::FirstScreen::Login);
        QVERIFY(!search.isSearching());
        QCOMPARE(search.query(), QStringLiteral(""));
        QVERIFY(search.searchedItems().isEmpty());
        QVERIFY(!retail.isSearching());
        QCOMPARE(retail.searchText(), QStringLiteral(""));
        QVERIFY(retail.searchedItems().isEmpty());
    }

    // A second tap while one logout runs starts nothing.
    void oneLogoutAtATime() {
        SignedInRoot r;
        queueOrder(QStringLiteral("q1"));
        // The delay of 300 ms keeps the first logout waiting for its upload while the second one
        // is tried.
        r.backend.setReply(
            "POST", QStringLiteral("/sync_offline_request"),
            FakeReply::envelope(1, QStringLiteral("ok")).delayed(std::chrono::milliseconds(300)));
        app::SignedInHome& home = r.root->home()->signedInHome();
        auto first = home.logout();
        // True right after the call, without any event loop in between: the flag is set before the
        // coroutine first waits, which leaves no gap for a second tap.
        QVERIFY(home.isLoggingOut());
        // The second tap is turned away at once: no second dialog, no second check.
        auto second = home.logout();
        // Already finished when it returns, as it had nothing to wait for; its result is false,
        // the same as for a refused logout.
        QVERIFY(second.isReady());
        QVERIFY(!await(std::move(second)));
        QTRY_COMPARE(r.root->home()->currentScreen(), app::FirstScreen::Login);
        // One stored order and two calls, yet one upload: the second call did not start a check of
        // its own.
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
    }
};

// The home's start-up loads follow how it was opened: the start and every sign-in ask for the
// tables and the payment options once, a home built again because the window crossed the
// phone-size line asks for nothing, and after a first download that succeeded no staged refresh
// runs.
class HomeOpeningTest : public QObject {
    Q_OBJECT
private slots:
    void loadsByOpening_data() {
        QTest::addColumn<bool>("retail");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("action");
        QTest::addColumn<app::FirstScreen>("screen");
        QTest::addColumn<bool>("fromLogin");
        // How many more requests for each of the two paths the action must bring, on top of the
        // one that the start made. For the start itself nothing comes before it.
        QTest::addColumn<int>("asked");
        const QString start = QStringLiteral("start");
        const QString again = QStringLiteral("sign in again");
        const QString narrow = QStringLiteral("narrow");
        QTest::newRow("restaurant, start")
            << false << 1280 << start << app::FirstScreen::Homepage << false << 1;
        QTest::newRow("restaurant, second sign-in")
            << false << 1280 << again << app::FirstScreen::Homepage << true << 1;
        QTest::newRow("restaurant, phone, second sign-in")
            << false << 400 << again << app::FirstScreen::MobileHome << true << 1;
        // Crossing the 650 px line builds another home for the same user, who already has the
        // data, so no request is added.
        QTest::newRow("restaurant, narrowed to phone size")
            << false << 1280 << narrow << app::FirstScreen::MobileHome << false << 0;
        // The second sign-in brings one request for each path and the switch to retail another, so
        // 2 are added and the total is 3. The retail home was opened by the switch and not by the
        // login, hence false for fromLogin.
        QTest::newRow("restaurant, second sign-in, then retail mode")
            << false << 1280 << QStringLiteral("switch mode") << app::FirstScreen::RetailHomepage
            << false << 2;
        QTest::newRow("retail, start")
            << true << 1280 << start << app::FirstScreen::RetailHomepage << false << 1;
        QTest::newRow("retail, second sign-in")
            << true << 1280 << again << app::FirstScreen::RetailHomepage << true << 1;
    }
    void loadsByOpening() {
        QFETCH(bool, retail);
        QFETCH(int, width);
        QFETCH(QString, action);
        QFETCH(app::FirstScreen, screen);
        QFETCH(bool, fromLogin);
        QFETCH(int, asked);
        const QStringList loads{QStringLiteral("/AvailableTables"),
                                QStringLiteral("/loadPaymentListOption")};
        SignedInRoot r(QStringLiteral("cashier"), width, retail);
        auto& sync = r.root->get<DataSyncProgress>();
        // Remembers a refresh even if it began and ended between two checks. The flag is shared
        // because the connection lasts as long as the provider, which outlives the test's own
        // variables while the root is taken down.
        auto refreshed = std::make_shared<bool>(false);
        QObject::connect(&sync, &DataSyncProgress::changed, &sync,
                         [refreshed, &sync] { *refreshed = *refreshed || sync.isRefreshing(); });
        // Stays empty for the plain start, and value() then gives 0, so the expected total is
        // `asked` alone.
        QMap<QString, int> before;
        if (action != QLatin1String("start")) {
            // The start's own loads first.
            for (const QString& path : loads)
                QTRY_COMPARE(r.backend.requestsTo(path).size(), 1);
            // Recorded once both paths have been asked, so a late request of the start is not
            // taken for one of the action.
            for (const QString& path : loads)
                before[path] = 1;
            if (action == QLatin1String("narrow")) {
                // From 1280 to 400 px, across the line at 650, which makes the root build its
                // phone-size home.
                r.root->window()->resize(400, 800);
            } else {
                r.signOutAndIn();
                // The helper's checks return from the helper only, so a failure in there has to be
                // looked for here or the test would go on without a sign-in.
                if (QTest::currentTestFailed())
                    return;
            }
            if (action == QLatin1String("switch mode")) {
                // The drawer's switch of mode on the home that sign-in opened.
                QTRY_VERIFY(r.shell());
                // Each path now stands at 2, one from the start and one from the sign-in.
                // Switching before that could take the home away while its loads were still to be
                // asked.
                for (const QString& path : loads)
                    QTRY_COMPARE(r.backend.requestsTo(path).size(), 2);
                QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
                QTest::mouseClick(r.shell()->drawer()->item(view::DrawerEntry::ModeSwitch),
                                  Qt::LeftButton);
            }
        }
        QTRY_COMPARE(r.root->home()->currentScreen(), screen);
        // After a sign-in the gate may still be the current page while the first download runs;
        // the home is there when it has gone.
        QTRY_VERIFY(!qobject_cast<view::InitialDataSyncGate*>(r.root->home()->currentPage()));
        for (const QString& path : loads)
            QTRY_COMPARE(r.backend.requestsTo(path).size(), before.value(path) + asked);
        // The wait before this ends as soon as the number is reached. The pause and the second
        // count catch a request too many, which matters most where 0 are expected.
        QTest::qWait(300);
        for (const QString& path : loads)
            QCOMPARE(r.backend.requestsTo(path).size(), before.value(path) + asked);
        // After any of these openings the loads run by themselves, without the staged refresh.
        QVERIFY(!*refreshed);
        if (auto* page = r.root->home()->currentPage()->findChild<view::Homepage*>()) {
            QCOMPARE(page->fromLogin(), fromLogin);
            QVERIFY(page->loadInitialData());
        } else if (auto* page = r.root->home()->currentPage()->findChild<view::RetailHomepage*>()) {
            QCOMPARE(page->fromLogin(), fromLogin);
            QVERIFY(page->loadInitialData());
        } else {
            // A page that holds neither kind of home is accepted at phone size only.
            QCOMPARE(screen, app::FirstScreen::MobileHome);
        }
    }

    // A device that holds its data opens straight on the home: the sync gate is not built, not
    // even for one frame. A device still to download shows the gate first.
    void storedDataOpensWithoutTheGate_data() {
        QTest::addColumn<bool>("synced");
        QTest::newRow("data stored") << true;
        QTest::newRow("first download") << false;
    }
    void storedDataOpensWithoutTheGate() {
        QFETCH(bool, synced);
        SignedInRoot r(QStringLiteral("cashier"), 1280, false, synced);
        auto& check = r.root->get<IntegrityCheckProvider>();
        // Asked straight after the start and before settle(), so a gate built for the first frame
        // would still be found. The search covers the whole home and not just its current page.
        QCOMPARE(r.root->home()->findChild<view::InitialDataSyncGate*>() != nullptr, !synced);
        if (!synced) {
            QVERIFY(qobject_cast<view::InitialDataSyncGate*>(r.root->home()->currentPage()));
            QVERIFY(check.status() != IntegrityCheckStatus::success);
            // With the download still ahead there is no home to look at, so the checks below are
            // for the device that has its data.
            return;
        }
        QVERIFY(r.shell());
        QVERIFY(r.shell()->findChild<view::Homepage*>());
        // The status is success at once, without a download having run in this session.
        QCOMPARE(check.status(), IntegrityCheckStatus::success);
        r.settle();
        // Asked again after the start-up loads, which must not bring the gate back.
        QVERIFY(!r.root->home()->findChild<view::InitialDataSyncGate*>());
        QCOMPARE(check.status(), IntegrityCheckStatus::success);
    }

    // The pill's refresh control runs the stages in order: the payment options are downloaded,
    // silently and awaited, after the merchant profile and before the POS settings.
    void refreshDownloadsThePaymentOptions() {
        SignedInRoot r;
        r.settle();
        const QString payments = QStringLiteral("/loadPaymentListOption");
        const QString settings = QStringLiteral("/getSettings");
        // The answer is held back for 400 ms, which makes the order of the stages visible: a
        // refresh that did not wait for it would ask for the settings in the meantime.
        r.backend.setReply("POST", payments,
                           FakeReply::envelope(2, QStringLiteral("No payment options"))
                               .delayed(std::chrono::milliseconds(400)));
        // Clears the start-up requests, which include the same paths, so the counts and positions
        // below belong to the refresh.
        r.backend.clearRequests();
        auto& sync = r.root->get<DataSyncProgress>();
        auto* pill = r.shell()->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(pill && pill->refreshButton());
        QTest::mouseClick(pill->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(r.backend.requestsTo(payments).size(), 1);
        // Read while the reply is still held back, so the refresh has to be standing at this
        // stage.
        QCOMPARE(sync.currentStage(), std::optional<RefreshStage>(RefreshStage::paymentOptions));
        QTest::qWait(150);
        // About 150 ms into the 400 ms delay the settings have not been asked for. The next line
        // then waits for that request, which comes once the payment options are answered.
        QCOMPARE(r.backend.requestsTo(settings).size(), 0);
        QTRY_COMPARE(r.backend.requestsTo(settings).size(), 1);
        // Compares the places of the two first requests since the clearing: the tables come before
        // the payment options.
        QVERIFY(firstRequestTo(r.backend, QStringLiteral("/AvailableTables")) <
                firstRequestTo(r.backend, payments));
        QTRY_VERIFY(!sync.isRefreshing());
        QCOMPARE(r.backend.requestsTo(payments).size(), 1);
        // Silent: its refusal shows nothing.
        auto* bar = r.root->qtFeedback().currentMessageBar();
        // Another message may be on show, so only the text of this refusal is ruled out.
        QVERIFY(!bar || bar->text() != QStringLiteral("No payment options"));
    }

    // The retail home's own bar carries the pill with its refresh control at its right end, the
    // only pill on screen; its refresh runs the staged refresh.
    void retailBarHasThePill_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        // 620 is below the 650 px line, and yet the retail home with its own top bar is expected.
        QTest::newRow("narrow tablet") << 620;
    }
    void retailBarHasThePill() {
        QFETCH(int, width);
        SignedInRoot r(QStringLiteral("cashier"), width, true);
        // The current page may be null while one home replaces another, so it is tested before the
        // search in it.
        QTRY_VERIFY(r.root->home()->currentPage() &&
                    r.root->home()->currentPage()->findChild<view::RetailHomepage*>());
        auto* page = r.root->home()->currentPage()->findChild<view::RetailHomepage*>();
        // The request for the payment options shows that the home has started its loads; the pause
        // after it lets the bar settle before it is measured.
        QTRY_VERIFY(r.backend.requestsTo(QStringLiteral("/loadPaymentListOption")).size() == 1);
        QTest::qWait(100);
        QWidget* bar = page->findChild<QWidget*>(QStringLiteral("retailTopBar"));
        QVERIFY(bar && bar->isVisible());
        int visiblePills = 0;
        // Counted over the whole window and not just the bar, since a second pill in another bar
        // would otherwise go unseen.
        for (auto* pill : r.root->window()->findChildren<view::OnlineOfflineStatus*>())
            visiblePills += pill->isVisible() ? 1 : 0;
        QCOMPARE(visiblePills, 1);
        auto* pill = bar->findChild<view::OnlineOfflineStatus*>();
        QVERIFY(pill && pill->isVisible());
        QVERIFY(pill->refreshButton() && pill->refreshButton()->isVisible());
        // At the right end: nothing of the bar lies to its right.
        const QRect inBar(pill->mapTo(bar, QPoint(0, 0)), pill->size());
        // QRect::right() is the last pixel inside, so a pill flush with the edge gives 1. In a bar
        // of 1280 px, a pill ending at pixel 1260 gives 20, which is within the 24 allowed.
        QVERIFY2(bar->width() - inBar.right() <= 24,
                 qPrintable(QStringLiteral("%1 of %2").arg(inBar.right()).arg(bar->width())));
        // Direct children only: geometry() is relative to the parent, so for deeper widgets the
        // numbers could not be compared with the pill's place in the bar.
        for (auto* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != pill && child->isVisible())
                QVERIFY(child->geometry().right() < inBar.left());
        saveShot(r.root->window(), QStringLiteral("retail-bar-%1").arg(width));

        auto& sync = r.root->get<DataSyncProgress>();
        // No refresh may be running before the tap, or the next check would pass without it.
        QVERIFY(!sync.isRefreshing());
        QTest::mouseClick(pill->refreshButton(), Qt::LeftButton);
        // Checked without a wait, so the refresh has to start within the tap itself.
        QVERIFY(sync.isRefreshing());
        QTRY_VERIFY(!sync.isRefreshing());
    }
};

// "All orders" from the drawer, through the real root: the page by the window's width, the day's
// list asked for as it opens, and an accept that prints on the printers set to print accepted
// orders, once in a run.
class AllOrdersFromDrawerTest : public QObject {
    Q_OBJECT
    static inline const QString kList = QStringLiteral("/getallOrderslisttodaybycashier");

    // A list of one order with the day's total to match. "&#36;" is the HTML entity for the dollar
    // sign, as the amount arrives in the reply.
    static FakeReply listReply(const char* id) {
        return allorderstest::listReply(
            testsupport::FakeJson::array({allorderstest::listRow(id, "&#36;24.50")}), 24.5);
    }

    // Opens the drawer of the home at its width and taps "All orders".
    static void openAllOrders(SignedInRoot& r) {
        // Works at both widths. Its checks return from this helper only, so each test asks
        // currentTestFailed() after calling it.
        view::SidebarDrawer* drawer = nullptr;
        if (r.bottomBar()) {
            QTest::mouseClick(r.bottomBar()->menuButton(), Qt::LeftButton);
            drawer = r.bottomBar()->drawer();
        } else {
            QVERIFY(r.shell());
            QTest::mouseClick(r.shell()->menuButton(), Qt::LeftButton);
            drawer = r.shell()->drawer();
        }
        QVERIFY(drawer->item(view::DrawerEntry::AllOrders)->isEnabled());
        QTest::mouseClick(drawer->item(view::DrawerEntry::AllOrders), Qt::LeftButton);
        // The page's 20 s reload is stopped: the list requests counted are then the drawer's and
        // those of the test's own steps, however long the machine takes over them.
        auto* page = qobject_cast<view::AllOrdersPage*>(r.root->navigator().currentPage());
        // The phone-size page passes this cast as well, so the helper and the tests can treat both
        // pages alike.
        QVERIFY(page);
        // The reload has to be running before it is stopped, which shows that the page starts it
        // by itself.
        QVERIFY(page->reloadTimer()->isActive());
        page->reloadTimer()->stop();
    }

    // A closed dialog may remain in the window as a hidden child, so the visible one is looked
    // for. Null when none is open.
    static view::OrderActionDialog* shownDialog(QWidget* window) {
        for (auto* dialog : window->findChildren<view::OrderActionDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Taps Accept on the page's only card and confirms 20 minutes.
    static void acceptFromCard(SignedInRoot& r) {
        auto* page = qobject_cast<view::AllOrdersPage*>(r.root->navigator().currentPage());
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 1);
        // Accept is the first button of a card. value(0) gives null for a card without buttons,
        // where first() would have no element to return.
        QPushButton* accept = page->cards().first()->actionButtons().value(0);
        QVERIFY(accept);
        // Only the end of the text is compared, so something in front of the word does not matter.
        QVERIFY(accept->text().endsWith(QStringLiteral("Accept")));
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_VERIFY(shownDialog(r.root->window()));
        view::OrderActionDialog* dialog = shownDialog(r.root->window());
        QVERIFY(dialog->reasonField()); // no time list in the settings: "Minutes"
        dialog->reasonField()->setText(QStringLiteral("20"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The accept is confirmed once the dialog has closed; printing and the reload of the list
        // go on after this, and the caller waits for them.
        QTRY_VERIFY(!shownDialog(r.root->window()));
    }

private slots:
    void pageByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("1280") << 1280 << QByteArray("view::AllOrdersPage");
        // 650 and 649 are the two sides of the line: 650 itself still gets the desktop page.
        QTest::newRow("650") << 650 << QByteArray("view::AllOrdersPage");
        QTest::newRow("649") << 649 << QByteArray("view::AllOrdersPageMobile");
        QTest::newRow("400") << 400 << QByteArray("view::AllOrdersPageMobile");
    }
    void pageByWidth() {
        QFETCH(int, width);
        QFETCH(QByteArray, page);
        SignedInRoot r(QStringLiteral("cashier"), width);
        // Set before the drawer is used, since the tap on "All orders" is what sends the list
        // request.
        r.backend.setReply("POST", kList, listReply("61001"));
        const int depth = r.root->navigator().depth();
        openAllOrders(r);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.root->navigator().depth(), depth + 1);
        // The class name is compared because the phone-size page is an AllOrdersPage too and would
        // pass a cast.
        QCOMPARE(QByteArray(r.root->navigator().currentPage()->metaObject()->className()), page);
        // The drawer asked for the day as it opened the page; the page shows the answer.
        QTRY_COMPARE(r.backend.requestsTo(kList).size(), 1);
        auto* shown = qobject_cast<view::AllOrdersPage*>(r.root->navigator().currentPage());
        QTRY_COMPARE(shown->cards().size(), 1);
        // The id ties the card to this test's own reply.
        QCOMPARE(shown->cards().first()->order().orderId, QStringLiteral("61001"));
    }

    // Signing out through the application drops the day's list and its total: the next user's
    // All orders opens empty, while that user's own list is still on its way or failed to load.
    void signOutDropsTheDay_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("nextLoads"); // the next user's list answers (late), or fails
        QTest::newRow("desktop, next list late") << 1280 << true;
        QTest::newRow("desktop, next list fails") << 1280 << false;
        QTest::newRow("phone, next list late") << 400 << true;
        QTest::newRow("phone, next list fails") << 400 << false;
    }
    void signOutDropsTheDay() {
        QFETCH(int, width);
        QFETCH(bool, nextLoads);
        SignedInRoot r(QStringLiteral("cashier"), width);
        // Asks the navigator on each call, because the page from before the sign-out is gone when
        // the second user opens theirs.
        const auto pageShown = [&r] {
            return qobject_cast<view::AllOrdersPage*>(r.root->navigator().currentPage());
        };
        // The texts of all labels with one object name inside the page's content, so a page that
        // shows an extra figure fails the comparison of the lists.
        const auto labels = [](view::AllOrdersPage* page, const char* name) {
            QStringList texts;
            for (const QLabel* label : page->content()->findChildren<QLabel*>(name))
                texts << label->text();
            return texts;
        };
        // One order from the web and one from the till. The open tab shows one card, while the
        // banner has the total of both: 24.50 + 12.00 = 36.50.
        testsupport::FakeJson rows =
            testsupport::FakeJson::array({allorderstest::listRow("61005", "&#36;24.50", "web"),
                                          allorderstest::listRow("61006", "&#36;12.00", "pos")});
        r.backend.setReply("POST", kList, allorderstest::listReply(rows, 36.5));
        r.settle();
        openAllOrders(r);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pageShown());
        QTRY_COMPARE(pageShown()->cards().size(), 1);
        // The first user's total must be on the page, so that its absence after the sign-out means
        // something.
        QCOMPARE(labels(pageShown(), "bannerAmount"), QStringList{QStringLiteral("$36.50")});

        // Either way the second user's list is not there at first. The delay of 1.5 s leaves time
        // to look at the empty page before the answer comes; the other case answers with HTTP
        // status 500.
        r.backend.setReply("POST", kList,
                           nextLoads ? listReply("61007").delayed(std::chrono::milliseconds(1500))
                                     : FakeReply::json({{"code", 1}}, 500));
        r.signOutAndIn();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(r.shell() || r.bottomBar());
        r.settle();
        openAllOrders(r);
        if (QTest::currentTestFailed())
            return;
        view::AllOrdersPage* page = pageShown();
        QVERIFY(page);
        // One request from each user. The second shows that the new user's list has been asked
        // for, while the page still has nothing to show.
        QTRY_COMPARE(r.backend.requestsTo(kList).size(), 2);
        // What the page holds before the new user's own list has come: nothing of the last one.
        const QString nothing = orderview::signedAmount(QString(), 0);
        // Both tabs are checked, since the first user had an order in one and in the other. Tab 0
        // comes last, so the checks after the loop look at that one.
        for (int tab : {1, 0}) {
            page->tabs()->setCurrentIndex(tab);
            QTRY_COMPARE(labels(page, "metricValue"), (QStringList{QStringLiteral("0"), nothing}));
            QVERIFY(page->cards().isEmpty());
            QCOMPARE(labels(page, "bannerAmount"), QStringList{nothing});
        }
        if (nextLoads) {
            // The late answer brings the second user's single order and none of the first user's
            // two.
            QTRY_COMPARE(page->cards().size(), 1);
            QCOMPARE(page->cards().first()->order().orderId, QStringLiteral("61007"));
        } else {
            auto& feedback = r.root->qtFeedback();
            // A list that failed leaves the page as empty as before, with the failure told in the
            // message bar.
            QTRY_VERIFY(feedback.currentMessageBar() &&
                        feedback.currentMessageBar()->text() == AllOrdersProvider::kListFailed);
            QVERIFY(page->cards().isEmpty());
            QCOMPARE(labels(page, "bannerAmount"), QStringList{nothing});
        }
    }

    // The first accept prints the order on the printer set to print accepted orders; accepting
    // it again in the same run prints nothing more.
    void acceptPrintsOncePerRun() {
        SignedInRoot r;
        // The fake printer has to be listening before the order is accepted; its own error text is
        // reported if it is not.
        QVERIFY2(r.printer.isReady(), qPrintable(r.printer.error()));
        const QString posUserId = r.settings.userDetails().posUserId;
        model::PrinterDataModel counter;
        counter.deviceName = QStringLiteral("Counter");
        counter.displayName = counter.deviceName;
        // The record has the fake printer's host, and the root's transport factory adds the port.
        counter.address = testsupport::FakePrinter::host();
        counter.typePrinter = model::MyPrinterType::network;
        LocalDatabase::savePrinterForASpecificUser(posUserId, counter);
        model::PrinterSoftSettings onAccepted;
        onAccepted.autoPrintAfterAccepted = true;
        // Saved for the same user and device name as the printer above, which is how the two
        // records belong together.
        PrinterSettingsStore::instance().save(posUserId, counter.deviceName, onAccepted);

        const QString id = QStringLiteral("61002");
        // The id is set in both places where the sample has it, to match the row in the list. The
        // order number gets a text of its own, which can be looked for on the printed receipt.
        testsupport::FakeJson order = demobackend::sampleOnlineOrder();
        order["order_data"]["order_id"] = id.toStdString();
        order["order_data"]["order_number"] = "W-61002";
        order["data"]["order_id"] = id.toStdString();
        r.backend.setReply("POST", kList, listReply("61002"));
        r.backend.setReply("POST", QStringLiteral("/AcceptOrder"),
                           FakeReply::envelope(1, QStringLiteral("ok")));
        r.backend.setReply(
            "POST", QStringLiteral("/getOrderDetails_exceptpos/"),
            FakeReply::envelope(1, QStringLiteral("ok"), testsupport::FakeJson{{"data", order}}));
        r.settle();
        openAllOrders(r);
        if (QTest::currentTestFailed())
            return;
        acceptFromCard(r);
        if (QTest::currentTestFailed())
            return;
        // Waits for the connection to be closed and not just opened, so the whole print job has
        // arrived before it is read.
        QTRY_COMPARE(r.printer.closedConnections(), 1);
        const auto loads = r.backend.requestsTo(QStringLiteral("/getOrderDetails_exceptpos/"));
        QCOMPARE(loads.size(), 1);
        // The details are asked for by the id of the accepted order, and with mark_viewed at 0.
        QCOMPARE(loads.first().queryValue("id"), id);
        QCOMPARE(loads.first().queryValue("mark_viewed"), QStringLiteral("0"));
        // The job is a stream of printer commands with text in between, so it is decoded into
        // lines before the order number is looked for.
        QVERIFY(escpos::EscPosDecoder::lines(r.printer.connections().first())
                    .join(u'\n')
                    .contains(QStringLiteral("W-61002")));
        // The page reloads the day after the accept; the second tap is on the card it redrew.
        QTRY_COMPARE(r.backend.requestsTo(kList).size(), 2);
        // The second list request has been sent, but its answer still has to arrive and redraw the
        // card.
        QTest::qWait(50);

        // The list reply has not changed, so the order comes back with its Accept button and can
        // be accepted a second time.
        acceptFromCard(r);
        if (QTest::currentTestFailed())
            return;
        // The second accept does reach the back end; it is the printing that is held to once in a
        // run.
        QTRY_COMPARE(r.backend.requestsTo(QStringLiteral("/AcceptOrder")).size(), 2);
        // Nothing is expected to happen, so there is no event to wait for. Half a second gives a
        // second print job time to show itself.
        QTest::qWait(500);
        QCOMPARE(r.printer.connections().size(), 1);
        // The details were not loaded again either, so the repeat was stopped before the order was
        // fetched for printing.
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/getOrderDetails_exceptpos/")).size(), 1);
    }
};

POS_TEST_CLASS(DrawerEntriesTest)
POS_TEST_CLASS(DrawerScreenTest)
POS_TEST_CLASS(LogoutTest)
POS_TEST_CLASS(HomeOpeningTest)
POS_TEST_CLASS(AllOrdersFromDrawerTest)

#include "tst_drawer.moc"
