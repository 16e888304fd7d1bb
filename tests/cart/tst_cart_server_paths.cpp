// The table's cart on the active orders page, phone orders kept here or on the back end, the
// variable-price add and the one-tap add, all against the fake back end over HTTPS.
#include "cart_fixture.h"
#include "cart_replies.h"
#include "providers/inventory/inventory_provider.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <new>

using carttest::await;
using namespace carttest::replies;


namespace {

// "Added to cart" with the line the back end took, under any code.
FakeReply addedReply(int code = 1) {
    // The post part echoes the added line, with its price written as price, size and a third field
    // joined by bars. The code is a parameter so a test can show that an add is recognised under a
    // code other than 1.
    const FakeJson post =
        J(R"({"category_id":"7","item_id":"5","price":"10|Large|3","qty":"1","item_name":"x"})");
    return FakeReply::json({{"code", code},
                            {"msg", "Added to cart"},
                            {"details", {{"cart_id", "c-9"}}},
                            {"post", post}});
}

// With inventory switched off the check never blocks an add. The request is still sent, so tests
// can count it and read the quantity asked for.
FakeReply inventoryOff() {
    return FakeReply::envelope(1, "", J(R"({"inventory_enabled":"0"})"));
}

// Returns the path of each recorded request, repeats included, so comparing the whole list also
// catches a request that should not have been made.
QStringList apiPaths(const testsupport::FakeBackend& backend) {
    QStringList paths;
    for (const auto& request : backend.requests())
        paths << request.apiPath;
    return paths;
}

} // namespace

// Each test prepares the fake replies, awaits one provider call and then checks both the
// provider's state and the requests recorded. Replies are often set for paths a row should not
// use, so that a stray request shows up in the checks and not as a connection failure.
class CartServerPathsTest : public QObject {
    Q_OBJECT
private slots:
    // A table's cart opened on the active orders page: the request, where its lines go, and the
    // cashier's take-over of a table whose cart is empty.
    void activeTableCart_data() {
        // A take-over needs a cashier, a reply with code 2 saying the cart is empty or has no item
        // yet, and no line removed just before. The rows change one of these conditions at a time.
        QTest::addColumn<QString>("userType");
        QTest::addColumn<FakeReply>("reply");
        // Tells the load that it follows a removal. An empty cart is then the expected result, so
        // it brings neither a take-over nor a message.
        QTest::addColumn<bool>("removedItem");
        QTest::addColumn<int>("tableLines");
        QTest::addColumn<bool>("takeOver");
        QTest::addColumn<int>("closedPages");
        QTest::addColumn<QString>("message");
        // Items 5 and 6 belong to the table's cart. The later take-over load answers with item 9,
        // so the item id shows which reply a line came from.
        const FakeReply twoLines =
            cartReply(FakeJson::array({serverLine("5", 1, 4), serverLine("6", 2, 3)}), "c-tbl");
        const FakeReply empty = FakeReply::envelope(2, "Cart is empty");
        QTest::newRow("cashier, the table has lines")
            << "cashier" << twoLines << false << 2 << false << 0 << QString();
        QTest::newRow("cashier, the table's cart is empty: take-over")
            << "cashier" << empty << false << 0 << true << 0 << QString();
        QTest::newRow("cashier, no item added yet: take-over")
            << "cashier" << FakeReply::envelope(2, "No Item added yet!") << false << 0 << true << 0
            << QString();
        QTest::newRow("cashier, after removing the last line: no take-over")
            << "cashier" << empty << true << 0 << false << 0 << QString();
        // The same empty reply that gives a cashier the table only brings a waiter a message that
        // the cart is another user's.
        QTest::newRow("waiter, another user's empty cart")
            << "waiter" << empty << false << 0 << false << 0 << OrderProvider::kOtherUsersCart;
        QTest::newRow("waiter, after removing the last line")
            << "waiter" << empty << true << 0 << false << 0 << QString();
        // A readable reply with another code shows the server's text and leaves the page open.
        QTest::newRow("other code") << "cashier" << FakeReply::envelope(3, "Table closed") << false
                                    << 0 << false << 0 << "Table closed";
        // A reply that cannot be read is the one case here that closes the page, along with a
        // fixed message.
        QTest::newRow("not json") << "cashier" << FakeReply::raw("<html>", "text/html") << false
                                  << 0 << false << 1 << OrderProvider::kLoadActiveCartFailed;
    }
    void activeTableCart() {
        // Only the columns needed to set up the case are fetched. The others are read by name in
        // the QTEST calls, which compare a value straight with its column.
        QFETCH(QString, userType);
        QFETCH(FakeReply, reply);
        QFETCH(bool, removedItem);
        QFETCH(bool, takeOver);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        int closedPages = 0;
        o.setCloseTopPageHandler([&] { ++closedPages; });
        // The spy has to exist before the load starts, since it records only signals emitted after
        // its creation.
        QSignalSpy takenOver(&o, &OrderProvider::activeTableTakenOver);
        const bool cashier = userType == QLatin1String("cashier");
        QString localId;
        if (cashier) {
            // The cashier's own cart on the main screen, kept on this device.
            localId = o.ensureLocalCartId();
            carttest::CartFixture::storeCart(localId, {carttest::line("1", "1", "10.00")});
            QVERIFY(o.loadCartLocally(localId));
            QCOMPARE(o.onlineCartItems().size(), 1);
        }
        f.tables().selectActiveTable(table("t-8", "Table 8"));
        // The user type alone picks the endpoint, for the table's load and for the main cart's
        // load after a take-over.
        const QString path = cashier ? "/loadCart_cashier" : "/loadCart";
        // Two replies are queued on one path and their order matters: the first answers the
        // table's load, the second the load that a take-over starts. In the other rows the second
        // is left over, as the request count confirms.
        f.backend.enqueueReply("POST", path, reply);
        // The main cart's load that the take-over starts.
        f.backend.enqueueReply("POST", path, cartReply(FakeJson::array({serverLine("9", 1, 4)})));

        await(o.loadActiveTableCart(OrderProvider::LoadCartOptions{.removedItem = removedItem}));

        const auto req = f.backend.requestsTo(path).first();
        // The order of the keys counts as well. cart_id is part of the request even though the
        // table, not a cart id, selects the cart here.
        QCOMPARE(req.queryKeys(),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "phone_order", "cart_id",
                              "device_id", "device_uiid", "code_version", "table_number"}));
        QCOMPARE(req.queryValue("table_number"), QStringLiteral("t-8"));
        QCOMPARE(req.queryValue("phone_order"), QStringLiteral("0"));
        QTEST(int(o.activeTableCartItems().size()), "tableLines");
        QTEST(closedPages, "closedPages");
        // The signal comes once per take-over and not at all otherwise.
        QCOMPARE(takenOver.size(), takeOver ? 1 : 0);
        QTEST(f.feedback.lastMessage(), "message");
        QVERIFY(!o.isActiveCartLoading());
        // Both flags must be off after every reply, including the unreadable one, even though this
        // load was not started by a deletion or a count change in most rows.
        QVERIFY(!o.isActiveCartDeletionLoading() && !o.isActiveCartUpdateCountLoading());

        // The main cart's load is not covered by the await above, so its request and its result
        // are both polled for.
        if (takeOver) {
            // The table becomes the main cart's table and its server cart is loaded there.
            QTRY_COMPARE(f.backend.requestsTo(path).size(), 2);
            // Waits for item 9 itself, since the cashier's own line was in this list before and a
            // list that is merely not empty would pass too early.
            QTRY_VERIFY(!o.onlineCartItems().isEmpty() &&
                        o.onlineCartItems().first().itemId == QLatin1String("9"));
            QCOMPARE(f.tables().selectedInactiveTable().id, QStringLiteral("t-8"));
            QCOMPARE(f.backend.requestsTo(path).last().queryValue("table_number"),
                     QStringLiteral("t-8"));
            QVERIFY(o.isActiveTableCartMode());
            // The cashier's own local line has left the working list; the main cart now shows the
            // server's lines for the table.
            QVERIFY(o.cartItemList().isEmpty());
            QVERIFY(!o.isAdditionLoading());
        } else {
            // Gives a second load that was wrongly started time to reach the back end before the
            // requests are counted.
            QTest::qWait(50);
            QCOMPARE(f.backend.requestsTo(path).size(), 1);
            QVERIFY(!o.isActiveTableCartMode());
            // The main cart is not touched by the table's load.
            QCOMPARE(int(o.onlineCartItems().size()), cashier ? 1 : 0);
            // With no table chosen for the main cart, the name falls back to the prompt text,
            // which shows that the table was not carried over.
            QCOMPARE(f.tables().selectedInactiveTableName(), TableProvider::kSelectATable);
        }
    }

    // A phone order's cart: restored from this device when it was kept here, else loaded from
    // the back end as a phone order under its id.
    void phoneOrderLoad_data() {
        // Two questions are crossed here: where the cart is kept, and whether the phone order is
        // announced by the call's option or by the flag already on the provider. Either way of
        // announcing it must give the same result.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("flagOfTheCart"); // the cart's phone flag instead of the argument
        QTest::newRow("kept on this device") << true << false;
        QTest::newRow("kept on this device, flag of the cart") << true << true;
        QTest::newRow("kept on the back end") << false << false;
        QTest::newRow("kept on the back end, flag of the cart") << false << true;
    }
    void phoneOrderLoad() {
        QFETCH(bool, stored);
        QFETCH(bool, flagOfTheCart);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const QString id = QStringLiteral("P-1");
        // Two lines are stored while the server's reply has one, so the number of lines tells
        // which source was used.
        if (stored) {
            model::CartHeaderSnapshot header;
            header.isPhoneOrder = true;
            carttest::CartFixture::storeCart(
                id, {carttest::line("1", "1", "10.00"), carttest::line("2", "2", "8.00")}, header);
        }
        // Set for stored carts too. A needless request would then get a good answer, and the check
        // that no request was made is what catches it.
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 4)}), "c-srv"));
        OrderProvider::LoadCartOptions options{.cartId = id};
        // Exactly one of the two signals is set per row, so neither can hide that the other has
        // stopped working.
        if (flagOfTheCart)
            OrderProviderTestAccess::setPhoneOrder(o, true);
        else
            options.isPhoneOrderLocal = true;

        await(o.loadCart(options));

        QVERIFY(!o.isAdditionLoading());
        QVERIFY(f.feedback.messages.isEmpty());
        // A cart kept here keeps P-1 as its local id and fills both lists, without any request.
        if (stored) {
            QVERIFY(f.backend.requests().isEmpty());
            QCOMPARE(o.currentLocalCartId().value_or(""), id);
            QCOMPARE(o.cartItemList().size(), 2);
            QCOMPARE(o.onlineCartItems().size(), 2);
            QVERIFY(o.isPhoneOrder());
            return;
        }
        const auto requests = f.backend.requestsTo("/loadCart");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue("phone_order"), QStringLiteral("1"));
        QCOMPARE(requests.first().queryValue("cart_id"), id);
        // The key is missing altogether for a phone order; it is not sent with an empty value.
        QVERIFY(!requests.first().queryKeys().contains("table_number"));
        // The id asked for must not become the local cart id, as nothing was stored here under it.
        // The server id is taken from the reply, c-srv, and not from the request.
        QVERIFY(o.currentLocalCartId().value_or("") != id);
        QCOMPARE(o.currentCartId().value_or(""), QStringLiteral("c-srv"));
        QCOMPARE(o.onlineCartItems().size(), 1);
        QVERIFY(o.cartItemList().isEmpty());
    }

    // The variable-price add: where it goes, what it sends, and every reply.
    void variablePriceAdd_data() {
        // The rows vary the user, the table and the reply. The expected line total comes from the
        // item's price 10 for a reference quantity of 100: an amount of 250 gives 10 * 250 / 100 =
        // 25.
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("tables"); // "free", "occupied" or "free, table mode"
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("discount"); // of the catalogue item; null: none
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("lineTotal");
        QTest::addColumn<QString>("path"); // empty: the local cart
        QTest::addColumn<QString>("tableNumber");
        // The first field of the expected price is the line total plus the item's discount: 25.0
        // without one, and 25.0 + 0.5 = 25.5 with a discount of 0.5.
        QTest::addColumn<QString>("price");
        // The quantity the stock check asks about. It equals the amount, except that 0.4 is asked
        // as 1.
        QTest::addColumn<QString>("inventoryQty");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("message");
        // The reply has code 2, as the refusals further down do, yet it counts as added. Code 2
        // alone therefore cannot be treated as a failure.
        QTest::newRow("waiter, added under any code")
            << "waiter"
            << "free" << addedReply(2) << QString() << "250" << 25.0 << "/addToCart"
            << "t-4"
            << "25.0|Large|3"
            << "250" << true << QString();
        // The cashier's add for an occupied table goes out with an empty table number, although
        // the call itself is given t-4.
        QTest::newRow("cashier in table mode, occupied table, item discount")
            << "cashier"
            << "occupied" << addedReply() << "0.5"
            << "250" << 25.0 << "/addToCart_cashier" << QString() << "25.5|Large|3"
            << "250" << true << QString();
        // 10 * 0.4 / 100 = 0.04 is the price sent, and the amount stays 0.4 in the add request.
        // Only the stock check sees it as 1.
        QTest::newRow("amount below one is sent as entered")
            << "waiter"
            << "free" << addedReply() << QString() << "0.4" << 0.04 << "/addToCart"
            << "t-4"
            << "0.04|Large|3"
            << "1" << true << QString();
        // Choosing a free table is not enough to send a cashier's add to the server. With table
        // mode off the line stays local, so the null path stands for no add request.
        QTest::newRow("cashier, free table, table mode still off: local line")
            << "cashier"
            << "free" << addedReply() << QString() << "250" << 25.0 << QString() << QString()
            << QString() << "250" << true << QString();
        QTest::newRow("out of stock") << "waiter"
                                      << "free" << FakeReply::envelope(2, "Out of stock")
                                      << QString() << "250" << 25.0 << "/addToCart"
                                      << "t-4"
                                      << "25.0|Large|3"
                                      << "250" << false << "Out of stock";
        QTest::newRow("code 2 with a text") << "waiter"
                                            << "free" << FakeReply::envelope(2, "Kitchen closed")
                                            << QString() << "250" << 25.0 << "/addToCart"
                                            << "t-4"
                                            << "25.0|Large|3"
                                            << "250" << false << "Kitchen closed";
        // An unreadable reply shows the provider's own text, since there is no server message to
        // pass on.
        QTest::newRow("not json") << "waiter"
                                  << "free" << FakeReply::raw("oops", "text/html") << QString()
                                  << "250" << 25.0 << "/addToCart"
                                  << "t-4"
                                  << "25.0|Large|3"
                                  << "250" << false << OrderProvider::kVariableAddException;
    }
    void variablePriceAdd() {
        QFETCH(QString, userType);
        QFETCH(QString, tables);
        QFETCH(FakeReply, reply);
        QFETCH(QString, discount);
        QFETCH(QString, amount);
        QFETCH(double, lineTotal);
        QFETCH(QString, path);
        QFETCH(bool, added);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        // Created after the fixture because it is built from the fixture's feedback and API
        // objects.
        InventoryProvider inventory(f.feedback, f.api);
        o.setInventoryProvider(&inventory);
        f.backend.setReply("POST", "/inventorychk", inventoryOff());
        // The local row registers the reply under /addToCart, so a wrongly sent add would be
        // answered and then caught by the check for no such request.
        f.backend.setReply("POST", path.isEmpty() ? "/addToCart" : path, reply);
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 25)})));
        f.backend.setReply("POST", "/loadCart_cashier",
                           cartReply(FakeJson::array({serverLine("5", 1, 25)})));
        // Table mode is switched on only for the occupied table. The other rows start with it off,
        // which is what separates the cashier's local add from the server one.
        if (tables == QLatin1String("occupied")) {
            f.tables().selectActiveTable(table("t-8", "Table 8"));
            OrderProviderTestAccess::setTableMode(o, true);
        } else {
            f.tables().selectInactiveTable(table("t-4", "Table 4"));
        }
        model::ItemModel item = catalogueItem("5", "10", "100");
        // The test is for null, not for empty, so an empty discount could still be given to the
        // item as a case of its own.
        if (!discount.isNull())
            item.discount = discount;
        // Choosing the size sets the price of the current choice to 10, which the end of the test
        // expects to be 0 after a success and still 10 after a failure.
        o.selectItemDeal("Large", "Large", "10", "5");
        // The amount is held twice, as entered text and as a number. Both are filled here and both
        // must be cleared by a successful add.
        f.catalogue().setVariableQuantityController(amount);
        f.catalogue().setVariableQuantity(amount.toDouble());

        await(o.addToCartVariablePriceItem("7", "", "5", lineTotal, "", amount, "t-4", std::nullopt,
                                           item, false));

        QVERIFY(!o.isAdditionLoading());
        QTEST(f.feedback.lastMessage(), "message");
        // A message comes with exactly one failure sound, and a quiet success with none.
        QCOMPARE(int(f.feedback.sounds.count(feedback::Sound::Failure)),
                 f.feedback.messages.isEmpty() ? 0 : 1);
        // Stock is asked about once in every row, including the local add and those the server
        // later refuses.
        const auto checks = f.backend.requestsTo("/inventorychk");
        QCOMPARE(checks.size(), 1);
        QTEST(checks.first().formValue("qty"), "inventoryQty");

        if (path.isEmpty()) {
            QVERIFY(f.backend.requestsTo("/addToCart").isEmpty());
            QCOMPARE(o.cartItemList().size(), 1);
            const model::CartItem line = o.cartItemList().first();
            // The amount goes into variablePrice while qty stays 1: the line is one piece costing
            // 25.00, not 250 pieces.
            QCOMPARE(line.variablePrice.value_or(""), amount);
            QCOMPARE(line.qty, QStringLiteral("1"));
            QCOMPARE(line.totalPrice, QStringLiteral("25.00"));
            // A local add is saved at once, so the cart can be found in the database under its
            // local id.
            QVERIFY(LocalDatabase::getCartSnapshotBundle(*o.currentLocalCartId()));
            QCOMPARE(o.cartItemPrice(), 0.0);
            return;
        }

        const auto adds = f.backend.requestsTo(path);
        QCOMPARE(adds.size(), 1);
        const auto& req = adds.first();
        QTEST(req.queryValue("table_number"), "tableNumber");
        // Compared in order, so the layout of the form is pinned down along with its fields.
        QCOMPARE(req.formKeys(),
                 QStringList({"item_id", "category_id", "cooking_ref", "qty", "price",
                              "two_flavors", "variable_price", "notes", "row"}));
        // Both fields carry the amount exactly as entered, without rounding it or raising it to 1.
        QCOMPARE(req.formValue("qty"), amount);
        QCOMPARE(req.formValue("variable_price"), amount);
        QTEST(req.formValue("price"), "price");

        const QString loadPath =
            tables == QLatin1String("occupied") ? "/loadCart_cashier" : "/loadCart";
        // The cart is reloaded only after a successful add; a refusal leaves the shown cart as it
        // was.
        QCOMPARE(f.backend.requestsTo(loadPath).size(), added ? 1 : 0);
        if (added) {
            // This id comes from the details of the add's reply.
            QCOMPARE(o.currentCartId().value_or(""), QStringLiteral("c-9"));
            QCOMPARE(o.onlineCartItems().size(), 1);
            // The back end keeps this cart: nothing of it is stored here.
            QVERIFY(!LocalDatabase::getCartSnapshotBundle(*o.currentLocalCartId()));
            QCOMPARE(f.catalogue().variableQuantity(), 0.0);
            QVERIFY(f.catalogue().variableQuantityController().isEmpty());
            QCOMPARE(o.cartItemPrice(), 0.0);
        } else {
            // A failed add keeps the choice for another try.
            QVERIFY(o.onlineCartItems().isEmpty());
            QCOMPARE(o.cartItemPrice(), 10.0);
        }
    }

    // One tap on a tile of the compact home, from the tap to the line in the cart.
    void oneTapAdd_data() {
        // The paths column lists the complete sequence of requests for the tap, so a row fails on
        // a missing, extra or reordered call.
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("tile"); // "fixed", "variable", "details" or "no price"
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("detailsOpened");
        // A cashier's line is kept on this device, so the stock check is the only request.
        QTest::newRow("fixed price, cashier")
            << "cashier"
            << "fixed" << QStringList{"/inventorychk"} << 1 << false;
        QTest::newRow("variable price, cashier")
            << "cashier"
            << "variable" << QStringList{"/inventorychk"} << 1 << false;
        // A waiter's add goes to the server after the stock check and is followed by a reload of
        // the cart.
        QTest::newRow("fixed price, waiter with a free table")
            << "waiter"
            << "fixed" << QStringList{"/inventorychk", "/addToCart", "/loadCart"} << 1 << false;
        QTest::newRow("variable price, waiter with a free table")
            << "waiter"
            << "variable" << QStringList{"/inventorychk", "/addToCart", "/loadCart"} << 1 << false;
        // A reference quantity that is not above 0 is no variable price: nothing divides by it.
        QTest::newRow("reference quantity 0.0, cashier")
            << "cashier"
            << "zero reference" << QStringList{"/inventorychk"} << 1 << false;
        // An item with its own details is not added by the tap. The details are loaded and opened
        // instead, without a stock check.
        QTest::newRow("item with its own details")
            << "cashier"
            << "details" << QStringList{"/loadItemDetails"} << 0 << true;
        // Without a price the tap ends quietly: no request, no line, no details and no message.
        QTest::newRow("item without a price") << "cashier"
                                              << "no price" << QStringList{} << 0 << false;
    }
    void oneTapAdd() {
        QFETCH(QString, userType);
        QFETCH(QString, tile);
        carttest::CartFixture f(userType);
        OrderProvider& o = f.order();
        InventoryProvider inventory(f.feedback, f.api);
        o.setInventoryProvider(&inventory);
        // Counted and not just flagged, so that the later comparison with 1 also fails if the
        // details open twice.
        int detailsOpened = 0;
        o.setProductDetailsOpener([&] { ++detailsOpened; });
        f.backend.setReply("POST", "/inventorychk", inventoryOff());
        f.backend.setReply("POST", "/addToCart", addedReply());
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 10)})));
        f.backend.setReply(
            "GET", "/loadItemDetails",
            FakeReply::envelope(1, "ok", {{"data", {{"item_id", "5"}, {"addon_item", false}}}}));
        if (userType == QLatin1String("waiter"))
            f.tables().selectInactiveTable(table("t-4", "Table 4"));

        // The third argument is the reference quantity. 500 makes the item variable in price,
        // while both 0.0 and 0 make it a fixed one; the two spellings show that the number counts
        // and not the text.
        model::ItemModel item = catalogueItem("5", "10",
                                              tile == QLatin1String("variable")         ? "500"
                                              : tile == QLatin1String("zero reference") ? "0.0"
                                                                                        : "0");
        // The value 1 marks an item with its own details. The test for the tapped item further
        // down uses 2 for a simple one.
        if (tile == QLatin1String("details"))
            item.singleItem = 1;
        if (tile == QLatin1String("no price"))
            item.prices.clear();

        await(o.maxHomeModeCombinedAddToCart(item));

        QTEST(apiPaths(f.backend), "paths");
        // The waiter rows expect a line in this list too, next to the one that the reload puts
        // into the server-side list.
        QTEST(int(o.cartItemList().size()), "lines");
        QTEST(detailsOpened == 1, "detailsOpened");
        QVERIFY(f.feedback.messages.isEmpty());
        // The overlay is shown and hidden once in every row, also when the tap ends early for lack
        // of a price. An unmatched show would leave the screen covered.
        QCOMPARE(f.feedback.overlayShows, 1);
        QCOMPARE(f.feedback.overlayHides, 1);
        QVERIFY(!o.isAddToCartBlocked());
        QVERIFY(!o.isAdditionLoading());
        // Rows that add nothing end here, since the checks below read the first stock request and
        // the first line.
        if (o.cartItemList().isEmpty())
            return;

        // The tap on a variable item adds one full reference quantity, so its price is 10 * 500 /
        // 500 = 10, the same as for the fixed item.
        const bool variable = tile == QLatin1String("variable");
        // One unit of the first size, or one reference quantity at the item's price.
        const QString quantity = variable ? "500" : "1";
        QCOMPARE(f.backend.requestsTo("/inventorychk").first().formValue("qty"), quantity);
        QCOMPARE(o.onlineCartItems().size(), 1);
        if (userType == QLatin1String("waiter")) {
            const auto add = f.backend.requestsTo("/addToCart").first();
            QCOMPARE(add.queryValue("table_number"), QStringLiteral("t-4"));
            QCOMPARE(add.formValue("qty"), quantity);
            // A fixed price is sent as the catalogue spells it, 10, while a calculated one is sent
            // as 10.0. The local line below writes the calculated price with two decimals, 10.00.
            QCOMPARE(add.formValue("price"),
                     variable ? QStringLiteral("10.0|Large|3") : QStringLiteral("10|Large|3"));
            return;
        }
        const model::CartItem line = o.cartItemList().first();
        QCOMPARE(line.qty, QStringLiteral("1"));
        QCOMPARE(line.totalPrice, QStringLiteral("10.00"));
        // A fixed line, including the one with reference quantity 0.0, has no variable amount or
        // an empty one; the variable line keeps the 500.
        QCOMPARE(line.variablePrice.value_or(""), variable ? QStringLiteral("500") : QString(""));
        QCOMPARE(line.price,
                 variable ? QStringLiteral("10.00|Large|3") : QStringLiteral("10|Large|3"));
        // Confirms that the tap also saved the cart, with one line and not a repeated one.
        const auto stored = LocalDatabase::getCartSnapshotBundle(*o.currentLocalCartId());
        QVERIFY(stored && stored->items.size() == 1);
    }

    // A one-tap add opens the details of the tapped item under the category it was found in.
    void oneTapSelectsTappedItem_data() {
        // The rows cover the two sources of the category, the search result and the selected
        // category, and an item that needs no details at all.
        QTest::addColumn<bool>("fromSearch");
        QTest::addColumn<qint64>("singleItem");
        QTest::addColumn<QString>("detailsCategory"); // "" when no details are loaded
        // Category 12 is selected in the catalogue, but the category 77 given with the search
        // result wins.
        QTest::newRow("search result with its own details") << true << qint64(1) << "77";
        // Without a category from a search, the one selected in the catalogue is used.
        QTest::newRow("category tile with its own details") << false << qint64(1) << "12";
        // A simple item loads no details even though a search category is passed.
        QTest::newRow("simple item") << true << qint64(2) << "";
    }
    void oneTapSelectsTappedItem() {
        QFETCH(bool, fromSearch);
        QFETCH(qint64, singleItem);
        QFETCH(QString, detailsCategory);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        o.setProductDetailsOpener([] {});
        f.backend.setReply("POST", "/inventorychk", inventoryOff());
        f.backend.setReply(
            "GET", "/loadItemDetails",
            FakeReply::envelope(1, "ok", {{"data", {{"item_id", "5"}, {"addon_item", false}}}}));
        f.catalogue().selectCategory(2, QStringLiteral("12"));
        // Whatever the catalogue held before must not stand in for the tapped item.
        const QString other = "6", cat = "12";
        // Selecting item 6 here sends no details request. The counts below rely on that, as they
        // expect none for a simple item and one otherwise.
        await(f.catalogue().selectItem(cat, other, false));
        model::ItemModel item = catalogueItem("5", "10");
        item.singleItem = singleItem;
        const std::optional<QString> searchCategory =
            fromSearch ? std::optional<QString>(QStringLiteral("77")) : std::nullopt;
        await(o.maxHomeModeCombinedAddToCart(item, searchCategory));
        const auto asked = f.backend.requestsTo("/loadItemDetails");
        QCOMPARE(asked.size(), detailsCategory.isEmpty() ? 0 : 1);
        const model::ItemDetailsModel& shown = f.catalogue().itemDetails();
        // For a simple item the details must be the empty model, so the tap also drops whatever
        // belonged to the item selected before.
        if (detailsCategory.isEmpty()) {
            QCOMPARE(shown, model::ItemDetailsModel::empty());
            return;
        }
        QCOMPARE(asked.first().queryValue("item_id"), QStringLiteral("5"));
        // The request and the stored details are both checked for the category. The prepared reply
        // names none, so the details have to take it from the tap.
        QCOMPARE(asked.first().queryValue("cat_id"), detailsCategory);
        QCOMPARE(shown.itemId.value_or(QString()), QStringLiteral("5"));
        QCOMPARE(shown.catId, detailsCategory);
    }

    // The window closes (the cart object goes) while an add waits for the back end: the add ends
    // quietly when the answer comes, touching nothing of the object that is gone.
    void providerDestroyedWhileAddWaits() {
        carttest::CartFixture f(QStringLiteral("waiter"));
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
        // The delay of 300 ms opens the gap in which the provider is destroyed while the request
        // is still unanswered.
        f.backend.setReply("POST", "/addToCart",
                           addedReply().delayed(std::chrono::milliseconds(300)));
        // A reload after the destruction would get a good answer here; the last check of the test
        // is what rules it out.
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 10)})));
        // The object lives in storage of its own that is overwritten once it is destroyed, so
        // that any later use of it fails loudly instead of reading what happens to be left.
        alignas(OrderProvider) static unsigned char storage[sizeof(OrderProvider)];
        // Built by placement new, so the test alone decides when it ends. The fixture supplies the
        // services it refers to, and these outlive it.
        auto* order =
            new (storage) OrderProvider(f.feedback, f.api, f.connectivity, [] { return false; });
        order->setTableProvider(&f.tables());
        order->setCatItemProvider(&f.catalogue());
        bool done = false;
        // The arguments are named locals because the add goes on after the call expression ends.
        // Temporaries would be gone by then if the call takes them by reference.
        const std::optional<model::ItemModel> tile = catalogueItem("5", "10");
        const QString cat = "7", none, item = "5", one = "1", size = "Large", tableNo = "t-4";
        const std::optional<model::ItemDetailsModel> noDetails;
        // The result is held until the end of the test, and done is declared before it because its
        // address is written to when the add finishes.
        auto running = testsupport::flagWhenDone(
            order->addToCart(cat, none, item, none, one, size, tableNo, noDetails, tile), &done);
        // The request must have arrived before the object goes, otherwise the test would not cover
        // an add that is waiting for its answer.
        QTRY_COMPARE(f.backend.requestsTo("/addToCart").size(), 1);
        QVERIFY(!done);
        // The destructor is called by hand because the storage is static and was not allocated
        // with new; a delete would be wrong here.
        order->~OrderProvider();
        std::memset(storage, 0xA5, sizeof storage);
        // The add has to finish, not merely avoid a crash: one that stays suspended for ever would
        // fail here. The limit of 5000 ms is far above the 300 ms delay.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QTest::qWait(50);
        // A successful add normally reloads the cart. None may follow here, since there is no
        // provider left to receive it.
        QVERIFY(f.backend.requestsTo("/loadCart").isEmpty());
    }
};

POS_TEST_CLASS(CartServerPathsTest)
#include "tst_cart_server_paths.moc"
