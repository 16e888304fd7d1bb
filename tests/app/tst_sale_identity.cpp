// A plain sale keeps one identity from its first Pay Now until it is settled: the cart's local id
// and the order id it went out under survive table-list loads and restarts, a retry goes out as
// the same order, a changed cart waits for its unsettled attempt on every path, a refused sale
// is never uploaded later, and a sale finished from a stored order takes the back end's ids.
#include "sale_till.h"
#include "test_registry.h"

#include "all_pairs.h"

#include <QApplication>
#include <QTest>
#include <QUrlQuery>

using saletest::kLostAnswers;
using saletest::kSaleCart;
using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace {

const QStringList kTableEntries{
    QStringLiteral("drawer Table orders"), QStringLiteral("drawer Add table"),
    QStringLiteral("status bar Refresh"), QStringLiteral("home first load")};

QString methodCode(const PairCase& row) {
    return row.is(QStringLiteral("method"), QStringLiteral("card")) ? QStringLiteral("windcave")
                                                                    : QStringLiteral("cash");
}

// The card page of the last window, paid.
bool payLastCardWindow(SaleTill& t) {
    if (!QTest::qWaitFor([&t] { return !t.windows.isEmpty() && t.windows.last(); }, 3000))
        return false;
    splitapp::ShareCardWindow* window = t.windows.last();
    window->reach(QStringLiteral("https://") + t.backend.baseAddress() +
                  QStringLiteral("/pos/api/windverify"));
    QTest::qWait(300);
    SaleTill::settle();
    t.closeDialogs();
    return true;
}

// Sync from the Offline orders page, the back end answering that it holds the attempt as order
// 777 (number 1777): by an entry per order, by the ids of the batch, or with no ids at all. In a
// batch of two (another lost sale of this till, "other-1", goes with it) the batch's own ids
// (999, number 1999) name neither order: with an entry per order beside them, the attempt is
// still 777; without, the attempt has no back-end ids.
void uploadWithAnswer(SaleTill& t, const QString& attempt, const QString& answer) {
    FakeJson details = FakeJson::object();
    const bool batchOfTwo = answer.startsWith(QLatin1String("batch of two"));
    if (batchOfTwo) {
        const db::Order first = SaleTill::unsyncedRows().value(0);
        LocalDatabase::OrderSnapshot other;
        other.localOrderId = QStringLiteral("other-1");
        other.localCartId = QStringLiteral("other-cart-1");
        other.orderType = first.orderType;
        other.orderCategory = first.orderCategory;
        other.customer = QStringLiteral("Walk-in");
        other.status = QStringLiteral("pending");
        other.totalWithTax = QStringLiteral("25.50");
        other.payload = first.orderDataJson;
        other.payload["local_order_id"] = "other-1";
        other.payload["local_cart_id"] = "other-cart-1";
        other.payload.erase("last_error");
        LocalDatabase::saveOrUpdateOrderSnapshot(other);
        details = FakeJson{{"order_id", "999"}, {"order_number", "1999"}};
    }
    if (answer == QLatin1String("an entry per order") ||
        answer == QLatin1String("batch of two, an entry per order")) {
        details["orders"] = FakeJson::array({{{"local_order_id", attempt.toStdString()},
                                              {"order_id", "777"},
                                              {"order_number", "1777"}}});
        if (batchOfTwo)
            details["orders"].push_back(
                {{"local_order_id", "other-1"}, {"order_id", "778"}, {"order_number", "1778"}});
    } else if (answer == QLatin1String("ids of the batch"))
        details = FakeJson{{"order_id", "777"}, {"order_number", "1777"}};
    FakeReply reply = FakeReply::envelope(1, QStringLiteral("Synced"), details);
    if (answer.startsWith(QLatin1String("HTTP "))) {
        // A client error turned the upload away, whatever its body says.
        reply = FakeReply::envelope(
            1, QStringLiteral("Synced"),
            FakeJson{{"orders", FakeJson::array({{{"local_order_id", attempt.toStdString()},
                                                  {"order_id", "777"},
                                                  {"order_number", "1777"}}})}});
        reply.status = answer.mid(5, 3).toInt();
    }
    t.backend.setReply("POST", "/sync_offline_request", reply);
    // Ids that name no order of a batch of two are no one's: asked about each order alone, the
    // back end answers with the order it holds under that id.
    if (answer == QLatin1String("batch of two, the batch's ids"))
        t.backend.setAnswerer(
            [attempt](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                const FakeJson body = r.jsonBody();
                if (r.apiPath != QLatin1String("/sync_offline_request") || !body.is_object() ||
                    !body.contains("orders") || body["orders"].size() != 1)
                    return std::nullopt;
                const bool mine = body["orders"][0].value("local_order_id", std::string()) ==
                                  attempt.toStdString();
                return FakeReply::envelope(1, QStringLiteral("Synced"),
                                           FakeJson{{"order_id", mine ? "777" : "778"},
                                                    {"order_number", mine ? "1777" : "1778"}});
            });
    t.syncFromOfflineOrders();
}

QString orderIdOfCardPage(const splitapp::ShareCardWindow* window) {
    if (!window || window->loads.isEmpty())
        return QString();
    return QUrlQuery(window->loads.first()).queryItemValue(QStringLiteral("order_id"));
}

// What the cashier may change between a lost attempt and its retry. The offline switch drops a
// voucher and points, and a lost connection drops a voucher, as the Parts ask: there they leave
// the cart as its attempt was, and are no change.
const QStringList kCartChanges{QStringLiteral("line removed"), QStringLiteral("quantity changed"),
                               QStringLiteral("voucher added"), QStringLiteral("points redeemed"),
                               QStringLiteral("one cent more")};
bool changeSurvives(const PairCase& c, bool offlineSwitch, bool connectionLost) {
    if (c.is("change", "voucher added"))
        return !offlineSwitch && !connectionLost;
    if (c.is("change", "points redeemed"))
        return !offlineSwitch;
    return true;
}

// The cart after the cashier's change: the 5.50 line deleted (25.50 becomes 20.00), the 10.00
// line's quantity 2 becomes 1 (15.50), a fixed voucher of 3.00 (22.50), 100 points worth 2.00 of
// a chosen customer's (23.50), or the 5.50 line's price made 5.51 (25.51): the lines the same,
// or the total one cent apart.
void changeTheCart(SaleTill& t, const QString& change) {
    OrderProvider& o = t.order();
    QVERIFY(!o.cartItemList().isEmpty());
    for (const model::CartItem& line : o.cartItemList()) {
        if (change == QLatin1String("line removed") && line.itemId == QLatin1String("22"))
            QVERIFY(o.removeCartItemLocally(line.localLineId));
        if (change == QLatin1String("quantity changed") && line.itemId == QLatin1String("21"))
            QVERIFY(o.updateCartItemQuantityLocally(line.localLineId, 1));
        if (change == QLatin1String("one cent more") && line.itemId == QLatin1String("22"))
            QVERIFY(
                o.updateCartItemPriceLocally(false, QStringLiteral("1"), line.localLineId, 5.51));
    }
    if (change == QLatin1String("voucher added")) {
        FakeJson voucher{{"voucher_id", 4},         {"merchant_id", 9}, {"voucher_name", "THREE"},
                         {"voucher_type", "fixed"}, {"amount", 3},      {"min_order", nullptr}};
        t.backend.setReply(
            "POST", "/applyVoucher_offline",
            FakeReply::envelope(
                1, QStringLiteral("Voucher is valid"),
                FakeJson{{"can_use", 1}, {"discount_amount", 3.0}, {"voucher", voucher}}));
        o.setVoucherController(QStringLiteral("THREE"));
        QVERIFY(apptest::await(o.applyVoucherOfflineCashierOnly(model::roundMoney(o.foodTotal())))
                    .has_value());
    }
    if (change == QLatin1String("points redeemed")) {
        t.backend.setReply("POST", "/applyRedeemPoints_posoffline",
                           FakeReply::envelope(1, QStringLiteral("Points redeemed"),
                                               FakeJson{{"can_apply", true},
                                                        {"discount_amount", 2.0},
                                                        {"redeem_value_one_point", 0.02}}));
        model::CustomerDetailsModel customer;
        customer.clientId = QStringLiteral("C-7");
        customer.firstName = QStringLiteral("Ana");
        customer.lastName = QStringLiteral("Reyes");
        customer.emailAddress = QStringLiteral("ana@shop.test");
        t.customers().setSelectedCustomer(customer);
        QVERIFY(
            apptest::await(o.redeemPointsOfflineCashierOnly(
                               QStringLiteral("100"), o.orderTotalModel().subtotal.value_or(0.0)))
                .has_value());
    }
    SaleTill::settle();
    const double total = o.orderTotalModel().total.value_or(0.0);
    QVERIFY2(!qFuzzyCompare(total, 25.5), qPrintable(QString::number(total)));
}

// The cashier's change asked of a sale whose attempt the back end may hold: refused, whatever it
// is, with the amount of the attempt named; the sale on screen stays as it went out.
void changeIsRefused(SaleTill& t, const QString& change) {
    OrderProvider& o = t.order();
    const qsizetype lines = o.cartItemList().size();
    const double total = o.orderTotalModel().total.value_or(0.0);
    t.told.texts.clear();
    for (const model::CartItem& line : o.cartItemList()) {
        if (change == QLatin1String("line removed") && line.itemId == QLatin1String("22"))
            QVERIFY(!o.removeCartItemLocally(line.localLineId));
        if (change == QLatin1String("quantity changed") && line.itemId == QLatin1String("21"))
            QVERIFY(!o.updateCartItemQuantityLocally(line.localLineId, 1));
        if (change == QLatin1String("one cent more") && line.itemId == QLatin1String("22"))
            QVERIFY(
                !o.updateCartItemPriceLocally(false, QStringLiteral("1"), line.localLineId, 5.51));
    }
    if (change == QLatin1String("voucher added")) {
        o.setVoucherController(QStringLiteral("THREE"));
        QVERIFY(!apptest::await(o.applyVoucherOfflineCashierOnly(model::roundMoney(o.foodTotal())))
                     .has_value());
    }
    if (change == QLatin1String("points redeemed"))
        QVERIFY(
            !apptest::await(o.redeemPointsOfflineCashierOnly(
                                QStringLiteral("100"), o.orderTotalModel().subtotal.value_or(0.0)))
                 .has_value());
    SaleTill::settle();
    QCOMPARE(o.cartItemList().size(), lines);
    QCOMPARE(o.orderTotalModel().total.value_or(0.0), total);
    bool told = false;
    for (const QString& text : t.told.texts)
        told =
            told || (text.startsWith(QLatin1String("No answer yet for the payment of $25.50.")) ||
                     text == OrderProvider::kHeldPlaced.arg(QStringLiteral("$25.50")) ||
                     text == OrderProvider::kHeldUnpaidCard.arg(QStringLiteral("$25.50")));
    QVERIFY2(told, qPrintable(t.told.texts.join('|')));
}

} // namespace

class TestSaleIdentity : public QObject {
    Q_OBJECT
private slots:
    // A Pay Now whose answer never settled it, a table list loaded (the drawer's Table orders or
    // Add table, the status bar's Refresh, the home's first load after a restart), then Pay Now
    // again: the retry goes out under the same cart and order id, and neither Sync nor the
    // sign-out sync sends a second order for the sale.
    void tableLoadKeepsTheSale_data() {
        testsupport::pairRows({{"method", {"cash", "card"}},
                               {"answer", kLostAnswers},
                               {"entry", kTableEntries},
                               {"restart", {"no", "yes"}},
                               {"then", {"Sync", "sign-out sync"}},
                               {"retry category", {"same", "another"}},
                               {"pay from", {"cart panel Pay Now", "retail home Proceed"}}},
                              [](const PairCase& c) {
                                  return !c.is("entry", "home first load") ||
                                         c.is("restart", "yes");
                              });
    }
    void tableLoadKeepsTheSale() {
        QFETCH(PairCase, row);
        SaleTill t;
        if (row.is("pay from", "retail home Proceed")) {
            t.useRetailHome();
            QVERIFY2(t.retailHome(), "the root built no retail home");
        }
        t.newSaleCart();
        t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
        QVERIFY(t.payNow(methodCode(row)));
        t.closePaymentDialogs();
        QCOMPARE(t.backend.requestsTo(QStringLiteral("/payNow_pos")).size(), 1);
        QVERIFY(t.windows.isEmpty());

        t.loadTables(row["entry"]);
        if (row.is("restart", "yes")) {
            if (!row.is("entry", "home first load"))
                t.restart();
            // The stored cart back on screen, as the Offline orders page brings it back.
            QVERIFY(t.order().loadCartLocally(kSaleCart));
        }
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
        const QString attempt = SaleTill::unsyncedRows().value(0).localOrderId.value_or(QString());
        QVERIFY(!attempt.isEmpty());

        // Another category (as the kiosk's order type or the cart's table choice change it) is
        // a change of the sale: refused while its attempt may be held, the retry goes as it was.
        const bool anotherCategory = row.is("retry category", "another");
        if (anotherCategory) {
            t.told.texts.clear();
            apptest::await(t.order().handleOnCategoryChange(OrderCategory::takeaway, true));
            SaleTill::settle();
            QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
            QCOMPARE(t.order().orderCategory(), OrderCategory::dinein);
            QVERIFY2(t.told.saw(OrderProvider::kHeldInDoubt.arg(QStringLiteral("$25.50"))),
                     qPrintable(t.told.texts.join('|')));
        }
        t.backend.setReply("POST", "/payNow_pos", splitapp::placedReply());
        t.told.texts.clear();
        QVERIFY(t.payNow(methodCode(row)));
        if (row.is("method", "card"))
            QVERIFY(payLastCardWindow(t));
        t.closeDialogs();
        QVERIFY(t.order().onlineCartItems().isEmpty());

        if (row.is("then", "Sync"))
            t.syncFromOfflineOrders();
        else
            QVERIFY(t.signOut());

        QStringList ids = t.sentOrderIds();
        QVERIFY2(!ids.isEmpty() && ids.count(ids.first()) == ids.size(),
                 qPrintable(ids.join(QLatin1Char(' '))));
        QCOMPARE(ids.first(), attempt);
        const QStringList carts = t.sentCartIds();
        QCOMPARE(carts.count(kSaleCart), carts.size());
        QVERIFY(SaleTill::unsyncedRows().isEmpty());
        QCOMPARE(SaleTill::resumableCarts(), QStringList());
    }

    // A card page closed unpaid, then the same lines paid again: in the same category by card
    // the order already placed is paid again in a new page; for another category (as the
    // kiosk's order type or the cart's table choice change it under a cart that holds lines)
    // they are another sale, placed anew under an order id of their own, never paid as the
    // order placed for the earlier category.
    void retryAfterAnUnpaidCardPage_data() {
        testsupport::pairRows(
            {{"retry category", {"same", "another"}}, {"retry method", {"card", "cash"}}});
    }
    void retryAfterAnUnpaidCardPage() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        t.backend.setReply("POST", "/payNow_pos",
                           saletest::orderAnswer(QStringLiteral("501"), QStringLiteral("1001"),
                                                 QStringLiteral("25.5"),
                                                 QStringLiteral("windcave")));
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        QTRY_COMPARE(t.windows.size(), 1);
        QCOMPARE(orderIdOfCardPage(t.windows.first()), QStringLiteral("501"));
        t.closeCardPageUnpaid(t.windows.first());
        QCOMPARE(t.order().onlineCartItems().size(), 2);
        const auto first = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
        QCOMPARE(first.size(), 1);
        const QString firstId = first.first().queryValue(QStringLiteral("local_order_id"));

        const bool another = row.is("retry category", "another");
        const bool card = row.is("retry method", "card");
        const QString code = card ? QStringLiteral("windcave") : QStringLiteral("cash");
        if (another) {
            apptest::await(t.order().handleOnCategoryChange(OrderCategory::takeaway, true));
            SaleTill::settle();
        }
        t.backend.setReply("POST", "/payNow_pos",
                           saletest::orderAnswer(QStringLiteral("502"), QStringLiteral("1002"),
                                                 QStringLiteral("25.5"), code));
        QVERIFY(t.payNow(code));
        const auto sent = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
        if (!another && card) {
            // The order placed is paid again.
            QCOMPARE(sent.size(), 1);
            QTRY_COMPARE(t.windows.size(), 2);
            QCOMPARE(orderIdOfCardPage(t.windows.last()), QStringLiteral("501"));
        } else {
            // Another sale: an order of its own, sent as what the cart now is.
            QCOMPARE(sent.size(), 2);
            QVERIFY(sent.last().queryValue(QStringLiteral("local_order_id")) != firstId);
            QCOMPARE(sent.last().queryValue(QStringLiteral("local_cart_id")), kSaleCart);
            QCOMPARE(sent.last().queryValue(QStringLiteral("transaction_type")),
                     another ? QStringLiteral("takeaway") : QStringLiteral("dinein"));
            if (card) {
                QTRY_COMPARE(t.windows.size(), 2);
                QCOMPARE(orderIdOfCardPage(t.windows.last()), QStringLiteral("502"));
            } else {
                QCOMPARE(t.windows.size(), 1);
                QCOMPARE(t.order().orderNumber(), QStringLiteral("1002"));
            }
        }
        if (card)
            QVERIFY(payLastCardWindow(t));
        t.closeDialogs();
        QVERIFY(t.order().onlineCartItems().isEmpty());
    }

    // A table list loaded while the cart holds lines, the cart then changed, and the sale paid:
    // the sale leaves nothing to resume on the Saved carts page, and it went out as the cart it
    // was.
    void paidSaleLeavesNothingResumable_data() {
        testsupport::pairRows({{"entry", kTableEntries},
                               {"change", {"line removed", "quantity changed"}},
                               {"method", {"cash", "card"}}});
    }
    void paidSaleLeavesNothingResumable() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        t.loadTables(row["entry"]);
        if (row.is("entry", "home first load"))
            QVERIFY(t.order().loadCartLocally(kSaleCart));
        changeTheCart(t, row["change"]);
        t.backend.setReply("POST", "/payNow_pos", splitapp::placedReply());
        QVERIFY(t.payNow(methodCode(row)));
        if (row.is("method", "card"))
            QVERIFY(payLastCardWindow(t));
        t.closeDialogs();
        QVERIFY(t.order().onlineCartItems().isEmpty());
        QCOMPARE(t.sentCartIds(), QStringList{kSaleCart});
        QCOMPARE(SaleTill::resumableCarts(), QStringList());
    }

    // A phone order kept offline, reopened from the Offline list, a table list loaded: Proceed
    // sends it under its own cart, changed or not, and nothing of it stays pending.
    void reopenedPhoneOrderKeepsItsCart_data() {
        testsupport::pairRows(
            {{"entry", {"drawer Table orders", "drawer Add table", "status bar Refresh"}},
             {"edit", {"none", "quantity changed"}}});
    }
    void reopenedPhoneOrderKeepsItsCart() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.keptOffline(QStringLiteral("pc-1"), QStringLiteral("0400 000 001"));
        QVERIFY(t.openFromList(PhoneOrderListType::offline, QStringLiteral("pc-1")));
        QTRY_COMPARE(t.order().onlineCartItems().size(), 1);
        t.loadTables(row["entry"]);
        if (row.is("edit", "quantity changed"))
            QVERIFY(t.order().updateCartItemQuantityLocally(
                t.order().cartItemList().first().localLineId, 3));
        t.answerUploads(phonetest::Answer::Accepted);
        t.told.texts.clear();
        t.proceed();
        t.closeDialogs();
        QVERIFY2(!t.told.saw(OrderProvider::kLocalSaveFailed), qPrintable(t.told.texts.join('|')));
        QTRY_COMPARE(
            t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder")).size(), 1);
        QCOMPARE(LocalDatabase::getPendingPhoneOrderCarts().size(), 0);
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("pc-1")));
    }

    // A refusal the back end could explain (status 200, a code other than 1, with or without a
    // "msg") made nothing: the attempt is not left for Sync or the sign-out sync to send, whether
    // the cashier then clears the cart or keeps it, after a restart too.
    void readableRefusalIsNeverQueued_data() {
        testsupport::pairRows(
            {{"refusal",
              {"code 0 with msg", "code 2 without msg", "code 2 with empty msg", "code 2, msg null",
               "code 2, msg a number", "HTTP 400 with a code-1 body", "HTTP 404 with a code-1 body",
               "HTTP 409 with a code-1 body", "HTTP 422 with a code-1 body"}},
             {"method", {"cash", "card"}},
             {"after", {"cart cleared", "cart kept"}},
             {"then", {"Sync", "sign-out sync"}},
             {"restart", {"no", "yes"}}});
    }
    void readableRefusalIsNeverQueued() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        FakeReply refusal;
        if (row.is("refusal", "code 0 with msg"))
            refusal = FakeReply::envelope(0, QStringLiteral("Item 22 is sold out"));
        else if (row.is("refusal", "code 2 with empty msg"))
            refusal = FakeReply::envelope(2, QString());
        else if (row.is("refusal", "code 2, msg null"))
            refusal =
                FakeReply::json(FakeJson{{"code", 2}, {"msg", nullptr}, {"details", nullptr}});
        else if (row.is("refusal", "code 2, msg a number"))
            refusal = FakeReply::json(FakeJson{{"code", 2}, {"msg", 17}, {"details", nullptr}});
        else if (row["refusal"].startsWith(QLatin1String("HTTP "))) {
            refusal = splitapp::placedReply();
            refusal.status = row["refusal"].mid(5, 3).toInt();
        } else
            refusal = FakeReply::json(FakeJson{{"code", 2}, {"details", nullptr}});
        t.backend.setReply("POST", "/payNow_pos", refusal);
        t.told.texts.clear();
        QVERIFY(t.payNow(methodCode(row)));
        // What the cashier sees: a red reason, the payment dialog still up over the cart, and no
        // word of a placed order.
        QVERIFY(t.paymentDialog());
        QVERIFY2(!t.told.saw(QStringLiteral("Order placed")) &&
                     !t.told.saw(OrderProvider::kOrderSavedLocally),
                 qPrintable(t.told.texts.join('|')));
        QVERIFY(!t.successDialogShown());
        if (row.is("refusal", "code 0 with msg"))
            QVERIFY2(t.told.saw(QStringLiteral("Item 22 is sold out")),
                     qPrintable(t.told.texts.join('|')));
        else
            QVERIFY2(t.told.saw(OrderProvider::kPlaceOrderFailed),
                     qPrintable(t.told.texts.join('|')));
        t.closePaymentDialogs();
        QCOMPARE(t.backend.requestsTo(QStringLiteral("/payNow_pos")).size(), 1);
        QVERIFY(t.windows.isEmpty());
        QCOMPARE(t.order().onlineCartItems().size(), 2);
        QVERIFY(SaleTill::unsyncedRows().isEmpty());

        if (row.is("after", "cart cleared")) {
            apptest::await(t.order().resetCart(QString()));
            SaleTill::settle();
        }
        if (row.is("restart", "yes"))
            t.restart();
        if (row.is("then", "Sync"))
            t.syncFromOfflineOrders();
        else
            QVERIFY(t.signOut());
        QCOMPARE(t.sentOrderIds().size(), 1);
        QVERIFY(SaleTill::unsyncedRows().isEmpty());
    }

    // A change asked after an attempt whose answer never came is refused, and the sale is then
    // paid while it is kept on this device (offline switch or no connection): a cash attempt is
    // kept as the queued order it is, a card attempt is kept for later when the cashier agrees;
    // Sync later sends it as it went out.
    void changeWaitsForItsAttempt_data() {
        testsupport::pairRows({{"method", {"cash", "card"}},
                               {"answer", kLostAnswers},
                               {"change", kCartChanges},
                               {"offline", {"offline switch", "connection lost"}},
                               {"path", {"Pay Now", "queued placement"}},
                               {"restart", {"no", "yes"}}});
    }
    void changeWaitsForItsAttempt() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
        QVERIFY(t.payNow(methodCode(row)));
        t.closePaymentDialogs();
        const QList<db::Order> before = SaleTill::unsyncedRows();
        QCOMPARE(before.size(), 1);
        const QString attempt = before.first().localOrderId.value_or(QString());
        if (row.is("restart", "yes")) {
            t.restart();
            QVERIFY(t.order().loadCartLocally(kSaleCart));
        }
        changeIsRefused(t, row["change"]);
        if (row.is("offline", "offline switch"))
            t.setOfflineMode(true);
        else
            t.setOnline(false);
        t.told.texts.clear();
        const bool card = row.is("method", "card");
        if (card) {
            // The question's Keep for later, once it shows.
            auto* keep = new QTimer(t.root.get());
            keep->setInterval(20);
            QObject::connect(keep, &QTimer::timeout, keep, [keep] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    for (QPushButton* b : window->findChildren<QPushButton*>())
                        if (b->isVisible() && b->text() == QLatin1String("Keep for later")) {
                            keep->stop();
                            b->click();
                            return;
                        }
            });
            keep->start();
        }
        if (row.is("path", "Pay Now")) {
            QVERIFY(t.payNow(QStringLiteral("cash")));
        } else {
            QVERIFY(apptest::await(t.order().placeOrderOfflineCashierOnly({})));
        }
        SaleTill::settle();
        t.closePaymentDialogs();
        t.closeDialogs();
        // The sale left the screen as itself: one stored order, as it went out.
        QTRY_VERIFY2(t.order().onlineCartItems().isEmpty(), qPrintable(t.told.texts.join('|')));
        const QList<db::Order> after = LocalDatabase::getLocalOrders(std::nullopt);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().localOrderId.value_or(QString()), attempt);
        QVERIFY(!after.first().synced);
        QCOMPARE(model::textForm(after.first().orderDataJson["total_w_tax"]),
                 QStringLiteral("25.5"));
        QCOMPARE(after.first().orderDataJson["items"].size(), std::size_t(2));

        // Sync sends the attempt as it went out.
        t.setOfflineMode(false);
        t.setOnline(true);
        t.syncFromOfflineOrders();
        const auto uploads = t.backend.requestsTo(QStringLiteral("/sync_offline_request"));
        QCOMPARE(uploads.size(), 1);
        const FakeJson sent = uploads.first().jsonBody()["orders"];
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(sent[0]["local_order_id"].get<std::string>()), attempt);
        QCOMPARE(QString::fromStdString(sent[0]["total_w_tax"].get<std::string>()),
                 QStringLiteral("25.5"));
    }

    // A lost attempt uploaded by Sync, whose answer names the back end's order: the retry of
    // the same sale finishes as that order. The card page names the back end's order id, a cash
    // receipt its number; when the upload's answer named no order, the card page does not open.
    void storedOrderFinishesWithItsIds_data() {
        testsupport::pairRows(
            {{"method", {"cash", "card"}},
             {"answer", kLostAnswers},
             {"sync answer",
              {"an entry per order", "ids of the batch", "no ids", "batch of two, the batch's ids",
               "batch of two, an entry per order", "HTTP 409 with a code-1 body"}},
             {"restart", {"no", "yes"}}});
    }
    void storedOrderFinishesWithItsIds() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
        QVERIFY(t.payNow(methodCode(row)));
        t.closePaymentDialogs();
        const QString attempt = SaleTill::unsyncedRows().value(0).localOrderId.value_or(QString());
        QVERIFY(!attempt.isEmpty());

        uploadWithAnswer(t, attempt, row["sync answer"]);
        if (row.is("sync answer", "HTTP 409 with a code-1 body")) {
            // Turned away: the attempt still waits, and the retry goes out as that same order.
            QCOMPARE(SaleTill::unsyncedRows().size(), 1);
            if (row.is("restart", "yes"))
                t.restart();
            QVERIFY(t.order().loadCartLocally(kSaleCart));
            SaleTill::settle();
            t.backend.setReply("POST", "/payNow_pos",
                               saletest::orderAnswer(QStringLiteral("501"), QStringLiteral("1001"),
                                                     QStringLiteral("25.5"), methodCode(row)));
            QVERIFY(t.payNow(methodCode(row)));
            const auto sent = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.last().queryValue(QStringLiteral("local_order_id")), attempt);
            if (row.is("method", "card")) {
                QTRY_VERIFY(!t.windows.isEmpty());
                QCOMPARE(orderIdOfCardPage(t.windows.last()), QStringLiteral("501"));
            } else {
                QCOMPARE(t.order().orderNumber(), QStringLiteral("1001"));
            }
            return;
        }
        QVERIFY(SaleTill::unsyncedRows().isEmpty());
        if (row.is("restart", "yes"))
            t.restart();
        QVERIFY(t.order().loadCartLocally(kSaleCart));
        SaleTill::settle();

        const qsizetype placed = t.backend.requestsTo(QStringLiteral("/payNow_pos")).size();
        const bool named = !row.is("sync answer", "no ids");
        // An upload that named no order for the attempt: Pay Now sends the attempt again as
        // itself, and the back end answers with the order it holds.
        t.backend.setReply("POST", "/payNow_pos",
                           saletest::orderAnswer(QStringLiteral("777"), QStringLiteral("1777"),
                                                 QStringLiteral("25.5"), methodCode(row)));
        t.told.texts.clear();
        QVERIFY(t.payNow(methodCode(row)));
        const auto sent = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
        // Nothing goes out again for a sale the back end named.
        QCOMPARE(sent.size(), placed + (named ? 0 : 1));
        if (!named)
            QCOMPARE(sent.last().queryValue(QStringLiteral("local_order_id")), attempt);
        if (row.is("method", "card")) {
            QTRY_VERIFY(!t.windows.isEmpty());
            QCOMPARE(orderIdOfCardPage(t.windows.last()), QStringLiteral("777"));
        } else {
            QVERIFY(t.order().onlineCartItems().isEmpty());
            QCOMPARE(t.order().orderNumber(), QStringLiteral("1777"));
            QVERIFY(t.order().placedOrderData().orderData);
            QCOMPARE(t.order().placedOrderData().orderData->orderId, QStringLiteral("777"));
        }
        for (const QString& text : t.told.texts)
            QVERIFY2(!text.contains(QLatin1String("offline-")), qPrintable(text));
    }

    // An earlier form of the cart reached the back end, then the cart changed and is paid
    // again. An order the back end holds may count as paid (a cash order, or one whose method
    // the till cannot know: a retry by cash goes out under a lost card attempt's id), so the
    // changed cart is refused naming it, on every way to pay, and nothing goes out or is stored
    // for it. A card order known unpaid (placed by this till's own placement, its page declined
    // or closed) lets the changed cart go as a new order of its own.
    void changedCartAfterItsAttemptReachedTheBackEnd_data() {
        testsupport::pairRows(
            {{"earlier attempt",
              {"cash, answer lost, uploaded", "card, answer lost, uploaded",
               "card then cash, answers lost, uploaded", "card page declined",
               "card page closed by hand"}},
             {"answer", kLostAnswers},
             {"sync answer",
              {"an entry per order", "ids of the batch", "no ids", "batch of two, the batch's ids",
               "batch of two, an entry per order"}},
             {"card answer", {"names the card", "only ids"}},
             {"change", kCartChanges},
             {"retry",
              {"Pay Now cash", "Pay Now card", "offline switch, Pay Now cash",
               "connection lost, Pay Now cash"}},
             {"restart", {"no", "yes"}}},
            [](const PairCase& c) {
                return changeSurvives(c, c.is("retry", "offline switch, Pay Now cash"),
                                      c.is("retry", "connection lost, Pay Now cash"));
            });
    }
    void changedCartAfterItsAttemptReachedTheBackEnd() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        const QString earlier = row["earlier attempt"];
        const bool lost = earlier.contains(QLatin1String("answer"));
        QString attempt;
        QString number = QStringLiteral("1777");
        if (lost) {
            t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
            QVERIFY(t.payNow(earlier.startsWith(QLatin1String("card")) ? QStringLiteral("windcave")
                                                                       : QStringLiteral("cash")));
            t.closePaymentDialogs();
            if (earlier.startsWith(QLatin1String("card then cash"))) {
                QVERIFY(t.payNow(QStringLiteral("cash")));
                t.closePaymentDialogs();
            }
            attempt = SaleTill::unsyncedRows().value(0).localOrderId.value_or(QString());
            QVERIFY(!attempt.isEmpty());
            uploadWithAnswer(t, attempt, row["sync answer"]);
            QVERIFY(SaleTill::unsyncedRows().isEmpty());
        } else {
            number = QStringLiteral("1001");
            t.backend.setReply("POST", "/payNow_pos",
                               row.is("card answer", "names the card")
                                   ? saletest::orderAnswer(QStringLiteral("501"), number,
                                                           QStringLiteral("25.5"),
                                                           QStringLiteral("windcave"))
                                   : splitapp::placedReply());
            QVERIFY(t.payNow(QStringLiteral("windcave")));
            QVERIFY(
                QTest::qWaitFor([&t] { return !t.windows.isEmpty() && t.windows.last(); }, 3000));
            splitapp::ShareCardWindow* window = t.windows.last();
            if (earlier == QLatin1String("card page declined"))
                window->reach(QStringLiteral("https://") + t.backend.baseAddress() +
                              QStringLiteral("/pos/api/windcaveRespCardDeclined"));
            else
                window->closeByHand();
            QTest::qWait(300);
            SaleTill::settle();
            t.closeDialogs();
            t.closePaymentDialogs();
            const QList<db::Order> placed = LocalDatabase::getLocalOrders(std::nullopt);
            QCOMPARE(placed.size(), 1);
            attempt = placed.first().localOrderId.value_or(QString());
            t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
        }
        if (row.is("restart", "yes")) {
            t.restart();
            QVERIFY(t.order().loadCartLocally(kSaleCart));
        }
        // A card order whose page ended unpaid on this till: the sale may change and be paid as
        // a new attempt, under an id of its own.
        if (!lost && row.is("restart", "no")) {
            changeTheCart(t, row["change"]);
            const QString retry = row["retry"];
            const bool online = retry.startsWith(QLatin1String("Pay Now"));
            if (retry.startsWith(QLatin1String("offline switch")))
                t.setOfflineMode(true);
            else if (retry.startsWith(QLatin1String("connection lost")))
                t.setOnline(false);
            const QStringList sentBefore = t.sentOrderIds();
            QVERIFY(t.payNow(retry.endsWith(QLatin1String("card")) ? QStringLiteral("windcave")
                                                                   : QStringLiteral("cash")));
            SaleTill::settle();
            const QStringList retried =
                online ? t.sentOrderIds().mid(sentBefore.size())
                       : QStringList{
                             SaleTill::unsyncedRows().value(0).localOrderId.value_or(QString())};
            QCOMPARE(retried.size(), 1);
            QVERIFY(!retried.first().isEmpty());
            QVERIFY(retried.first() != attempt);
            return;
        }
        // Otherwise the back end holds the sale's order: the sale does not change, and paying it
        // again makes no second order.
        changeIsRefused(t, row["change"]);
        const QString retry = row["retry"];
        if (retry.startsWith(QLatin1String("offline switch")))
            t.setOfflineMode(true);
        else if (retry.startsWith(QLatin1String("connection lost")))
            t.setOnline(false);
        const QStringList sentBefore = t.sentOrderIds();
        t.told.texts.clear();
        QVERIFY(t.payNow(retry.endsWith(QLatin1String("card")) ? QStringLiteral("windcave")
                                                               : QStringLiteral("cash")));
        SaleTill::settle();
        QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
        // The other sale of a batch of two is not this sale's.
        rows.removeIf([](const db::Order& o) {
            return o.localOrderId.value_or(QString()) == QLatin1String("other-1");
        });
        const QStringList sentNow = t.sentOrderIds().mid(sentBefore.size());
        for (const QString& id : sentNow)
            QCOMPARE(id, attempt);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().localOrderId.value_or(QString()), attempt);
        QVERIFY(rows.first().synced);
        for (const QString& text : t.told.texts)
            QVERIFY2(!text.contains(QLatin1String("before it changed")) &&
                         !text.contains(QLatin1String("offline-")),
                     qPrintable(text));
        Q_UNUSED(number);

        // Nothing of the sale waits for an upload either.
        t.closePaymentDialogs();
        t.setOfflineMode(false);
        t.setOnline(true);
        t.syncFromOfflineOrders();
        for (const QString& id : t.sentOrderIds().mid(sentBefore.size()))
            QCOMPARE(id, attempt);
    }

    // A lost card attempt, then Pay Now with cash chosen: the attempt is sent again as itself (the
    // card, the same local order id), and any success to it settles it, whatever method its
    // answer names: the card page opens for the order the back end holds.
    void cashAfterALostCardAnswer_data() {
        testsupport::pairRows(
            {{"answer", kLostAnswers},
             {"back end's order",
              {"the card order", "the card order, no method named", "a cash order"}}});
    }
    void cashAfterALostCardAnswer() {
        QFETCH(PairCase, row);
        SaleTill t;
        t.newSaleCart();
        t.backend.setReply("POST", "/payNow_pos", saletest::lostAnswer(row["answer"]));
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        t.closePaymentDialogs();
        t.backend.setReply("POST", "/payNow_pos",
                           saletest::orderAnswer(QStringLiteral("501"), QStringLiteral("1001"),
                                                 QStringLiteral("25.5"),
                                                 row.is("back end's order", "a cash order")
                                                     ? QStringLiteral("cash")
                                                     : (row.is("back end's order", "the card order")
                                                            ? QStringLiteral("windcave")
                                                            : QString())));
        t.told.texts.clear();
        QVERIFY(t.payNow(QStringLiteral("cash")));
        const auto sent = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].queryValue(QStringLiteral("local_order_id")),
                 sent[0].queryValue(QStringLiteral("local_order_id")));
        QCOMPARE(sent[1].queryValue(QStringLiteral("payment_provider")),
                 QStringLiteral("windcave"));
        QTRY_VERIFY(!t.windows.isEmpty());
        QCOMPARE(orderIdOfCardPage(t.windows.last()), QStringLiteral("501"));
        const QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().synced);
        QVERIFY(payLastCardWindow(t));
        QVERIFY(t.order().onlineCartItems().isEmpty());
    }
};

POS_TEST_CLASS(TestSaleIdentity)
#include "tst_sale_identity.moc"
