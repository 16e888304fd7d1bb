// The phone-cart upload and the check before logout, against FakeBackend over HTTPS and a real
// SQLite file.
#include "sync_fixture.h"

#include "test_registry.h"

#include "database/daos/cart_dao.h"
#include "database/tables/cart_items_table.h"
#include "providers/offline_sync/phone_order_payload.h"

#include <QTest>

using namespace synctest;
using testsupport::FakeReply;

namespace {

// kOrdersPath is a prefix of kPhonePath, so the check that phone-only uploads leave
// requestsTo(kOrdersPath) empty holds only while the fake back end compares whole paths.
const QString kPhonePath = QStringLiteral("/sync_offline_request_phoneorder");
const QString kOrdersPath = QStringLiteral("/sync_offline_request");

// The delivery order type set here is what the upload must report as transaction_type. Amounts and
// items are not set here, so the 9.0, 3.5 and qty "2" expected of each uploaded order rest on the
// defaults of saveCart.
void savePhoneCart(const QString& cartId, Json payload = Json::object()) {
    saveCart(cartId, {.status = QStringLiteral("phone_order_pending"),
                      .phone = true,
                      .payload = std::move(payload),
                      .orderType = QStringLiteral("delivery")});
}

// Marks the split twice, in the status column and in the payload. The tests do not show which mark
// the logout check reads, so keep both.
void saveSplitCart(const QString& cartId) {
    saveCart(cartId, {.status = QStringLiteral("split_in_progress"),
                      .payload = Json{{"is_split_order", true}}});
}

// True while the header row is in the database, whatever its status, so a cart kept after a
// failure counts and only a deleted one does not.
bool cartExists(const QString& cartId) {
    return LocalDatabase::database().cartDao().getCartHeaderById(cartId).has_value();
}

// The result is still valid JSON: only the type of "items" is wrong, a number where a list
// belongs. An order queued with it therefore fails when it is read as an order, not when its text
// is parsed.
Json brokenPayload(const QString& id) {
    Json payload = orderPayload(id);
    payload["items"] = 7;
    return payload;
}

} // namespace

// The first two tests call the payload builder directly with hand-made rows; the other two go
// through the sync object, the database and the fake back end.
class PhoneOrderUploadTest : public QObject {
    Q_OBJECT
private slots:
    // The upload form of one saved phone cart, key for key and in order.
    void goldenPayload() {
        // The header's name and phone differ from those in its payload on purpose: neither may
        // show up in the expected form, because the payload has a customer name and a "phone_no"
        // of its own.
        model::CartHeaderSnapshot header;
        header.localCartId = QStringLiteral("p1");
        header.orderType = QStringLiteral("pickup");
        header.itemSubtotal = 12.0;
        header.feeTotal = 0.0;
        header.grandTotal = 13.5;
        header.customerName = QStringLiteral("Header Name");
        header.customerPhone = QStringLiteral("0800 HEADER");
        // Each odd value here has a visible effect. The blank customer phone falls through to "021
        // 555", the null taxableTotal becomes "0", the blank payment_provider and client_id are
        // dropped at the top level while the blank phone inside customer stays, and "stale" gives
        // way to the identity's device_id without moving the key.
        header.payloadJson = Json::parse(R"({
            "order_type": "pickup", "is_phone_order": true,
            "order_total": {"subTotal": 12.0, "tax": 1.5, "taxableTotal": null},
            "customer": {"name": "Ana", "phone": "", "email": "ana@x.test", "address": "1 Main St"},
            "phone_no": "021 555", "payment_provider": "", "client_id": "", "device_id": "stale"})");

        db::CartItemData first;
        first.itemId = QStringLiteral("42");
        first.categoryId = QStringLiteral("7");
        first.qty = 2;
        first.priceDescriptor = QStringLiteral("4.5|Regular|1");
        first.subItemJson = Json{{"5", Json::array({"9|1|Oat"})}};
        first.addonQtyJson = Json{{"5", Json::array({"1"})}};
        // Keys already in the saved payload keep their place and missing ones are appended, so qty
        // comes second here but fourth in the other item. The blank require_addon_9 is dropped,
        // require_addon_3 survives, and the old sub_item is replaced by the one from subItemJson.
        first.payloadJson = Json::parse(R"({"item_id": "42", "qty": "2", "require_addon_9": "",
            "require_addon_3": "x", "sub_item": {"1": ["old"]}})");
        // With an empty payload every key has to come from the fields. No sub-items or add-on
        // quantities are set, so those two keys are missing from the expected item, while the
        // first item shows the defaults for an unset discount (""), non_taxable ("0") and
        // cooking_ref (null).
        db::CartItemData second;
        second.itemId = QStringLiteral("43");
        second.categoryId = QStringLiteral("8");
        second.qty = 3;
        second.priceDescriptor = QStringLiteral("2|Small|2");
        second.cookingRef = QStringLiteral("rare");
        second.notes = QStringLiteral("no ice");
        second.discount = 0.5;
        second.nonTaxable = QStringLiteral("1");
        second.payloadJson = Json::object();

        // The values are matched by position, in the same order as the query keys: device_id,
        // device_uiid, device_platform, code_version, lang, pos_keys, merchant_id, pos_user_id.
        // Reordering the fields would silently shift them, since they are all text.
        const offline_sync::PhoneOrderIdentity identity{"till_31", "till_31", "windows", "2.3",
                                                        "en",      "PK-G",    "501",     "31"};
        const Json payload = offline_sync::phoneOrderPayload(header, {first, second}, identity);
        const Json expected = Json::parse(R"({
            "order_type": "pickup", "is_phone_order": true,
            "order_total": {"subTotal": 12.0, "tax": 1.5, "taxableTotal": null},
            "customer": {"name": "Ana", "phone": "", "email": "ana@x.test", "address": "1 Main St"},
            "phone_no": "021 555", "device_id": "till_31",
            "device_uiid": "till_31", "device_platform": "windows", "code_version": "2.3",
            "lang": "en", "pos_keys": "PK-G", "merchant_id": "501", "pos_user_id": "31",
            "transaction_type": "pickup", "phone_order": "1", "sub_total": "12.0",
            "delivery_charge": "0.0", "total_w_tax": "13.5", "grand_total": "13.5",
            "delivery_instruction": "", "address": "1 Main St",
            "tax": "1.5", "taxable_total": "0", "customer_name": "Ana",
            "customer_email": "ana@x.test",
            "items": [
              {"item_id": "42", "qty": "2", "require_addon_3": "x",
               "sub_item": {"5": ["9|1|Oat"]}, "category_id": "7", "cooking_ref": null,
               "price": "4.5|Regular|1", "two_flavors": "0", "notes": "", "merchant_id": "501",
               "discount": "", "non_taxable": "0", "addon_qty": {"5": ["1"]}},
              {"item_id": "43", "category_id": "8", "cooking_ref": "rare", "qty": "3",
               "price": "2|Small|2", "two_flavors": "0", "notes": "no ice",
               "merchant_id": "501", "discount": "0.5", "non_taxable": "1"}]})");
        // Comparing the dumped text makes key order count, as well as the difference between 2 and
        // "2", and a mismatch is reported as text.
        QCOMPARE(QString::fromStdString(payload.dump(1)), QString::fromStdString(expected.dump(1)));
    }

    // Customer precedence: a non-empty customer phone wins over the stored "phone_no", which
    // wins over the header's; the newest cart's stored identity wins over the fallbacks.
    void identityAndCustomerPrecedence() {
        model::UserDetailsModel user{"501", "Casey", "cashier", "PK-U", "c@x.test", "31"};
        // A blank stored value counts as absent: lang falls back to "en" and pos_keys to the
        // user's "PK-U". There is no stored device_uiid, so it is built from the host name and the
        // user id, giving "host_31".
        const Json stored{{"device_id", "phone-till_31"}, {"lang", ""}, {"pos_keys", ""}};
        const auto identity = offline_sync::PhoneOrderIdentity::resolve(stored, user, "host");
        const api::Params expected{{"device_id", "phone-till_31"},
                                   {"device_uiid", "host_31"},
                                   {"device_platform", "windows"},
                                   {"code_version", "2.3"},
                                   {"lang", "en"},
                                   {"pos_keys", "PK-U"},
                                   {"merchant_id", "501"},
                                   {"pos_user_id", "31"}};
        QCOMPARE(identity.query(), expected);

        model::CartHeaderSnapshot header;
        header.customerPhone = QStringLiteral("0800");
        // All three sources are filled at first, then taken away one at a time: "027 1" wins,
        // blanking it brings up "021", and erasing that leaves the header's "0800". The empty item
        // list does not matter to this lookup.
        header.payloadJson = Json{{"customer", Json{{"phone", "027 1"}}}, {"phone_no", "021"}};
        QCOMPARE(offline_sync::phoneOrderPayload(header, {}, identity)["phone_no"], Json("027 1"));
        header.payloadJson["customer"]["phone"] = "";
        QCOMPARE(offline_sync::phoneOrderPayload(header, {}, identity)["phone_no"], Json("021"));
        header.payloadJson.erase("phone_no");
        QCOMPARE(offline_sync::phoneOrderPayload(header, {}, identity)["phone_no"], Json("0800"));
    }

    // Three carts go in one request, newest first, each with the newest cart's identity; an
    // accepted upload deletes all three, a refused one keeps all three with the failure.
    void threeCartsInOneRequest_data() {
        QTest::addColumn<FakeReply>("reply");
        // An empty error also marks the row as accepted, so a row that expects a refusal must
        // always give its text.
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << FakeReply::envelope(1, QStringLiteral("ok")) << QString();
        // The refusal carries a blank message, which brings out the built-in text.
        QTest::newRow("refused") << FakeReply::envelope(2, QStringLiteral(""))
                                 << QStringLiteral("Unable to sync phone orders.");
        // A client error turned the upload away, whatever its body says.
        for (const int status : {400, 404, 409}) {
            // This body is the one that the first row accepts, so the status alone must turn the
            // upload into a failure.
            FakeReply clientError = FakeReply::envelope(1, QStringLiteral("ok"));
            clientError.status = status;
            QTest::addRow("HTTP %d with a code-1 body", status)
                << clientError
                << QStringLiteral("Phone order sync failed with status %1").arg(status);
        }
    }
    void threeCartsInOneRequest() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        const bool accepted = error.isEmpty();
        SyncFixture f;
        // Only the oldest and the newest cart store a device_id, and they differ. That shows
        // whether the identity comes from the newest cart or from whichever is read first.
        savePhoneCart(QStringLiteral("p1"), Json{{"device_id", "old-till_31"}});
        // Waiting over a second between saves keeps the three carts' times apart even when they
        // are stored in whole seconds. Without it "newest" could be a tie.
        QTest::qWait(1100);
        savePhoneCart(QStringLiteral("p2"));
        QTest::qWait(1100);
        savePhoneCart(QStringLiteral("p3"), Json{{"device_id", "new-till_31"}});
        f.backend.setReply("POST", kPhonePath, reply);
        const auto answer = await(f.sync.syncPhoneOrders());
        // An answer comes back for refused uploads too; it says that something was sent, not that
        // it was accepted.
        QVERIFY(answer.has_value());
        const auto requests = f.backend.requestsTo(kPhonePath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].queryKeys(),
                 (QStringList{"device_id", "device_uiid", "device_platform", "code_version", "lang",
                              "pos_keys", "merchant_id", "pos_user_id"}));
        QCOMPARE(requests[0].queryValue("device_id"), QStringLiteral("new-till_31"));
        // None of the carts stores pos_keys, so this value has to come from the fallbacks rather
        // than from a payload.
        QCOMPARE(requests[0].queryValue("pos_keys"), kPosKey);
        const Json orders = requests[0].jsonBody()["orders"];
        QCOMPARE(orders.size(), std::size_t(3));
        for (const Json& order : orders) {
            // This includes p1, saved with "old-till_31", and p2, saved with no device_id: the
            // shared identity replaces or fills in each cart's own.
            QCOMPARE(order["device_id"], Json("new-till_31"));
            QCOMPARE(order["items"][0]["qty"], Json("2"));
            QCOMPARE(order["sub_total"], Json("9.0"));
            QCOMPARE(order["delivery_charge"], Json("3.5"));
            QCOMPARE(order["transaction_type"], Json("delivery"));
        }
        for (const QString& id :
             {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}) {
            QCOMPARE(cartExists(id), !accepted);
            if (!accepted) {
                // The check above has already ended the test if the cart is gone, so value() has a
                // header to return.
                const auto header = LocalDatabase::getCartHeaderById(id).value();
                QCOMPARE(header.lastError.value_or(QString()), error);
                // The status must stay pending, or the next upload would not pick the cart up
                // again; the failure shows only in lastError and the attempt time.
                QCOMPARE(header.status, QStringLiteral("phone_order_pending"));
                QVERIFY(header.syncAttemptedAt.has_value());
            }
        }
        QCOMPARE(f.sync.lastError().has_value(), !accepted);
    }

    // Nothing pending without screen updates leaves the last failure as it was.
    void nothingPendingKeepsTheLastError() {
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        // Cutting the link makes the order sync fail, which leaves an error for the phone sync to
        // keep or replace. The link stays down for the rest of the test.
        f.links.current = {platform::LinkKind::none};
        await(f.sync.syncOfflineOrders());
        const auto before = f.sync.lastError();
        QVERIFY(before.has_value());
        QVERIFY(!await(f.sync.syncPhoneOrders(false)).has_value());
        QCOMPARE(f.sync.lastError(), before);
        // The link is still down, yet the message is about having nothing to send, so the check
        // for pending carts comes before any complaint about the connection.
        QVERIFY(!await(f.sync.syncPhoneOrders(true)).has_value());
        QCOMPARE(f.sync.lastError(),
                 std::optional<QString>(QStringLiteral("No pending phone orders to sync.")));
    }
};

// Each row fills the database and sets the replies for one scenario, calls the logout check once,
// then compares the result with what is left in the database and what reached the back end.
class SyncBeforeLogoutTest : public QObject {
    Q_OBJECT
private slots:
    void logoutDecision_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("attempted");
        QTest::addColumn<QString>("message");
        const QString splitRest = QStringLiteral(
            " with split payments in progress. Please complete or cancel them before logging out.");
        // Split carts count as attempted although nothing is sent. Both split rows also have a
        // queued order and no link, so getting this message shows that split carts are looked at
        // before the connection.
        QTest::newRow("one split cart")
            << "split1" << false << true << QStringLiteral("There is 1 order") + splitRest;
        QTest::newRow("two split carts")
            << "split2" << false << true << QStringLiteral("There are 2 orders") + splitRest;
        // Being offline does not block logout by itself; compare the next row, where one queued
        // order does.
        QTest::newRow("nothing pending, offline") << "nothing" << true << false << QString();
        QTest::newRow("pending, offline")
            << "offline" << false << true
            << QStringLiteral("No internet connection. Please sync pending orders or try again "
                              "when online.");
        QTest::newRow("phone carts only") << "phoneOnly" << true << true << QString();
        QTest::newRow("a phone cart sent unanswered beside one kept here")
            << "phoneAwaits" << true << true << QString();
        QTest::newRow("everything uploads") << "allGood" << true << true << QString();
        // The phone upload still runs after the orders fail, and its success does not hide the
        // orders' message.
        QTest::newRow("orders fail, phone succeeds")
            << "ordersFail" << false << true << QStringLiteral("Orders refused");
        // The back end turned the order away: it waits for the cashier, kept, and holds nothing
        // back.
        QTest::newRow("an order refused, phone succeeds")
            << "orderRefused" << true << true << QString();
        QTest::newRow("orders answered HTTP 409 with a code-1 body")
            << "ordersClientError" << false << true
            << QStringLiteral("Sync failed with status 409");
        QTest::newRow("phone orders answered HTTP 400 with a code-1 body")
            << "phoneClientError" << false << true
            << QStringLiteral("Phone order sync failed with status 400");
        // The orders get a code-2 reply here, which does not hold logout back on its own, as the
        // refused-order row shows. The message is therefore the phone upload's.
        QTest::newRow("both fail")
            << "bothFail" << false << true << QStringLiteral("Phone refused");
        QTest::newRow("all payloads unreadable")
            << "allBad" << false << true << QStringLiteral("No offline orders to sync.");
        QTest::newRow("one unreadable among three")
            << "oneBad" << false << true
            << QStringLiteral("Could not sync pending orders. Please try again.");
    }
    void logoutDecision() {
        QFETCH(QString, scenario);
        QFETCH(bool, success);
        QFETCH(bool, attempted);
        QFETCH(QString, message);
        SyncFixture f;
        const FakeReply ordersOk = FakeReply::envelope(1, QStringLiteral("ok"));
        const FakeReply phoneOk = FakeReply::envelope(1, QStringLiteral("ok"));
        // Both uploads are accepted unless a scenario below sets another reply for the same path.
        f.backend.setReply("POST", kOrdersPath, ordersOk);
        f.backend.setReply("POST", kPhonePath, phoneOk);
        if (scenario.startsWith(QLatin1String("split"))) {
            saveSplitCart(QStringLiteral("s1"));
            if (scenario == QLatin1String("split2"))
                saveSplitCart(QStringLiteral("s2"));
            queueOrder(QStringLiteral("a"));
            f.links.current = {platform::LinkKind::none};
        } else if (scenario == QLatin1String("nothing")) {
            f.links.current = {platform::LinkKind::none};
        } else if (scenario == QLatin1String("offline")) {
            queueOrder(QStringLiteral("a"));
            f.links.current = {platform::LinkKind::none};
        } else if (scenario == QLatin1String("phoneOnly")) {
            savePhoneCart(QStringLiteral("p1"));
        } else if (scenario == QLatin1String("phoneAwaits")) {
            savePhoneCart(QStringLiteral("p1"));
            savePhoneCart(QStringLiteral("p2"));
            // Gives p2 the order id of an earlier upload, as if its answer never arrived. p1 has
            // none, so the two carts can be told apart in the request body.
            LocalDatabase::CartHeaderMeta sent;
            sent.linkedLocalOrderId = QStringLiteral("order-sent-2");
            LocalDatabase::updateCartHeaderMeta(QStringLiteral("p2"), sent);
        } else if (scenario == QLatin1String("allGood")) {
            queueOrder(QStringLiteral("a"));
            savePhoneCart(QStringLiteral("p1"));
        } else if (scenario == QLatin1String("ordersFail")) {
            queueOrder(QStringLiteral("a"));
            savePhoneCart(QStringLiteral("p1"));
            FakeReply failed = FakeReply::envelope(0, QStringLiteral("Orders refused"));
            // The body's own message is expected for this 500, whereas the 4xx rows, whose body
            // says "ok", expect a text built from the status.
            failed.status = 500;
            f.backend.setReply("POST", kOrdersPath, failed);
        } else if (scenario == QLatin1String("orderRefused")) {
            queueOrder(QStringLiteral("a"));
            savePhoneCart(QStringLiteral("p1"));
            f.backend.setReply("POST", kOrdersPath,
                               FakeReply::envelope(2, QStringLiteral("Voucher expired")));
        } else if (scenario.endsWith(QLatin1String("ClientError"))) {
            queueOrder(QStringLiteral("a"));
            savePhoneCart(QStringLiteral("p1"));
            // One branch serves two scenarios: "ordersClientError" puts 409 on the orders path,
            // "phoneClientError" puts 400 on the phone path. The other path keeps its accepting
            // reply.
            const bool orders = scenario.startsWith(QLatin1String("orders"));
            FakeReply clientError = FakeReply::envelope(1, QStringLiteral("ok"));
            clientError.status = orders ? 409 : 400;
            f.backend.setReply("POST", orders ? kOrdersPath : kPhonePath, clientError);
        } else if (scenario == QLatin1String("bothFail")) {
            queueOrder(QStringLiteral("a"));
            savePhoneCart(QStringLiteral("p1"));
            f.backend.setReply("POST", kOrdersPath,
                               FakeReply::envelope(2, QStringLiteral("Orders refused")));
            f.backend.setReply("POST", kPhonePath,
                               FakeReply::envelope(2, QStringLiteral("Phone refused")));
        } else if (scenario == QLatin1String("allBad")) {
            queueOrder(QStringLiteral("x"), brokenPayload(QStringLiteral("x")));
            queueOrder(QStringLiteral("y"), brokenPayload(QStringLiteral("y")));
        } else if (scenario == QLatin1String("oneBad")) {
            for (const QString& id :
                 {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
                queueOrder(id);
            // Three good orders go up and this one cannot, so the upload itself succeeds while an
            // order is still pending.
            queueOrder(QStringLiteral("x"), brokenPayload(QStringLiteral("x")));
        }

        const SyncBeforeLogoutResult result = await(f.sync.syncAllPendingBeforeLogout());
        QCOMPARE(result.success, success);
        QCOMPARE(result.attempted, attempted);
        // A missing message and an empty one compare equal here, so rows without a message do not
        // tell them apart.
        QCOMPARE(result.message.value_or(QString()), message);
        // Checked for every row, so the early exits, such as split carts or no connection, must
        // also leave the busy flag cleared.
        QVERIFY(!f.sync.isSyncing());

        if (scenario == QLatin1String("phoneOnly"))
            QVERIFY(f.backend.requestsTo(kOrdersPath).isEmpty());
        if (scenario == QLatin1String("phoneAwaits")) {
            // Both went in one upload, the one sent before under the id that went out then.
            const auto uploads = f.backend.requestsTo(kPhonePath);
            QCOMPARE(uploads.size(), 1);
            const auto body = uploads.first().jsonBody();
            QStringList ids;
            for (const auto& order : body["orders"])
                ids << QString::fromStdString(order["local_order_id"].get<std::string>());
            QCOMPARE(ids.size(), 2);
            // Reusing the earlier id lets the same order be recognised when it is sent again; a
            // fresh id would make it look like a second order.
            QVERIFY(ids.contains(QStringLiteral("order-sent-2")));
            QVERIFY(!cartExists(QStringLiteral("p1")) && !cartExists(QStringLiteral("p2")));
        }
        if (scenario == QLatin1String("ordersClientError")) {
            // The code-1 body must not mark the order as synced when the status is 409, and the
            // phone cart still goes up.
            QVERIFY(!row("a").synced);
            QVERIFY(!cartExists(QStringLiteral("p1")));
        }
        if (scenario == QLatin1String("phoneClientError")) {
            QVERIFY(cartExists(QStringLiteral("p1")));
            QVERIFY(LocalDatabase::hasPendingPhoneOrders());
        }
        if (scenario == QLatin1String("ordersFail")) {
            QVERIFY(LocalDatabase::hasPendingOrders());
            QVERIFY(!cartExists(QStringLiteral("p1")));
        }
        if (scenario == QLatin1String("orderRefused")) {
            // The row stays in the database but no longer counts as pending, which is why logout
            // may go ahead.
            QCOMPARE(row("a").status, QStringLiteral("refused"));
            QVERIFY(!LocalDatabase::hasPendingOrders());
            QVERIFY(!cartExists(QStringLiteral("p1")));
        }
        if (scenario == QLatin1String("oneBad")) {
            // One unreadable order must not stop the readable ones from being sent and marked.
            QVERIFY(row("a").synced && row("b").synced && row("c").synced);
            QVERIFY(!row("x").synced);
        }
        // These outcomes are decided from local data and the link state alone, so not a single
        // request of any kind may go out.
        if (scenario.startsWith(QLatin1String("split")) || scenario == QLatin1String("offline") ||
            scenario == QLatin1String("nothing"))
            QVERIFY(f.backend.requests().isEmpty());
        // A refusal keeps every pending order for the next try.
        if (!success && attempted && scenario != QLatin1String("ordersFail"))
            QVERIFY(LocalDatabase::hasPendingOrders() || LocalDatabase::hasPendingPhoneOrders());
    }
};

// Both classes are declared in a .cpp file with Q_OBJECT, so the .moc include at the end has to
// stay: it brings in the meta-object code through which QTest finds the slots.
POS_TEST_CLASS(PhoneOrderUploadTest)
POS_TEST_CLASS(SyncBeforeLogoutTest)

#include "tst_phone_and_logout.moc"
