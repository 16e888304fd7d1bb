#include "placement_fixture.h"
#include "split_doubles.h"
#include "test_registry.h"

#include "cart_replies.h"
#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"

#include <QTest>

using namespace placementtest;
using Access = OrderProviderTestAccess;
using split::SplitBillCheckoutStateMixin;

namespace {

model::Json share(double amount, int person, const char* code = "cash") {
    return {{"person_id", person},
            {"person_name", "Person " + std::to_string(person)},
            {"amount", amount},
            {"payment_type", code},
            {"paid_at", "2026-12-15T12:00:00.000"}};
}

double cartTotal(PlacementFixture& f) {
    return f.order().orderTotalModel().total.value_or(0.0);
}

// A table's order on the back end, open in the cart, as the table pages leave it.
void openTableCart(PlacementFixture& f, const testsupport::FakeJson& items) {
    f.backend.setReply("POST", "/loadCart_cashier", carttest::replies::cartReply(items, "srv-9"));
    f.backend.setReply("POST", "/loadCart", carttest::replies::cartReply(items, "srv-9"));
    Access::setCurrentCartId(f.order(), QStringLiteral("srv-9"));
    Access::setTableMode(f.order(), true);
}

testsupport::FakeJson twoServerLines() {
    testsupport::FakeJson items = testsupport::FakeJson::array();
    items.push_back(carttest::replies::serverLine("11", 2, 10));
    items.push_back(carttest::replies::serverLine("12", 1, 2.5));
    return items;
}

const QString kSession = QStringLiteral("split-server:srv-9");

// The whole split through the engine, paid in cash by each person in turn.
void payAll(SplitBillCheckoutStateMixin& s) {
    for (const auto& p : QList<split::SplitBillPerson>(s.splitPersons()))
        if (!p.paid)
            testsupport::await(s.payPerson(p.id));
}

split::SplitBillLaunch launchOf(OrderProvider& order, const SplitPaymentLaunchContext& ctx) {
    split::SplitBillLaunch l;
    l.items = order.onlineCartItems();
    l.billTotal = ctx.grandTotal;
    l.cartKey = ctx.cartId;
    l.splitPayments = ctx.splitPayments;
    l.currencySign = ctx.currencySymbol.isEmpty() ? QStringLiteral("$") : ctx.currencySymbol;
    l.tableNumber = ctx.tableNumber;
    l.initialPeopleCount = ctx.splitPeopleCount;
    l.initialSplitMode = ctx.splitMode;
    l.itemAssignments = ctx.itemAssignments;
    return l;
}

} // namespace

class TstSplitLaunch : public QObject {
    Q_OBJECT

private slots:
    void localSessionResumes() {
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = cartTotal(f);
        QVERIFY(total > 1);
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(1.0, 1), "$",
                                              "equal", 3, "", total);
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(1.0, 2), "$",
                                              "equal", 3, "", total);
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->cartId, PlacementFixture::kCartId);
        QCOMPARE(ctx->splitPayments.size(), 2);
        QVERIFY(!ctx->totalChangedNotice);
        QVERIFY(!ctx->itemsChangedWarning);
        QCOMPARE(ctx->splitPeopleCount, std::optional<int>(3));
        QVERIFY(f.order().isSplitInProgress());
    }

    void localNotices_data() {
        QTest::addColumn<double>("storedTotalDelta");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("warning");
        QTest::newRow("total rose by 0.50") << -0.5 << "equal" << true << false;
        QTest::newRow("items changed") << 0.0 << "items" << false << true;
        QTest::newRow("items changed, other mode") << 0.0 << "amount" << false << false;
    }
    void localNotices() {
        QFETCH(double, storedTotalDelta);
        QFETCH(QString, mode);
        QFETCH(bool, notice);
        QFETCH(bool, warning);
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = cartTotal(f);
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(5.0, 1), "$", mode,
                                              2, "", total + storedTotalDelta);
        LocalDatabase::saveSplitItemAssignments(PlacementFixture::kCartId, {{"1", {{"1", 1}}}},
                                                "r0:0:9");
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->totalChangedNotice.has_value(), notice);
        if (notice)
            QCOMPARE(*ctx->totalChangedNotice,
                     QStringLiteral("Cart total updated to $%1. $5.00 collected; $%2 remaining.")
                         .arg(total, 0, 'f', 2)
                         .arg(total - 5.0, 0, 'f', 2));
        QCOMPARE(ctx->itemsChangedWarning.has_value(), warning);
    }

    void collectedAboveTheBillStopsTheLaunch() {
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = cartTotal(f);
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(total + 4, 1), "$",
                                              "equal", 2, "", total + 4);
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("Collected $%1 exceeds current bill $%2. Please review the cart.")
                     .arg(total + 4, 0, 'f', 2)
                     .arg(total, 0, 'f', 2));
    }

    // A session holding money is deleted only when the cashier says so.
    void emptyTableCartAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps it") << false;
        QTest::newRow("yes clears it") << true;
    }
    void emptyTableCartAsksFirst() {
        QFETCH(bool, answer);
        PlacementFixture f;
        openTableCart(f, testsupport::FakeJson::array());
        LocalDatabase::saveSplitPaymentToCart(kSession, share(12.5, 1), "$", "equal", 2, "4",
                                              40);
        f.feedback.confirmAnswers = {answer};
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QCOMPARE(f.feedback.confirmations.size(), 1);
        QVERIFY(f.feedback.confirmations.first().contains(QLatin1String("$12.50")));
        QCOMPARE(LocalDatabase::getCartHeaderById(kSession).has_value(), !answer);
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), answer ? 0 : 1);
        if (answer)
            QCOMPARE(f.feedback.lastMessage(), OrderProvider::kSplitTableCartEmpty);
    }

    void emptyTableCartWithoutSharesGoesQuietly() {
        PlacementFixture f;
        openTableCart(f, testsupport::FakeJson::array());
        LocalDatabase::ensureSplitSessionHeader(QStringLiteral("srv-9"), "$", "4", 40);
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QVERIFY(f.feedback.confirmations.isEmpty());
        QVERIFY(!LocalDatabase::getCartHeaderById(kSession));
    }

    void foreignSessionOfTheTable() {
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        LocalDatabase::saveSplitPaymentToCart(kSession, share(3, 1), "$", "equal", 2, "4", 40);
        auto h = *LocalDatabase::getCartHeaderById(kSession);
        h.payloadJson["server_cart_id"] = "other";
        QList<model::CartItem> none = {carttest::line(QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("1.00"))};
        LocalDatabase::saveCartSnapshot(h, none);
        f.feedback.confirmAnswers = {false};
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QVERIFY(LocalDatabase::getCartHeaderById(kSession));
        f.feedback.confirmAnswers = {true};
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->cartId, kSession);
        QVERIFY(ctx->splitPayments.isEmpty());
        QCOMPARE(ctx->grandTotal, 22.5);
    }

    // A finished split on this device's cart: one "/payNow_pos" with every share.
    void localSplitPlacedOnce() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        split::LocalSplitSessionStore store;
        split::OrderSplitPlacement placement(f.order());
        splittest::ScriptedDialog dialog;
        dialog.answers = {split::SplitShareDialog::Paid{-1, QStringLiteral("windcave")}};
        SplitBillCheckoutStateMixin s(launchOf(f.order(), *ctx), &store, &placement, &dialog,
                                      &f.feedback);
        s.initSplitCheckout();
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 1);
        const auto r = f.backend.requestsTo("/payNow_pos").first();
        const auto detail =
            model::Json::parse(r.queryValue(QStringLiteral("payment_detail")).toStdString());
        QCOMPARE(detail.size(), 2u);
        QCOMPARE(detail[0]["payment_type"], "windcave");
        QCOMPARE(detail[1]["payment_type"], "cash");
        QCOMPARE(split::roundedCents(detail[0]["amount"].get<double>()) +
                     split::roundedCents(detail[1]["amount"].get<double>()),
                 split::roundedCents(ctx->grandTotal));
        QVERIFY(f.cardLaunches.isEmpty());
        QVERIFY(!f.order().isSplitInProgress());
    }

    void queuedSplitStoredWithoutRequest() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.offlineMode = true;
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        split::LocalSplitSessionStore store;
        split::OrderSplitPlacement placement(f.order());
        splittest::ScriptedDialog dialog;
        SplitBillCheckoutStateMixin s(launchOf(f.order(), *ctx), &store, &placement, &dialog,
                                      &f.feedback);
        s.initSplitCheckout();
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 0);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.rows().first().orderDataJson["payment_detail"].size(), 2u);
    }

    // A table's split: reloaded before placing, then one "/payNow" without a card window.
    void tableSplitPlaced() {
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        split::LocalSplitSessionStore store;
        split::OrderSplitPlacement placement(f.order());
        splittest::ScriptedDialog dialog;
        SplitBillCheckoutStateMixin s(launchOf(f.order(), *ctx), &store, &placement, &dialog,
                                      &f.feedback);
        s.initSplitCheckout();
        const int loadsBefore = f.sent("/loadCart_cashier") + f.sent("/loadCart");
        payAll(s);
        QCOMPARE(f.sent("/loadCart_cashier") + f.sent("/loadCart"), loadsBefore + 1);
        QCOMPARE(f.sent("/payNow"), 1);
        const auto r = f.backend.requestsTo("/payNow").first();
        QCOMPARE(r.queryValue("cart_id"), QStringLiteral("srv-9"));
        QVERIFY(r.queryKeys().contains(QStringLiteral("payment_detail")));
        QVERIFY(f.cardLaunches.isEmpty());
        // Placed: the session is gone, and the table's cart id leaves the cart.
        QVERIFY(!LocalDatabase::getCartHeaderById(kSession));
        QVERIFY(!f.order().currentCartId());
    }

    void tableTotalDroppedPlacesNothing() {
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.chooseCash();
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        // Somebody removed a line on another till while the shares were being paid.
        testsupport::FakeJson fewer = testsupport::FakeJson::array();
        fewer.push_back(carttest::replies::serverLine("11", 1, 10));
        testsupport::FakeJson details = testsupport::FakeJson::object();
        details["cart_id"] = "srv-9";
        details["data"] = {{"item", fewer}, {"total", carttest::replies::J(carttest::replies::kTotal)}};
        details["data"]["total"]["total"] = 10.0;
        details["cart_details"] = cart::emptyCartDetails().toJson();
        split::LocalSplitSessionStore store;
        split::OrderSplitPlacement placement(f.order());
        splittest::ScriptedDialog dialog;
        SplitBillCheckoutStateMixin s(launchOf(f.order(), *ctx), &store, &placement, &dialog,
                                      &f.feedback);
        s.initSplitCheckout();
        testsupport::await(s.payPerson(1));
        const auto smaller = testsupport::FakeReply::envelope(1, "ok", details);
        f.backend.setReply("POST", "/loadCart_cashier", smaller);
        f.backend.setReply("POST", "/loadCart", smaller);
        testsupport::await(s.payPerson(2));
        QCOMPARE(f.sent("/payNow"), 0);
        QCOMPARE(s.paymentError().value_or(QString()),
                 QStringLiteral("Collected $22.50 exceeds current bill $10.00. Please review the "
                                "cart."));
        QVERIFY(!s.isFinalizing());
        QVERIFY(LocalDatabase::getCartHeaderById(kSession));
    }

    void windcaveCartReference() {
        PlacementFixture f;
        Access::setCurrentCartId(f.order(), QStringLiteral("0"));
        QCOMPARE(f.order().resolveSplitWindcaveCartId(QStringLiteral(" split-server:5 ")),
                 std::optional<QString>(QStringLiteral("split-server:5")));
        QVERIFY(!f.order().resolveSplitWindcaveCartId(QStringLiteral("  ")));
        Access::setCurrentCartId(f.order(), QStringLiteral(" srv-2 "));
        QCOMPARE(f.order().resolveSplitWindcaveCartId(QString()),
                 std::optional<QString>(QStringLiteral("srv-2")));
    }

    void releaseTableCart() {
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.order().setSplitInProgress(true);
        f.order().releaseTableCartFromMainUi();
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(!f.order().isActiveTableCartMode());
        QVERIFY(!f.order().isSplitInProgress());
        // The table's order id must not ride along on the next local order.
        QVERIFY(!f.order().currentCartId());
    }
};

POS_TEST_CLASS(TstSplitLaunch)
#include "tst_split_launch.moc"
