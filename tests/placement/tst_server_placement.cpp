/*
 * Drives an OrderProvider against a fake back end and checks what it sends, what it shows and what
 * it leaves on the device. Two kinds of sale are covered: a table's cart paid through /payNow, and
 * a one-item fast order sent through /addtoOrder or, in offline mode, kept as a local order row.
 * The usual path is to build a fixture, put a cart and a payment method in place, script the
 * reply, await the call, then read the recorded requests, messages and dialogs. The reply has to
 * be scripted before the call, since the helpers wait for the whole placement. Loading payment
 * methods and emailing receipts are tested the same way.
 */
#include "placement_fixture.h"
#include "test_registry.h"

#include "providers/customer_info/customer_info_provider.h"

#include <QTest>

using namespace placementtest;
using Access = OrderProviderTestAccess;

// FakeJson is a column type in fastOrderQueuedIsPricedAlone, and QTest stores and fetches column
// values through the metatype system.
Q_DECLARE_METATYPE(testsupport::FakeJson)

namespace {

// A table's cart kept on the back end, with the totals of the two-line cart.
void openServerCart(PlacementFixture& f) {
    // The lines are loaded first and the cart is then relabelled as a table's. The id set here is
    // the one serverCartQuery expects back as cart_id.
    f.loadTwoLineCart();
    Access::setCurrentCartId(f.order(), QStringLiteral("srv-9"));
    Access::setTableMode(f.order(), true);
}

// The options come by value so the close callback can be put in, which replaces one set by the
// caller. The callback holds the fixture by reference, so the fixture must outlive the placement;
// awaiting here ensures that for the call itself.
bool payServerCart(PlacementFixture& f, OrderProvider::PlaceOrderOptions o = {}) {
    o.closePaymentDialog = [&f] { ++f.paymentDialogsClosed; };
    return await(f.order().placeOrder(QStringLiteral("T4"), o));
}

// One size with a list price of 10 and a discounted price of 8. The tests rely on both: the price
// text is "10|Regular|1", the discount is 10 - 8 = 2 and the sale comes to 8. Changing either
// number breaks those expectations.
model::ItemModel singleItem() {
    model::ItemModel item;
    item.itemId = QStringLiteral("11");
    item.catId = QStringLiteral("7");
    item.itemName = QStringLiteral("Flat white");
    model::Price p = model::Price::empty();
    p.price = QStringLiteral("10");
    p.discountPrice = 8;
    p.size = QStringLiteral("Regular");
    p.sizeId = 1;
    item.prices = {p};
    return item;
}

// The category and item ids repeat those in singleItem. The size is passed by name, so "Huge"
// stands for a size the item does not have, as its sole price is for "Regular".
bool fastOrder(PlacementFixture& f, const QString& size = QStringLiteral("Regular")) {
    return await(f.order().placeDirectOrder(QStringLiteral("7"), QString(), QStringLiteral("11"),
                                            singleItem(), size));
}

// Builds the data part of a payment list reply, in the order of the codes given. The order
// matters: paymentOptionsLoad checks positions. Just "cod" gets the offline flag.
FakeJson optionsList(std::initializer_list<const char*> codes) {
    FakeJson data = FakeJson::array();
    for (const char* code : codes)
        data.push_back({{"payment_code", code},
                        {"payment_name", std::string(code) + " name"},
                        {"payment_logo", ""},
                        {"is_enabled_offline", std::string(code) == "cod" ? 1 : 0}});
    // The array is wrapped in an object under its own "data" key, so the methods sit one level
    // below the envelope's data.
    return FakeJson{{"data", data}};
}

} // namespace

// Each test slot builds its own fixture, so carts and scripted replies are not carried over in the
// provider. QTest calls a slot ending in _data to fill the table, then runs the slot of the same
// name once per row.
class ServerPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Fixes the request for a table's payment, where the cart is named by its id and the totals
    // travel in the query.
    void serverCartQuery() {
        PlacementFixture f;
        openServerCart(f);
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placed());
        QVERIFY(payServerCart(f));
        // QVERIFY above leaves the test when the payment fails, so this line is reached after a
        // successful placement; first() needs a non-empty list.
        const testsupport::RecordedRequest r = f.backend.requestsTo("/payNow").first();
        // List comparison is sensitive to order, so adding, dropping or merely moving a parameter
        // fails here.
        QCOMPARE(r.queryKeys(), QStringList({"pos_keys",
                                             "merchant_id",
                                             "pos_user_id",
                                             "phone_order",
                                             "is_retail",
                                             "cart_id",
                                             "table_number",
                                             "device_id",
                                             "device_uiid",
                                             "transaction_type",
                                             "payment_provider",
                                             "code_version",
                                             "customer_first_name",
                                             "customer_last_name",
                                             "customer_email",
                                             "client_id",
                                             "sub_total",
                                             "tax",
                                             "taxable_total",
                                             "delivery_charge",
                                             "packaging_charge",
                                             "total_w_tax",
                                             "grand_total"}));
        QCOMPARE(r.queryValue("cart_id"), QStringLiteral("srv-9"));
        // The amount is sent in its short form, 25.5, while messages to the cashier show the same
        // total as $25.50.
        QCOMPARE(r.queryValue("sub_total"), QStringLiteral("25.5"));
        // The lines are not sent with the payment: the back end already holds them under the cart
        // id.
        QVERIFY(r.body.isEmpty());
        QVERIFY(f.rows().isEmpty()); // nothing is recorded on the device
    }

    // Each row names the kind of answer, whether the placement should return true, and the first
    // message the cashier should see.
    void serverCartAnswers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("placedOk");
        QTest::addColumn<QString>("message");
        const QString failed = OrderProvider::kAddException;
        QTest::newRow("code 1") << "placed" << true << "Order placed";
        // Any success settles the order paid here, with or without its record.
        QTest::newRow("code 1 without details") << "no details" << true << "ok";
        // A refusal is a definite answer: its own text is shown, and the cart is not read again
        // afterwards.
        QTest::newRow("code 2") << "refused" << false << "Table closed";
        // A table's bill whose answer is lost or unreadable may be an order already: it stays in
        // doubt, unchanged, while the table's cart cannot tell (this back end cannot load it).
        const QString inDoubt = OrderProvider::kHeldInDoubt.arg(QStringLiteral("$25.50"));
        // These three rows share one message because in each of them the till cannot tell whether
        // the order was made.
        QTest::newRow("500") << "500" << false << inDoubt;
        QTest::newRow("malformed") << "malformed" << false << inDoubt;
        QTest::newRow("time-out") << "time-out" << false << inDoubt;
    }
    void serverCartAnswers() {
        QFETCH(QString, kind);
        QFETCH(bool, placedOk);
        QFETCH(QString, message);
        PlacementFixture f;
        // Short only where the time-out is the case: an instrumented build on a busy machine may
        // take longer than that to answer the others.
        const bool timeOut = kind == QLatin1String("time-out");
        // The late reply is held back for 5000 ms, so a limit of 400 ms runs out first; the other
        // kinds get 20000 ms. The limit has to be in place before the payment starts.
        f.order().setPlacementTimeout(std::chrono::milliseconds(timeOut ? 400 : 20000));
        openServerCart(f);
        f.chooseCash();
        FakeReply reply = placed();
        // The "placed" row keeps the default reply. The 500 reply carries code 1 in its body on
        // purpose: the HTTP status must win, or a server error would count as a placed order.
        if (kind == QLatin1String("no details"))
            reply = placed(QStringLiteral("ok"), true, false);
        else if (kind == QLatin1String("refused"))
            reply = FakeReply::envelope(2, QStringLiteral("Table closed"));
        else if (kind == QLatin1String("500"))
            reply = FakeReply::json(FakeJson{{"code", 1}}, 500);
        else if (kind == QLatin1String("malformed"))
            reply = FakeReply::raw("nope", "text/plain");
        else if (kind == QLatin1String("time-out"))
            reply = placed().delayed(std::chrono::milliseconds(5000));
        f.backend.setReply("POST", "/payNow", reply);
        QCOMPARE(payServerCart(f), placedOk);
        // The placement's own message; a reload after a lost answer may add its own.
        QVERIFY(!f.feedback.messages.isEmpty());
        QCOMPARE(f.feedback.messages.first().text, message);
        QVERIFY(f.feedback.openPopups.isEmpty());
        // On success the cart is emptied and both dialogs are handled once. On failure the payment
        // dialog stays open and the last sound is the failure one.
        if (placedOk) {
            QVERIFY(f.order().onlineCartItems().isEmpty());
            // A reply without details has no order record, so there is no status to compare in
            // that row.
            if (kind != QLatin1String("no details"))
                QCOMPARE(f.order().placedOrderData().orderData->status, QStringLiteral("paid"));
            QCOMPARE(f.successDialogs.size(), 1);
            QCOMPARE(f.paymentDialogsClosed, 1);
        } else {
            // The two lines must still be there after a refusal, a 500 or a malformed reply. The
            // time-out row leaves the line count unchecked.
            if (kind != QLatin1String("time-out"))
                QCOMPARE(f.order().onlineCartItems().size(), 2);
            QCOMPARE(f.paymentDialogsClosed, 0);
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        }
        // After a lost or unreadable answer the table's cart is read to learn whether the back
        // end made the order from it: an order made from it would have emptied it.
        bool reloaded = false;
        // Matching by prefix also counts a path with something after /loadCart. One match anywhere
        // in the recorded requests is enough.
        for (const auto& r : f.backend.requests())
            reloaded = reloaded || r.apiPath.startsWith(QStringLiteral("/loadCart"));
        // The expected value is true for "500", "malformed" and "time-out". It is false for both
        // successes and for "refused", where the answer already settles the matter.
        QCOMPARE(reloaded, !placedOk && kind != QLatin1String("refused"));
    }

    // No method is chosen before paying, so the placement must stop before a request goes out.
    void serverCartNeedsAMethod() {
        PlacementFixture f;
        openServerCart(f);
        QVERIFY(!payServerCart(f));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kSelectPaymentMethod);
        QCOMPARE(f.sent("/payNow"), 0);
    }

    void cardRefusesANothingTotal() {
        PlacementFixture f;
        // The shared two-line cart has a total above 0, so a cart with one line at 0.00 is stored
        // and loaded instead.
        f.storeCart(PlacementFixture::kCartId,
                    {carttest::line(QStringLiteral("11"), QStringLiteral("1"),
                                    QStringLiteral("0.00"), QStringLiteral("0.00|Regular|1"))});
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        // The same relabelling as in openServerCart, done by hand because that helper would load
        // the other cart.
        Access::setCurrentCartId(f.order(), QStringLiteral("srv-9"));
        Access::setTableMode(f.order(), true);
        f.order().selectPaymentOption(1,
                                      option(QStringLiteral("windcave"), QStringLiteral("Card")));
        QVERIFY(!payServerCart(f));
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("The order total must be above 0 to pay by card."));
        // The check has to come before both the payment request and the card window, so neither
        // may have happened.
        QCOMPARE(f.sent("/payNow"), 0);
        QVERIFY(f.cardLaunches.isEmpty());
    }

    void serverCartCardAndNoWindow() {
        PlacementFixture f;
        openServerCart(f);
        f.order().selectPaymentOption(1,
                                      option(QStringLiteral("windcave"), QStringLiteral("Card")));
        f.backend.setReply("POST", "/payNow", placed());
        QVERIFY(payServerCart(f));
        QCOMPARE(f.cardLaunches.size(), 1);
        // The amount asked of the card must be the total the back end was told, compared as text.
        // If the two were worked out separately and rounded differently, the customer could be
        // charged another sum than the order shows.
        QCOMPARE(f.cardLaunches.first().amount,
                 f.backend.requestsTo("/payNow").first().queryValue("total_w_tax"));
    }

    void serverCartWithoutAWindow() {
        PlacementFixture g;
        // Turns off the fixture's navigator before the payment. The order must still be placed and
        // the cart emptied; what is missing is the success dialog.
        g.navigator = false;
        openServerCart(g);
        g.chooseCash();
        g.backend.setReply("POST", "/payNow", placed());
        QVERIFY(payServerCart(g));
        QVERIFY(g.order().onlineCartItems().isEmpty());
        QVERIFY(g.successDialogs.isEmpty());
    }

    // A fast order is sent while another cart is on screen, with a cashier's choice that differs
    // from the first listed method, so a mix-up of either would show.
    void fastOrderOnline() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        // Card comes first and cash second, so the method sent tells the first entry apart from
        // the cash chosen above.
        f.order().setPaymentOptionsList({option(QStringLiteral("windcave"), QStringLiteral("Card")),
                                         option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        f.backend.setReply("POST", "/addtoOrder", placed());
        QVERIFY(fastOrder(f));
        const testsupport::RecordedRequest r = f.backend.requestsTo("/addtoOrder").first();
        // Unlike a table's payment, this query has neither a cart id nor totals; the one item goes
        // in the form body instead.
        QCOMPARE(
            r.queryKeys(),
            QStringList({"pos_keys", "merchant_id", "pos_user_id", "phone_order", "device_id",
                         "device_uiid", "transaction_type", "payment_provider", "code_version"}));
        QCOMPARE(r.formKeys(), QStringList({"item_id", "category_id", "cooking_ref", "qty", "price",
                                            "two_flavors", "notes", "row"}));
        // The price text is list price, size name and size id. It carries the undiscounted 10, not
        // the 8 the item sells for.
        QCOMPARE(r.formValue("price"), QStringLiteral("10|Regular|1"));
        // No stored default: the first method becomes it and is the one sent; the card window
        // follows the method sent, not the cashier's earlier choice.
        QCOMPARE(r.queryValue("payment_provider"), QStringLiteral("windcave"));
        // Falling back to a default must not overwrite what the cashier chose for the cart on
        // screen.
        QCOMPARE(f.order().selectedPaymentOptionCode(), QStringLiteral("cash"));
        QCOMPARE(f.cardLaunches.size(), 1);
        // The cart on screen is another sale and stays.
        QCOMPARE(f.order().onlineCartItems().size(), 2);
        QVERIFY(f.header());
    }

    // Columns are the HTTP status, the envelope code, the text sent by the back end and the text
    // the cashier should see.
    void fastOrderAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code 2") << 200 << 2 << "Closed today"
                                << "Closed today";
        // This row and the next share code 3 and differ in their text: a message from the back end
        // is shown as it is, and an empty one falls back to kAddFailed.
        QTest::newRow("out of stock") << 200 << 3 << "Out of stock"
                                      << "Out of stock";
        QTest::newRow("other") << 200 << 3 << "" << OrderProvider::kAddFailed;
        // The body says code 1, yet the 500 status makes it a failure with its own wording.
        QTest::newRow("500")
            << 500 << 1 << ""
            << "Something went wrong while adding item to cart. Please try again in some time.";
    }
    void fastOrderAnswers() {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QString, shown);
        PlacementFixture f;
        // No default is stored, so the first entry of this list becomes the method sent with the
        // order.
        f.order().setPaymentOptionsList({option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        f.backend.setReply(
            "POST", "/addtoOrder",
            FakeReply::json(FakeJson{{"code", code}, {"msg", msg.toStdString()}}, status));
        QVERIFY(!fastOrder(f));
        QCOMPARE(f.feedback.lastMessage(), shown);
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QVERIFY(f.feedback.openPopups.isEmpty());
    }

    // An answer the till cannot read is no order: one message, the loader closed, the cart on
    // screen (another sale) kept.
    void fastOrderUnreadable_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("dropped") << FakeReply::dropped();
        // The JSON is cut off before its end but labelled as JSON, so it is the parsing that has
        // to fail.
        QTest::newRow("malformed") << FakeReply::raw("{\"code\": 1, \"msg\"", "application/json");
        // The code is the text "1", not the number 1. It must not be taken as success, even though
        // the message says the order was placed.
        QTest::newRow("code as text")
            << FakeReply::json(FakeJson{{"code", "1"}, {"msg", "Order placed"}});
    }
    void fastOrderUnreadable() {
        QFETCH(FakeReply, reply);
        PlacementFixture f;
        f.order().setPaymentOptionsList({option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        const qsizetype linesBefore = f.order().onlineCartItems().size();
        f.backend.setReply("POST", "/addtoOrder", reply);
        QVERIFY(!fastOrder(f));
        // Exactly one request: sending again after an unreadable answer could place the order
        // twice.
        QCOMPARE(f.backend.requestsTo("/addtoOrder").size(), 1);
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Something went wrong. "));
        QVERIFY(f.feedback.openPopups.isEmpty());
        // No order id may be left behind, or later steps could treat the sale as placed.
        QVERIFY(f.order().orderId().isEmpty());
        QCOMPARE(f.order().onlineCartItems().size(), linesBefore);
    }

    void fastOrderRefusals() {
        PlacementFixture f;
        // The size is looked up by name among the item's prices, and "Huge" matches none of them.
        QVERIFY(!fastOrder(f, QStringLiteral("Huge")));
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Something went wrong. "));
        // This refusal is silent, unlike a failed answer from the back end, which plays the
        // failure sound.
        QVERIFY(f.feedback.sounds.isEmpty());
    }

    void fastOrderIsForCashiers() {
        // The fixture is built for the waiter role. The order is turned down with a request to
        // select a table, before the back end is contacted.
        carttest::CartFixture w(QStringLiteral("waiter"));
        QVERIFY(
            !await(w.order().placeDirectOrder(QStringLiteral("7"), QString(), QStringLiteral("11"),
                                              singleItem(), QStringLiteral("Regular"))));
        QCOMPARE(w.feedback.lastMessage(), OrderProvider::kSelectTableFirst);
        QCOMPARE(w.backend.requests().size(), 0);
    }

    // Offline, the same fast order becomes one stored row, and its payload must hold the item's
    // own prices.
    void fastOrderQueued() {
        PlacementFixture f;
        f.offlineMode = true;
        f.loadTwoLineCart();
        // The default is saved with the offline flag set, so the cash-only rule lets it through.
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("cod"), QStringLiteral("Cash"), 1));
        QVERIFY(fastOrder(f));
        QCOMPARE(f.backend.requests().size(), 0);
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const model::Json& p = rows.first().orderDataJson;
        QCOMPARE(p["payment_provider"], model::Json("cod"));
        // The sale counts the discounted price, 8. The line below keeps the list price, 10, with
        // the discount of 2 beside it, so 10 - 2 gives the total again.
        QCOMPARE(p["sub_total"], model::Json("8"));
        QCOMPARE(p["total_w_tax"], model::Json("8"));
        QCOMPARE(p["items"][0]["discount"], model::Json("2"));
        QCOMPARE(p["items"][0]["price"], model::Json("10|Regular|1"));
        // The queued sale needs a cart id of its own; sharing the working cart's id would tie the
        // two sales together.
        QVERIFY(model::textForm(p["local_cart_id"]) != PlacementFixture::kCartId);
        QCOMPARE(f.order().onlineCartItems().size(), 2); // the working cart is left alone
        QCOMPARE(f.order().currentLocalCartId().value_or(QString()), PlacementFixture::kCartId);
        QCOMPARE(f.successDialogs, QStringList{OrderProvider::kFastOrderSavedLocally});
    }

    // A queued fast order is a sale of its own: what the working cart carries stays with that
    // cart and never prices the one item.
    void fastOrderQueuedIsPricedAlone_data() {
        QTest::addColumn<FakeJson>("payload");     // the stored cart's payload
        QTest::addColumn<FakeJson>("adjustments"); // and its adjustments
        // Voucher and points belong to the cart's payload, the two fees to its adjustments. Each
        // row fills one of the two and leaves the other an empty object.
        QTest::newRow("voucher") << FakeJson{{"voucher",
                                              {{"voucher_id", 41},
                                               {"merchant_id", 7},
                                               {"voucher_name", "SAVE2"},
                                               {"voucher_type", "fixed amount"},
                                               {"amount", 2},
                                               {"min_order", 0}}}}
                                 << FakeJson::object();
        QTest::newRow("points") << FakeJson{{"redeem_points_offline",
                                             {{"points_apply", "100"}, {"discount_amount", 5}}},
                                            {"points_customer", {{"client_id", "41"}}}}
                                << FakeJson::object();
        QTest::newRow("delivery fee") << FakeJson::object() << FakeJson{{"delivery_fee", 4}};
        QTest::newRow("service fee") << FakeJson::object() << FakeJson{{"service_fee", 1.5}};
    }
    void fastOrderQueuedIsPricedAlone() {
        QFETCH(FakeJson, payload);
        QFETCH(FakeJson, adjustments);
        PlacementFixture f;
        // The customer the points were redeemed for comes back with them.
        CustomerInfoProvider customers;
        model::CartHeaderSnapshot header;
        header.payloadJson = payload;
        header.adjustmentsJson = adjustments;
        // One line with quantity 2 and an amount of 20.00, so the plain total is 20 and a
        // different total shows that the row's extra was applied.
        f.storeCart(
            PlacementFixture::kCartId,
            {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00"))},
            header);
        // Resumed while online: a cart resumed offline lets its voucher and points go.
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        // Kept to compare with the total after the fast order, which must be exactly the same.
        const double cartTotal = f.order().orderTotalModel().total.value_or(-1);
        QVERIFY(cartTotal != 20.0); // the cart carries it
        f.offlineMode = true;
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("cod"), QStringLiteral("Cash"), 1));

        QVERIFY(fastOrder(f));

        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const model::Json& p = rows.first().orderDataJson;
        // The result is 8 in all four rows. If the cart's extra leaked in, the delivery fee of 4
        // would make it 12 and the voucher of 2 would make it 6.
        QCOMPARE(p["sub_total"], model::Json("8"));
        QCOMPARE(p["total_w_tax"], model::Json("8"));
        QCOMPARE(p["grand_total"], model::Json("8"));
        // The row stores the total in a field of its own as well as in the payload, and the two
        // must agree.
        QCOMPARE(rows.first().totalWTax, QStringLiteral("8"));
        // The working cart still carries it, on screen and stored.
        QCOMPARE(f.order().orderTotalModel().total.value_or(-1), cartTotal);
        QCOMPARE(f.order().onlineCartItems().size(), 1);
        QVERIFY(f.header());
        // Compared with the row's input instead of with true: the voucher row requires the key to
        // be kept, and the other rows require that it did not appear.
        QCOMPARE(f.header()->payloadJson.contains("voucher"), payload.contains("voucher"));
        QCOMPARE(f.header()->payloadJson.contains("redeem_points_offline"),
                 payload.contains("redeem_points_offline"));
    }

    void fastOrderQueuedIsCashOnly() {
        PlacementFixture card;
        card.offlineMode = true;
        // The default is a card method without the offline flag, so the order is refused and no
        // row is written.
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("windcave"), QStringLiteral("Card")));
        QVERIFY(!fastOrder(card));
        QCOMPARE(card.feedback.lastMessage(), OrderProvider::kCashOnlyOffline);
        QVERIFY(card.rows().isEmpty());
    }

    void fastOrderQueuedUnknownSize() {
        PlacementFixture size;
        size.offlineMode = true;
        // With cash as the default, the payment rule is met and the unknown size is what makes the
        // order fail.
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("cash"), QStringLiteral("Cash")));
        QVERIFY(!fastOrder(size, QStringLiteral("Huge")));
        // Offline, an unknown size is reported as a failed save, whereas the online path shows its
        // general message.
        QCOMPARE(size.feedback.lastMessage(), OrderProvider::kFastOrderSaveFailed);
    }

    // Loads the list three times, following a chosen method and a default one by code while their
    // positions change.
    void paymentOptionsLoad() {
        PlacementFixture f;
        f.backend.enqueueReply(
            "POST", "/loadPaymentListOption",
            FakeReply::envelope(1, "ok", optionsList({"cod", "windcave", "eftpos"})));
        await(f.order().getPaymentOptionsList(false));
        QCOMPARE(f.order().paymentOptionsList().size(), 3);
        // A loaded list is also stored on the device; paymentOptionsQueued covers reading it back
        // when offline.
        QCOMPARE(LocalDatabase::getPaymentOptions().size(), 3);
        QCOMPARE(f.backend.lastRequest().queryKeys(),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "device_id", "device_uiid",
                              "code_version"}));
        QVERIFY(!f.order().isPaymentOptionsLoading());
        // The choice is "windcave" at position 1, and the line after it makes "eftpos" at position
        // 2 the default.
        f.order().selectPaymentOption(1, f.order().paymentOptionsList()[1]);
        f.order().selectDefaultPaymentOption(2, f.order().paymentOptionsList()[2]);

        // The back end reorders its list: the choice and the default follow their codes.
        f.backend.enqueueReply(
            "POST", "/loadPaymentListOption",
            FakeReply::envelope(1, "ok", optionsList({"eftpos", "windcave", "cod"})));
        // Queued replies are used up in order, one per load, so this shorter list answers the
        // second reload.
        f.backend.enqueueReply("POST", "/loadPaymentListOption",
                               FakeReply::envelope(1, "ok", optionsList({"windcave", "cod"})));
        await(f.order().getPaymentOptionsList(true));
        // In "eftpos, windcave, cod" the choice is still at 1, while the default has moved from 2
        // to 0.
        QCOMPARE(f.order().selectedPaymentOptionIndex(), 1);
        QCOMPARE(f.order().defaultSelectedPaymentOptionIndex(), 0);
        await(f.order().getPaymentOptionsList(true));
        QCOMPARE(f.order().selectedPaymentOptionIndex(), 0);
        QCOMPARE(f.order().selectedPaymentOptionCode(), QStringLiteral("windcave"));
        // "eftpos" is gone from the last list, so the default has no position; it does not slide
        // to the method now standing there.
        QCOMPARE(f.order().defaultSelectedPaymentOptionIndex(), OrderProvider::kNoIndex);
    }

    void paymentOptionsFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("shown");
        const QString text = QStringLiteral("Something went wrong while getting payment options. "
                                            "Please check internet connectivity & try again");
        // The expected texts are compared exactly: the fallback for a refusal has no full stop at
        // the end, while the one for a 500 does.
        QTest::newRow("refused") << "refused" << false << "No methods";
        QTest::newRow("refused, empty msg") << "empty" << false << text;
        // Silent does not mean without messages: a refusal and a 500 still show one. What it
        // suppresses in every row is the loading state.
        QTest::newRow("refused, silent") << "empty" << true << text;
        QTest::newRow("500") << "500" << false << text + ".";
        QTest::newRow("500, silent") << "500" << true << text + ".";
        // A dropped connection shows nothing even in a load that is not silent. A malformed reply
        // shows its text unless the load is silent.
        QTest::newRow("dropped") << "dropped" << false << "";
        QTest::newRow("malformed") << "malformed" << false << text + ".";
        QTest::newRow("malformed, silent") << "malformed" << true << "";
    }
    void paymentOptionsFailures() {
        QFETCH(QString, kind);
        QFETCH(bool, silent);
        QFETCH(QString, shown);
        PlacementFixture f;
        // A list with one entry is set first, so the test can tell a kept list from one that the
        // failure cleared.
        f.order().setPaymentOptionsList({option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        FakeReply reply = FakeReply::envelope(2, QStringLiteral("No methods"));
        if (kind == QLatin1String("empty"))
            reply = FakeReply::envelope(2, QString());
        else if (kind == QLatin1String("500"))
            reply = FakeReply::json(FakeJson::object(), 500);
        else if (kind == QLatin1String("dropped"))
            reply = FakeReply::dropped();
        else if (kind == QLatin1String("malformed"))
            reply = FakeReply::raw("<html>", "text/html");
        f.backend.setReply("POST", "/loadPaymentListOption", reply);
        // Records the loading flag at each change signal. The flag is off again once the load
        // ends, so reading it afterwards could not show that it had been on.
        QList<bool> loading;
        QObject::connect(&f.order(), &OrderProvider::changed, &f.order(),
                         [&] { loading << f.order().isPaymentOptionsLoading(); });
        await(f.order().getPaymentOptionsList(silent));
        QCOMPARE(f.feedback.lastMessage(), shown);
        QCOMPARE(f.order().paymentOptionsList().size(), 1); // the previous list stays
        QCOMPARE(loading.contains(true), !silent);
        QVERIFY(!f.order().isPaymentOptionsLoading());
    }

    // Offline, the list comes from the device in three stages: nothing stored keeps the current
    // list, a stored default alone supplies the list, and a stored list is used in full.
    void paymentOptionsQueued() {
        PlacementFixture f;
        f.offlineMode = true;
        f.order().setPaymentOptionsList({option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        await(f.order().getPaymentOptionsList(false));
        QCOMPARE(f.order().paymentOptionsList().size(), 1); // nothing stored: unchanged
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("cod"), QStringLiteral("COD")));
        await(f.order().getPaymentOptionsList(false));
        QCOMPARE(f.order().paymentOptionsList().first().paymentCode, std::optional<QString>("cod"));
        // The default saved above is still there, so two entries show that the stored list is
        // preferred over it.
        LocalDatabase::savePaymentOptions(
            {option(QStringLiteral("cod"), QStringLiteral("COD")),
             option(QStringLiteral("windcave"), QStringLiteral("Card"))});
        await(f.order().getPaymentOptionsList(false));
        QCOMPARE(f.order().paymentOptionsList().size(), 2);
        QCOMPARE(f.backend.requests().size(), 0);
    }

    void cashOnlyWhileQueued_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("offline");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cod") << "cod" << 0 << true;
        // The cash codes are matched without regard to case, and the code is then kept as it was
        // given.
        QTest::newRow("CASH") << "CASH" << 0 << true;
        // A method that is not cash is accepted because its offline flag is set. The next row has
        // neither a cash code nor the flag.
        QTest::newRow("offline enabled") << "eftpos" << 1 << true;
        QTest::newRow("card") << "windcave" << 0 << false;
    }
    void cashOnlyWhileQueued() {
        QFETCH(QString, code);
        QFETCH(int, offline);
        QFETCH(bool, accepted);
        PlacementFixture f;
        f.offlineMode = true;
        // No list has been set, so position 3 is not checked against one here; the option passed
        // in decides the outcome.
        f.order().selectPaymentOption(3, option(code, code, offline));
        QCOMPARE(f.order().selectedPaymentOptionCode(), accepted ? code : QString());
        QCOMPARE(f.feedback.lastMessage(), accepted ? QString() : OrderProvider::kCashOnlyOffline);
    }

    // A queued fast order is a sale like any other: its success dialog prints the receipt, not a
    // phone order's docket.
    void queuedFastOrderPrintsItsReceipt() {
        PlacementFixture f;
        f.offlineMode = true;
        LocalDatabase::saveDefaultPaymentMethod(
            option(QStringLiteral("cod"), QStringLiteral("Cash"), 1));
        QVERIFY(fastOrder(f));
        QCOMPARE(f.successDialogs, QStringList{OrderProvider::kFastOrderSavedLocally});
        // The comparison with a single entry also shows that the dialog was opened once.
        QCOMPARE(f.successLocal, QList<bool>{false});
    }

    // Three replies are queued and used up in order by the three calls: a success, a refusal with
    // code 2, and a 500 whose body still says code 1. The last must fail on its status.
    void emailReceipt() {
        PlacementFixture f;
        f.backend.enqueueReply("POST", "/EmailOrderReceipt", FakeReply::envelope(1, "sent"));
        f.backend.enqueueReply("POST", "/EmailOrderReceipt", FakeReply::envelope(2, "no"));
        f.backend.enqueueReply("POST", "/EmailOrderReceipt",
                               FakeReply::json(FakeJson{{"code", 1}}, 500));
        QVERIFY(
            await(f.order().emailOrderReceipt(QStringLiteral("a+b@x.com"), QStringLiteral("501"))));
        // Copied before the two failing calls, since lastRequest would then give a later one.
        const testsupport::RecordedRequest r = f.backend.lastRequest();
        // A bare plus sign in a query is commonly decoded as a space, so an address containing one
        // shows whether it was encoded.
        QCOMPARE(r.queryValue("email"), QStringLiteral("a+b@x.com"));
        QCOMPARE(r.queryKeys(),
                 QStringList({"pos_keys", "merchant_id", "pos_user_id", "order_id", "email",
                              "device_id", "device_uiid", "device_platform", "code_version"}));
        QVERIFY(
            !await(f.order().emailOrderReceipt(QStringLiteral("x@y.z"), QStringLiteral("501"))));
        QVERIFY(
            !await(f.order().emailOrderReceipt(QStringLiteral("x@y.z"), QStringLiteral("501"))));
        // None of the three outcomes shows a message or plays a sound: the caller learns the
        // result from the returned value and has to tell the user itself.
        QVERIFY(f.feedback.messages.isEmpty());
        QVERIFY(f.feedback.sounds.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below, after the full class definition.
POS_TEST_CLASS(ServerPlacementTest)
#include "tst_server_placement.moc"
