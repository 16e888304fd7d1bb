/*
 * Runs split bills through the order provider and the checkout state against a faked back end, and
 * checks what is sent, stored and told to the cashier. The usual path is a fixture with a local or
 * table cart, prepareSplitPaymentLaunch() for the launch context, a SplitRun built on that context
 * with a scripted dialog, then payPerson() for each share. Paying the last open share also places
 * the order, so the back end's replies have to be set before that call. Sessions live in
 * LocalDatabase under the cart's id or kSession, and the tests write them there directly to stand
 * for an earlier, interrupted split.
 */
#include "split_run.h"
#include "test_registry.h"

#include "cart_replies.h"

#include <QTest>

using namespace placementtest;
using Access = OrderProviderTestAccess;
using split::SplitBillCheckoutStateMixin;
using splittest::launchOf;

namespace {

// Builds one stored share in the shape kept under "split_payments". The paid_at stamp is fixed, so
// two shares differ only by person, amount and payment code.
model::Json share(double amount, int person, const char* code = "cash") {
    return {{"person_id", person},
            {"person_name", "Person " + std::to_string(person)},
            {"amount", amount},
            {"payment_type", code},
            {"paid_at", "2026-12-15T12:00:00.000"}};
}

// A cart without a total reads as 0.0 here, so a caller that builds expectations on the result
// should first check that it is above zero, as localSessionResumes() does.
double cartTotal(PlacementFixture& f) {
    return f.order().orderTotalModel().total.value_or(0.0);
}

using splittest::kSession;
using splittest::openTableCart;
using splittest::twoServerLines;

// The whole split through the engine, paid in cash by each person in turn.
void payAll(SplitBillCheckoutStateMixin& s) {
    // The loop runs over its own copy of the list, since payPerson() changes the state the list
    // comes from. The paid flags are therefore those from before the first payment: persons
    // already paid are skipped, and each of the others is asked once.
    for (const auto& p : QList<split::SplitBillPerson>(s.splitPersons()))
        if (!p.paid)
            testsupport::await(s.payPerson(p.id));
}

} // namespace

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data, so
// the two must be renamed together. Each test builds its own PlacementFixture, once per data row,
// and so does not lean on what another row left in the cart or the scripted feedback.
class TstSplitLaunch : public QObject {
    Q_OBJECT

private slots:
    void localSessionResumes() {
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = cartTotal(f);
        // Guards the setup: a cart that failed to load would total 0.0, and the two shares of 1.00
        // stored below would then exceed the bill.
        QVERIFY(total > 1);
        // Two of three persons have paid 1.00 each, and the stored total is the cart's present
        // one. With nothing changed since, the launch must bring back both shares without any
        // notice.
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(1.0, 1), "$",
                                              "equal", 3, "", total);
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(1.0, 2), "$",
                                              "equal", 3, "", total);
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        // QVERIFY leaves the slot on failure, so the dereferences of ctx that follow are reached
        // only when a launch was given.
        QVERIFY(ctx);
        QCOMPARE(ctx->cartId, PlacementFixture::kCartId);
        QCOMPARE(ctx->splitPayments.size(), 2);
        QVERIFY(!ctx->totalChangedNotice);
        QVERIFY(!ctx->itemsChangedWarning);
        QCOMPARE(ctx->splitPeopleCount, std::optional<int>(3));
        // Preparing the launch is also what marks the split as in progress; the test never sets
        // that flag itself.
        QVERIFY(f.order().isSplitInProgress());
    }

    // The delta is added to the cart's total to get the stored one, so -0.5 means the session was
    // saved 0.50 lower and the bill has since risen. The last two rows have the same stale item
    // assignments and differ only in mode: the warning belongs to splitting by items.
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
        // The signature saved with the assignments does not match the lines of the loaded cart,
        // which is what makes them stale. It is written for every row, so the mode alone decides
        // whether the cashier is warned.
        LocalDatabase::saveSplitItemAssignments(PlacementFixture::kCartId, {{"1", {{"1", 1}}}},
                                                "r0:0:9");
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->totalChangedNotice.has_value(), notice);
        // The amounts in the text come from the cart as it is now, not from the stored total: with
        // one share of 5.00 taken, the remainder is the present total less 5.00.
        if (notice)
            QCOMPARE(*ctx->totalChangedNotice,
                     QStringLiteral("Cart total updated to $%1. $5.00 collected; $%2 remaining.")
                         .arg(total, 0, 'f', 2)
                         .arg(total - 5.0, 0, 'f', 2));
        QCOMPARE(ctx->itemsChangedWarning.has_value(), warning);
    }

    // A bill that fell below what was already taken opens all the same: the split is placed for
    // the bill, the rest given back as change.
    void collectedAboveTheBillOpens() {
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = cartTotal(f);
        // The session was saved when the bill was 4.00 higher, and one person paid all of it. The
        // cart now totals 4.00 less than was collected, which must not block the launch.
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(total + 4, 1), "$",
                                              "equal", 2, "", total + 4);
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->splitPayments.size(), 1);
        QVERIFY(f.order().isSplitInProgress());
    }

    // A session holding money is deleted only when the cashier says so.
    void emptyTableCartAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps it") << false;
        QTest::newRow("yes clears it") << true;
    }
    // The launch is refused whichever way the cashier answers, as there is nothing on the table to
    // split. The answer only settles whether the stored session survives.
    void emptyTableCartAsksFirst() {
        QFETCH(bool, answer);
        PlacementFixture f;
        openTableCart(f, testsupport::FakeJson::array());
        LocalDatabase::saveSplitPaymentToCart(kSession, share(12.5, 1), "$", "equal", 2, "4", 40);
        // Scripted answers to the confirmation prompts. The single entry matches the single prompt
        // that is expected.
        f.feedback.confirmAnswers = {answer};
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QCOMPARE(f.feedback.confirmations.size(), 1);
        // The prompt has to name the money already taken, here the one share of 12.50, so the
        // cashier knows what deleting the session would drop.
        QVERIFY(f.feedback.confirmations.first().contains(QLatin1String("$12.50")));
        QCOMPARE(LocalDatabase::getCartHeaderById(kSession).has_value(), !answer);
        // A kept session must still be listed among the splits in progress, or the cashier could
        // not find the money again.
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), answer ? 0 : 1);
        if (answer)
            QCOMPARE(f.feedback.lastMessage(), OrderProvider::kSplitTableCartEmpty);
    }

    void emptyTableCartWithoutSharesGoesQuietly() {
        PlacementFixture f;
        openTableCart(f, testsupport::FakeJson::array());
        // Stores a session header with a total of 40 but no share. No money is at stake, so the
        // session is removed without a prompt.
        LocalDatabase::ensureSplitSessionHeader(QStringLiteral("srv-9"), "$", "4", 40);
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QVERIFY(f.feedback.confirmations.isEmpty());
        QVERIFY(!LocalDatabase::getCartHeaderById(kSession));
    }

    // The session stored for the table names a different server cart than the one now open.
    // Answering no refuses the launch and keeps the session; answering yes starts a fresh split
    // under the same key.
    void foreignSessionOfTheTable() {
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        LocalDatabase::saveSplitPaymentToCart(kSession, share(3, 1), "$", "equal", 2, "4", 40);
        auto h = *LocalDatabase::getCartHeaderById(kSession);
        // Only the server cart id in the payload is altered; the share of 3.00 stays in place, so
        // the session still holds money and the cashier has to be asked.
        h.payloadJson["server_cart_id"] = "other";
        QList<model::CartItem> none = {
            carttest::line(QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("1.00"))};
        LocalDatabase::saveCartSnapshot(h, none);
        f.feedback.confirmAnswers = {false};
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QVERIFY(LocalDatabase::getCartHeaderById(kSession));
        // The same launch is tried again with the other answer. It can only ask a second time
        // because the first refusal left the session untouched.
        f.feedback.confirmAnswers = {true};
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->cartId, kSession);
        // The old share must not count towards the new split, and the total is that of the served
        // lines, 22.50, rather than the 40 stored with the old session.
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
        splittest::ScriptedDialog dialog;
        // Only the first share is scripted, as a card payment. The second falls to the dialog's
        // default, which the checks on payment_detail below show to be cash.
        dialog.answers = {split::SplitShareDialog::Paid{-1, QStringLiteral("windcave")}};
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 1);
        const auto r = f.backend.requestsTo("/payNow_pos").first();
        const auto detail =
            model::Json::parse(r.queryValue(QStringLiteral("payment_detail")).toStdString());
        QCOMPARE(detail.size(), 2u);
        QCOMPARE(detail[0]["payment_type"], "windcave");
        QCOMPARE(detail[1]["payment_type"], "cash");
        // Amounts are compared as whole cents, since two doubles that were split from one total
        // need not add up to exactly the same double.
        QCOMPARE(split::roundedCents(detail[0]["amount"].get<double>()) +
                     split::roundedCents(detail[1]["amount"].get<double>()),
                 split::roundedCents(ctx->grandTotal));
        // The card share was settled inside the split, so placing the order must not open a card
        // window and charge it again.
        QVERIFY(f.cardLaunches.isEmpty());
        QVERIFY(!f.order().isSplitInProgress());
    }

    // With the till offline, finishing the split sends nothing. The order is stored as a single
    // row that carries both shares, so the payment details are still there when it is sent later.
    void queuedSplitStoredWithoutRequest() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.offlineMode = true;
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        splittest::ScriptedDialog dialog;
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 0);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.rows().first().orderDataJson["payment_detail"].size(), 2u);
    }

    // A table's split: read again before each share and before placing, then one "/payNow"
    // without a card window, also
    // when every share was paid by card (the order's method is then the card, already charged).
    void tableSplitPlaced_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("cash") << "cash";
        QTest::newRow("all by card") << "windcave";
    }
    void tableSplitPlaced() {
        QFETCH(QString, code);
        // Cash is chosen at checkout in both rows, yet the provider expected in the request is the
        // code the shares were paid with. The card row thus shows that the method comes from the
        // shares and not from that choice.
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.order().setPaymentOptionsList(
            {option(QStringLiteral("cash"), QStringLiteral("Cash")),
             option(QStringLiteral("windcave"), QStringLiteral("Card"))});
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        splittest::ScriptedDialog dialog;
        dialog.answers = {split::SplitShareDialog::Paid{-1, code},
                          split::SplitShareDialog::Paid{-1, code}};
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        // Counted after the launch, so that the launch's own loading of the table is left out.
        // Both load routes are added up, because the test does not depend on which of them is
        // used.
        const int loadsBefore = f.sent("/loadCart_cashier") + f.sent("/loadCart");
        payAll(s);
        // Two shares and one placement: one load before each share and one before the order goes
        // out, three in all.
        QCOMPARE(f.sent("/loadCart_cashier") + f.sent("/loadCart"), loadsBefore + 3);
        QCOMPARE(f.sent("/payNow"), 1);
        const auto r = f.backend.requestsTo("/payNow").first();
        QCOMPARE(r.queryValue("cart_id"), QStringLiteral("srv-9"));
        QCOMPARE(r.queryValue("payment_provider"), code);
        const auto detail =
            model::Json::parse(r.queryValue(QStringLiteral("payment_detail")).toStdString());
        QCOMPARE(detail.size(), 2u);
        for (const auto& entry : detail)
            QCOMPARE(entry["payment_type"], code.toStdString());
        QVERIFY(f.cardLaunches.isEmpty());
        // Placed: the session is gone, and the table's cart id leaves the cart.
        QVERIFY(!LocalDatabase::getCartHeaderById(kSession));
        // Were the table's id left behind, the next order on this till would carry it.
        QVERIFY(!f.order().currentCartId());
    }

    // The table's total moved on another till between the shares: the next share is charged
    // against the bill as it stands, and the order carries that bill; taken above it is change.
    void tableTotalMovedChargesWhatIsLeft_data() {
        // The session opens at 22.50 for two persons, so the first pays 11.25. In the "dropped"
        // row the bill then falls to 10.00: the order is placed for 10.00 and the 1.25 taken above
        // it is to be given back. In the "rose" row there is no change and no message to check.
        QTest::addColumn<int>("freshQty");
        QTest::addColumn<QString>("told"); // the last message: change to give back, or none
        QTest::newRow("dropped") << 1 << "Order placed for $10.00. Give back $1.25 as change.";
        QTest::newRow("rose") << 3 << "";
    }
    void tableTotalMovedChargesWhatIsLeft() {
        QFETCH(int, freshQty);
        QFETCH(QString, told);
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placementtest::placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        const auto [moved, freshTotal] = splittest::movedTableCart(freshQty);
        splittest::ScriptedDialog dialog;
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        testsupport::await(s.payPerson(1));
        // The moved bill is served only after the first share is paid. Set any earlier, both
        // shares would be worked out on the new total and the case of a bill changing midway would
        // be lost.
        f.backend.setReply("POST", "/loadCart_cashier", moved);
        f.backend.setReply("POST", "/loadCart", moved);
        testsupport::await(s.payPerson(2));
        QCOMPARE(f.sent("/payNow"), 1);
        const model::Json detail = model::Json::parse(
            f.backend.requestsTo("/payNow").first().queryValue("payment_detail").toStdString(),
            nullptr, false);
        // The shares sent must add up to the bill as it stands now, to the cent, even when more
        // than that was collected.
        split::Cents sent = 0;
        for (const auto& entry : detail)
            sent += split::roundedCents(entry["amount"].get<double>());
        QCOMPARE(sent, split::roundedCents(freshTotal));
        QVERIFY(!s.paymentError());
        if (!told.isEmpty())
            QCOMPARE(f.feedback.lastMessage(), told);
    }

    // The table's bill could not be read again before the last share (every kind of failed
    // answer): nothing is charged or placed, the share taken and the session's total stay, the
    // cashier is told what to press, and once the bill answers the share and the order go once.
    void tableReloadFailsPlacesNothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("dropped") << "dropped";
        QTest::newRow("time-out") << "time-out";
        QTest::newRow("HTTP error status") << "http 500";
        QTest::newRow("HTTP 400 with code 1") << "http 400 with code 1";
        QTest::newRow("refused") << "refused";
        QTest::newRow("refused without msg") << "refused bare";
        QTest::newRow("unreadable reply") << "unreadable";
        QTest::newRow("details not a map") << "details";
        QTest::newRow("lines not a list") << "item";
    }
    // Person 1 pays against a readable bill, then the reload before the second share fails in the
    // way the row names. After checking that nothing moved, the test lets the bill answer again
    // and finishes the same split.
    void tableReloadFailsPlacesNothing() {
        QFETCH(QString, failure);
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        splittest::ScriptedDialog dialog;
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        testsupport::await(s.payPerson(1));
        // Taken after the first share, so the comparison further down shows that the failed second
        // attempt changed nothing in the session.
        const auto before = LocalDatabase::getCartHeaderById(kSession);
        QVERIFY(before);
        using testsupport::FakeReply;
        // This is already the answer for the "dropped" row, which is why that row has no branch
        // below. A new row without a branch would also run as a dropped connection.
        FakeReply reply = FakeReply::dropped();
        if (failure == QLatin1String("time-out")) {
            // The client gives up after 150 ms while the answer, itself a perfectly good cart,
            // comes after 3000 ms. The wide gap keeps the row from depending on the speed of the
            // machine.
            f.api.setDefaultTimeout(std::chrono::milliseconds(150));
            reply = carttest::replies::cartReply(twoServerLines(), "srv-9")
                        .delayed(std::chrono::milliseconds(3000));
        } else if (failure == QLatin1String("http 500")) {
            // The body says code 1 and "ok" under a status of 500, so a reader that looked only at
            // the body would take it for a success.
            reply = FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", nullptr}}, 500);
        } else if (failure == QLatin1String("http 400 with code 1")) {
            // A body that reads as the table's bill: the status decides.
            reply = carttest::replies::cartReply(twoServerLines(), "srv-9");
            reply.status = 400;
        } else if (failure == QLatin1String("refused")) {
            reply = FakeReply::envelope(0, QStringLiteral("Cart is locked"), nullptr);
        } else if (failure == QLatin1String("refused bare")) {
            // The back end gives no reason here, yet the check on lastMessage() below still wants
            // the cashier to be told something.
            reply = FakeReply::envelope(0, QString(), nullptr);
        } else if (failure == QLatin1String("unreadable")) {
            reply = FakeReply::raw("<html>502 Bad Gateway</html>", "text/html");
        } else if (failure == QLatin1String("details")) {
            // This reply and the next are successes by status and code, but not in shape: here the
            // details are a string, there the lines are. Neither may be read as an empty table.
            reply = FakeReply::envelope(1, QStringLiteral("ok"), "not a map");
        } else if (failure == QLatin1String("item")) {
            reply = FakeReply::envelope(1, QStringLiteral("ok"),
                                        {{"cart_id", "srv-9"}, {"data", {{"item", "none"}}}});
        }
        f.backend.setReply("POST", "/loadCart_cashier", reply);
        f.backend.setReply("POST", "/loadCart", reply);
        testsupport::await(s.payPerson(2));
        QCOMPARE(f.sent("/payNow"), 0);
        // The finalizing state has to be released after the failure, or the retry at the end could
        // not run.
        QVERIFY(!s.isFinalizing());
        QVERIFY(!f.feedback.lastMessage().isEmpty());
        QVERIFY(s.paymentError().value_or(QString()).contains(QStringLiteral("Press Pay again")));
        const auto header = LocalDatabase::getCartHeaderById(kSession);
        QVERIFY(header);
        // Nothing is charged against a bill that could not be read.
        QCOMPARE(header->payloadJson["split_payments"].size(), 1u);
        // The default of a null value lets the comparison hold also when the key is absent from
        // both headers; a key added or changed by the failed attempt still fails it.
        QVERIFY(header->payloadJson.value("split_grand_total", model::Json()) ==
                before->payloadJson.value("split_grand_total", model::Json()));
        // The till must stay on the table's cart, since the retry reads the same server cart
        // again.
        QVERIFY(f.order().isActiveTableCartMode());
        QCOMPARE(f.order().currentCartId().value_or(QString()), QStringLiteral("srv-9"));

        // The bill answers again: the order goes out once, for what was paid.
        f.api.setDefaultTimeout(std::chrono::milliseconds(10000));
        // Opening the table again puts good replies in place of the failing ones. Only person 2 is
        // paid after this, because the first share was kept.
        openTableCart(f, twoServerLines());
        testsupport::await(s.payPerson(2));
        QCOMPARE(f.sent("/payNow"), 1);
        QVERIFY(!LocalDatabase::getCartHeaderById(kSession));
    }

    // The order goes with the share list; its payment method is the first share not paid by card.
    void primaryCode_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("primary");
        QTest::newRow("card, then eftpos") << QStringList{"windcave", "eftpos"} << "eftpos";
        QTest::newRow("cash, then eftpos") << QStringList{"cash", "eftpos"} << "cash";
        QTest::newRow("all by card") << QStringList{"windcave", "windcave"} << "windcave";
    }
    // Pays one share per code, in order, and expects the request to name the first code that is
    // not the card. For card then eftpos that is eftpos; only when all shares are by card is the
    // card itself named.
    void primaryCode() {
        QFETCH(QStringList, codes);
        QFETCH(QString, primary);
        PlacementFixture f;
        f.loadTwoLineCart();
        f.order().setPaymentOptionsList(
            {option(QStringLiteral("cash"), QStringLiteral("Cash")),
             option(QStringLiteral("eftpos"), QStringLiteral("Eftpos")),
             option(QStringLiteral("windcave"), QStringLiteral("Card"))});
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placed());
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        splittest::ScriptedDialog dialog;
        for (const QString& code : codes)
            dialog.answers.push_back(split::SplitShareDialog::Paid{-1, code});
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 1);
        const auto r = f.backend.requestsTo("/payNow_pos").first();
        QCOMPARE(r.queryValue("payment_provider"), primary);
        const auto detail =
            model::Json::parse(r.queryValue(QStringLiteral("payment_detail")).toStdString());
        QCOMPARE(detail.size(), size_t(codes.size()));
        // The detail list keeps the order in which the shares were paid, so entry i must carry
        // code i.
        for (qsizetype i = 0; i < codes.size(); ++i)
            QCOMPARE(detail[size_t(i)]["payment_type"], codes[i].toStdString());
        QVERIFY(f.cardLaunches.isEmpty());
    }

    // A placement the back end refused leaves the paid split to "Place order"; the retry makes
    // no second order.
    void refusedPlacementRetriedOnce_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("HTTP 500") << 500;
        QTest::newRow("HTTP 400 with code 1") << 400;
    }
    // Both shares are paid and the placement then fails, so the money is taken but no order is
    // confirmed. The test checks that the split can be finished from there without asking anybody
    // to pay again.
    void refusedPlacementRetriedOnce() {
        QFETCH(int, status);
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        // The 400's body reads as the order placed: the status decides.
        testsupport::FakeReply failed =
            status == 400 ? placed()
                          : testsupport::FakeReply::json(testsupport::FakeJson::object());
        failed.status = status;
        f.backend.setReply("POST", "/payNow_pos", failed);
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        splittest::ScriptedDialog dialog;
        splittest::SplitRun run(f, launchOf(f.order(), *ctx), dialog);
        SplitBillCheckoutStateMixin& s = run.s;
        payAll(s);
        QCOMPARE(f.sent("/payNow_pos"), 1);
        QVERIFY(!s.isFinalizing());
        // The split stays fully paid and ready to place, and the cart's header stays stored, so
        // the payments outlive the refusal.
        QVERIFY(s.canPlaceOrder());
        QVERIFY(LocalDatabase::getCartHeaderById(PlacementFixture::kCartId));
        f.backend.setReply("POST", "/payNow_pos", placed());
        // The retry goes through finalizeOrder() alone. No person is paid here, so the shares sent
        // must be exactly those of the first attempt.
        testsupport::await(s.finalizeOrder());
        const auto sent = f.backend.requestsTo("/payNow_pos");
        QCOMPARE(sent.size(), 2);
        // A server error may have made the order: the retry goes under its id. A client error
        // made nothing and left no row, so the retry is a first attempt of its own.
        if (status == 400)
            QVERIFY(!sent[1].queryValue("local_order_id").isEmpty());
        else
            QCOMPARE(sent[1].queryValue("local_order_id"), sent[0].queryValue("local_order_id"));
        QCOMPARE(sent[1].queryValue("payment_detail"), sent[0].queryValue("payment_detail"));
        // Two requests but one stored order, marked as synced: the retry must not leave a second
        // row that would later be sent as another order.
        QCOMPARE(f.rows().size(), 1);
        QVERIFY(f.rows().first().synced);
        QVERIFY(!LocalDatabase::getCartHeaderById(PlacementFixture::kCartId));
        // The dialog was opened twice in all, once for each person, so the retry did not ask for a
        // payment.
        QCOMPARE(dialog.dues.size(), 2);
    }

    // A table split cannot start without the table's cart, or on a bill of nothing.
    void tableLaunchRefused_data() {
        QTest::addColumn<QString>("cartId");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("message");
        // The id in this row is a single space: a blank id has to count as no cart at all, even
        // though the back end would serve a cart with a price of 10.00.
        QTest::newRow("no server cart") << " " << 10.0 << OrderProvider::kSplitNoServerCart;
        QTest::newRow("zero total") << "srv-9" << 0.0 << OrderProvider::kSplitZeroTotal;
    }
    void tableLaunchRefused() {
        QFETCH(QString, cartId);
        QFETCH(double, price);
        QFETCH(QString, message);
        PlacementFixture f;
        testsupport::FakeJson items = testsupport::FakeJson::array();
        items.push_back(carttest::replies::serverLine("11", 1, price));
        testsupport::FakeJson details = testsupport::FakeJson::object();
        details["cart_id"] = "srv-9";
        details["data"] = {{"item", items},
                           {"total", carttest::replies::J(carttest::replies::kTotal)}};
        // The totals block is taken from a template and only its final total is set, to match the
        // one line served. With a price of 0.0 the cart has a line but nothing to pay.
        details["data"]["total"]["total"] = price;
        details["cart_details"] = cart::emptyCartDetails().toJson();
        const auto reply = testsupport::FakeReply::envelope(1, "ok", details);
        f.backend.setReply("POST", "/loadCart_cashier", reply);
        f.backend.setReply("POST", "/loadCart", reply);
        // The id and the table mode are set directly, since the case needs a table mode whose cart
        // id may be blank.
        Access::setCurrentCartId(f.order(), cartId);
        Access::setTableMode(f.order(), true);
        QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        QCOMPARE(f.feedback.lastMessage(), message);
        QVERIFY(!f.order().isSplitInProgress());
    }

    // A stored table split resumed from the offline orders: the table's cart comes back, and a
    // session that no longer fits it goes only when the cashier says so.
    void tableContinuation_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("servedId");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("resumes");
        QTest::addColumn<QString>("message");
        QTest::newRow("same cart") << false << "srv-9" << true << true << "";
        QTest::newRow("reference changed, yes")
            << false << "srv-10" << true << false << OrderProvider::kSplitReferenceChanged;
        QTest::newRow("reference changed, no") << false << "srv-10" << false << false << "";
        QTest::newRow("emptied, yes")
            << true << "srv-9" << true << false << OrderProvider::kSplitServerCartEmpty;
        QTest::newRow("emptied, no") << true << "srv-9" << false << false << "";
    }
    // The table is not opened beforehand: loadCartForSplitContinuation() gets only the session's
    // key and has to bring back the server cart and the table mode by itself, with one load. It
    // returns true only if the session still fits that cart.
    void tableContinuation() {
        QFETCH(bool, empty);
        QFETCH(QString, servedId);
        QFETCH(bool, answer);
        QFETCH(bool, resumes);
        QFETCH(QString, message);
        PlacementFixture f;
        LocalDatabase::saveSplitPaymentToCart(kSession, share(12.5, 1), "$", "equal", 2, "4", 22.5);
        const auto items = empty ? testsupport::FakeJson::array() : twoServerLines();
        const auto reply = carttest::replies::cartReply(items, servedId.toStdString());
        f.backend.setReply("POST", "/loadCart_cashier", reply);
        f.backend.setReply("POST", "/loadCart", reply);
        f.feedback.confirmAnswers = {answer};
        QCOMPARE(await(f.order().loadCartForSplitContinuation(kSession)), resumes);
        QVERIFY(f.order().isActiveTableCartMode());
        QCOMPARE(f.sent("/loadCart_cashier") + f.sent("/loadCart"), 1);
        // A prompt is due exactly when the session no longer fits. In the "same cart" row the
        // scripted yes is therefore never used.
        const bool asked = !resumes;
        QCOMPARE(f.feedback.confirmations.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(f.feedback.confirmations.first().contains(QLatin1String("$12.50")));
        // The session goes only on a mismatch answered with yes. For "reference changed, no",
        // resumes and answer are both false, so a prompt is shown and the session is kept; for
        // "emptied, yes" it is deleted and the cashier is told why.
        const bool kept = resumes || !answer;
        QCOMPARE(LocalDatabase::getCartHeaderById(kSession).has_value(), kept);
        if (!message.isEmpty())
            QCOMPARE(f.feedback.lastMessage(), message);
        // A resumed session must also be usable: the launch that follows finds the same key and
        // the one stored share.
        if (resumes) {
            const auto ctx = await(f.order().prepareSplitPaymentLaunch());
            QVERIFY(ctx);
            QCOMPARE(ctx->cartId, kSession);
            QCOMPARE(ctx->splitPayments.size(), 1);
        }
    }

    // A table's order that could not be reloaded decides nothing: no split starts or is placed
    // over whatever the cart shows, and the session with its money stays.
    void unansweredTableReload_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("linesOnScreen");
        QTest::newRow("launch, empty cart on screen") << "launch" << false;
        QTest::newRow("launch, lines on screen") << "launch" << true;
        QTest::newRow("before the last share") << "place" << true;
    }
    // For "launch" the reload fails while the split is being opened; for "place" it fails when the
    // last share is about to be paid. The "place" step needs linesOnScreen to be true, as only
    // then is the launch it dereferences filled.
    void unansweredTableReload() {
        QFETCH(QString, step);
        QFETCH(bool, linesOnScreen);
        PlacementFixture f;
        openTableCart(f, twoServerLines());
        f.chooseCash();
        f.backend.setReply("POST", "/payNow", placed());
        std::optional<split::SplitBillLaunch> launch;
        if (linesOnScreen) {
            // The first launch is made while the back end still answers, and it is what brings the
            // table's lines into the cart. The launch rows without it start from an empty cart.
            const auto ctx = await(f.order().prepareSplitPaymentLaunch());
            QVERIFY(ctx);
            launch = launchOf(f.order(), *ctx);
        }
        LocalDatabase::saveSplitPaymentToCart(kSession, share(12.5, 1), "$", "equal", 2, "4", 22.5);
        f.backend.setReply("POST", "/loadCart_cashier", FakeReply::dropped());
        f.backend.setReply("POST", "/loadCart", FakeReply::dropped());
        // Kept to compare after the failure: a reload without an answer must not clear or shorten
        // what the cashier sees.
        const QList<model::OnlineCartItem> shown = f.order().onlineCartItems();
        if (step == QLatin1String("launch")) {
            QVERIFY(!await(f.order().prepareSplitPaymentLaunch()));
        } else {
            // Person 1 is entered as already paid with 12.50, so person 2 holds the last open
            // share and paying it would place the order.
            launch->splitPayments = {splittest::record(1, 12.5)};
            splittest::ScriptedDialog dialog;
            splittest::SplitRun run(f, *launch, dialog);
            testsupport::await(run.s.payPerson(2));
            // Nothing is charged against a bill that did not answer.
            QVERIFY(!run.s.isFullyPaid());
            QCOMPARE(run.s.splitPayments().size(), 1);
            QVERIFY(!run.s.isFinalizing());
            QCOMPARE(f.sent("/payNow"), 0);
        }
        // No prompt may appear: an unanswered reload is not an empty table, and asking here could
        // lead the cashier to delete a session that still holds money.
        QVERIFY(f.feedback.confirmations.isEmpty());
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kLoadCartFailed);
        QCOMPARE(f.order().onlineCartItems().size(), shown.size());
        const auto header = LocalDatabase::getCartHeaderById(kSession);
        QVERIFY(header);
        QVERIFY(header->payloadJson["split_payments"].size() >= 1u);
    }

    // A session on this device's own cart resumes from the local database, without table mode and
    // without a load request. An id that is not stored yields false.
    void localContinuation() {
        PlacementFixture f;
        f.storeCart(
            PlacementFixture::kCartId,
            {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00"))});
        LocalDatabase::saveSplitPaymentToCart(PlacementFixture::kCartId, share(5, 1), "$", "equal",
                                              2, "", 20);
        QVERIFY(await(f.order().loadCartForSplitContinuation(PlacementFixture::kCartId)));
        QVERIFY(!f.order().isActiveTableCartMode());
        QCOMPARE(f.order().currentLocalCartId(), std::optional<QString>(PlacementFixture::kCartId));
        QCOMPARE(f.sent("/loadCart_cashier") + f.sent("/loadCart"), 0);
        QVERIFY(!await(f.order().loadCartForSplitContinuation(QStringLiteral("nothing-here"))));
    }

    // The reference handed in is used with its outer spaces removed. A blank one falls back to the
    // current cart id, trimmed as well, but an id of "0" does not count as a cart, so the second
    // call has nothing to return.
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
        // Set by hand, so that the check below shows the release itself clearing the flag.
        f.order().setSplitInProgress(true);
        f.order().releaseTableCartFromMainUi();
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(!f.order().isActiveTableCartMode());
        QVERIFY(!f.order().isSplitInProgress());
        // The table's order id must not ride along on the next local order.
        QVERIFY(!f.order().currentCartId());
    }
};

// Registers the class with the test runner. Since Q_OBJECT stands in a .cpp file, the moc output
// has to be included after the class, as the next line does.
POS_TEST_CLASS(TstSplitLaunch)
#include "tst_split_launch.moc"
