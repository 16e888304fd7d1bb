/*
 * Drives the order and inventory providers through adds, loads, edits and removals, then checks
 * both ends: the requests that reached the fake back end, and the cart, stored snapshot, messages,
 * sounds and loading flags left behind. A test builds a fixture, chooses the kind of cart (local,
 * table or phone order), scripts the replies, awaits the operation and compares. Functions ending
 * in _data supply rows, and Qt runs the function of the same name once for each. Where work goes
 * on after the awaited call, the checks poll with the QTRY macros.
 */
#include "all_pairs.h"
#include "cart_fixture.h"
#include "cart_replies.h"
#include "database/schema/executor.h"
#include "model/money.h"
#include "providers/inventory/inventory_provider.h"
#include "providers/order/order_provider_internal.h"
#include "test_registry.h"
#include <SQLiteCpp/Database.h>

#include <QSignalSpy>
#include <QTest>

#include <QCoroTimer>

using carttest::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

using namespace carttest::replies;

namespace {

// The tables chosen for a cart: "free" (t-4), "occupied" (t-8), "both" or "none".
void chooseTables(carttest::CartFixture& f, const QString& which) {
    // "both" passes this test and the next one, so the cart ends up with a free and an occupied
    // table chosen together.
    if (which == QLatin1String("free") || which == QLatin1String("both"))
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
    if (which == QLatin1String("occupied") || which == QLatin1String("both"))
        f.tables().selectActiveTable(table("t-8", "Table 8"));
}

// An add that takes `duration`, counted in *runs when it starts.
QCoro::Task<void> countedAdd(int* runs, std::chrono::milliseconds duration) {
    // A QCoro task starts running when it is called, so the count rises before the first
    // suspension. Pointer and duration are parameters, not lambda captures, because parameters are
    // copied into the coroutine's frame and outlive the lambda that made the call.
    ++*runs;
    co_await QCoro::sleepFor(duration);
}

// An add that takes `duration` and logs its start and end under its name.
QCoro::Task<void> loggedAdd(QStringList* log, QString name, std::chrono::milliseconds duration) {
    *log << name + " start";
    // While an add sleeps here, another could write its own start line; the order of the log is
    // what shows whether two adds overlapped.
    co_await QCoro::sleepFor(duration);
    *log << name + " end";
}

} // namespace

// Covers the stock check on its own, for its reply parsing, timeout and internal errors, and then
// as a guard inside addToCart. A check that cannot give an answer reports inventory as off and the
// add as allowed.
class CartInventoryTest : public QObject {
    Q_OBJECT
private slots:
    void replies_data() {
        // Qt Test turns a char literal streamed into a row into a QString, so bodies are wrapped
        // in QByteArray to match their column.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("message");
        const QByteArray ok = R"({"code":1,"msg":"","details":{"inventory_enabled":"1",)"
                              R"("stock_verified":"1"}})";
        QTest::newRow("on, verified") << 200 << ok << true << true << QString();
        // Without stock_verified the item counts as not verified: control is on and the add is
        // refused, with no message from the check itself.
        QTest::newRow("on, not verified")
            << 200 << QByteArray(R"({"code":1,"details":{"inventory_enabled":"1"}})") << true
            << false << QString();
        // Only the text "1" switches control on. The number 1 reads as off, and then the add is
        // allowed whatever the stock.
        QTest::newRow("number 1 counts as off")
            << 200 << QByteArray(R"({"code":1,"details":{"inventory_enabled":1}})") << false << true
            << QString();
        QTest::newRow("code as text")
            << 200
            << QByteArray(R"({"code":"1","details":{"inventory_enabled":"1",)"
                          R"("stock_verified":"1"}})")
            << true << true << QString();
        // A list has no named fields to read, so inventory counts as off; the reply's own msg is
        // shown.
        QTest::newRow("details a list")
            << 200 << QByteArray(R"({"code":1,"msg":"nope","details":[]})") << false << true
            << "nope";
        // Code 2 without a msg falls back to the provider's fixed text.
        QTest::newRow("no msg") << 200 << QByteArray(R"({"code":2})") << false << true
                                << InventoryProvider::kCheckFailed;
        QTest::newRow("status 500")
            << 500 << QByteArray("{}") << false << true << InventoryProvider::kVerifyFailed;
        // A body that is no JSON puts the reading error before the same fixed text that status 500
        // gives.
        QTest::newRow("not json") << 200 << QByteArray("<html>") << false << true
                                  << "The answer could not be read. " +
                                         InventoryProvider::kVerifyFailed;
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        carttest::CartFixture f;
        InventoryProvider inventory(f.feedback, f.api);
        // The body is sent raw, so rows can hold text that is not valid JSON and set their own
        // HTTP status.
        f.backend.setReply("POST", "/inventorychk",
                           FakeReply::raw(body, "application/json", status));
        const auto result =
            await(inventory.checkInventory("7", "5", "", "12.50|Large|3", 2, "dinein", "0"));
        QTEST(result.enabled, "enabled");
        QTEST(result.allowed, "allowed");
        QTEST(f.feedback.lastMessage(), "message");
        // The provider remembers the answer as well as returning it; the two must agree after each
        // kind of reply.
        QCOMPARE(inventory.inventoryEnabled(), result.enabled);

        const auto req = f.backend.lastRequest();
        // The comparison covers the order of the keys as well as their presence, so moving a
        // parameter in the request fails here.
        QCOMPARE(req.queryKeys(),
                 QStringList({"device_id", "device_uiid", "device_platform", "code_version", "lang",
                              "pos_keys", "merchant_id", "pos_user_id", "transaction_type"}));
        QCOMPARE(req.queryValue("device_platform"), QStringLiteral("windows"));
        QCOMPARE(req.formKeys(),
                 QStringList({"category_id", "item_id", "price", "qty", "two_flavors", "notes"}));
        // The quantity goes in as the number 2 and is sent as form text.
        QCOMPARE(req.formValue("qty"), QStringLiteral("2"));
    }

    // The back end may hang: the check gives up and lets the add through.
    void hangingCheckFailsOpen() {
        carttest::CartFixture f;
        InventoryProvider inventory(f.feedback, f.api);
        // 200 ms against a reply held back for 3000 ms, so the provider's own limit ends the wait
        // long before the answer could arrive.
        inventory.setTimeout(std::chrono::milliseconds(200));
        f.backend.setReply("POST", "/inventorychk",
                           FakeReply::envelope(1, "", J(R"({"inventory_enabled":"1"})"))
                               .delayed(std::chrono::milliseconds(3000)));
        const auto result =
            await(inventory.checkInventory("7", "5", "", "1|a|0", 1, "dinein", "0"));
        // Had the late reply been read, it would give enabled true and allowed false, since it
        // lacks stock_verified. The opposite pair therefore shows that the timeout decided.
        QCOMPARE(result, (InventoryProvider::Result{false, true}));
        QVERIFY(f.feedback.lastMessage().endsWith(InventoryProvider::kVerifyFailed));
    }

    // A check that fails inside (here the signed-in user cannot be read) names the error before
    // the fixed text, and lets the add through.
    void unreadableUserFailsOpenWithTheError() {
        carttest::CartFixture f;
        InventoryProvider inventory(f.feedback, f.api);
        // Removes the table beneath the provider, so reading the signed-in user fails with a
        // database error.
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE settings");
        const auto result =
            await(inventory.checkInventory("7", "5", "", "1|a|0", 1, "dinein", "0"));
        QCOMPARE(result, (InventoryProvider::Result{false, true}));
        const QString shown = f.feedback.lastMessage();
        const QString tail = QStringLiteral(". Something went wrong while verifying inventory. "
                                            "Please check internet connectivity & try again.");
        // The size comparison makes sure that some error text stands before the fixed tail; the
        // wording of that error is left open.
        QVERIFY2(shown.endsWith(tail) && shown.size() > tail.size(), qPrintable(shown));
        // The failure comes before the request is made, so nothing reaches the back end.
        QVERIFY(f.backend.requests().isEmpty());
    }

    // The guard on an add: a refused item never reaches the cart, and the answer is kept per
    // cart, so a merchant without inventory control is asked once.
    void guardOnTheAdd_data() {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("checks"); // after two adds to the same cart
        QTest::addColumn<QString>("message");
        // Off is remembered for the cart: the second add goes through without asking, hence one
        // check for two adds.
        QTest::newRow("inventory off")
            << QByteArray(R"({"inventory_enabled":"0"})") << true << 1 << QString();
        // With control on, stock can change between adds, so each add asks again: two checks.
        QTest::newRow("on, in stock")
            << QByteArray(R"({"inventory_enabled":"1","stock_verified":"1"})") << true << 2
            << QString();
        // A refusal also leaves control on, so the second try asks again and is refused again.
        QTest::newRow("on, not in stock")
            << QByteArray(R"({"inventory_enabled":"1","stock_verified":"0"})") << false << 2
            << "This item is currently unavailable due to inventory limits.";
    }
    void guardOnTheAdd() {
        QFETCH(QByteArray, details);
        QFETCH(bool, added);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        InventoryProvider inventory(f.feedback, f.api);
        o.setInventoryProvider(&inventory);
        f.backend.setReply("POST", "/inventorychk",
                           FakeReply::envelope(1, "", J(details.constData())));
        // Both adds use the same item and cart, which is what makes the number of checks
        // meaningful.
        for (int i = 0; i < 2; ++i)
            await(o.addToCart("7", "", "5", "", "1", "Large", "", std::nullopt,
                              catalogueItem("5", "10")));
        QCOMPARE(o.cartItemList().isEmpty(), !added);
        // After a refusal there may be no local cart id at all. The empty text then finds no
        // bundle, and the test below accepts a missing bundle and an empty one alike.
        const auto stored =
            LocalDatabase::getCartSnapshotBundle(o.currentLocalCartId().value_or(""));
        QCOMPARE(bool(stored && !stored->items.isEmpty()), added);
        QTEST(int(f.backend.requestsTo("/inventorychk").size()), "checks");
        QTEST(f.feedback.lastMessage(), "message");
        // One failure sound for each refused add, so two in the refused row.
        QCOMPARE(int(f.feedback.sounds.count(feedback::Sound::Failure)), added ? 0 : 2);
        // The loading flag must drop after a refusal too, or the screen would keep showing an add
        // in progress.
        QVERIFY(!o.isAdditionLoading());
    }
};

// Follows an add from the choices in the item dialog to the finished line: running price, add-on
// limit, blocking overlay, back-end requests with their replies, local lines in the database, and
// retail scans.
class CartAddTest : public QObject {
    Q_OBJECT
private slots:
    // The running price is the unit price times the quantity, plus the add-ons counted once.
    // Choosing another deal of the same item keeps quantity and add-ons, while a deal of another
    // item drops the add-ons.
    void runningPrice() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        o.selectItemDeal("A", "A", "5", "i1");
        QCOMPARE(o.cartItemPrice(), 5.0);
        o.adjustItemDetailsQuantity(true);
        // The quantity is now 2, so 5 x 2 = 10. It stays 2 until the end of the test.
        QCOMPARE(o.cartItemPrice(), 10.0);
        o.selectItemDeal("B", "B", "7", "i1");
        QCOMPARE(o.cartItemPrice(), 14.0);
        o.selectAddonItemIndexSaving(0, 0, 1, "1.5");
        // 7 x 2 + 1.5: the add-on is not multiplied by the item's quantity.
        QCOMPARE(o.cartItemPrice(), 15.5);
        o.selectItemDeal("A", "A", "5", "i1");
        // Back to the first deal with the add-on kept: 5 x 2 + 1.5 = 11.5.
        QCOMPARE(o.cartItemPrice(), 11.5);
        o.selectItemDeal("X", "X", "3", "other");
        // A different item id: 3 x 2 = 6, and the 1.5 is gone.
        QCOMPARE(o.cartItemPrice(), 6.0);
        o.adjustItemDetailsQuantity(false);
        o.adjustItemDetailsQuantity(false);
        // From 2, the first step down gives 1 and the second changes nothing; the quantity does
        // not fall below 1.
        QCOMPARE(o.itemDetailsQuantity(), 1);
    }

    void addonLimit() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        // The arguments used here are group index, choice index, amount and unit price, ending
        // with the limit of 2 for the group. The limit counts different choices, not amounts: this
        // first choice has amount 3 and still fills one place.
        o.selectAddonItemIndexSaving(0, 0, 3, "2", false, false, false, 2);
        o.selectAddonItemIndexSaving(0, 1, 1, "1", false, false, false, 2);
        o.selectAddonItemIndexSaving(0, 2, 1, "1", false, false, false, 2);
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kAddonLimitReached);
        // The third choice was refused with a message, and the two earlier ones stay.
        QCOMPARE(o.selectedAddonItemsIndexes().first().second.size(), 2);
        // Computed from the choices: 3 x 2 + 1 x 1, and after the removal the 1 that is left.
        QCOMPARE(o.cartItemPrice(), 7.0);
        // Choosing the same add-on again removes it, leaving the single add-on of 1.
        o.selectAddonItemIndexSaving(0, 0, 3, "2");
        QCOMPARE(o.cartItemPrice(), 1.0);
    }

    // Two taps: one add; the second tap's caller is released at once.
    void doubleTapAddsOnce() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        int runs = 0;
        bool firstDone = false;
        // The lambda only calls countedAdd and is no coroutine itself, so its reference to runs is
        // used at once, during the call.
        const OrderProvider::AddOperation slow = [&runs] {
            return countedAdd(&runs, std::chrono::milliseconds(150));
        };
        auto first = testsupport::flagWhenDone(o.addToCartWithBlockingLoader(slow), &firstDone);
        // The first add has already started and is asleep, so the block must be in force before
        // the second call is made.
        QVERIFY(o.isAddToCartBlocked());
        await(o.addToCartWithBlockingLoader(slow));
        // The second call came back without starting the operation. Without the block the count
        // would be 2.
        QCOMPARE(runs, 1);
        QTRY_VERIFY(firstDone);
        // The ignored tap shows no overlay of its own, so shows and hides stay balanced at one
        // each.
        QCOMPARE(f.feedback.overlayShows, 1);
        QCOMPARE(f.feedback.overlayHides, 1);
        QVERIFY(!o.isAddToCartBlocked());
    }

    // A forced dismissal releases the caller; a new add waits and then runs with its own overlay.
    void forcedDismissal() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        QStringList order;
        // Makes an add that logs under its own name. The name is captured by value because the
        // lambda is run after this call has returned.
        auto slow = [&](QString name) -> OrderProvider::AddOperation {
            return
                [&order, name] { return loggedAdd(&order, name, std::chrono::milliseconds(200)); };
        };
        bool firstReleased = false;
        auto first =
            testsupport::flagWhenDone(o.addToCartWithBlockingLoader(slow("a")), &firstReleased);
        // The overlay must be up before it can be dismissed; it may appear a little after the
        // call.
        QTRY_VERIFY(f.feedback.overlayVisible);
        f.feedback.forceDismissOverlay();
        QTRY_VERIFY(firstReleased);
        // The caller is free again although "a" is still sleeping: its end is not logged yet.
        // Dismissing the overlay does not cancel the add.
        QVERIFY(order == QStringList{"a start"});
        await(o.addToCartWithBlockingLoader(slow("b")));
        // "b" starts only after "a end", so an add left running in the background never overlaps
        // the next one.
        QCOMPARE(order, QStringList({"a start", "a end", "b start", "b end"}));
        QCOMPARE(f.feedback.overlayShows, 2);
    }

    // The request of a sized add to a table's cart, and every reply branch.
    void serverAdd_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("failureSounds");
        // The fields the back end echoes in "post" next to a successful answer: category, item,
        // price descriptor and quantity.
        FakeJson post = J(R"({"category_id":"7","item_id":"5","price":"12.50|Large|3","qty":"2"})");
        FakeReply ok = FakeReply::json({{"code", 2},
                                        {"msg", "Added to cart"},
                                        {"details", {{"cart_id", "c-9"}}},
                                        {"post", post}});
        // Code 2 is also the code of the refusals below, yet this reply counts as added. The code
        // alone does not decide the outcome.
        QTest::newRow("added, any code") << ok << QString() << true << 0;
        QTest::newRow("out of stock")
            << FakeReply::envelope(2, "Out of stock") << "Out of stock" << false << 1;
        QTest::newRow("code 2 text") << FakeReply::envelope(2, "Closed") << "Closed" << false << 1;
        // With no text from the back end the provider's fixed message is shown instead.
        QTest::newRow("code 2 empty")
            << FakeReply::envelope(2, "") << OrderProvider::kAddFailed << false << 1;
        // The row carries a good envelope; the test body puts status 500 on it. The message column
        // is left empty because the body compares this row with kAddFailed directly.
        QTest::newRow("status 500")
            << FakeReply::envelope(1, "x").delayed({}) << QString() << false << 1;
        // A reply that cannot be read takes the exception path, which has its own message and
        // plays no failure sound.
        QTest::newRow("not json") << FakeReply::raw("oops", "text/html")
                                  << OrderProvider::kAddException << false << 0;
    }
    void serverAdd() {
        QFETCH(FakeReply, reply);
        // The status decides here: the body says code 1, but the add must still count as failed.
        if (QByteArray(QTest::currentDataTag()) == "status 500")
            reply.status = 500;
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        // A chosen free table sends the add to the back end's cart instead of the local one.
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
        f.backend.setReply("POST", "/addToCart", reply);
        // Answers the reload that follows a successful add; after a failed one it must stay
        // unused.
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 2, 12.5)})));
        f.backend.setReply("POST", "/inventorychk",
                           FakeReply::envelope(1, "", J(R"({"inventory_enabled":"0"})")));
        InventoryProvider inventory(f.feedback, f.api);
        o.setInventoryProvider(&inventory);

        const model::ItemDetailsModel details = detailsWithAddons();
        // The size and price chosen in the dialog, which must match the "Large" handed to
        // addToCart below.
        o.selectItemDeal("Large", "Large", "12.50", "5");
        // Chosen B first, then A twice: the body follows the order chosen.
        o.selectAddonItemIndexSaving(0, 1, 1, "2");
        // Position 0 is Olives, taken twice. It was chosen second, so it becomes entry 1 of group
        // 12 in the form.
        o.selectAddonItemIndexSaving(0, 0, 2, "1.50");
        await(
            o.addToCart("7", "rare", "5", "no salt", " 2 ", "Large", "t-4", details, std::nullopt));

        const auto adds = f.backend.requestsTo("/addToCart");
        QCOMPARE(adds.size(), 1);
        const auto& req = adds.first();
        QCOMPARE(req.queryKeys(),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "phone_order",
                              "table_number", "device_id", "device_uiid", "code_version"}));
        QCOMPARE(req.queryValue("table_number"), QStringLiteral("t-4"));
        // Add-on keys carry the group id and then a running number, each sub_item followed by its
        // addon_qty. The group's require_addon key comes once, after its choices.
        QCOMPARE(req.formKeys(),
                 QStringList({"item_id", "category_id", "cooking_ref", "qty", "price",
                              "two_flavors", "notes", "row", "sub_item[12][0]", "addon_qty[12][0]",
                              "sub_item[12][1]", "addon_qty[12][1]", "require_addon_12"}));
        // The quantity was handed over as " 2 ", so the spaces are trimmed before sending.
        QCOMPARE(req.formValue("qty"), QStringLiteral("2"));
        // Built as amount, size and size id, the same descriptor form that the cart lines use.
        QCOMPARE(req.formValue("price"), QStringLiteral("12.50|Large|3"));
        // Entry 0 is Ham because it was chosen first, although Olives comes first in the list. The
        // value is id, price and name.
        QCOMPARE(req.formValue("sub_item[12][0]"), QStringLiteral("101|2|Ham"));
        QCOMPARE(req.formValue("addon_qty[12][1]"), QStringLiteral("2"));
        QCOMPARE(f.backend.requestsTo("/inventorychk").size(), 1);
        // The cart is in table mode after a failed add too; this holds for each row.
        QVERIFY(o.isActiveTableCartMode());

        QFETCH(bool, added);
        // A successful add reloads the cart once, while a failed one leaves it alone.
        QCOMPARE(f.backend.requestsTo("/loadCart").size(), added ? 1 : 0);
        if (added) {
            QCOMPARE(o.currentCartId().value_or(""), QStringLiteral("c-9"));
            QCOMPARE(o.onlineCartItems().size(), 1);
            QVERIFY(o.selectedAddonItemsIndexes().isEmpty());
        } else {
            // After a failure the chosen add-ons are kept, so a second try does not need them
            // picked again. After a success they are cleared.
            QVERIFY(!o.selectedAddonItemsIndexes().isEmpty());
            if (!QTest::currentDataTag() || QByteArray(QTest::currentDataTag()) != "status 500")
                QTEST(f.feedback.lastMessage(), "message");
            else
                QCOMPARE(f.feedback.lastMessage(), OrderProvider::kAddFailed);
        }
        QTEST(int(f.feedback.sounds.count(feedback::Sound::Failure)), "failureSounds");
        QVERIFY(!o.isAdditionLoading());
    }

    // A waiter's add needs a table. Without one it is refused with a message, the table chooser
    // opens, and neither the inventory check nor an add is sent.
    void waiterWithoutTableIsRefused() {
        carttest::CartFixture f(QStringLiteral("waiter"));
        int choosers = 0;
        f.order().setSelectTablePopupHandler([&] { ++choosers; });
        await(f.order().addToCart("7", "", "5", "", "1", "Large", "", std::nullopt,
                                  catalogueItem("5", "10")));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kSelectTableFirst);
        // Polled because the chooser may open after the awaited add has returned.
        QTRY_COMPARE(choosers, 1);
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(!f.order().isAdditionLoading());
    }

    // Where a sized add to the back end's cart goes, and the answers only it has: an occupied
    // table's cart takes it through "/addToCart_cashier" whoever adds; a table that is already
    // active refreshes the table lists; a size the item has no price for sends nothing.
    void sizedAdd_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<QString>("size");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("path"); // empty: nothing sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tablesRefreshed");
        const FakeJson post =
            J(R"({"category_id":"7","item_id":"5","price":"10|Large|3","qty":"1"})");
        const FakeReply added = FakeReply::json({{"code", 1},
                                                 {"msg", "Added to cart"},
                                                 {"details", {{"cart_id", "c-9"}}},
                                                 {"post", post}});
        const QString active = QStringLiteral("This Table is already active. You cannot add items");
        QTest::newRow("waiter, free table")
            << "waiter" << false << "Large" << added << "/addToCart" << QString() << false;
        // Both tables are chosen here, and the occupied one decides the route even for a waiter,
        // who otherwise uses "/addToCart".
        QTest::newRow("waiter, occupied table chosen too")
            << "waiter" << true << "Large" << added << "/addToCart_cashier" << QString() << false;
        QTest::newRow("cashier, occupied table")
            << "cashier" << true << "Large" << added << "/addToCart_cashier" << QString() << false;
        // The only row where the back end refuses. The text about the active table leads to a
        // refresh of the table lists, besides the message and the failure sound.
        QTest::newRow("table already active")
            << "waiter" << false << "Large" << FakeReply::envelope(3, active) << "/addToCart"
            << active << true;
        // catalogueItem has a price for "Large" only, so "Small" finds none. The good reply in
        // this row must never be used.
        QTest::newRow("no price of that size")
            << "waiter" << false << "Small" << added << QString()
            << "Something went wrong. Please check internet connectivity & try again." << false;
    }
    void sizedAdd() {
        QFETCH(QString, userType);
        QFETCH(bool, occupied);
        QFETCH(QString, size);
        QFETCH(FakeReply, reply);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(bool, tablesRefreshed);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        // A waiter gets a free table. A cashier is put into table mode directly, so the cart
        // counts as the back end's without a free table.
        if (userType == QLatin1String("waiter"))
            f.tables().selectInactiveTable(table("t-4", "Table 4"));
        else
            OrderProviderTestAccess::setTableMode(o, true);
        if (occupied)
            f.tables().selectActiveTable(table("t-8", "Table 8"));
        // Both routes answer alike, so a request sent the wrong way still gets a reply and is
        // caught by the count per path instead.
        for (const char* route : {"/addToCart", "/addToCart_cashier"})
            f.backend.setReply("POST", route, reply);
        const FakeReply cart = cartReply(FakeJson::array({serverLine("5", 1, 10)}));
        f.backend.setReply("POST", "/loadCart", cart);
        f.backend.setReply("POST", "/loadCart_cashier", cart);
        // Code 2 for both table lists: a refresh can finish, and the test looks only at whether it
        // was asked for.
        f.backend.setReply("POST", "/AvailableTables", FakeReply::envelope(2, QString()));
        f.backend.setReply("POST", "/ActiveTables", FakeReply::envelope(2, QString()));

        await(o.addToCart("7", "", "5", "", "1", size, "t-4", std::nullopt,
                          catalogueItem("5", "10")));

        QVERIFY(!o.isAdditionLoading());
        const QStringList adds{"/addToCart", "/addToCart_cashier"};
        int sent = 0;
        for (const QString& route : adds)
            sent += int(f.backend.requestsTo(route).size());
        // A missing price is noticed before sending. It shows a message but plays no failure
        // sound, unlike a refusal by the back end.
        if (path.isEmpty()) {
            QCOMPARE(sent, 0);
            QVERIFY(f.backend.requests().isEmpty());
            QCOMPARE(f.feedback.lastMessage(), message);
            QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Failure));
            QVERIFY(o.cartItemList().isEmpty());
            return;
        }
        // One request over both routes together, then one on the expected route: the add went to
        // the right place and nowhere else.
        QCOMPARE(sent, 1);
        QCOMPARE(f.backend.requestsTo(path).size(), 1);
        // A null text in the row stands for a successful add, which must show no message at all.
        if (message.isNull()) {
            QVERIFY(f.feedback.messages.isEmpty());
            QCOMPARE(o.currentCartId().value_or(""), QStringLiteral("c-9"));
            QCOMPARE(o.cartItemList().size(), 1);
        } else {
            // The first message is compared, so one that the table refresh might add later does
            // not disturb the check.
            QCOMPARE(f.feedback.messages.first().text, message);
            QCOMPARE(int(f.feedback.sounds.count(feedback::Sound::Failure)), 1);
            QVERIFY(o.cartItemList().isEmpty());
        }
        if (tablesRefreshed) {
            // Either list is enough, and the refresh may start after the add has returned, so this
            // polls.
            QTRY_VERIFY(!f.backend.requestsTo("/ActiveTables").isEmpty() ||
                        !f.backend.requestsTo("/AvailableTables").isEmpty());
        } else {
            // Gives a stray refresh 50 ms to show up; checking at once could pass before it was
            // sent.
            QTest::qWait(50);
            QVERIFY(f.backend.requestsTo("/ActiveTables").isEmpty() &&
                    f.backend.requestsTo("/AvailableTables").isEmpty());
        }
    }

    // The local line: descriptor, discount, add-ons once per line, variable amounts.
    void localLine_data() {
        // Where withAddon is set, two Olives at 1.50 add 3.00 to the line once, not per unit. The
        // first row is therefore 12.50 x 2 + 3.00 = 28.00, and its discount field of 1 changes
        // nothing.
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("withAddon");
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("lineDiscount");
        QTest::addColumn<QString>("variablePrice");
        // A counted line is sold at the full price its tile shows: the item's discount field
        // alone, with no offer price, takes nothing off.
        QTest::newRow("fixed, discount field, add-on twice") << "12.50"
                                                             << "0"
                                                             << "1"
                                                             << "2" << true << "12.50|Large|3"
                                                             << "2"
                                                             << "28.00"
                                                             << "0.00"
                                                             << "";
        // A discount of 3 on a price of 1.00 must not push the line below zero: it is ignored, and
        // 1.00 + 3.00 for the add-ons gives 4.00.
        QTest::newRow("discount field above price") << "1.00"
                                                    << "0"
                                                    << "3"
                                                    << "1" << true << "1.00|Large|3"
                                                    << "1"
                                                    << "4.00"
                                                    << "0.00"
                                                    << "";
        // 10 is the price per 100, so 250 comes to 10 x 250 / 100 = 25.00. Here the discount does
        // count: the descriptor holds 25.50, the total with the 0.50 added back. The quantity is 1
        // and the amount 250 moves to variablePrice.
        QTest::newRow("variable amount") << "10"
                                         << "100"
                                         << "0.5"
                                         << "250" << false << "25.50|Large|3"
                                         << "1"
                                         << "25.00"
                                         << "0.50"
                                         << "250";
        // A variable of "0" means the item is counted: 4 x 3 = 12.00, and variablePrice stays
        // unset.
        QTest::newRow("variable 0 is fixed") << "4"
                                             << "0"
                                             << "0"
                                             << "3" << false << "4|Large|3"
                                             << "3"
                                             << "12.00"
                                             << "0.00"
                                             << "";
    }
    void localLine() {
        QFETCH(QString, priceText);
        QFETCH(QString, variable);
        QFETCH(QString, discount);
        QFETCH(bool, withAddon);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        model::ItemModel item = catalogueItem("5", priceText, variable);
        item.discount = discount;
        if (withAddon)
            o.selectAddonItemIndexSaving(0, 0, 2, "1.50");
        model::ItemDetailsModel details = detailsWithAddons();
        // Item and details must carry the same price and discount, since both are handed to the
        // add.
        details.prices = item.prices;
        details.discount = discount;
        const QString id = o.ensureLocalCartId();
        QFETCH(QString, quantity);
        // Called directly, without the inventory guard and the choice between local and back-end
        // cart, so just the building and storing of the line is tested.
        QVERIFY(o.addToCartLocally("7", "", "5", &item, id, "", item.prices.first(), quantity,
                                   &details, ""));
        QCOMPARE(o.cartItemList().size(), 1);
        const model::CartItem line = o.cartItemList().first();
        QTEST(line.price, "descriptor");
        QTEST(line.qty, "qty");
        QTEST(line.totalPrice, "total");
        QTEST(line.discount, "lineDiscount");
        QTEST(line.variablePrice.value_or(""), "variablePrice");
        // The add gives the line an id of its own, which later edits and removals use to find it.
        QVERIFY(!line.localLineId.isEmpty());
        const auto stored = LocalDatabase::getCartSnapshotBundle(id);
        QVERIFY(stored && stored->items.size() == 1);
    }

    // An add to a saved cart whose lines were not read yet reads them first: the stored cart
    // keeps its earlier lines and gains the new one, and the screen shows all of them.
    void addToASavedCart_data() {
        QTest::addColumn<bool>("linesInMemory");
        QTest::newRow("lines not in memory") << false;
        QTest::newRow("lines in memory") << true;
    }
    void addToASavedCart() {
        QFETCH(bool, linesInMemory);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        // A fixed id shared by the stored cart and the provider; ensureLocalCartId would make a
        // new cart instead.
        const QString id = QStringLiteral("L-7");
        carttest::CartFixture::storeCart(
            id, {carttest::line("1", "1", "9.00"), carttest::line("2", "2", "8.00")});
        // Loading brings id and lines into memory. Setting the id alone leaves the list empty, as
        // after the cart is known but not yet opened.
        if (linesInMemory)
            QVERIFY(o.loadCartLocally(id));
        else
            OrderProviderTestAccess::setLocalCartId(o, id);
        QCOMPARE(o.cartItemList().size(), linesInMemory ? 2 : 0);

        const model::ItemModel item = catalogueItem("5", "10");
        QVERIFY(
            o.addToCartLocally("7", "", "5", &item, id, "", item.prices.first(), "1", nullptr, ""));

        // Reduces the lines to their item ids, so both content and order can be compared in one
        // step.
        const auto itemIds = [](const QList<model::CartItem>& lines) {
            QStringList ids;
            for (const model::CartItem& line : lines)
                ids << line.itemId;
            return ids;
        };
        const auto stored = LocalDatabase::getCartSnapshotBundle(id);
        QVERIFY(stored);
        // Had the add written just the lines in memory, the first row would store "5" alone and
        // lose items 1 and 2.
        QCOMPARE(itemIds(stored->items), (QStringList{"1", "2", "5"}));
        QCOMPARE(itemIds(o.cartItemList()), (QStringList{"1", "2", "5"}));
        // The list made for the screen has the earlier lines as well as the new one.
        QCOMPARE(o.onlineCartItems().size(), 3);
        QCOMPARE(o.currentLocalCartId().value_or(QString()), id);
    }

    // A failed local add leaves nothing behind: no line in memory, none stored.
    void failedLocalAddLeavesNoLine() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const model::ItemModel item = catalogueItem("5", "10");
        const QString id = o.ensureLocalCartId();
        // A first add that works, so the failed one has a line beside it that must survive.
        QVERIFY(
            o.addToCartLocally("7", "", "5", &item, id, "", item.prices.first(), "1", nullptr, ""));
        // The saved cart can no longer be written.
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE cart_headers");
        // Writing the snapshot fails without the header table. The add reports false instead of
        // keeping a line that was never stored.
        QVERIFY(!o.addToCartLocally("7", "", "5", &item, id, "", item.prices.first(), "1", nullptr,
                                    ""));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kLocalAddFailed);
        // One line and a count of 1 for item 5: both are as they were after the first add, so the
        // failed one was taken back in each place.
        QCOMPARE(o.cartItemList().size(), 1);
        QCOMPARE(o.orderCartItemCount().value("5"), 1);
    }

    void parseQuantity_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        // Null, zero and unreadable text read as 1, so a line from the back end never starts with
        // nothing. Fractions come out whole, 1.5 as 2 and 0.4 as 1, and text is read like a
        // number.
        QTest::newRow("null") << QByteArray("null") << qint64(1);
        QTest::newRow("0") << QByteArray("0") << qint64(1);
        QTest::newRow("text 0") << QByteArray("\"0\"") << qint64(1);
        QTest::newRow("abc") << QByteArray("\"abc\"") << qint64(1);
        QTest::newRow("0.4") << QByteArray("0.4") << qint64(1);
        QTest::newRow("1.5") << QByteArray("1.5") << qint64(2);
        QTest::newRow("text 1.5") << QByteArray("\"1.5\"") << qint64(2);
        QTest::newRow("text 3") << QByteArray("\"3\"") << qint64(3);
        // A negative number is passed on as it is; the floor of 1 does not apply to it.
        QTest::newRow("text -2") << QByteArray("\"-2\"") << qint64(-2);
    }
    void parseQuantity() {
        QFETCH(QByteArray, json);
        QTEST(OrderProvider::parseQuantity(model::Json::parse(json.toStdString())), "expected");
    }

    // Two fast scans on the retail home both land, once each.
    void retailScansAreSerialised() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const model::ItemModel item = catalogueItem("5", "10");
        bool firstDone = false;
        // The first scan is started but not awaited, so the second is called while the first may
        // still be running.
        auto first = testsupport::flagWhenDone(o.retailAddToCart("7", item, "5"), &firstDone);
        await(o.retailAddToCart("7", item, "5"));
        QTRY_VERIFY(firstDone);
        // Two lines, not one with quantity 2: scans of the same item are not merged. The stored
        // cart below must have both, which would fail if one save overwrote the other.
        QCOMPARE(o.cartItemList().size(), 2);
        const auto stored = LocalDatabase::getCartSnapshotBundle(*o.currentLocalCartId());
        QVERIFY(stored && stored->items.size() == 2);
    }

    // A second scan while the first still waits for the back end: it is sent only after the
    // first is done, so it adds to the cart the first produced.
    void retailScanWaitsForTheOneBefore() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        // A phone order with a back-end cart id sends scans to "/addToCartRetail" instead of
        // storing them locally.
        OrderProviderTestAccess::setPhoneOrder(o, true);
        OrderProviderTestAccess::setCurrentCartId(o, QStringLiteral("p-1"));
        const FakeJson post =
            J(R"({"category_id":"7","item_id":"5","price":"10|Large|3","qty":"1"})");
        const FakeReply added = FakeReply::json({{"code", 1},
                                                 {"msg", "Added to cart"},
                                                 {"details", {{"cart_id", "p-1"}}},
                                                 {"post", post}});
        // Queued replies are meant to be used in turn: the first scan waits 400 ms for its answer,
        // the second gets one at once.
        f.backend.enqueueReply("POST", "/addToCartRetail",
                               added.delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply("POST", "/addToCartRetail", added);
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 2, 10)}), "p-1"));
        const model::ItemModel item = catalogueItem("5", "10");
        bool firstDone = false;
        bool secondDone = false;
        auto scan = [&](bool& done) {
            return testsupport::flagWhenDone(o.retailAddToCart("7", item, "5"), &done);
        };
        auto first = scan(firstDone);
        // The first request must have arrived before the second scan starts, or the delayed reply
        // could go to the wrong one.
        QTRY_COMPARE(f.backend.requestsTo("/addToCartRetail").size(), 1);
        auto second = scan(secondDone);
        // 150 ms is well inside the 400 ms delay, so the first scan is still waiting when the
        // count is checked. A second request at this point would mean the scans overlapped.
        QTest::qWait(150);
        QVERIFY(!firstDone);
        QCOMPARE(f.backend.requestsTo("/addToCartRetail").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone, 5000);
        QCOMPARE(f.backend.requestsTo("/addToCartRetail").size(), 2);
        // The loaded cart has one line in each reply, yet the list holds two: one for each scan.
        QCOMPARE(o.cartItemList().size(), 2);
    }

    void retailWithoutPriceClearsLoading() {
        carttest::CartFixture f;
        model::ItemModel item = catalogueItem("5", "10");
        // Without a price no descriptor can be built, so the add stops with a message. The loading
        // flag must be cleared on this early way out as well.
        item.prices.clear();
        await(f.order().retailAddToCart("7", item, "5"));
        QVERIFY(!f.order().isAdditionLoading());
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kNoPriceForRetail);
        QVERIFY(f.order().cartItemList().isEmpty());
    }

    // The request of a retail add for an item sold by variable amount. The reply refuses it, so
    // the back end's own text must reach the screen.
    void retailServerRequest() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setPhoneOrder(o, true);
        OrderProviderTestAccess::setCurrentCartId(o, QStringLiteral("p-1"));
        f.backend.setReply("POST", "/addToCartRetail", FakeReply::envelope(2, "Out of stock"));
        await(o.retailAddToCartVariablePriceItem("7", catalogueItem("5", "10", "500"), "5"));
        const auto req = f.backend.lastRequest();
        QCOMPARE(req.apiPath, QStringLiteral("/addToCartRetail"));
        // Retail adds carry is_retail, and no table_number is sent.
        QCOMPARE(req.queryKeys(),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "phone_order", "is_retail",
                              "device_id", "device_uiid", "code_version"}));
        QCOMPARE(req.formKeys(),
                 QStringList({"item_id", "category_id", "cooking_ref", "qty", "price",
                              "two_flavors", "variable_price", "notes", "row"}));
        // The amount sent is the item's own variable value, 500; the caller passes no quantity.
        QCOMPARE(req.formValue("qty"), QStringLiteral("500"));
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Out of stock"));
    }
};

// Tests what a cart load sends and how its reply is taken in: row ids, replies that are late,
// unreadable or empty, and the table and customer that go with the request.
class CartServerTest : public QObject {
    Q_OBJECT
private slots:
    void rowIds_data() {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QStringList>("rows");
        // In an array the position is the row id, even where a line brings its own: "r9" is
        // ignored and the first line is row 0.
        QTest::newRow("array") << QByteArray(R"([{"row_id":"r9"},{},{}])")
                               << QStringList{"0", "1", "2"};
        // In an object the line's own row_id wins, and the key stands in where it is missing: "4"
        // from the key, "x" from the line.
        QTest::newRow("object") << QByteArray(R"({"4":{},"7":{"row_id":"x"}})")
                                << QStringList{"4", "x"};
    }
    void rowIds() {
        QFETCH(QByteArray, items);
        carttest::CartFixture f(QStringLiteral("cashier"));
        OrderProviderTestAccess::setTableMode(f.order(), true);
        FakeJson list = FakeJson::parse(items.toStdString());
        for (auto& line : list) {
            // Fills each bare line with the fields a cart line needs. row_id is left out of the
            // filling, because a copied "x" would hide the fallback to key or position.
            const FakeJson base = serverLine("5", 1, 4);
            for (auto it = base.begin(); it != base.end(); ++it)
                if (it.key() != "row_id" && !line.contains(it.key()))
                    line[it.key()] = it.value();
        }
        f.backend.setReply("POST", "/loadCart", cartReply(list));
        await(f.order().loadCart());
        QStringList rows;
        for (const auto& line : f.order().onlineCartItems())
            rows << line.rowId;
        QTEST(rows, "rows");
        const auto req = f.backend.lastRequest();
        // Cart loads do not send device_platform, although the inventory check and the removal do.
        QVERIFY(!req.queryKeys().contains("device_platform"));
    }

    // A quantity refresh whose reply has a different number of lines shows the new list.
    void refreshWithOtherLineCountReplaces() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        // Table mode makes a plain cashier, with no table chosen, load the cart from the back end.
        OrderProviderTestAccess::setTableMode(o, true);
        f.backend.enqueueReply("POST", "/loadCart",
                               cartReply(FakeJson::array({serverLine("5", 1, 4)})));
        await(o.loadCart());
        f.backend.enqueueReply(
            "POST", "/loadCart",
            cartReply(FakeJson::array({serverLine("5", 2, 4), serverLine("6", 1, 3)})));
        // updatedCount asks for a quantity refresh of the lines shown. The reply has two lines
        // against the one on screen, so matching them by position would miss item 6.
        await(o.loadCart(OrderProvider::LoadCartOptions{.updatedCount = true}));
        QCOMPARE(o.onlineCartItems().size(), 2);
        QCOMPARE(o.onlineCartItems()[1].itemId, QStringLiteral("6"));
    }

    // An older reply arriving after a newer one does not overwrite it.
    void olderReplyDoesNotWin() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        // The first queued reply is held for 400 ms, the second is not, so the answers arrive in
        // the opposite order of the requests.
        f.backend.enqueueReply("POST", "/loadCart",
                               cartReply(FakeJson::array({serverLine("old", 1, 4)}))
                                   .delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply("POST", "/loadCart",
                               cartReply(FakeJson::array({serverLine("new", 1, 4)})));
        bool olderDone = false;
        auto older = testsupport::flagWhenDone(o.loadCart(), &olderDone);
        // Makes sure the older request has taken the delayed reply before the newer one is sent.
        QTRY_COMPARE(f.backend.requestsTo("/loadCart").size(), 1);
        await(o.loadCart());
        // The check must wait for the older load to finish, since that is the moment when it could
        // overwrite the list.
        QTRY_VERIFY(olderDone);
        QCOMPARE(o.onlineCartItems().first().itemId, QStringLiteral("new"));
        // Both loads are over, so the flag must be down no matter which of them finished last.
        QVERIFY(!o.isAdditionLoading());
    }

    void unreadableReplyKeepsCart() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        f.backend.enqueueReply("POST", "/loadCart",
                               cartReply(FakeJson::array({serverLine("5", 1, 4)})));
        await(o.loadCart());
        // The item list is readable and empty, but the totals lack nearly all their fields. Taking
        // over the lines before reading the totals would wipe the cart, so one line must still be
        // there afterwards.
        FakeJson details = J(R"({"data":{"item":[],"total":{"subtotal":1}}})");
        f.backend.enqueueReply("POST", "/loadCart", FakeReply::envelope(1, "ok", details));
        await(o.loadCart());
        QCOMPARE(o.onlineCartItems().size(), 1);
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kLoadCartFailed);
        // A load can be started for an add, a removal or a quantity change, and each has its flag.
        // A failed load has to leave the three of them down.
        QVERIFY(!o.isAdditionLoading() && !o.isDeletionLoading() && !o.isCartUpdateCountLoading());
    }

    // Who may load, which path, and which "table_number" and "client_id" go with the load. A
    // null tableNumber means the key is not sent at all.
    void loadRequest_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("tables"); // "free", "occupied", "both" or "none"
        QTest::addColumn<bool>("overrideTable");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("path"); // empty: nothing sent
        QTest::addColumn<QString>("tableNumber");
        QTest::newRow("waiter, free table") << "waiter"
                                            << "free" << false << ""
                                            << "/loadCart"
                                            << "t-4";
        QTest::newRow("waiter, occupied table") << "waiter"
                                                << "occupied" << false << ""
                                                << "/loadCart"
                                                << "t-8";
        QTest::newRow("cashier, occupied table") << "cashier"
                                                 << "occupied" << false << ""
                                                 << "/loadCart_cashier"
                                                 << "t-8";
        // The two tables decide different things: the occupied one sends a cashier to
        // "/loadCart_cashier", while the free one gives the table number.
        QTest::newRow("cashier, both: the free table's id") << "cashier"
                                                            << "both" << false << ""
                                                            << "/loadCart_cashier"
                                                            << "t-4";
        QTest::newRow("waiter, both: the free table's id") << "waiter"
                                                           << "both" << false << ""
                                                           << "/loadCart"
                                                           << "t-4";
        // The table number "12" from the options goes out because the override is set and no table
        // is chosen.
        QTest::newRow("cashier, no table, number given") << "cashier"
                                                         << "none" << true << ""
                                                         << "/loadCart"
                                                         << "12";
        // The test passes "12" in this row too, but without the override it must not be sent.
        QTest::newRow("cashier, no table, number not asked for") << "cashier"
                                                                 << "none" << false << ""
                                                                 << "/loadCart" << QString();
        QTest::newRow("customer chosen") << "cashier"
                                         << "none" << false << "C-77"
                                         << "/loadCart" << QString();
        // A chosen customer does not replace the table: a waiter without one is refused before a
        // request is made.
        QTest::newRow("waiter without a table")
            << "waiter"
            << "none" << false << "C-77" << QString() << QString();
    }
    void loadRequest() {
        QFETCH(QString, userType);
        QFETCH(QString, tables);
        QFETCH(bool, overrideTable);
        QFETCH(QString, clientId);
        QFETCH(QString, path);
        QFETCH(QString, tableNumber);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        chooseTables(f, tables);
        // The customer is set on the customer provider, not on the order provider, which follows
        // it through the link made by the fixture.
        if (!clientId.isEmpty()) {
            model::CustomerDetailsModel customer;
            customer.clientId = clientId;
            f.customers().setSelectedCustomer(customer);
        }
        const FakeReply reply = cartReply(FakeJson::array({serverLine("5", 1, 4)}));
        f.backend.setReply("POST", "/loadCart", reply);
        f.backend.setReply("POST", "/loadCart_cashier", reply);

        // tableNo is given in each row; overrideTableNo alone says whether it may be used.
        await(o.loadCart(OrderProvider::LoadCartOptions{.overrideTableNo = overrideTable,
                                                        .tableNo = QStringLiteral("12")}));

        QVERIFY(!o.isAdditionLoading());
        if (path.isEmpty()) {
            QVERIFY(f.backend.requests().isEmpty());
            QCOMPARE(f.feedback.lastMessage(),
                     QStringLiteral("Could not load the cart. Please select a table no."));
            QVERIFY(o.onlineCartItems().isEmpty());
            return;
        }
        QCOMPARE(f.backend.requests().size(), 1);
        const auto req = f.backend.lastRequest();
        QCOMPARE(req.apiPath, path);
        // QString compares null and empty as equal, so the value check below cannot tell a missing
        // key from an empty one. hasQuery makes that difference.
        QCOMPARE(req.hasQuery("table_number"), !tableNumber.isNull());
        QCOMPARE(req.queryValue("table_number"), tableNumber);
        QCOMPARE(req.hasQuery("client_id"), !clientId.isEmpty());
        if (!clientId.isEmpty()) {
            // client_id is added at the end of the query, after the table number if there is one.
            QCOMPARE(req.queryKeys().last(), QStringLiteral("client_id"));
            QCOMPARE(req.queryValue("client_id"), clientId);
        }
        QCOMPARE(o.onlineCartItems().size(), 1);
        QVERIFY(f.feedback.messages.isEmpty());
    }

    // Points applied to the cart stay when a reload's cart details come without them.
    void appliedPointsSurviveReload() {
        carttest::CartFixture f(QStringLiteral("waiter"));
        OrderProvider& o = f.order();
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
        FakeReply withPoints = cartReply(FakeJson::array({serverLine("5", 1, 4)}));
        FakeJson body = FakeJson::parse(withPoints.body.toStdString());
        // The reply's body is parsed again and extended, because cartReply builds its details
        // without points.
        body["details"]["cart_details"]["points_apply"] = "150";
        body["details"]["cart_details"]["points_amount"] = "1.50";
        f.backend.enqueueReply("POST", "/loadCart", FakeReply::json(body));
        FakeJson reloaded = body;
        // The second reply blanks the points text and sets the amount to "0", as if the back end
        // had forgotten them.
        reloaded["details"]["cart_details"]["points_apply"] = "";
        reloaded["details"]["cart_details"]["points_amount"] = "0";
        f.backend.enqueueReply("POST", "/loadCart", FakeReply::json(reloaded));

        await(o.loadCart());
        QCOMPARE(o.onlineCartDetails().pointsApply, QStringLiteral("150"));
        await(o.loadCart());
        // Confirms that a second reply was really taken; otherwise the points would survive simply
        // because nothing was reloaded.
        QCOMPARE(f.backend.requestsTo("/loadCart").size(), 2);
        QCOMPARE(o.onlineCartDetails().pointsApply, QStringLiteral("150"));
        QCOMPARE(o.onlineCartDetails().pointsAmount, QStringLiteral("1.50"));
        // The provider keeps a second copy of the details, and the points have to survive there
        // too.
        QCOMPARE(o.onlineCartDetailsLocalVar().pointsApply, QStringLiteral("150"));
    }

    void emptyCartClearsSilently() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        // Code 2 with this text is the normal answer for a cart without lines, not an error: table
        // mode ends and the user sees no message.
        f.backend.setReply("POST", "/loadCart", FakeReply::envelope(2, "Cart is empty"));
        await(o.loadCart());
        QVERIFY(!o.isActiveTableCartMode());
        QVERIFY(f.feedback.messages.isEmpty());
    }
};

// Changes lines that are already in a cart: plus and minus, a typed price, variable amounts and
// removal, for the local cart and for the back end's. Local edits must also reach the stored
// snapshot and send no request.
class CartEditTest : public QObject {
    Q_OBJECT
private slots:
    void localPlusMinus_data() {
        QTest::addColumn<bool>("plus");
        QTest::addColumn<QString>("startQty");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        // The line starts with 2 at 10.00, a discount of 2.00 and add-ons of 2 x 1.50. One more
        // unit brings its share of the discount, 1.00, and the add-ons stay 3.00: 30.00 - 3.00 +
        // 3.00 = 30.00.
        QTest::newRow("plus") << true << "2"
                              << "3"
                              << "3.00"
                              << "30.00";
        // One unit left: 10.00 - 1.00 + 3.00 = 12.00.
        QTest::newRow("minus") << false << "2"
                               << "1"
                               << "1.00"
                               << "12.00";
        // Minus at 1 does nothing. The total stays the stored 20.00, which shows that the line is
        // not even recalculated.
        QTest::newRow("minus at 1") << false << "1"
                                    << "1"
                                    << "2.00"
                                    << "20.00";
    }
    void localPlusMinus() {
        // Each change once by the line's own id, once by the shown row id "1000", which means
        // "the first line of this item".
        for (const QString& rowId : {QStringLiteral("L1"), QStringLiteral("1000")}) {
            // A new fixture for each row id, so the second pass does not start from the quantity
            // that the first one changed.
            carttest::CartFixture f;
            OrderProvider& o = f.order();
            const QString id = o.ensureLocalCartId();
            QFETCH(QString, startQty);
            QFETCH(bool, plus);
            // A line of another item stands first, so "first line of this item" must not be taken
            // as the first line of the cart.
            model::CartItem other = carttest::line("9", "4", "40.00");
            other.localLineId = "L0";
            model::CartItem l = carttest::line("5", startQty, "20.00", "10.00|Large|3");
            l.discount = "2.00";
            // Add-ons are kept as id, price and name under their group, with the amounts in a
            // separate object at the same position.
            l.subItem = J(R"({"12":["100|1.50|Olives"]})");
            l.addonQty = J(R"({"12":["2"]})");
            l.localLineId = "L1";
            QList<model::CartItem> lines{other, l};
            carttest::CartFixture::storeCart(id, lines);
            QVERIFY(o.loadCartLocally(id));
            await(o.updatingOrderCartItemCount("7", 0, plus, "5", {}, rowId, ""));
            // The line of the other item keeps its quantity in both passes.
            QCOMPARE(o.cartItemList().first().qty, QStringLiteral("4"));
            const model::CartItem after = o.cartItemList()[1];
            QTEST(after.qty, "qty");
            QTEST(after.discount, "discount");
            QTEST(after.totalPrice, "total");
            const auto stored = LocalDatabase::getCartSnapshotBundle(id);
            // The edit is written back to the same stored cart, still with two lines.
            QVERIFY(stored && stored->items.size() == 2);
            QTEST(stored->items[1].qty, "qty");
            QVERIFY(f.feedback.messages.isEmpty());
            QVERIFY(f.backend.requests().isEmpty());
        }
    }

    // The typed amount is what the whole line comes to, whatever quantity text the caller hands
    // over: none, words, or a number that is no count reads the line's own count.
    void priceOverride_data() {
        // The rows combine the kind of line, the quantity text handed over and the typed amount;
        // the test body reads them back by these names.
        testsupport::pairRows({{"line",
                                {"counted", "counted with a line discount", "with add-ons",
                                 "weighed", "weighed with a line discount"}},
                               {"quantity", {"the line's own", "none", "unreadable", "infinite"}},
                               {"typed amount", {"30", "12.35"}}});
    }
    void priceOverride() {
        QFETCH(testsupport::PairCase, row);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const QString id = o.ensureLocalCartId();
        const QString kind = row["line"];
        const bool weighed = kind.startsWith(QLatin1String("weighed"));
        model::CartItem l = carttest::line("5", "2", "20.00", "10.00|Large|3");
        // Matches both kinds with a discount. The total of 18.00 is for the counted line, 10.00 x
        // 2 - 2.00; the weighed one sets its own below.
        if (kind.endsWith(QLatin1String("line discount"))) {
            l.discount = "2.00";
            l.totalPrice = "18.00";
        }
        if (kind == QLatin1String("with add-ons")) {
            l.subItem = J(R"({"12":["100|1.50|Olives"]})");
            l.addonQty = J(R"({"12":["2"]})");
            // 10.00 x 2 plus two Olives at 1.50, so the typed amount has to cover the add-ons too.
            l.totalPrice = "23.00";
        }
        if (weighed) {
            // 0.75 kg: the descriptor holds the line's price with its discount added back.
            l.qty = "1";
            // The weight is stored here while qty stays 1, so the line's price is for the whole
            // weight and not per kg.
            l.variablePrice = "0.75";
            l.price = kind.endsWith(QLatin1String("line discount")) ? "17.00|kg|5" : "15.00|kg|5";
            l.totalPrice = "15.00";
        }
        l.localLineId = "L1";
        QList<model::CartItem> lines{l};
        carttest::CartFixture::storeCart(id, lines);
        QVERIFY(o.loadCartLocally(id));
        const QString own = weighed ? QStringLiteral("0.75") : QStringLiteral("2");
        // The last three texts are unusable as a count; the result must be the same as with the
        // line's own quantity.
        const QString quantity = row.is("quantity", "the line's own") ? own
                                 : row.is("quantity", "none")         ? QString()
                                 : row.is("quantity", "unreadable")   ? QStringLiteral("two")
                                                                      : QStringLiteral("Infinity");
        const double typed = row["typed amount"].toDouble();
        QVERIFY(o.updateCartItemPriceLocally(weighed, quantity, "L1", typed));
        const model::CartItem changed = o.cartItemList().first();
        // The total is the typed amount to the cent. The checks below make sure that the parts of
        // the line add up to it.
        QCOMPARE(changed.totalPrice, model::fixedDecimals(typed, 2));
        // The unit is one of whole cents and the line's discount takes the rest: a total the
        // count divides keeps the discount as it was, another adds under a cent a unit to it.
        const double unit = changed.price.section(u'|', 0, 0).toDouble();
        // A weighed line counts as one unit, so its whole amount sits in the unit price and no
        // cents are left to divide.
        const double qty = weighed ? 1.0 : 2.0;
        const double kept = l.discount.toDouble();
        const double discount = changed.discount.toDouble();
        // The add-ons of 3.00 keep their price; just the rest of the typed amount is spread over
        // the units.
        const double goods = typed - (kind == QLatin1String("with add-ons") ? 3.0 : 0.0);
        QVERIFY2(std::abs(unit * 100 - std::round(unit * 100)) < 1e-6, qPrintable(changed.price));
        // For example, 12.35 on two units cannot be halved in whole cents. The unit becomes 6.18
        // and the discount 0.01: 6.18 x 2 - 0.01 = 12.35.
        QVERIFY2(std::abs(unit * qty - discount - goods) < 1e-6,
                 qPrintable(changed.price + u' ' + changed.discount));
        // Tells in cents whether the count divides the amount before discount. With the discount
        // of 2.00, 12.35 becomes 14.35, which is odd: the unit is 7.18 and the discount grows to
        // 2.01. With 30 the amount is 32.00, the unit 16.00 and the discount stays 2.00.
        if (std::fmod(std::round((goods + kept) * 100), qty) == 0)
            QCOMPARE(changed.discount, l.discount);
        else
            QVERIFY2(discount > kept && discount < kept + qty * 0.01, qPrintable(changed.discount));
        const QList<model::OnlineCartItem> shown = o.onlineCartItems();
        QCOMPARE(shown.size(), 1);
        const double addons = kind == QLatin1String("with add-ons") ? 3.00 : 0.0;
        // The customer's view shows unit price times quantity, so that product plus the add-ons
        // has to come out at the typed amount, within half a cent.
        const double shownAmount =
            shown[0].discountedPrice * static_cast<double>(shown[0].qty) + addons;
        QVERIFY2(std::abs(shownAmount - typed) < 0.005,
                 qPrintable(QStringLiteral("the line shows %1 x %2 with its add-ons, not %3")
                                .arg(shown[0].qty)
                                .arg(shown[0].discountedPrice)
                                .arg(typed)));
        const auto stored = LocalDatabase::getCartSnapshotBundle(id);
        QVERIFY(stored && stored->items.size() == 1);
        // The stored line must have the new price too, or reopening the cart would bring back the
        // old one.
        QCOMPARE(stored->items[0].price, o.cartItemList().first().price);
        // An unknown line id changes nothing: the call returns false and says that the item was
        // not found.
        QVERIFY(!o.updateCartItemPriceLocally(weighed, quantity, "nope", typed));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kItemNotFound);
    }

    void serverVariableQuantity() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        f.backend.setReply("POST", "/addToCart", FakeReply::envelope(1, "ok"));
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 4)})));
        // The line as the screen shows it. The request is built from these values, not from a line
        // in the provider's own list, which is empty here.
        model::OnlineCartItem shown;
        shown.itemId = "5";
        shown.normalPrice = 5;
        shown.discountedPrice = 4;
        shown.variablePrice = "1";
        shown.discount = "0.5";
        shown.sizeWords = "kg";
        shown.sizeId = 2;
        model::OnlineCartSubItem a, b;
        a.subcatId = b.subcatId = 12;
        a.subItemId = "1";
        b.subItemId = "2";
        a.addonQty = b.addonQty = "1";
        shown.subItem = {a, b};
        // Returns nothing to await, so the checks after it poll until the reload that follows the
        // update has been asked for.
        o.updatingOrderCartQuantityForVariablePriceItem("7", 0, "5", shown, 2.5, "0", "");
        QTRY_VERIFY(!f.backend.requestsTo("/loadCart").isEmpty());
        const auto req = f.backend.requestsTo("/addToCart").first();
        // For a variable item the new amount goes out twice, as qty and as variable_price.
        QCOMPARE(req.formValue("qty"), QStringLiteral("2.5"));
        QCOMPARE(req.formValue("variable_price"), QStringLiteral("2.5"));
        // The discounted price of 4 times 2.5 is 10, and the discount of 0.5 is added back: 10.5.
        // The normal price of 5 is not used.
        QVERIFY(req.formValue("price").startsWith("10.5|"));
        // Skips the nine fixed fields. Unlike in a new add, require_addon_12 follows the first
        // choice of the group here, and it still appears once.
        QCOMPARE(req.formKeys().mid(9),
                 QStringList({"sub_item[12][0]", "addon_qty[12][0]", "require_addon_12",
                              "sub_item[12][1]", "addon_qty[12][1]"}));
        QVERIFY(!req.queryKeys().contains("cart_id"));
        QTRY_VERIFY(!o.isCartUpdateCountLoading());
    }

    // Plus and minus on a line of the back end's cart: the line update it sends, where it goes,
    // and what each reply leads to. A null tableNumber means the key is not sent.
    void serverPlusMinus_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("tables"); // "free", "occupied", "both" or "none"
        QTest::addColumn<bool>("plus");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tableNumber");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reloads");
        const FakeReply updated = FakeReply::envelope(1, "ok", J(R"({"cart_id":"c-9"})"));
        const QString done = QStringLiteral("Successfully updated the cart.");
        const QString failed = QStringLiteral("Something went wrong while updating cart item "
                                              "count. Please check internet connectivity & try "
                                              "again.");
        QTest::newRow("cashier, plus, occupied table")
            << "cashier"
            << "occupied" << true << updated << "/addToCart_cashier"
            << "t-8"
            << "3" << done << 1;
        QTest::newRow("waiter, minus, occupied table")
            << "waiter"
            << "occupied" << false << updated << "/addToCart"
            << "t-8"
            << "1" << done << 1;
        // As with loads, the occupied table picks the route and the free table gives the number.
        QTest::newRow("cashier, both tables: the free one's number")
            << "cashier"
            << "both" << true << updated << "/addToCart_cashier"
            << "t-4"
            << "3" << done << 1;
        QTest::newRow("waiter, free table") << "waiter"
                                            << "free" << true << updated << "/addToCart"
                                            << "t-4"
                                            << "3" << done << 1;
        // Without an occupied table a cashier uses the same route as a waiter, and no table number
        // is sent.
        QTest::newRow("cashier, no table")
            << "cashier"
            << "none" << true << updated << "/addToCart" << QString() << "3" << done << 1;
        QTest::newRow("code 2") << "cashier"
                                << "occupied" << true << FakeReply::envelope(2, "Row not found")
                                << "/addToCart_cashier"
                                << "t-8"
                                << "3" << failed << 0;
        // The body says code 1, but status 500 makes the update count as failed, with the same
        // message as code 2 and no reload.
        QTest::newRow("status 500")
            << "cashier"
            << "occupied" << true << FakeReply::json({{"code", 1}, {"msg", "ok"}}, 500)
            << "/addToCart_cashier"
            << "t-8"
            << "3" << failed << 0;
    }
    void serverPlusMinus() {
        QFETCH(QString, userType);
        QFETCH(QString, tables);
        QFETCH(bool, plus);
        QFETCH(FakeReply, reply);
        QFETCH(QString, path);
        QFETCH(QString, tableNumber);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        chooseTables(f, tables);
        // Just the expected route gets a reply; the check on the other route further down shows
        // that nothing went there.
        f.backend.setReply("POST", path, reply);
        const FakeReply cart = cartReply(FakeJson::array({serverLine("5", 3, 10)}));
        f.backend.setReply("POST", "/loadCart", cart);
        f.backend.setReply("POST", "/loadCart_cashier", cart);
        model::OnlineCartItem shown;
        shown.itemId = "5";
        // The quantity sent is absolute and counted from this shown line: 2 becomes 3 with plus
        // and 1 with minus.
        shown.qty = 2;
        shown.normalPrice = 10;
        shown.sizeWords = "Large";
        shown.sizeId = 3;
        shown.cookingRef = "rare";
        shown.orderNotes = "no salt";

        await(o.updatingOrderCartItemCount("7", 0, plus, "5", shown, "r-2", ""));

        QTRY_COMPARE(f.backend.requestsTo(path).size(), 1);
        // The flag drops once the update and any reload are over, so the requests can be read in
        // their final state.
        QTRY_VERIFY(!o.isCartUpdateCountLoading());
        const auto req = f.backend.requestsTo(path).first();
        QCOMPARE(req.apiPath, path);
        QCOMPARE(
            f.backend.requestsTo(path == "/addToCart" ? "/addToCart_cashier" : "/addToCart").size(),
            0);
        QCOMPARE(req.queryKeys().mid(0, 7),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "phone_order", "device_id",
                              "device_uiid", "code_version"}));
        QCOMPARE(req.hasQuery("table_number"), !tableNumber.isNull());
        QCOMPARE(req.queryValue("table_number"), tableNumber);
        QVERIFY(!req.hasQuery("cart_id") && !req.hasQuery("device_platform"));
        // The eight fields of a line update without add-ons. Cooking reference and notes go along
        // so that the back end keeps them.
        QCOMPARE(req.formKeys(), QStringList({"item_id", "category_id", "cooking_ref", "qty",
                                              "price", "two_flavors", "notes", "row"}));
        QTEST(req.formValue("qty"), "qty");
        // The shown price is a number, which turns into "10.0" as text and not the "10.00" of a
        // local line.
        QCOMPARE(req.formValue("price"), QStringLiteral("10.0|Large|3"));
        QCOMPARE(req.formValue("cooking_ref"), QStringLiteral("rare"));
        QCOMPARE(req.formValue("notes"), QStringLiteral("no salt"));
        // The row id names the line to change. It comes from the caller, since the shown line has
        // none set.
        QCOMPARE(req.formValue("row"), QStringLiteral("r-2"));
        QTRY_COMPARE(f.feedback.messages.size(), 1);
        QTEST(f.feedback.lastMessage(), "message");
        QFETCH(int, reloads);
        QTRY_COMPARE(f.backend.requestsTo("/loadCart").size() +
                         f.backend.requestsTo("/loadCart_cashier").size(),
                     reloads);
        if (reloads == 0) {
            // Zero reloads is true from the start, so the check is repeated after 50 ms to catch
            // one sent late.
            QTest::qWait(50);
            QCOMPARE(f.backend.requestsTo("/loadCart").size() +
                         f.backend.requestsTo("/loadCart_cashier").size(),
                     0);
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        } else {
            // A successful update takes over the cart id from the reply, even though no cart id
            // was known before.
            QCOMPARE(o.currentCartId().value_or(""), QStringLiteral("c-9"));
        }
    }

    // A minus at quantity 1 is refused with a message instead of removing the line, and no request
    // is made. The local cart ignores the same step silently.
    void serverMinusAtOneSendsNothing() {
        carttest::CartFixture f(QStringLiteral("waiter"));
        model::OnlineCartItem shown;
        shown.qty = 1;
        await(f.order().updatingOrderCartItemCount("7", 0, false, "5", shown, "0", ""));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kCannotDecrease);
        QVERIFY(f.backend.requests().isEmpty());
    }

    void removal_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tableNumber"); // null: absent
        // A cashier who edits an occupied table's cart has a separate removal route and names the
        // table.
        QTest::newRow("cashier, occupied table")
            << "cashier" << true << "/removeCartItem_cahier_for_waiterorder"
            << "t-8";
        QTest::newRow("cashier, no table") << "cashier" << false << "/removeCartItem" << QString();
        // A waiter's removal stays on the plain route, and the occupied table's id is not passed
        // on.
        QTest::newRow("waiter, occupied table") << "waiter" << true << "/removeCartItem"
                                                << "";
    }
    void removal() {
        QFETCH(QString, path);
        QFETCH(QString, userType);
        QFETCH(bool, occupied);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        OrderProviderTestAccess::setTableMode(o, true);
        if (occupied)
            f.tables().selectActiveTable(table("t-8", "Table 8"));
        // A refusal ends the removal without a reload, so the last request recorded is the removal
        // itself.
        f.backend.setReply("POST", path, FakeReply::envelope(2, "Cannot find cart row"));
        await(o.removeCartItemOnline(0, "3", ""));
        const auto req = f.backend.lastRequest();
        QCOMPARE(req.apiPath, path);
        // Removals send "ios" here, while the inventory check sends "windows"; the value is fixed
        // by this test.
        QCOMPARE(req.queryValue("device_platform"), QStringLiteral("ios"));
        QCOMPARE(req.queryValue("row"), QStringLiteral("3"));
        QTEST(req.queryValue("table_number"), "tableNumber");
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Cannot find cart row"));
        // A refused removal clears both deletion flags, the general one and the one for the active
        // cart.
        QVERIFY(!o.isDeletionLoading() && !o.isActiveCartDeletionLoading());
    }

    // Despite its name, removeCartItemOnline also serves the local cart: with a local cart loaded
    // it finds the line by its id and sends no request.
    void localRemoval() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const QString id = o.ensureLocalCartId();
        model::CartItem l = carttest::line("5", "1", "10.00");
        l.localLineId = "L1";
        QList<model::CartItem> lines{l};
        carttest::CartFixture::storeCart(id, lines);
        QVERIFY(o.loadCartLocally(id));
        await(o.removeCartItemOnline(0, "L1", ""));
        QVERIFY(o.cartItemList().isEmpty());
        // With its last line gone, the stored cart is deleted as a whole and not kept as an empty
        // one.
        QVERIFY(!LocalDatabase::getCartSnapshotBundle(id));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kItemDeleted);
        QVERIFY(f.backend.requests().isEmpty());
    }
};

// The classes with Q_OBJECT are defined in this .cpp file, so moc's output has to be included at
// its end, after the definitions it refers to.
POS_TEST_CLASS(CartInventoryTest)
POS_TEST_CLASS(CartAddTest)
POS_TEST_CLASS(CartServerTest)
POS_TEST_CLASS(CartEditTest)
#include "tst_cart_add.moc"
