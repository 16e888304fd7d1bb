/*
 * Exercises the retail customer features against a fake back end: the search by name, its typing
 * delay, the Add Customer tile, choosing and clearing a customer, and the totals column. Each test
 * builds its own RetailFixture, and those that search first call bindSearch to connect the
 * customer provider to the fixture's api, feedback and order. Replies are registered before the
 * action, and the recorded requests then show what reached the back end. serverCartWithPoints
 * loads a table cart, with or without redeemed points, and empties the request log so that later
 * /loadCart counts start at zero.
 */
#include "retail_fixture.h"
#include "test_registry.h"

#include "cart_replies.h"
#include "panel_fixture.h"
#include "providers/order/order_provider_internal.h"
#include "providers/retail/customer_search_box.h"
#include "providers/retail/retail_home_rules.h"
#include "view/customer/customer_picker_field.h"
#include "view/retail/retail_customer_panel.h"
#include "view/retail/retail_homepage.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace retailtest;

namespace {

// The phone number is always empty, which matters to clearWithoutPointsReloads: it counts the
// detail rows shown for a customer who has no phone.
FakeJson customerJson(const char* id, const char* first, const char* last, const char* email,
                      double points = 120) {
    return {{"client_id", id},
            {"first_name", first},
            {"last_name", last},
            {"email_address", email},
            {"contact_phone", ""},
            {"available_points", points},
            {"available_points_label", "Available points: 120"}};
}

// Wraps the list in an envelope of status 1, the form of a successful search. The refused case in
// filtered uses status 2 and carries no list.
FakeReply customersReply(const FakeJson& list) {
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"customers", list}});
}

// Keeps the order and any duplicates, so comparing the result with a list of names also checks how
// many customers there are and how they are sorted.
QStringList names(const QList<model::CustomerDetailsModel>& list) {
    QStringList out;
    for (const model::CustomerDetailsModel& c : list)
        out << c.firstName;
    return out;
}

// The callbacks read the fixture when they are called, not when they are bound, so a test may
// still change offlineMode afterwards, as filtered does. They hold a reference to f and a pointer
// to its order, so the fixture must outlive the provider's use of them.
void bindSearch(RetailFixture& f) {
    CustomerInfoProvider::Services services;
    services.api = &f.cart.api;
    services.feedback = &f.cart.feedback;
    services.isQueued = [&f] { return f.cart.offlineMode || !f.cart.connectivity.isConnected(); };
    OrderProvider* order = &f.cart.order();
    // The order provider decides whether the cart is local, so the customer search and the cart
    // follow the same rule.
    services.cartKeptLocally = [order](const model::UserDetailsModel& user) {
        return order->shouldHandleCartLocally(user);
    };
    f.cart.customers().setServices(services);
}

// An empty pointsApply gives a cart without a redemption, while a value such as "40" gives one on
// which changing the customer is refused. The table is selected and the reply registered before
// the load, which asks for that same table 4.
void serverCartWithPoints(RetailFixture& f, const char* pointsApply,
                          const char* pointsAmount = "4.00") {
    // A table's cart lives on the back end, also for a cashier.
    f.cart.order().enableActiveTableCartMode(true);
    f.cart.tables().selectInactiveTable({.id = QStringLiteral("4"), .name = QStringLiteral("T4")});
    f.cart.backend.setReply("POST", "/loadCart",
                            paneltest::pointsCartReply(pointsApply, pointsAmount));
    await(f.cart.order().loadCart(OrderProvider::LoadCartOptions{.tableNo = QStringLiteral("4")}));
    QCOMPARE(f.cart.order().onlineCartItems().size(), qsizetype(1));
    // Drops the /loadCart request made just above, so that a test counts only the reloads caused
    // by its own actions.
    f.cart.backend.clearRequests();
}

// Goes through the same JSON parsing as a customer from the back end. The last name is empty and
// the e-mail address is the same for everyone.
model::CustomerDetailsModel customer(const char* id, const char* first) {
    return model::CustomerDetailsModel::fromJson(customerJson(id, first, "", "x@example.com"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row:
// filtered runs seven times, addCustomerTile three times and totalsColumnWithPoints twice.
class RetailCustomersTest : public QObject {
    Q_OBJECT
private slots:
    void filtered_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("reply"); // "ok", "refused", "500", "none"
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("message");
        // The exact number of name searches expected at the back end; zero proves that the answer
        // was found without asking it.
        QTest::addColumn<int>("requests");
        const QString failed = CustomerInfoProvider::kCustomersFailed;
        QTest::newRow("back end") << "an" << false << "ok" << QStringList{"Ana", "Andy"}
                                  << QString() << 1;
        QTest::newRow("empty text asks nothing")
            << "" << false << "ok" << QStringList{} << QString() << 0;
        // A refusal shows the back end's own words, whereas the two rows after it, an error status
        // and an unreadable body, both show the provider's general failure text.
        QTest::newRow("refused shows msg")
            << "an" << false << "refused" << QStringList{} << "No customer found" << 1;
        QTest::newRow("status 500") << "an" << false << "500" << QStringList{} << failed << 1;
        QTest::newRow("not JSON") << "an" << false << "none" << QStringList{} << failed << 1;
        // The reply stays "ok" in the queued rows on purpose: a request sent here would bring Ana
        // and Andy instead of the stored Anna, and would also break the count of zero.
        QTest::newRow("queued local cart: stored customers")
            << "ann" << true << "ok" << QStringList{"Anna"} << QString() << 0;
        // Empty text means different things in the two modes: online it finds nobody, but with a
        // queued local cart it lists everyone stored.
        QTest::newRow("queued local cart, empty text: all stored")
            << "" << true << "ok" << QStringList{"Anna", "Bo"} << QString() << 0;
    }

    void filtered() {
        QFETCH(QString, text);
        QFETCH(bool, offline);
        QFETCH(QString, reply);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        QFETCH(int, requests);
        RetailFixture f;
        bindSearch(f);
        // These two are stored in the online rows as well. Anna would match "an", so expecting
        // just Ana and Andy shows that stored customers are not mixed into the back end's answer.
        LocalDatabase::saveCustomersBatch({customer("s1", "Anna"), customer("s2", "Bo")});
        f.cart.offlineMode = offline;
        if (reply == "ok")
            f.cart.backend.setReply(
                "POST", "/ListCustomersbyname",
                customersReply(FakeJson::array({customerJson("7", "Ana", "Lee", "ana@ex.com"),
                                                customerJson("8", "Andy", "", "andy@ex.com")})));
        else if (reply == "refused")
            f.cart.backend.setReply("POST", "/ListCustomersbyname",
                                    FakeReply::envelope(2, QStringLiteral("No customer found")));
        else if (reply == "500")
            f.cart.backend.setReply("POST", "/ListCustomersbyname",
                                    FakeReply::raw("oops", "text/plain", 500));
        // This body is not JSON although it arrives without an error status, so the failure has to
        // be noticed while the reply is being parsed.
        if (reply == "none")
            f.cart.backend.setReply("POST", "/ListCustomersbyname",
                                    FakeReply::raw("<html>", "text/html"));
        const QList<model::CustomerDetailsModel> got =
            await(f.cart.customers().getFilteredCustomers(text));
        // The result is checked twice, as the value the search returns and as the list the
        // provider keeps for its readers; both must agree, also after a failure.
        QCOMPARE(names(got), found);
        QCOMPARE(names(f.cart.customers().filteredCustomers()), found);
        QCOMPARE(f.cart.feedback.lastMessage(), message);
        const QList<testsupport::RecordedRequest> sent =
            f.cart.backend.requestsTo(QStringLiteral("/ListCustomersbyname"));
        QCOMPARE(sent.size(), requests);
        if (requests == 1) {
            // The comparison covers the order of the keys as well as their names, so adding or
            // moving a request parameter means changing this list.
            QCOMPARE(sent.first().queryKeys(),
                     (QStringList{"pos_keys", "merchant_id", "pos_user_id", "device_id",
                                  "device_uiid", "device_platform", "name", "code_version"}));
            QCOMPARE(sent.first().queryValue(QStringLiteral("name")), text);
        }
        if (reply == "ok" && requests == 1) {
            // Found customers are kept on this device too.
            QCOMPARE(LocalDatabase::getAllCustomersWithFilter(QStringLiteral("andy")).size(), 1);
        }
    }

    // One search when typing has rested 700 ms, not one per keystroke.
    void searchWaitsForTypingToRest() {
        RetailFixture f;
        bindSearch(f);
        f.cart.backend.setReply(
            "POST", "/ListCustomersbyname",
            customersReply(FakeJson::array({customerJson("7", "Ana", "Lee", "ana@ex.com")})));
        // The box knows the search only as a function from text to a list, so the same provider
        // call can be used here without any widget.
        retail::CustomerSearchBox box(
            [&f](QString text) { return f.cart.customers().getFilteredCustomers(text); });
        QElapsedTimer clock;
        clock.start();
        // Each new text arrives 100 ms after the last, well inside the rest period, so it has to
        // restart the wait. By the end of the loop only 300 ms have passed and no search may have
        // begun.
        for (const QString& text :
             {QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ana")}) {
            box.setText(text);
            QTest::qWait(100);
        }
        QCOMPARE(box.searchesStarted(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(box.searchesStarted(), 1, 2000);
        QVERIFY(clock.elapsed() >= 900); // 200 ms of typing, then the 700 ms rest
        QTRY_COMPARE(names(box.entries()), QStringList{"Ana"});
        // Longer than the 700 ms rest, so a search still pending from an earlier keystroke would
        // have started by now and raised the count to two.
        QTest::qWait(800);
        QCOMPARE(box.searchesStarted(), 1);
        const auto sent = f.cart.backend.requestsTo(QStringLiteral("/ListCustomersbyname"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryValue(QStringLiteral("name")), QStringLiteral("ana"));
    }

    // An older search answering after a newer one changes neither the box nor the provider.
    void staleReplyDropped() {
        RetailFixture f;
        bindSearch(f);
        // Queued replies are handed out in the order of the requests: the first search gets the
        // one held back for 400 ms, the second gets the immediate one and so overtakes it.
        f.cart.backend.enqueueReply(
            "POST", "/ListCustomersbyname",
            customersReply(FakeJson::array({customerJson("1", "Old", "", "old@ex.com")}))
                .delayed(std::chrono::milliseconds(400)));
        f.cart.backend.enqueueReply(
            "POST", "/ListCustomersbyname",
            customersReply(FakeJson::array({customerJson("2", "New", "", "new@ex.com")})));
        retail::CustomerSearchBox box(
            [&f](QString text) { return f.cart.customers().getFilteredCustomers(text); });
        box.setDelay(std::chrono::milliseconds(20));
        box.setText(QStringLiteral("o"));
        // The second text must wait until the first request is out. Typed sooner, it would only
        // restart the delay, and there would be no older answer to drop.
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/ListCustomersbyname")).size(), 1);
        box.setText(QStringLiteral("n"));
        QTRY_COMPARE(names(box.entries()), QStringList{"New"});
        QTest::qWait(600); // the first answer has arrived by now
        QCOMPARE(names(box.entries()), QStringList{"New"});
        QCOMPARE(names(f.cart.customers().filteredCustomers()), QStringList{"New"});
        // Dropping the old answer must not leave the box in its waiting state.
        QVERIFY(!box.isWaiting());
    }

    // The Add Customer tile is inert while a local cart is queued.
    void addCustomerTile_data() {
        // Either condition alone is enough to disable the tile: offline mode with a working
        // connection, or a lost connection without offline mode.
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("online") << false << true << true;
        QTest::newRow("offline mode") << true << true << false;
        QTest::newRow("no connection") << false << false << false;
    }

    void addCustomerTile() {
        QFETCH(bool, offline);
        QFETCH(bool, connected);
        QFETCH(bool, enabled);
        RetailFixture f;
        int opened = 0;
        f.deps.openAddCustomer = [&opened](QWidget*) { ++opened; };
        // The offline flag exists both in the settings and in the cart fixture, so both are set to
        // keep the two in agreement before the panel is built.
        f.settings.setIsOfflineMode(offline);
        f.cart.offlineMode = offline;
        f.cart.connectivity.changeConnectivityStatus(connected);
        auto* panel = f.show(new view::RetailCustomerPanel(f.deps, &f.window));
        QCOMPARE(panel->addCustomerTile()->isEnabled(), enabled);
        // The click is sent in the disabled cases too, to show that the callback really stays
        // uncalled and the tile does not merely look inactive.
        QTest::mouseClick(panel->addCustomerTile(), Qt::LeftButton);
        QCOMPARE(opened, enabled ? 1 : 0);
    }

    // Choosing and clearing a customer: what is stored, what is refused, what reloads the cart.
    // The panel's column at 1024 px is about 300 px wide: a long e-mail address must not push the
    // panel, "Clear Customer" included, sideways under a scroll bar.
    void longValuesFitTheColumn() {
        RetailFixture f;
        auto* panel = f.show(new view::RetailCustomerPanel(f.deps, &f.window), 300, 700);
        panel->choose(model::CustomerDetailsModel::fromJson(
            customerJson("7", "Aroha", "Ngata", "aroha.ngata.whanau@example.co.nz")));
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("7"));
        QTRY_VERIFY(!panel->findChildren<QLabel*>(QStringLiteral("detailValue")).isEmpty());
        QTRY_VERIFY(panel->findChild<QLabel*>(QStringLiteral("detailValue"))->isVisible());
        QTest::qWait(100); // the new rows' layout and the scroll bars settle
        auto* scroll = panel->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(), false);
        // The scroll bar check alone could pass with the bar switched off and the content cut off,
        // so the widths are compared as well. The failure text gives both numbers.
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("content %1, room %2")
                                .arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
        const auto* clear = panel->findChild<QPushButton*>(QStringLiteral("clearCustomerButton"));
        // Maps the button's right edge into viewport coordinates; an edge beyond the viewport's
        // width would mean that part of the button is out of view.
        QVERIFY(clear->mapTo(scroll->viewport(), QPoint(clear->width(), 0)).x() <=
                scroll->viewport()->width());
    }

    void chooseAndClear() {
        RetailFixture f;
        bindSearch(f);
        f.cart.backend.setReply(
            "POST", "/ListCustomersbyname",
            customersReply(FakeJson::array({customerJson("7", "Ana", "Lee", "ana@ex.com"),
                                            customerJson("8", "Bo", "", "bo@ex.com")})));
        auto* panel = f.show(new view::RetailCustomerPanel(f.deps, &f.window));

        // An empty cart: the choice is stored and nothing is reloaded.
        panel->choose(customer("7", "Ana"));
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("7"));
        QCOMPARE(f.cart.customers().customerFirstName(), QStringLiteral("Ana"));
        QCOMPARE(f.cart.backend.requestsTo(QStringLiteral("/loadCart")).size(), 0);

        // Points redeemed on a cart with lines: another customer and "Clear Customer" are refused.
        serverCartWithPoints(f, "40");
        panel->choose(customer("8", "Bo"));
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("7"));
        QCOMPARE(f.cart.feedback.lastMessage(), retail::kPointsKeepCustomer);
        panel->pressClear();
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("7"));
        QCOMPARE(f.cart.backend.requestsTo(QStringLiteral("/loadCart")).size(), 0);

        // "Remove points" undoes the redemption on the back end's cart; then the clear goes
        // through and reloads the cart.
        f.cart.backend.setReply("POST", "/removePoints",
                                FakeReply::envelope(1, QStringLiteral("Points redeem undone")));
        // Replaces the earlier reply, which still carried 40 redeemed points. Without this, a
        // reload would bring the redemption back into the cart.
        f.cart.backend.setReply("POST", "/loadCart", paneltest::pointsCartReply(""));
        await(f.cart.order().removeRedeemPoints());
        QCOMPARE(f.cart.backend.requestsTo(QStringLiteral("/removePoints")).size(), 1);
        QCOMPARE(f.cart.order().onlineCartDetails().pointsApply, QString());
        // Starts the count afresh, so the single /loadCart expected below can only come from the
        // clear that follows.
        f.cart.backend.clearRequests();
        panel->pressClear();
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QString());
        // The customer is gone as soon as the press returns, but the reload runs asynchronously,
        // hence a plain comparison above and a retrying one here.
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/loadCart")).size(), 1);
    }

    // With no points redeemed (or once they are removed), "Clear Customer" on a cart with lines
    // clears the customer and reloads the cart.
    void clearWithoutPointsReloads() {
        RetailFixture f;
        bindSearch(f);
        f.cart.backend.setReply(
            "POST", "/ListCustomersbyname",
            customersReply(FakeJson::array({customerJson("7", "Ana", "Lee", "ana@ex.com"),
                                            customerJson("8", "Bo", "", "bo@ex.com")})));
        auto* panel = f.show(new view::RetailCustomerPanel(f.deps, &f.window));
        // The customer is chosen while the cart is still empty, so this choice causes no reload;
        // the cart with lines is loaded afterwards.
        panel->choose(customer("7", "Ana"));
        serverCartWithPoints(f, "");
        // Removes earlier messages, so that an empty last message after the press proves the clear
        // itself reported nothing.
        f.cart.feedback.messages.clear();
        panel->pressClear();
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QString());
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/loadCart")).size(), 1);
        QCOMPARE(f.cart.feedback.lastMessage(), QString());

        // The menu lists what the search returns; a chosen row reloads the cart with lines.
        panel->picker()->openMenu();
        QTest::keyClicks(panel->picker()->searchField(), QStringLiteral("b"));
        // Both customers are expected although only "b" was typed, because the fake back end sends
        // its fixed list whatever the name. Rows count from zero, so row 1 is Bo.
        QTRY_COMPARE(panel->picker()->box().entries().size(), qsizetype(2));
        panel->picker()->chooseRow(1);
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("8"));
        // The request log was not emptied in between: one reload belongs to the clear and the
        // second to this choice.
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/loadCart")).size(), 2);
        QTRY_VERIFY(panel->picker()->field()->text().startsWith(QStringLiteral("Bo")));
        // Bo has no last name and no phone: the first name and e-mail rows only.
        QCOMPARE(panel->detailLabels().size(), 2);
    }

    // The retail home's totals column over a table cart on which the back end redeemed points:
    // the points row stands among the reductions with the points and the amount as sent.
    void totalsColumnWithPoints_data() {
        QTest::addColumn<QString>("pointsApply");
        QTest::addColumn<QString>("pointsAmount");
        QTest::addColumn<QStringList>("rows");
        // The back end's service fee stands among the charges.
        const QStringList base{"Item Total=$8.00",
                               "--",
                               "Subtotal=$20.00",
                               "Delivery charge=$0.00",
                               "Service fee=$0.50",
                               "GST:=$2.50",
                               "--",
                               "Total=$22.50"};
        QStringList points = base;
        // Index 2 lies just after the first divider, which puts the points row directly above
        // Subtotal. The other rows are the same in both cases, so showing the points leaves
        // Subtotal and Total at the amounts sent.
        points.insert(2, QStringLiteral("Points (50)=($5.00)"));
        QTest::newRow("50 points worth 5.00") << "50"
                                              << "5.00" << points;
        QTest::newRow("no points") << ""
                                   << "" << base;
    }
    void totalsColumnWithPoints() {
        QFETCH(QString, pointsApply);
        QFETCH(QString, pointsAmount);
        QFETCH(QStringList, rows);
        RetailFixture f;
        // The temporary byte arrays live until the end of this statement, which is long enough
        // because the helper has finished loading the cart when it returns.
        serverCartWithPoints(f, pointsApply.toUtf8().constData(),
                             pointsAmount.toUtf8().constData());
        auto* page = f.show(new view::RetailHomepage(f.deps, false, true));
        // Rebuilds the column explicitly, so that the rows read next belong to the cart loaded
        // above without waiting for a signal.
        page->rebuildBottomBar();
        QStringList shown;
        // Dividers become "--" in the flattened list, so the comparison checks where the groups
        // are separated as well as the labels and amounts.
        for (const cartpanel::TotalsRow& row : page->totalsRows())
            shown << (row.kind == cartpanel::TotalsRow::Divider
                          ? QStringLiteral("--")
                          : row.label + QLatin1Char('=') + row.value);
        QCOMPARE(shown, rows);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated .moc must be included below, after
// the full class definition.
POS_TEST_CLASS(RetailCustomersTest)
#include "tst_retail_customers.moc"
