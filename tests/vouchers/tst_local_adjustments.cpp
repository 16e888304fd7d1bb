/*
 * Checks how OrderProvider applies, keeps and takes off vouchers and loyalty points, mostly on a
 * cart stored on the device. Each case builds a VoucherFixture, queues replies on its fake back
 * end, runs one operation through await and then compares the totals in memory, the stored cart,
 * the message with its colour and sound, and the requests sent. Access reaches into the provider
 * for states that a test has to set directly. The later cases turn to queued mode and to the sale
 * itself, where the adjustments have to travel with the order.
 */
#include "voucher_fixture.h"

#include "test_registry.h"

#include <QTest>

using namespace vouchertest;

// QTest keeps table values by meta-type; this lets a column hold a number, a text, a bool or no
// value at all.
Q_DECLARE_METATYPE(testsupport::FakeJson)

namespace {

// Stands for an absent optional in a text column, so that a row can tell "no value" from an empty
// string.
const QString kNone = QStringLiteral("<none>");

QString orNone(const std::optional<QString>& text) {
    return text ? *text : kNone;
}

// A voucher applied to the local cart through the back end's pricing.
void applyLocalVoucher(VoucherFixture& f, const FakeReply& reply) {
    f.order().setVoucherController(QStringLiteral("SAVE10"));
    f.backend.setReply("POST", "/applyVoucher_offline", reply);
    await(f.order().applyVoucherOfflineCashierOnly(0));
}

// Needs a cart and a chosen customer, which the callers set up first. The amount taken off is the
// one in the reply, not something worked out from the 100 points.
void redeemLocalPoints(VoucherFixture& f, const FakeReply& reply) {
    f.backend.setReply("POST", "/applyRedeemPoints_posoffline", reply);
    await(f.order().redeemPointsOfflineCashierOnly(QStringLiteral("100"), 20));
}

} // namespace

class LocalAdjustmentsTest : public QObject {
    Q_OBJECT
private slots:
    // The back end prices the voucher; the cart keeps it only when "can_use" grants it.
    void localVoucher_data() {
        QTest::addColumn<FakeJson>("canUse");
        QTest::addColumn<FakeJson>("discount");
        QTest::addColumn<FakeJson>("voucher");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<double>("less");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("message");
        const QString ok = OrderProvider::kVoucherApplied;
        const FakeJson pct = voucherJson("SAVE10", "Percentage", 10);
        // 4.567 is rounded to cents before it is taken off: 4.57, leaving 20.00 - 4.57 = 15.43.
        // The text "1" grants the voucher just as the number 1 and true do.
        QTest::newRow("can_use text 1, discount 4.567")
            << FakeJson("1") << FakeJson(4.567) << voucherJson("ODD", "fixed", 4.567) << "20.00"
            << true << 4.57 << "fixed amount" << 15.43 << ok;
        // The discount may arrive as text, here "2.00". The label is built from the voucher's own
        // 10, not from the 2.00 taken off.
        QTest::newRow("can_use 1, percentage 10")
            << FakeJson(1) << FakeJson("2.00") << pct << "20.00" << true << 2.0 << "10.00%" << 18.0
            << ok;
        QTest::newRow("can_use true") << FakeJson(true) << FakeJson(2) << pct << "20.00" << true
                                      << 2.0 << "10.00%" << 18.0 << ok;
        // In the three refusing rows the request itself succeeds and its message sounds positive.
        // The refusal shows only in "can_use", so the message must come out in red.
        QTest::newRow("can_use 0") << FakeJson(0) << FakeJson(2) << pct << "20.00" << false << 0.0
                                   << kNone << 20.0 << "Voucher is valid";
        QTest::newRow("can_use absent") << FakeJson() << FakeJson(2) << pct << "20.00" << false
                                        << 0.0 << kNone << 20.0 << "Voucher is valid";
        QTest::newRow("can_use text 0") << FakeJson("0") << FakeJson(2) << pct << "20.00" << false
                                        << 0.0 << kNone << 20.0 << "Voucher is valid";
        // The voucher is kept, but neither the discount nor the label is taken from the answer.
        QTest::newRow("discount 0")
            << FakeJson(1) << FakeJson(0) << voucherJson("FREE", "fixed", std::nullopt) << "20.00"
            << true << 0.0 << "fixed" << 20.0 << ok;
        // The voucher names no amount of its own, so the 3 comes from the discount in the answer:
        // 20 - 3 = 17.
        QTest::newRow("no amount: fixed amount")
            << FakeJson(1) << FakeJson("3") << voucherJson("THREE", "fixed", std::nullopt)
            << "20.00" << true << 3.0 << "fixed amount" << 17.0 << ok;
        // The discount is recorded in full as 50, but the total stops at 0 instead of going to
        // -30.
        QTest::newRow("fixed 50 on a 20 subtotal")
            << FakeJson(1) << FakeJson(50) << voucherJson("FIFTY", "fixed", 50) << "20.00" << true
            << 50.0 << "fixed amount" << 0.0 << ok;
    }
    void localVoucher() {
        QFETCH(FakeJson, canUse);
        QFETCH(FakeJson, discount);
        QFETCH(FakeJson, voucher);
        QFETCH(QString, lines);
        QFETCH(bool, applied);
        QFETCH(double, less);
        QFETCH(QString, label);
        QFETCH(double, total);
        QFETCH(QString, message);
        VoucherFixture f;
        f.localCart(lines);

        // The cart has its lines before the voucher arrives, so the expected total is those lines
        // less the discount.
        applyLocalVoucher(f, voucherReply(canUse, discount, voucher));

        QCOMPARE(f.order().appliedVoucher().has_value(), applied);
        // With -1 as the fallback, a discount that was never set cannot pass for a discount of 0,
        // which is what the refused rows expect.
        QCOMPARE(f.lessVoucher().value_or(-1), less);
        QCOMPARE(orNone(f.order().orderTotalModel().voucherType), label);
        QCOMPARE(f.total(), total);
        QCOMPARE(f.feedback.lastMessage(), message);
        // The text alone cannot tell the outcomes apart, so the colour and the sound are checked
        // against the same flag.
        QCOMPARE(f.feedback.messages.last().color,
                 applied ? feedback::kSuccessGreen : feedback::kDefaultRed);
        QCOMPARE(f.feedback.sounds.last(),
                 applied ? feedback::Sound::Success : feedback::Sound::Failure);
        // The stored cart says the same as the screen.
        const model::Json stored = f.storedOrderTotal();
        // Checked first, because reading a key below needs an object.
        QVERIFY(stored.is_object());
        QCOMPARE(stored["less_voucher"].get<double>(), less);
        // The voucher is saved beside the totals, under its own key, and that key has to be
        // missing after a refusal.
        QCOMPARE(f.header()->payloadJson.contains("voucher"), applied);
    }

    // A refused or failed apply leaves no voucher and no discount that none backs, also when the
    // cart carried one from before.
    void failedApplyClearsALeftoverDiscount_data() {
        // Three ways to fail: an error code, a good answer that does not grant the voucher, and a
        // request that gets no answer.
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refused") << FakeReply::envelope(2, "Voucher expired");
        QTest::newRow("can_use 0") << voucherReply(0, 5, voucherJson("X", "fixed", 5));
        QTest::newRow("dropped") << FakeReply::dropped();
    }
    void failedApplyClearsALeftoverDiscount() {
        QFETCH(FakeReply, reply);
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        applyLocalVoucher(f, voucherReply(1, 5, voucherJson("FIVEOFF", "fixed", std::nullopt)));
        // 20 less the fixed 5. This is the leftover that the second apply has to clear.
        QCOMPARE(f.total(), 15.0);
        // The voucher went another way (a restored cart keeps only its totals' discount).
        Access::setVoucher(f.order(), std::nullopt);

        // The new reply takes the place of the first one on the same path, so the second apply
        // fails with the discount still in the totals.
        applyLocalVoucher(f, reply);

        QVERIFY(!f.order().appliedVoucher());
        QCOMPARE(f.lessVoucher().value_or(-1), 0.0);
        QCOMPARE(orNone(f.order().orderTotalModel().voucherType), kNone);
        QCOMPARE(f.total(), 20.0);
        // The saved copy has to be cleared as well, or the old discount would come back with the
        // next load.
        QCOMPARE(f.storedOrderTotal()["less_voucher"].get<double>(), 0.0);
    }

    void voucherSurvivesRestart() {
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        applyLocalVoucher(f, voucherReply("1", 2, voucherJson("SAVE10", "percentage", 10)));
        QCOMPARE(f.total(), 18.0);

        f.restart();
        // After the restart the cart comes back only through this load, so the voucher and the
        // totals checked below were read from storage.
        QVERIFY(f.order().loadCartLocally(VoucherFixture::kCartId));

        QVERIFY(f.order().appliedVoucher());
        QCOMPARE(f.order().appliedVoucher()->voucherName, std::optional<QString>("SAVE10"));
        QCOMPARE(f.lessVoucher().value_or(-1), 2.0);
        QCOMPARE(f.total(), 18.0);
    }

    // The back end prices the points; the cart keeps them only when "can_apply" is true.
    void localPoints_data() {
        QTest::addColumn<FakeJson>("canApply");
        QTest::addColumn<FakeJson>("discount");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("pointsAmount");
        QTest::addColumn<double>("total");
        // The line is changed behind the totals' back before the answer: a rerun shows 30.
        QTest::newRow("can_apply with a discount")
            << FakeJson(true) << FakeJson(5) << true << "5.00" << 25.0;
        // Without a discount the totals are not worked out again, so the total stays at the old 20
        // although the line now says 30. The points are still kept, with an amount of "0.00".
        QTest::newRow("can_apply without a discount")
            << FakeJson(true) << FakeJson() << true << "0.00" << 20.0;
        // A refusal does work the totals out again: the changed line shows and nothing is taken
        // off, which gives 30. With a granted 5 the same rerun gives 25.
        QTest::newRow("can_apply false") << FakeJson(false) << FakeJson(5) << false << "" << 30.0;
    }
    void localPoints() {
        QFETCH(FakeJson, canApply);
        QFETCH(FakeJson, discount);
        QFETCH(bool, applied);
        QFETCH(QString, pointsAmount);
        QFETCH(double, total);
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        f.chooseCustomer();
        // Changed directly, so that no recalculation runs here. Whether the total later shows 20
        // or 30 tells whether the provider recalculated.
        Access::lines(f.order())[0].totalPrice = QStringLiteral("30.00");
        f.backend.setReply("POST", "/applyRedeemPoints_posoffline",
                           pointsReply(canApply, discount));

        // The spaces are deliberate: the value kept below has to be the trimmed "100".
        const std::optional<model::RedeemPointsModelOfflineCashierOnly> record =
            await(f.order().redeemPointsOfflineCashierOnly(QStringLiteral(" 100 "), 20));

        QCOMPARE(record.has_value(), applied);
        const auto& kept = f.order().redeemPointsOfflineData();
        if (applied) {
            QCOMPARE(kept.pointsApply, std::optional<QString>("100"));
            QCOMPARE(kept.canApply, std::optional<bool>(true));
        } else {
            // A refusal has to leave a default record, not one half filled with the refused
            // points.
            QCOMPARE(kept, model::RedeemPointsModelOfflineCashierOnly{});
        }
        // The provider holds the cart details twice, and the two copies must agree on the points
        // and their amount.
        for (const model::OnlineCartDetails* details :
             {&f.order().onlineCartDetails(), &f.order().onlineCartDetailsLocalVar()}) {
            QCOMPARE(details->pointsApply, applied ? QStringLiteral("100") : QString());
            QCOMPARE(details->pointsAmount, pointsAmount);
        }
        QCOMPARE(f.total(), total);
        QCOMPARE(f.feedback.messages.last().color,
                 applied ? feedback::kSuccessGreen : feedback::kDefaultRed);
        // The text is the same for both outcomes, so the colour compared above is what separates
        // them.
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Points can be redeemed"));
        // The typed points are cleared after a refusal too.
        QVERIFY(f.order().pointsController().isEmpty());
    }

    // Points are a whole number above 0; anything else is refused before any request.
    void refusedPoints_data() {
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("local");
        // "+5" and "0x10" are here because a lenient number parser could take them; only plain
        // digits count. Each text runs once against a local cart and once against a server cart,
        // as the two go through different methods.
        for (const char* text : {"-5", "0", "1.5", "abc", "", " ", "+5", "0x10"}) {
            QTest::addRow("'%s' local", text) << QString::fromLatin1(text) << true;
            QTest::addRow("'%s' server", text) << QString::fromLatin1(text) << false;
        }
    }
    void refusedPoints() {
        QFETCH(QString, points);
        QFETCH(bool, local);
        VoucherFixture f;
        if (local)
            f.localCart();
        else
            f.serverCart();
        f.chooseCustomer();
        if (local)
            await(f.order().redeemPointsOfflineCashierOnly(points, 10));
        else
            await(f.order().redeemPoints(points, 10));
        // No request and no popup: the check has to come before either, so that there is no popup
        // left to close.
        QVERIFY(f.backend.requests().isEmpty());
        QCOMPARE(f.feedback.popupsShown, 0);
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kInvalidPoints);
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        // The static check must agree with what the two methods do, since it can be called on its
        // own.
        QVERIFY(!OrderProvider::isRedeemablePoints(points));
    }

    // Undoing a voucher or points: in queued mode only this device's copy changes (the full total
    // comes back under an orange, silent bar); a local cart needs no request; a server cart asks.
    void removals_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<int>("requests");
        for (const char* what : {"voucher", "points"}) {
            // Chooses the texts for the row; everything else in the three modes is the same for
            // vouchers and points.
            const bool voucher = QLatin1String(what) == QLatin1String("voucher");
            const QByteArray name(what);
            QTest::newRow((name + " queued").constData())
                << what << "queued"
                << (voucher ? OrderProvider::kVoucherClearedLocally
                            : OrderProvider::kPointsClearedLocally)
                << feedback::kCautionOrange << 0;
            QTest::newRow((name + " local").constData())
                << what << "local"
                << (voucher ? OrderProvider::kVoucherRemoved : OrderProvider::kPointsUndone)
                << feedback::kSuccessGreen << 0;
            // The voucher row expects the back end's own text. The points row expects the fixed
            // one, although the reply below says "x".
            QTest::newRow((name + " server").constData())
                << what << "server"
                << (voucher ? QStringLiteral("Voucher removed") : OrderProvider::kPointsUndone)
                << feedback::kSuccessGreen << 1;
        }
    }
    void removals() {
        QFETCH(QString, what);
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QFETCH(quint32, colour);
        QFETCH(int, requests);
        const bool voucher = what == QLatin1String("voucher");
        VoucherFixture f;
        f.chooseCustomer();
        double fullTotal = 20.0;
        if (mode == QLatin1String("server")) {
            f.serverCart();
            // The server cart brings its own total, so the amount to return to is read and not
            // assumed to be 20.
            fullTotal = f.total();
            f.backend.setReply("POST", "/removeVoucher",
                               FakeReply::envelope(1, QStringLiteral("Voucher removed")));
            f.backend.setReply("POST", "/removePoints",
                               FakeReply::envelope(1, QStringLiteral("x")));
        } else {
            f.localCart(QStringLiteral("20.00"));
            if (voucher)
                applyLocalVoucher(f, voucherReply(1, 2, voucherJson("SAVE10", "percentage", 10)));
            else
                redeemLocalPoints(f, pointsReply(true, 5));
            // Makes sure that there is something to undo: 20 - 2 = 18 with the voucher, 20 - 5 =
            // 15 with the points.
            QCOMPARE(f.total(), voucher ? 18.0 : 15.0);
        }
        // Set only now, because applying in queued mode would have been refused and the cart would
        // carry no adjustment.
        if (mode == QLatin1String("queued"))
            f.offlineMode = true;
        // Both fields are filled after the apply, so that finding one empty at the end is the work
        // of the removal.
        f.order().setVoucherController(QStringLiteral("typed"));
        f.order().setPointsController(QStringLiteral("7"));
        // Drops the feedback of the apply above. Its success sound would otherwise break the
        // silent queued case.
        f.forget();

        await(voucher ? f.order().removeVoucher() : f.order().removeRedeemPoints());

        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color, colour);
        if (mode == QLatin1String("queued"))
            QVERIFY(f.feedback.sounds.isEmpty());
        else
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Success);
        QCOMPARE(f.backend.requestsTo(voucher ? "/removeVoucher" : "/removePoints").size(),
                 qsizetype(requests));
        // The cart is fetched again once per request: a server removal reloads it, and the other
        // modes do not.
        QCOMPARE(f.reloads(), requests);
        QVERIFY(f.feedback.openPopups.isEmpty());
        // Only the field that belongs to the removed adjustment is required to be empty.
        QVERIFY((voucher ? f.order().voucherController() : f.order().pointsController()).isEmpty());
        QVERIFY(!f.order().appliedVoucher());
        QCOMPARE(f.total(), fullTotal);
        // A server cart's adjustments are the back end's to change, so the local totals and
        // records are compared only for the other two modes.
        if (mode != QLatin1String("server")) {
            QCOMPARE(f.lessVoucher().value_or(-1), 0.0);
            QCOMPARE(f.order().onlineCartDetails().pointsApply, QString());
            QCOMPARE(f.order().redeemPointsOfflineData(),
                     model::RedeemPointsModelOfflineCashierOnly{});
            // A restart finds the cart without the adjustment.
            f.restart();
            QVERIFY(f.order().loadCartLocally(VoucherFixture::kCartId));
            // The removal has to be saved and not just shown: a stale copy would load with 18 or
            // 15 again.
            QCOMPARE(f.total(), fullTotal);
        }
    }

    // Apply and redeem refuse in queued mode before the popup and before any request.
    void queuedModeRefuses_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("offlineSwitch");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral(" are unavailable while Offline mode is active. Orders "
                                            "will queue locally until connectivity returns.");
        // There are two ways into queued mode, the switch and a lost connection, and each
        // operation has to refuse in both with the same message.
        for (const bool offlineSwitch : {true, false}) {
            const char* why = offlineSwitch ? "offline mode" : "no connection";
            QTest::addRow("applyVoucher, %s", why)
                << "applyVoucher" << offlineSwitch << QStringLiteral("Vouchers") + tail;
            QTest::addRow("applyVoucherOffline, %s", why)
                << "applyVoucherOffline" << offlineSwitch << QStringLiteral("Vouchers") + tail;
            QTest::addRow("redeemPoints, %s", why)
                << "redeemPoints" << offlineSwitch << QStringLiteral("Loyalty points") + tail;
            QTest::addRow("redeemPointsOffline, %s", why)
                << "redeemPointsOffline" << offlineSwitch
                << QStringLiteral("Loyalty points") + tail;
        }
    }
    void queuedModeRefuses() {
        QFETCH(QString, op);
        QFETCH(bool, offlineSwitch);
        QFETCH(QString, message);
        VoucherFixture f;
        // Even the two server operations run on a local cart here; the refusal comes before the
        // kind of cart matters.
        f.localCart(QStringLiteral("20.00"));
        f.chooseCustomer();
        if (offlineSwitch)
            f.offlineMode = true;
        else
            f.connectivity.changeConnectivityStatus(false);
        f.order().setVoucherController(QStringLiteral("SAVE10"));
        f.order().setPointsController(QStringLiteral("100"));
        // The shared check is called directly first and has to refuse as well. It gives feedback
        // of its own, which forget() below drops, so that the single failure sound expected later
        // belongs to the operation.
        QVERIFY(!f.order().ensureOnlineFeatureAvailable(
            op.startsWith(QLatin1String("apply")) ? "Vouchers" : "Loyalty points"));
        f.forget();
        OrderProvider& o = f.order();
        if (op == QLatin1String("applyVoucher"))
            await(o.applyVoucher());
        else if (op == QLatin1String("applyVoucherOffline"))
            QVERIFY(!await(o.applyVoucherOfflineCashierOnly(20)));
        else if (op == QLatin1String("redeemPoints"))
            await(o.redeemPoints(QStringLiteral("100"), 20));
        else
            QVERIFY(!await(o.redeemPointsOfflineCashierOnly(QStringLiteral("100"), 20)));
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        // The whole list is compared, so a second sound from a repeated check would fail here.
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QCOMPARE(f.feedback.popupsShown, 0);
        QVERIFY(f.backend.requests().isEmpty());
        QCOMPARE(f.total(), 20.0);
        // The typed text is cleared on refusal. The search leaves out the first letter so that its
        // case does not matter.
        QVERIFY(
            (op.contains(QLatin1String("oucher")) ? o.voucherController() : o.pointsController())
                .isEmpty());
    }

    void shouldShowVoucherPointsFields_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("cartId"); // "<none>": absent
        QTest::addColumn<QString>("localId");
        QTest::addColumn<bool>("shown");
        // A cashier's own cart needs no back end id to show the fields; only the phone rows depend
        // on the id.
        QTest::newRow("cashier") << "cashier" << false << false << kNone << "L1" << true;
        QTest::newRow("Cashier in capitals")
            << "CASHIER" << false << false << kNone << "L1" << true;
        QTest::newRow("cashier queued") << "cashier" << true << false << kNone << "L1" << false;
        QTest::newRow("waiter") << "waiter" << false << false << "c-9"
                                << "L1" << false;
        // The current id equals the local id, so the order exists only on this device and the
        // fields stay hidden.
        QTest::newRow("phone order kept locally") << "cashier" << false << true << "L1"
                                                  << "L1" << false;
        QTest::newRow("phone order without cart id")
            << "cashier" << false << true << kNone << "L1" << false;
        QTest::newRow("phone order with empty cart id") << "cashier" << false << true << ""
                                                        << "L1" << false;
        // A phone order shows them only with an id that is present, not empty and different from
        // the local one: "c-9" against "L1".
        QTest::newRow("phone order on the back end") << "cashier" << false << true << "c-9"
                                                     << "L1" << true;
        QTest::newRow("phone order on the back end, queued") << "cashier" << true << true << "c-9"
                                                             << "L1" << false;
    }
    void shouldShowVoucherPointsFields() {
        QFETCH(QString, type);
        QFETCH(bool, queued);
        QFETCH(bool, phone);
        QFETCH(QString, cartId);
        QFETCH(QString, localId);
        QFETCH(bool, shown);
        VoucherFixture f;
        Access::setPhoneOrder(f.order(), phone);
        // The marker becomes an absent id, which is a different case from the row with an empty
        // text.
        Access::setCurrentCartId(f.order(),
                                 cartId == kNone ? std::nullopt : std::optional<QString>(cartId));
        Access::setLocalCartId(f.order(), localId);
        model::UserDetailsModel user;
        user.type = type;
        QCOMPARE(f.order().shouldShowVoucherPointsFields(user, queued), shown);
    }

    // Losing the connection takes a local voucher off and saves the cart; a table's cart keeps
    // what the back end holds.
    void clearVoucherDueToOffline_data() {
        QTest::addColumn<bool>("tableMode");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("local cart") << false << true;
        QTest::newRow("table cart") << true << false;
    }
    void clearVoucherDueToOffline() {
        QFETCH(bool, tableMode);
        QFETCH(bool, cleared);
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        applyLocalVoucher(f, voucherReply(1, 2, voucherJson("SAVE10", "percentage", 10)));
        QCOMPARE(f.total(), 18.0);
        // Set after the apply, so both rows start from the same local voucher and differ only in
        // this flag.
        Access::setTableMode(f.order(), tableMode);
        f.order().setVoucherController(QStringLiteral("typed"));
        f.connectivity.changeConnectivityStatus(false);

        // Called by hand after the status change, so the result does not depend on something else
        // reacting to it.
        await(f.order().clearVoucherDueToOfflineIfNeeded());

        QCOMPARE(!f.order().appliedVoucher(), cleared);
        QCOMPARE(f.lessVoucher().value_or(-1), cleared ? 0.0 : 2.0);
        QCOMPARE(f.total(), cleared ? 20.0 : 18.0);
        // The typed text follows the voucher: it is cleared with it and left alone when the
        // voucher stays.
        QCOMPARE(f.order().voucherController().isEmpty(), cleared);
        QCOMPARE(f.storedOrderTotal()["less_voucher"].get<double>(), cleared ? 0.0 : 2.0);
        // The stored cart has to agree in both rows, so a voucher that stays must also still be
        // saved.
        QCOMPARE(f.header()->payloadJson.contains("voucher"), !cleared);
    }

    // The sale carries both adjustments to the back end.
    void placementCarriesVoucherAndPoints() {
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        f.chooseCustomer();
        applyLocalVoucher(f, voucherReply(1, 2, voucherJson("SAVE10", "percentage", 10)));
        redeemLocalPoints(f, pointsReply(true, 5));
        // Both adjustments come off the same total: 20 - 2 - 5 = 13.
        QCOMPARE(f.total(), 13.0);
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());

        QVERIFY(f.placeLocal());

        const QList<testsupport::RecordedRequest> sent = f.backend.requestsTo("/payNow_pos");
        QCOMPARE(sent.size(), 1);
        const testsupport::RecordedRequest& r = sent.first();
        QCOMPARE(r.queryValue("voucher_name"), QStringLiteral("SAVE10"));
        QCOMPARE(r.queryValue("voucher_type"), QStringLiteral("percentage"));
        // This is the voucher's own figure, the 10 of 10 percent, and not the 2 dollars taken off.
        QCOMPARE(r.queryValue("voucher_amount"), QStringLiteral("10"));
        QCOMPARE(r.queryValue("points_apply"), QStringLiteral("100"));
        // Amounts go out without trailing zeros: "5" here, although the cart details write such an
        // amount as "5.00", and "13" for the total.
        QCOMPARE(r.queryValue("points_amount"), QStringLiteral("5"));
        QCOMPARE(r.queryValue("grand_total"), QStringLiteral("13"));
        QCOMPARE(r.queryValue("client_id"), VoucherFixture::kClientId);
    }

    // Points redeemed online and then a queued sale: the total kept for the upload is the
    // discounted one, and the points keys go with it so that the back end debits them.
    void queuedSaleCarriesItsPoints() {
        VoucherFixture f;
        f.localCart(QStringLiteral("20.00"));
        f.chooseCustomer();
        redeemLocalPoints(f, pointsReply(true, 5));
        QCOMPARE(f.total(), 15.0);
        // Switched on only after the redemption, which would be refused in queued mode.
        f.offlineMode = true;
        f.chooseCash();

        QVERIFY(f.placeLocal());

        // The sale must not reach the back end now; the row in the local database is what gets
        // uploaded later.
        QVERIFY(f.backend.requestsTo("/payNow_pos").isEmpty());
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const model::Json& p = rows.first().orderDataJson;
        QCOMPARE(p["queued_order"], model::Json(true));
        // Both totals carry 20 - 5 = 15. The full 20 here would upload a sale larger than what the
        // customer paid.
        QCOMPARE(p["total_w_tax"], model::Json("15"));
        QCOMPARE(p["grand_total"], model::Json("15"));
        // Presence is checked before the value, so a missing key fails as such and not as a wrong
        // amount.
        QVERIFY(p.contains("points_apply"));
        QCOMPARE(p["points_apply"], model::Json("100"));
        QVERIFY(p.contains("points_amount"));
        QCOMPARE(p["points_amount"], model::Json("5"));
    }
};

// As in the other tests, the moc output follows the class because Q_OBJECT is used inside a .cpp.
POS_TEST_CLASS(LocalAdjustmentsTest)
#include "tst_local_adjustments.moc"
