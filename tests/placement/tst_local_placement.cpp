/*
 * Runs cart sales through the order provider against a fake back end and checks what each leaves
 * behind: the order row, the stored cart, and what the cashier sees and hears. A typical case
 * loads a two-line cart worth $25.50, chooses a method, scripts the reply, then places the sale
 * online or with offline mode on. The local order id ties the parts together: it is kept in the
 * row, linked from the cart header and sent with the request, so a later attempt finds the same
 * order. Each case builds its own fixture, so none depends on another.
 */
#include "placement_fixture.h"
#include "test_registry.h"

#include "all_pairs.h"

#include <QTest>

using namespace placementtest;
using Access = OrderProviderTestAccess;

namespace {

// Turns the "kind" column of answers_data() into a scripted reply. An unknown kind throws instead
// of falling back to a default, so a mistyped row cannot pass as some other case.
FakeReply replyOfKind(const QString& kind) {
    if (kind == QLatin1String("placed"))
        return placed();
    // The two flags leave out the ids and the order details, so the provider has to build the
    // record of the sale itself.
    if (kind == QLatin1String("placed without details"))
        return placed(QStringLiteral("Thanks"), false, false);
    // "order_detail" is text where an object belongs, while "order_id" is still good. The sale
    // must count as placed and keep the id 77 even though the details cannot be used.
    if (kind == QLatin1String("placed with broken details"))
        return FakeReply::envelope(1, QStringLiteral("Thanks"),
                                   FakeJson{{"order_id", "77"}, {"order_detail", "oops"}});
    if (kind == QLatin1String("refused"))
        return FakeReply::envelope(2, QStringLiteral("Card declined"));
    if (kind == QLatin1String("500"))
        return FakeReply::json(FakeJson{{"code", 1}}, 500);
    if (kind == QLatin1String("dropped"))
        return FakeReply::dropped();
    if (kind == QLatin1String("malformed"))
        return FakeReply::raw("<html>oops</html>", "text/html");
    // The code is the text "1", not the number 1. answers() expects this to be treated as
    // unreadable, not as a success.
    if (kind == QLatin1String("code as text"))
        return FakeReply::json(FakeJson{{"code", "1"}, {"msg", "ok"}});
    // 5000 ms is far beyond the 400 ms limit that answers() sets, so the provider gives up first.
    if (kind == QLatin1String("time-out"))
        return placed().delayed(std::chrono::milliseconds(5000));
    throw std::logic_error("unknown reply kind");
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", so the two names of a pair must change together.
class LocalPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Both ways of finishing a sale, the cart's placement and the local completion, must refuse an
    // empty cart. Each is followed by its own look at the rows, and the popup count shows that the
    // placement gives up before it opens anything.
    void emptyCartIsRefusedBeforeAnythingIsWritten() {
        PlacementFixture f;
        QVERIFY(!f.placeLocal());
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kAddItemsBeforePlacing);
        QCOMPARE(f.feedback.popupsShown, 0);
        QVERIFY(f.rows().isEmpty());
        QVERIFY(!await(f.order().completeOrderLocally({})));
        QVERIFY(f.rows().isEmpty());
    }

    // lastError is compared only when the sale is left in doubt. There "*" stands for any text
    // that is not empty, used where the wording comes from the network layer. The other rows leave
    // it empty because answers() does not read it for them.
    void answers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("placedOk");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("message");
        // An answer that settles nothing leaves the sale in doubt: the cashier is told what
        // finishes it.
        const QString failed = OrderProvider::kHeldInDoubt.arg(QStringLiteral("$25.50"));
        QTest::newRow("code 1 with details") << "placed" << true << ""
                                             << "Order placed";
        QTest::newRow("code 1 without details or ids") << "placed without details" << true << ""
                                                       << "Thanks";
        QTest::newRow("code 1 with broken details") << "placed with broken details" << true << ""
                                                    << "Thanks";
        // Code 2 is a clear refusal, so the cashier sees the back end's own words and not the
        // in-doubt message.
        QTest::newRow("code 2") << "refused" << false << ""
                                << "Card declined";
        QTest::newRow("500") << "500" << false << "HTTP 500" << failed;
        QTest::newRow("dropped") << "dropped" << false << "*" << failed;
        QTest::newRow("malformed")
            << "malformed" << false << "The answer could not be read." << failed;
        QTest::newRow("code as text")
            << "code as text" << false << "The answer could not be read." << failed;
        QTest::newRow("time-out") << "time-out" << false << "*" << failed;
    }
    // Places one cash sale against the given reply and follows one of three endings: refused (no
    // row, cart kept and unlinked), placed (synced row, cart gone) or in doubt (pending row, cart
    // kept and linked to it). The checks before the branches hold for all three.
    void answers() {
        QFETCH(QString, kind);
        QFETCH(bool, placedOk);
        QFETCH(QString, lastError);
        QFETCH(QString, message);
        PlacementFixture f;
        // Short enough to keep the time-out row quick. The other replies are not delayed, so the
        // limit does not affect them.
        f.order().setPlacementTimeout(std::chrono::milliseconds(400));
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", replyOfKind(kind));

        QCOMPARE(f.placeLocal(), placedOk);

        QCOMPARE(f.sent("/payNow_pos"), 1);
        const testsupport::RecordedRequest request = f.backend.requestsTo("/payNow_pos").first();
        QCOMPARE(request.queryValue("pos_keys"), QStringLiteral("PK-cart"));
        QCOMPARE(request.contentType, QByteArray("application/json"));
        QCOMPARE(request.jsonBody()["items"].size(), size_t(2));
        // Whatever popup was opened while waiting must be closed again on every outcome, or the
        // cashier would be stuck behind it.
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.feedback.lastMessage(), message);
        const QList<db::Order> rows = f.rows();
        // This branch returns early because the checks below read the first row, and a refused
        // sale has none.
        if (kind == QLatin1String("refused")) {
            // A refusal made no order: nothing is left for an upload, and the cart stays, linked
            // to no order, for another attempt.
            QVERIFY(rows.isEmpty());
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
            QVERIFY(f.header());
            QCOMPARE(f.header()->linkedLocalOrderId.value_or(QString()), QString());
            QCOMPARE(f.header()->status, QStringLiteral("active"));
            QCOMPARE(f.order().onlineCartItems().size(), 2);
            QCOMPARE(f.paymentDialogsClosed, 0);
            return;
        }
        QCOMPARE(rows.size(), 1);
        const db::Order& row = rows.first();
        // The request carried the key "PK-cart", but the stored row holds an empty text in its
        // place: the key is sent and not kept with the order.
        QCOMPARE(row.orderDataJson["pos_keys"], model::Json(""));
        // The stored id must be the one that was sent. A retry takes its id from what is stored,
        // and a different one would look like a new order to the back end.
        QCOMPARE(model::textForm(row.orderDataJson["local_order_id"]),
                 request.queryValue("local_order_id"));
        if (placedOk) {
            QVERIFY(row.synced);
            QCOMPARE(row.status, QStringLiteral("synced"));
            QVERIFY(row.orderDataJson.contains("server_response"));
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Success);
            QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
            QVERIFY(!f.header()); // the stored cart is gone
            QVERIFY(f.order().onlineCartItems().isEmpty());
            // The live cart is empty by now, yet this second list still holds the two lines that
            // were sold.
            QCOMPARE(f.order().onlineCartItemsLocalVar().size(), 2);
            // A list with one empty string means that one dialog opened without a sentence of its
            // own. An empty list would mean that no dialog opened.
            QCOMPARE(f.successDialogs, QStringList{QString()});
            QCOMPARE(f.paymentDialogsClosed, 1);
            const model::OrderDataModel& record = f.order().placedOrderData();
            QVERIFY(record.orderData.has_value());
            QCOMPARE(record.orderData->status, QStringLiteral("paid"));
            // With full details the record is the back end's. Its total reads "$ 25.50" with a
            // space, unlike the "$25.50" in the held-sale messages, which shows that the text was
            // taken over and not formatted here.
            if (kind == QLatin1String("placed")) {
                QCOMPARE(f.order().orderNumber(), QStringLiteral("1001"));
                QCOMPARE(record.orderData->orderId, QStringLiteral("501"));
                QCOMPARE(record.orderData->total, QStringLiteral("$ 25.50")); // the back end's
                QVERIFY(record.orderDetails.isEmpty());
            } else {
                // The record of this sale, built here, with whatever ids the back end gave.
                QCOMPARE(record.orderDetails.size(), 2);
                QCOMPARE(record.orderData->orderId, f.order().orderId());
                // Only what the back end gave: never a number from the clock or the device.
                if (kind == QLatin1String("placed with broken details"))
                    QCOMPARE(f.order().orderId(), QStringLiteral("77"));
                else
                    QCOMPARE(f.order().orderId(), QString());
                QCOMPARE(f.order().orderNumber(), QString());
            }
        } else {
            QVERIFY(!row.synced);
            QCOMPARE(row.status, QStringLiteral("pending"));
            const QString stored = model::textForm(row.orderDataJson["last_error"]);
            // The exact wording of a network failure is not fixed, so only two things are
            // required: some reason is stored, and it does not show the server's address or
            // scheme.
            if (lastError == QLatin1String("*")) {
                QVERIFY(!stored.isEmpty());
                QVERIFY2(!stored.contains(QStringLiteral("127.0.0.1")) &&
                             !stored.contains(QStringLiteral("https")),
                         qPrintable(stored));
            } else {
                QCOMPARE(stored, lastError);
            }
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
            QVERIFY(f.header()); // the cart stays for another attempt
            // The header has to name this very row. Without the link, paying again would not find
            // the pending order and would start a second one.
            QCOMPARE(f.header()->linkedLocalOrderId.value_or(QString()),
                     row.localOrderId.value_or(QString()));
            QCOMPARE(f.order().onlineCartItems().size(), 2);
            QVERIFY(f.successDialogs.isEmpty());
            QCOMPARE(f.paymentDialogsClosed, 0);
        }
    }

    // The answer was lost after the back end had made the order: paying again sends the same
    // local order id, which the back end answers with that order, and one row holds it.
    void lostAnswerRetrySendsTheSameOrder() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        // The queued reply is used up by the first request; the standing reply set next answers
        // those after it. So the first attempt is dropped and the second succeeds.
        f.backend.enqueueReply("POST", "/payNow_pos", FakeReply::dropped());
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(!f.placeLocal());
        f.chooseCash();
        QVERIFY(f.placeLocal());
        const auto requests = f.backend.requestsTo("/payNow_pos");
        QCOMPARE(requests.size(), 2);
        // Equal ids are the whole point: with a fresh id the back end would have no way to tell
        // the retry from a second sale.
        QCOMPARE(requests[1].queryValue("local_order_id"),
                 requests[0].queryValue("local_order_id"));
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().synced);
    }

    // The answer was lost: the cart does not change until an answer settles its attempt (the
    // second line removed, the first line's quantity made 1, a voucher, one cent more: each
    // refused, nothing stored). Pay Now sends the attempt again as itself, and any success to it
    // settles it, with or without "order_detail"; without the back end's id no card page opens.
    void changeRefusedAfterALostAnswer_data() {
        // "change" is tried between the lost answer and the second attempt, and "answer" is what
        // that second attempt receives. The refusal must not depend on the answer, which is
        // scripted only afterwards.
        testsupport::pairRows(
            {{"answer",
              {"the order", "the order, naming the card", "no order details",
               "neither ids nor details"}},
             {"change", {"line removed", "quantity changed", "voucher added", "one cent more"}}});
    }
    // Loses the answer to a card sale, tries one change that must be refused, then pays again. The
    // second request must carry the first one's id and total, and the row must end up synced
    // whichever success comes back.
    void changeRefusedAfterALostAnswer() {
        QFETCH(testsupport::PairCase, row);
        const QString change = row["change"];
        FakeReply answer;
        // Also the expected result of the second placement: without the back end's id the card
        // page cannot open, so placeLocal() returns false although the sale is settled.
        const bool ids = !row.is("answer", "neither ids nor details");
        if (row.is("answer", "the order")) {
            answer = placed();
        } else if (row.is("answer", "no order details")) {
            answer = placed(QStringLiteral("ok"), true, false);
        } else if (!ids) {
            answer = placed(QStringLiteral("ok"), false, false);
        } else {
            // Built by hand because the order data has to name the card as its payment type. The
            // card page must still open for such an answer, since naming the method does not mean
            // that it was paid.
            FakeJson made = FakeJson::object();
            made["order_number"] = "1001";
            made["order_id"] = "501";
            made["order_detail"] = orderDetail(QStringLiteral("501"), QStringLiteral("25.5"));
            made["order_detail"]["order_data"]["payment_type_raw"] = "windcave";
            answer = FakeReply::envelope(1, QStringLiteral("Order placed"), made);
        }
        PlacementFixture f;
        f.loadTwoLineCart();
        auto chooseCard = [&f] {
            f.order().selectPaymentOption(
                1, option(QStringLiteral("windcave"), QStringLiteral("Card")));
        };
        chooseCard();
        f.backend.enqueueReply("POST", "/payNow_pos", FakeReply::dropped());
        QVERIFY(!f.placeLocal());
        const model::CartItem first = f.order().cartItemList()[0];
        const model::CartItem second = f.order().cartItemList()[1];
        if (change == QLatin1String("voucher added")) {
            // The back end is set to accept this voucher, so only the held sale can stop it. The
            // count of zero shows that the refusal comes before any request leaves.
            f.order().setVoucherController(QStringLiteral("SAVE"));
            f.backend.setReply("POST", "/applyVoucher_offline", voucherSaveAccepted(5.5));
            QVERIFY(!await(f.order().applyVoucherOfflineCashierOnly(25.5)).has_value());
            QCOMPARE(f.sent("/applyVoucher_offline"), 0);
        } else if (change == QLatin1String("line removed")) {
            QVERIFY(!f.order().removeCartItemLocally(second.localLineId));
        } else if (change == QLatin1String("quantity changed")) {
            QVERIFY(!f.order().updateCartItemQuantityLocally(first.localLineId, 1));
        } else {
            // The price goes from 5.50 to 5.51, which would make the total 25.51. Even one cent
            // has to be refused, or the amount the cashier takes could differ from the order the
            // back end may already hold.
            QVERIFY(!f.order().updateCartItemPriceLocally(false, QStringLiteral("1"),
                                                          second.localLineId, 5.51));
        }
        // All four changes share one refusal: the same message and sound, both lines still in the
        // cart and the total still 25.5.
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kHeldInDoubt.arg("$25.50"));
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QCOMPARE(f.order().onlineCartItems().size(), 2);
        QCOMPARE(f.order().orderTotalModel().total.value_or(0.0), 25.5);
        f.backend.setReply("POST", "/payNow_pos", answer);
        chooseCard();

        QCOMPARE(f.placeLocal(), ids);

        const auto requests = f.backend.requestsTo("/payNow_pos");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].queryValue("local_order_id"),
                 requests[0].queryValue("local_order_id"));
        // The repeated request asks for the same total as the first, so an order that was already
        // made is matched by its amount as well as by its id.
        QCOMPARE(requests[1].queryValue("total_w_tax"), QStringLiteral("25.5"));
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        // Synced even when placeLocal() returned false: a success without ids still settles the
        // order, and only the card page is left waiting.
        QVERIFY(rows.first().synced);
        if (ids) {
            QCOMPARE(f.cardLaunches.size(), 1);
            QCOMPARE(f.cardLaunches.first().amount, QStringLiteral("25.5"));
            QCOMPARE(f.cardLaunches.first().orderId, QStringLiteral("501"));
            return;
        }
        // Settled without the id the card page needs: Pay Now asks for it again.
        QVERIFY(f.cardLaunches.isEmpty());
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kNoBackEndOrderId);
        QVERIFY(f.feedback.openPopups.isEmpty());
        // The dropped attempt left its reason in the row. The success that settles the order has
        // to remove it, or the row would show an error for a finished sale.
        QVERIFY(!rows.first().orderDataJson.contains("last_error"));
    }

    // A sale the back end already has is not sent again: it finishes from the stored answer.
    void syncedLinkedOrderIsNotSentAgain() {
        // Places the sale once, then stores the cart again with a header linked to the finished
        // row. From there it goes through two rounds: paying straight away, and trying a change
        // before paying.
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(f.placeLocal());
        const QString first = f.rows().first().localOrderId.value_or(QString());
        // The cart as it was when a process died between the answer and its clean-up.
        model::CartHeaderSnapshot header;
        // This link is what makes the cart a leftover of the finished sale. Without it the same
        // lines would be a new cart and would be sent as a new order.
        header.linkedLocalOrderId = first;
        f.storeCart(
            PlacementFixture::kCartId,
            {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00")),
             carttest::line(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("5.50"),
                            QStringLiteral("5.50|Small|2"))},
            header);
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        f.chooseCash();
        QVERIFY(f.placeLocal());
        // The fake back end would gladly accept a second request, so a resend would not fail by
        // itself; the count is what catches it. The number 1001 therefore comes from the answer
        // kept in the row.
        QCOMPARE(f.sent("/payNow_pos"), 1);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.order().orderNumber(), QStringLiteral("1001"));
        QVERIFY(!f.header());

        // The same cart kept after its cash order reached the back end cannot change: that order
        // is the sale, and no second order is placed beside it.
        f.storeCart(
            PlacementFixture::kCartId,
            {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00")),
             carttest::line(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("5.50"),
                            QStringLiteral("5.50|Small|2"))},
            header);
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        QVERIFY(
            !f.order().updateCartItemQuantityLocally(f.order().cartItemList()[0].localLineId, 3));
        // The message differs from the one after a lost answer: here the row is synced, so the
        // sale is known to be placed and not merely in doubt.
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kHeldPlaced.arg("$25.50"));
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QCOMPARE(f.order().orderTotalModel().total.value_or(0.0), 25.5);
        f.chooseCash();
        QVERIFY(f.placeLocal());
        QCOMPARE(f.sent("/payNow_pos"), 1);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.order().orderNumber(), QStringLiteral("1001"));
    }

    // A cash sale the back end holds as order 1001, its cart still on screen: every change is
    // refused (nothing stored, nothing sent), and paying it again, by the cart's placement or by
    // the local completion, finishes the sale as that order without a second one.
    void changeOverItsPlacedOrderIsRefused_data() {
        // "change" is the edit tried on the restored cart, and "path" is the way the sale is
        // finished after that edit was refused.
        testsupport::pairRows(
            {{"path", {"placement", "local completion"}},
             {"change", {"line removed", "quantity changed", "one cent more", "a line added"}}});
    }
    void changeOverItsPlacedOrderIsRefused() {
        QFETCH(testsupport::PairCase, row);
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(f.placeLocal());
        model::CartHeaderSnapshot header;
        header.linkedLocalOrderId = f.rows().first().localOrderId;
        // The amounts are line totals, not unit prices: 20.00 for two of the first item plus 5.50
        // for the second gives the 25.5 checked below.
        const QList<model::CartItem> lines{
            carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00")),
            carttest::line(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("5.50"),
                           QStringLiteral("5.50|Small|2"))};
        f.storeCart(PlacementFixture::kCartId, lines, header);
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        const QList<model::CartItem> shown = f.order().cartItemList();
        // Starts as true so that the check below passes only if the chosen call itself reports a
        // refusal.
        bool changed = true;
        if (row.is("change", "line removed"))
            changed = f.order().removeCartItemLocally(shown.last().localLineId);
        else if (row.is("change", "quantity changed"))
            changed = f.order().updateCartItemQuantityLocally(shown.first().localLineId, 3);
        else if (row.is("change", "one cent more"))
            changed = f.order().updateCartItemPriceLocally(false, QStringLiteral("1"),
                                                           shown.last().localLineId, 5.51);
        else
            changed =
                f.order().addToCartLocally(QStringLiteral("7"), QString(), QStringLiteral("13"),
                                           nullptr, PlacementFixture::kCartId, QString(),
                                           model::Price{}, QStringLiteral("1"), nullptr, QString());
        QVERIFY(!changed);
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kHeldPlaced.arg("$25.50"));
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QCOMPARE(f.order().cartItemList().size(), lines.size());
        QCOMPARE(f.order().orderTotalModel().total.value_or(0.0), 25.5);
        f.chooseCash();
        bool placedAgain = false;
        if (row.is("path", "placement")) {
            placedAgain = f.placeLocal();
        } else {
            // Offline mode would normally leave a pending row with a "Local-" number. Because the
            // linked row is already synced, the local completion must keep it synced and finish
            // the sale as order 1001.
            f.offlineMode = true;
            OrderProvider::LocalCompletionOptions o;
            o.paymentProviderCode = QStringLiteral("cash");
            o.closePaymentDialog = [&f] { ++f.paymentDialogsClosed; };
            placedAgain = await(f.order().completeOrderLocally(o));
        }
        QVERIFY(placedAgain);
        QCOMPARE(f.sent("/payNow_pos"), 1);
        QCOMPARE(f.rows().size(), 1);
        QVERIFY(f.rows().first().synced);
        QCOMPARE(f.order().orderNumber(), QStringLiteral("1001"));
        QVERIFY(f.order().onlineCartItems().isEmpty());
    }

    // With no window to show a dialog in, the steps after the answer must still run: the stored
    // cart is removed, the lines are cleared and the success sound plays. Only the dialog is
    // missing.
    void withoutAWindowTheSaleStillEnds() {
        PlacementFixture f;
        f.navigator = false;
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(f.placeLocal());
        QVERIFY(!f.header());
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(f.successDialogs.isEmpty());
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Success);
    }

    // Puts an old error in the cart header, then reads the header at the one moment when the row
    // is synced and the cart still exists. After the sale the header is gone and could not be
    // checked.
    void syncClearsTheHeadersLastError() {
        PlacementFixture f;
        f.loadTwoLineCart();
        LocalDatabase::CartHeaderMeta meta;
        meta.lastError = QStringLiteral("HTTP 500");
        LocalDatabase::updateCartHeaderMeta(PlacementFixture::kCartId, meta);
        f.chooseCash();
        // The answer arrives, the clean-up is held back, and the header is read in between.
        std::optional<QString> seen;
        f.hooks.checkpoint = [&](const char* point) {
            // The QByteArray compares the text; comparing the bare pointer with the literal would
            // compare addresses. "seen" stays empty if this point is not reached, the header is
            // missing or it has no error field, so the later check tells those cases from an error
            // that was cleared to an empty text.
            if (QByteArray(point) == "synced")
                seen = f.header() ? f.header()->lastError : std::nullopt;
        };
        f.order().setPlacementHooks(f.hooks);
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(f.placeLocal());
        QVERIFY(seen.has_value());
        QCOMPARE(*seen, QString());
    }

    // The reply has ids but no details, so the record of the sale is built here. The card window
    // has to ask for exactly the total that was sent, which is why the amount is compared with the
    // request and not with a fixed text.
    void cardPathOpensTheWindowForTheSentTotal() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.order().selectPaymentOption(1,
                                      option(QStringLiteral("windcave"), QStringLiteral("Card")));
        f.backend.setReply("POST", "/payNow_pos", placed(QStringLiteral("ok"), true, false));
        QVERIFY(f.placeLocal());
        QCOMPARE(f.cardLaunches.size(), 1);
        QCOMPARE(f.cardLaunches.first().amount,
                 f.backend.requestsTo("/payNow_pos").first().queryValue("total_w_tax"));
        QCOMPARE(f.cardLaunches.first().orderId, QStringLiteral("501"));
        // The record built here does not claim the card was paid.
        QCOMPARE(f.order().placedOrderData().orderData->paymentType, QStringLiteral("Unpaid"));
        QVERIFY(f.header()); // the card window decides what happens to the cart
    }

    // A card sale normally opens the card window. With the skip option set it must not open, the
    // record counts as paid, and the shares travel with the request.
    void splitSharesSkipTheCardWindow() {
        PlacementFixture split;
        split.loadTwoLineCart();
        split.order().selectPaymentOption(
            1, option(QStringLiteral("windcave"), QStringLiteral("Card")));
        split.backend.setReply("POST", "/payNow_pos", placed());
        OrderProvider::PlaceOrderOptions skip;
        skip.skipWindcaveLaunch = true;
        // The nested braces make an array holding one object, which gives the compact text
        // expected in the request below.
        skip.paymentDetail = model::Json::array({{{"amount", "10"}, {"payment_type", "card"}}});
        QVERIFY(split.placeLocal(skip));
        QVERIFY(split.cardLaunches.isEmpty());
        QCOMPARE(split.order().placedOrderData().orderData->status, QStringLiteral("paid"));
        QCOMPARE(split.backend.lastRequest().queryValue("payment_detail"),
                 QStringLiteral("[{\"amount\":\"10\",\"payment_type\":\"card\"}]"));
    }

    // In offline mode the cart's placement keeps the sale as a "queued" row and contacts no back
    // end at all. Cash is stored as "cod", and the table T4 is not written to the row, unlike in
    // localCompletion(). The cashier gets a plain success text, and the stored cart is removed.
    void queuedPlacementSendsNothing() {
        PlacementFixture f;
        f.loadTwoLineCart();
        f.order().selectPaymentOption(0, option(QStringLiteral("cash"), QStringLiteral("Cash")));
        f.offlineMode = true;
        OrderProvider::PlaceOrderOptions o;
        o.tableNo = QStringLiteral("T4");
        QVERIFY(f.placeLocal(o));
        QCOMPARE(f.backend.requests().size(), 0);
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status, QStringLiteral("queued"));
        const model::Json& p = rows.first().orderDataJson;
        QCOMPARE(p["payment_provider"], model::Json("cod"));
        QCOMPARE(p["queued_order"], model::Json(true));
        QCOMPARE(p["queued_reason"], model::Json("offline_mode"));
        QVERIFY(!p.contains("table_number"));
        QVERIFY(!f.header());
        QCOMPARE(f.successTexts, QStringList{OrderProvider::kOrderSavedLocally});
        QVERIFY(f.feedback.openPopups.isEmpty());
    }

    // The local completion leaves a "pending" row without the queued marks, and it does store the
    // table. The record shown to the cashier gets its number from the local order id, since no
    // back end has given one.
    void localCompletion() {
        PlacementFixture f;
        f.offlineMode = true;
        f.loadTwoLineCart();
        // A fixed clock makes the date checkable: 5 March 2025 at 14:07 must read "Mar 5,2025 2:07
        // PM", with no leading zero and a 12-hour time.
        f.order().setClock([] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7)); });
        OrderProvider::LocalCompletionOptions o;
        o.paymentProviderCode = QStringLiteral("cash");
        o.tableNo = QStringLiteral("T4");
        o.closePaymentDialog = [&f] { ++f.paymentDialogsClosed; };
        QVERIFY(await(f.order().completeOrderLocally(o)));
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status, QStringLiteral("pending"));
        QVERIFY(!rows.first().synced);
        QCOMPARE(rows.first().orderDataJson["table_number"], model::Json("T4"));
        QVERIFY(!rows.first().orderDataJson.contains("queued_order"));
        const model::OrderDataModel& record = f.order().placedOrderData();
        QCOMPARE(record.orderData->orderNumber,
                 QStringLiteral("Local-") + rows.first().localOrderId.value_or(QString()));
        QCOMPARE(record.orderData->dateCreated, QStringLiteral("Mar 5,2025 2:07 PM"));
        QCOMPARE(record.orderDetails.size(), 2);
        QVERIFY(!f.header());
        QCOMPARE(f.successDialogs, QStringList{OrderProvider::kOrderSavedLocally});
        QCOMPARE(f.paymentDialogsClosed, 1);
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.backend.requests().size(), 0);
    }

    // A sale kept on this device takes cash or a method enabled offline. Any other method,
    // chosen while online, is refused by the local completion and by the cart placement's queued
    // branch before anything is written: the cart, its stored copy and the choice stay.
    void methodUnusableOfflineIsRefused_data() {
        QTest::addColumn<bool>("localCompletion");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("local completion, card") << true << "windcave" << true;
        QTest::newRow("local completion, method not listed") << true << "voucher" << true;
        QTest::newRow("local completion, enabled offline") << true << "eftpos" << false;
        // This code is not in the list of methods, yet it passes as cash whatever its letter case,
        // and the row stores it as it was given.
        QTest::newRow("local completion, COD in capitals") << true << "COD" << false;
        QTest::newRow("queued placement, card") << false << "windcave" << true;
        QTest::newRow("queued placement, enabled offline") << false << "eftpos" << false;
    }
    void methodUnusableOfflineIsRefused() {
        QFETCH(bool, localCompletion);
        QFETCH(QString, code);
        QFETCH(bool, refused);
        PlacementFixture f;
        f.loadTwoLineCart();
        // The last argument of the first two options is what separates them offline: the card has
        // 0 and is refused, the second has 1 and is accepted. Cash needs no such mark.
        const QList<model::PaymentOptionModel> methods{
            option(QStringLiteral("windcave"), QStringLiteral("Card"), 0),
            option(QStringLiteral("eftpos"), QStringLiteral("EFTPOS"), 1),
            option(QStringLiteral("cash"), QStringLiteral("Cash"))};
        f.order().setPaymentOptionsList(methods);
        // A code that is not listed, such as "voucher" or "COD", matches nothing in the loop and
        // keeps this made-up option and position 99, which lies outside the three listed methods.
        model::PaymentOptionModel chosen = option(code, code);
        int position = 99;
        for (int i = 0; i < methods.size(); ++i)
            if (methods.at(i).paymentCode == code) {
                chosen = methods.at(i);
                position = i;
            }
        f.order().selectPaymentOption(position, chosen); // while online
        f.offlineMode = true;

        bool placed = false;
        if (localCompletion) {
            OrderProvider::LocalCompletionOptions o;
            o.paymentProviderCode = code;
            o.closePaymentDialog = [&f] { ++f.paymentDialogsClosed; };
            placed = await(f.order().completeOrderLocally(o));
        } else {
            placed = f.placeLocal();
        }

        QCOMPARE(placed, !refused);
        QCOMPARE(f.backend.requests().size(), 0);
        QVERIFY(f.feedback.openPopups.isEmpty());
        if (!refused) {
            QCOMPARE(f.rows().size(), 1);
            // Checked for the local completion only, because the queued branch may write another
            // code than the one chosen, as it does with "cod" for cash.
            if (localCompletion)
                QCOMPARE(f.rows().first().orderDataJson["payment_provider"],
                         model::Json(code.toStdString()));
            return;
        }
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kCashOnlyOffline);
        // Exactly one failure sound: the refusal must be announced once, not again by each layer
        // it passes through.
        QCOMPARE(f.feedback.sounds.count(feedback::Sound::Failure), 1);
        QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Success));
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.order().onlineCartItems().size(), 2);
        const std::optional<model::CartHeaderSnapshot> header = f.header();
        QVERIFY(header);
        // A missing link and an empty one both mean that no order belongs to this cart, so either
        // is accepted.
        QVERIFY(!header->linkedLocalOrderId.has_value() || header->linkedLocalOrderId->isEmpty());
        QCOMPARE(f.paymentDialogsClosed, 0);
        QVERIFY(f.successDialogs.isEmpty());
        QVERIFY(f.successTexts.isEmpty());
        QCOMPARE(f.order().selectedPaymentOptionCode(), code);
    }

    // Which success dialog a sale kept on this device opens: only a phone order saved before
    // payment asks for its docket (the local-order flag); every other sale prints its receipt.
    void successDialogFlag_data() {
        // "sentence" is the text the dialog must show and "localOrder" is its flag. The two phone
        // rows differ only in whether a payment method is given.
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("localOrder");
        QTest::newRow("queued sale") << "local" << OrderProvider::kOrderSavedLocally << false;
        QTest::newRow("queued phone order, paid")
            << "phone paid" << OrderProvider::kOrderSavedLocally << false;
        QTest::newRow("phone order saved before payment")
            << "phone unpaid" << OrderProvider::kPhoneOrderSaved << true;
        QTest::newRow("placed online") << "online" << QString() << false;
    }
    void successDialogFlag() {
        QFETCH(QString, sale);
        PlacementFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        if (sale.startsWith(QLatin1String("phone")))
            f.order().changeOrderCategory(OrderCategory::phone);
        if (sale == QLatin1String("online")) {
            f.backend.setReply("POST", "/payNow_pos", placed());
            QVERIFY(f.placeLocal());
        } else {
            f.offlineMode = true;
            OrderProvider::LocalCompletionOptions o;
            // Leaving the method unset is what makes this a phone order saved before payment. With
            // "cash" set, the same phone order counts as paid and its dialog has no flag.
            if (sale != QLatin1String("phone unpaid"))
                o.paymentProviderCode = QStringLiteral("cash");
            QVERIFY(await(f.order().completeOrderLocally(o)));
        }
        // Waits for the dialog instead of expecting it to be open as soon as the call returns.
        // QTEST then compares with the column named in its second argument.
        QTRY_COMPARE(f.successDialogs.size(), 1);
        QTEST(f.successDialogs.first(), "sentence");
        QTEST(f.successLocal.first(), "localOrder");
    }

    // A phone order saved before payment is kept as a cart, not as an order: the call succeeds and
    // no row is written, while the header is marked as a pending phone order so that it can be
    // paid later.
    void phoneOrderWithoutPaymentWritesNoRow() {
        PlacementFixture f;
        f.offlineMode = true;
        f.loadTwoLineCart();
        f.order().changeOrderCategory(OrderCategory::phone);
        // Choosing the phone category does not yet make this a phone order; the mark in the header
        // is there only after the completion.
        QVERIFY(!f.order().isPhoneOrder());
        QVERIFY(await(f.order().completeOrderLocally({})));
        QVERIFY(f.rows().isEmpty());
        const std::optional<model::CartHeaderSnapshot> header = f.header();
        QVERIFY(header);
        QCOMPARE(header->status, QStringLiteral("phone_order_pending"));
        QCOMPARE(header->isPhoneOrder, true);
        // The provider lets go of the cart but remembers its id separately, so the till has no
        // current cart while the saved one can still be found.
        QCOMPARE(f.order().lastPhoneOrderLocalCartId(), PlacementFixture::kCartId);
        QVERIFY(!f.order().currentLocalCartId());
        QCOMPARE(f.successDialogs, QStringList{OrderProvider::kPhoneOrderSaved});
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the generated .moc has to be included
// here, after the class, or its meta-object code would be missing at link time.
POS_TEST_CLASS(LocalPlacementTest)
#include "tst_local_placement.moc"
