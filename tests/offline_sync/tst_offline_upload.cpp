// The upload of queued orders against FakeBackend over HTTPS and a real SQLite file.
#include "sync_fixture.h"

#include "test_registry.h"

#include "database/daos/cart_dao.h"

#include <QSignalSpy>
#include <QTest>

using namespace synctest;
using testsupport::FakeReply;

namespace {

// Reads the header from the database on every call, so a check made after an upload sees what the
// upload wrote. A cart id without a stored header makes value() throw, so a test has to save the
// cart before asking for it.
db::CartHeaderData cart(const QString& cartId) {
    return LocalDatabase::database().cartDao().getCartHeaderById(cartId).value();
}

// The phone-order upload, then the offline one.
QCoro::Task<void> phoneThenOfflineUpload(OfflineSyncProvider* sync, bool* done) {
    // An empty list stands for every unsynced row: the same call with {} in the tests below
    // uploads whatever was queued. Both pointers are used after the awaits, so the provider and
    // the flag must outlive this coroutine.
    const QList<model::OfflineSyncOrderModel> everyUnsynced;
    // The result is dropped on purpose of order alone: the offline upload is not asked for until
    // the phone one has finished, and the flag is set after both.
    co_await sync->syncPhoneOrders(false);
    co_await sync->syncOfflineOrders(everyUnsynced);
    *done = true;
}

} // namespace

// Each test builds its own SyncFixture, scripts the back end's reply, queues rows and awaits the
// upload. It then compares up to three places that must agree: the provider's answer and last
// error, the stored order and cart, and the requests the back end recorded.
class OfflineOrderUploadTest : public QObject {
    Q_OBJECT
private slots:
    // The query holds the identity values of the batch's first order (the newest), each only
    // when not empty, in the fixed order; the POS key comes from the credential store at send
    // time and never into the stored copy.
    void queryFromTheFirstOrder() {
        SyncFixture f;
        // The two orders carry different device ids, so the query itself shows which of them its
        // values were taken from.
        Json older = orderPayload(QStringLiteral("a"), QStringLiteral("old-till_31"));
        queueOrder(QStringLiteral("a"), older);
        // Waiting 1100 ms moves the whole second on from any starting point: queued at 10.0 the
        // next order falls at 11.1, queued at 10.9 it falls at 12.0. With equal creation times the
        // newest order would not be defined.
        QTest::qWait(1100); // creation times in whole seconds: "b" is the newer one
        Json newer = orderPayload(QStringLiteral("b"), QStringLiteral("new-till_31"));
        // Stored as empty text, "lang" must be missing from the expected query below rather than
        // appear there without a value.
        newer["lang"] = "";
        queueOrder(QStringLiteral("b"), newer);
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"b", "a"})));

        const auto answer = await(f.sync.syncOfflineOrders());
        QVERIFY(answer.has_value());
        const auto request = f.backend.lastRequest();
        // Both device_id and device_uiid hold the newer order's device id. No old-till_31 may
        // appear, although that order travels in the same request.
        const testsupport::FakePairs expected{
            {"device_id", "new-till_31"},   {"device_uiid", "new-till_31"},
            {"device_platform", "windows"}, {"code_version", "2.3"},
            {"pos_keys", kPosKey},          {"merchant_id", "501"},
            {"pos_user_id", "31"}};
        QCOMPARE(request.query, expected);
        QCOMPARE(request.contentType, QByteArray("application/json"));
        const Json body = request.jsonBody();
        // Both orders go in one request, newest first, so index 0 is "b" and index 1 is "a".
        QCOMPARE(body["orders"].size(), std::size_t(2));
        QCOMPARE(body["orders"][0]["local_order_id"], Json("b"));
        // The key has to be filled in for the older order too, not just for the one that supplied
        // the query.
        QCOMPARE(body["orders"][1]["pos_keys"], Json(kPosKey.toStdString()));
        // The stored copy keeps the key out.
        QVERIFY(!row("a").orderDataJson.contains("pos_keys") ||
                row("a").orderDataJson["pos_keys"] == Json(""));
        // The request really carried the key, but the log may show it only as ***. Since
        // contains() on a string list matches a whole entry, the logged address must agree in
        // full, including the order of its parameters.
        const QStringList logged = LogCapture::captured();
        QVERIFY(
            logged.contains(QStringLiteral("uri: ") +
                            f.api.endpointUrl(QStringLiteral("/sync_offline_request")).toString() +
                            QStringLiteral("?device_id=new-till_31&device_uiid=new-till_31&"
                                           "device_platform=windows&code_version=2.3&"
                                           "pos_keys=***&merchant_id=501&pos_user_id=31")));
    }

    // Only the integer 1 and the text "1" count as acceptance. A missing code, other text or
    // another number is a refusal, whose reason is the answer's "msg", or the general sentence
    // when that is empty or null.
    void answerCodes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("error");
        QTest::newRow("code 1") << QByteArray(R"({"code":1,"msg":"ok","details":{}})") << true
                                << QString();
        QTest::newRow("code text 1")
            << QByteArray(R"({"code":"1","msg":"ok","details":{}})") << true << QString();
        QTest::newRow("code missing") << QByteArray(R"({"msg":"","details":{}})") << false
                                      << QStringLiteral("Unable to sync offline orders.");
        // JSON keeps 1.0 as a floating-point number, which is not taken as the integer 1, so this
        // answer refuses the order with its own message.
        QTest::newRow("code 1.0") << QByteArray(R"({"code":1.0,"msg":"Try later","details":{}})")
                                  << false << QStringLiteral("Try later");
        QTest::newRow("code abc") << QByteArray(R"({"code":"abc","msg":null})") << false
                                  << QStringLiteral("Unable to sync offline orders.");
        QTest::newRow("code 2") << QByteArray(R"({"code":2,"msg":"Shop closed"})") << false
                                << QStringLiteral("Shop closed");
    }
    // One order linked to one cart is sent, and the answer's code decides the state of both. In
    // every row of the table the call still returns an answer, because a refusal is a readable
    // reply and not a failed upload.
    void answerCodes() {
        QFETCH(QByteArray, body);
        QFETCH(bool, synced);
        QFETCH(QString, error);
        SyncFixture f;
        saveCart(QStringLiteral("cart-1"), {});
        queueOrder(QStringLiteral("a"), orderPayload(QStringLiteral("a")),
                   QStringLiteral("cart-1"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::raw(body, "application/json"));
        const auto answer = await(f.sync.syncOfflineOrders());
        QVERIFY(answer.has_value());
        QCOMPARE(row("a").synced, synced);
        // A refusal is the order's own: the run settled it, and the reason stays on the order.
        QCOMPARE(f.sync.lastError().value_or(QString()), QString());
        // The last response is kept for a refusal as well as for an acceptance.
        QCOMPARE(f.sync.lastResponse().has_value(), true);
        QCOMPARE(cart(QStringLiteral("cart-1")).status,
                 synced ? QStringLiteral("synced") : QStringLiteral("queued"));
        // Acceptance stores the back end's answer inside the order's own payload and leaves no
        // earlier error beside it.
        if (synced) {
            QVERIFY(row("a").orderDataJson.contains("server_response"));
            QVERIFY(!row("a").orderDataJson.contains("last_error"));
        } else {
            // The reason is stored twice, as the last error and as the refusal reason, and the
            // row's status becomes "refused" while its cart stays "queued".
            QCOMPARE(row("a").orderDataJson["last_error"], Json(error.toStdString()));
            QCOMPARE(row("a").orderDataJson["refused_reason"], Json(error.toStdString()));
            QCOMPARE(row("a").status, QStringLiteral("refused"));
            QVERIFY(row("a").syncAttemptedAt.has_value());
            // The notice may drop the reason's closing full stop, so the search does too: "Unable
            // to sync offline orders." is looked for without its last character, while "Try later"
            // is looked for whole.
            QCOMPARE(OfflineSyncProvider::refusedOrdersNotice().contains(
                         error.endsWith(QLatin1Char('.')) ? error.chopped(1) : error),
                     true);
            // It waits for the cashier, not for the next upload.
            QVERIFY(!LocalDatabase::hasPendingOrders());
            // Counted before the second upload, so that the comparison afterwards shows a refused
            // order caused no further request.
            const qsizetype sent =
                f.backend.requestsTo(QStringLiteral("/sync_offline_request")).size();
            QVERIFY(!await(f.sync.syncOfflineOrders()).has_value());
            QCOMPARE(f.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), sent);
        }
    }

    // No usable answer: the result is none, the failure text is recorded on every row and cart.
    void failuresWithoutAnAnswer_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        // Tells whether the call returns a parsed body, which is separate from success: an error
        // status with a JSON body still gives an answer, while unreadable text, a dropped
        // connection or a time-out gives none.
        QTest::addColumn<bool>("answered");
        QTest::newRow("200 unreadable")
            << FakeReply::raw("<html>oops</html>", "text/html")
            << QStringLiteral("Unexpected response while syncing offline orders.") << false;
        QTest::newRow("200 get not an object")
            << FakeReply::raw(R"({"code":1,"get":[1]})", "application/json")
            << QStringLiteral("Unexpected response while syncing offline orders.") << false;
        // For a server error the body's "msg" is the recorded reason. The plain-text 500 further
        // down has none, so its status number is used instead.
        QTest::newRow("500 with msg")
            << FakeReply::raw(R"({"code":0,"msg":"Database down"})", "application/json", 500)
            << QStringLiteral("Database down") << true;
        // A client error turned the batch away, whatever its body says: its "msg" is a success's
        // words, not the reason.
        for (const int status : {400, 404, 409}) {
            // The body claims success and names both queued orders, so a provider that looked at
            // the code before the HTTP status would wrongly mark them synced.
            FakeReply clientError =
                FakeReply::envelope(1, QStringLiteral("Synced"), okDetails({"a", "b"}));
            clientError.status = status;
            QTest::addRow("HTTP %d with a code-1 body", status)
                << clientError << QStringLiteral("Sync failed with status %1").arg(status) << true;
        }
        QTest::newRow("500 not json") << FakeReply::raw("Internal error", "text/plain", 500)
                                      << QStringLiteral("Sync failed with status 500") << false;
        QTest::newRow("dropped") << FakeReply::dropped()
                                 << QStringLiteral("Unable to connect to the server. Please check "
                                                   "your internet connection and try again.")
                                 << false;
        // The reply is held back for 3 s against the 300 ms limit set in the test, so the limit
        // runs out first. The text is the same as for a dropped connection.
        QTest::newRow("time-out")
            << FakeReply::envelope(1, QStringLiteral("late")).delayed(std::chrono::seconds(3))
            << QStringLiteral("Unable to connect to the server. Please check your internet "
                              "connection and try again.")
            << false;
    }
    void failuresWithoutAnAnswer() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(bool, answered);
        SyncFixture f;
        f.sync.setRequestTimeout(std::chrono::milliseconds(300));
        // The cart starts as "synced", so finding it "queued" at the end shows that the status was
        // really changed during the test.
        saveCart(QStringLiteral("cart-1"), {.status = QStringLiteral("synced")});
        queueOrder(QStringLiteral("a"), orderPayload(QStringLiteral("a")),
                   QStringLiteral("cart-1"));
        queueOrder(QStringLiteral("b"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"), reply);
        QSignalSpy changed(&f.sync, &OfflineSyncProvider::changed);
        const auto answer = await(f.sync.syncOfflineOrders());
        QCOMPARE(answer.has_value(), answered);
        QCOMPARE(f.sync.lastError().value_or(QString()), error);
        QVERIFY(!f.sync.isSyncing());
        // A whole failed run gives exactly two signals even though two rows and a cart are
        // rewritten, so listeners are not called once per order.
        QCOMPARE(changed.count(), 2);
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
            const db::Order stored = row(id);
            QVERIFY(!stored.synced);
            QCOMPARE(stored.orderDataJson["last_error"], Json(error.toStdString()));
            QVERIFY(stored.orderDataJson.contains("last_error_at"));
            QVERIFY(stored.syncAttemptedAt.has_value());
            // Holds even where a body was returned: the answer of a failed request is never stored
            // with the order as if it had been accepted.
            QVERIFY(!stored.orderDataJson.contains("server_response"));
        }
        const db::CartHeaderData header = cart(QStringLiteral("cart-1"));
        QCOMPARE(header.status, QStringLiteral("queued"));
        QVERIFY(header.hasQueuedOrder);
        QCOMPARE(header.lastError.value_or(QString()), error);
    }

    // The back end may name its ids in several shapes. Each row gives one shape of "details", the
    // number of orders sent, and the ids that order "a" must end up with.
    void serverIds_data() {
        QTest::addColumn<Json>("details");
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("orderNumber");
        // The order id is a JSON number here but is expected in the row as the text "88".
        const Json entry{{"local_order_id", "a"}, {"order_id", 88}, {"order_number", "N-88"}};
        QTest::newRow("orders") << Json{{"orders", Json::array({entry})}} << 2 << "88"
                                << "N-88";
        // An "orders" value that is not a list is passed over, and the entries are then found
        // under "synced_orders".
        QTest::newRow("synced_orders")
            << Json{{"orders", "not a list"}, {"synced_orders", Json::array({entry})}} << 2 << "88"
            << "N-88";
        // The first entry belongs to another local id, so the match has to be made by
        // local_order_id and not by position.
        QTest::newRow("results") << Json{{"results",
                                          Json::array({Json{{"local_order_id", "x"}}, entry})}}
                                 << 2 << "88"
                                 << "N-88";
        QTest::newRow("keyed by id") << Json{{"a", entry}} << 2 << "88"
                                     << "N-88";
        QTest::newRow("a list") << Json::array({entry}) << 2 << "88"
                                << "N-88";
        // With a single order in the batch, ids given without a local id can only be that order's,
        // so they are taken directly.
        QTest::newRow("own ids, one order")
            << Json{{"order_id", "91"}, {"order_number", "N-91"}} << 1 << "91"
            << "N-91";
        // Ids that name no order of a larger batch are no one's: each order is asked alone,
        // and its own answer names it.
        QTest::newRow("own ids, two orders")
            << Json{{"order_id", "91"}, {"order_number", "N-91"}} << 2 << "95"
            << "N-95";
        // Without any ids the order still becomes synced and keeps the local id and offline number
        // it was stored with.
        QTest::newRow("nothing") << Json(nullptr) << 1 << "local_a"
                                 << "offline-a";
    }
    void serverIds() {
        QFETCH(Json, details);
        QFETCH(int, batch);
        QFETCH(QString, orderId);
        QFETCH(QString, orderNumber);
        SyncFixture f;
        Json payload = orderPayload(QStringLiteral("a"));
        queueOrder(QStringLiteral("a"), payload);
        if (batch == 2)
            queueOrder(QStringLiteral("b"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), details));
        // Asked alone, the back end answers each order with its own ids.
        f.backend.setAnswerer(
            [batch](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                const Json body = r.jsonBody();
                // No value here means the reply set above is used, which covers batches of one and
                // the first request with both orders. Only a follow-up request holding a single
                // order out of two gets its own ids.
                if (batch != 2 || !body.is_object() || body["orders"].size() != 1)
                    return std::nullopt;
                // Different ids for the two orders expose a mix-up: "a" must end with 95. In the
                // rows where the batch answer already names "a", it must keep 88, so 95 there
                // would mean its ids were replaced.
                const bool a = body["orders"][0]["local_order_id"] == Json("a");
                return FakeReply::envelope(
                    1, QStringLiteral("ok"),
                    Json{{"order_id", a ? "95" : "96"}, {"order_number", a ? "N-95" : "N-96"}});
            });
        QVERIFY(await(f.sync.syncOfflineOrders()).has_value());
        QCOMPARE(row("a").orderId, orderId);
        QCOMPARE(row("a").orderNumber, orderNumber);
        QVERIFY(row("a").synced);
        QCOMPARE(row("a").status, QStringLiteral("synced"));
    }

    // A stored copy that does not read is never sent; its row is stamped, the others go.
    void unreadablePayloadIsStamped() {
        SyncFixture f;
        Json broken = orderPayload(QStringLiteral("bad"));
        // Text in place of the list makes this copy unreadable as an order, although it is still
        // valid JSON and can be stored.
        broken["items"] = "not a list";
        queueOrder(QStringLiteral("bad"), broken);
        queueOrder(QStringLiteral("good"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"good"})));
        QVERIFY(await(f.sync.syncOfflineOrders()).has_value());
        QCOMPARE(sentLocalIds(f.backend), QStringList{"good"});
        const db::Order stamped = row(QStringLiteral("bad"));
        QVERIFY(!stamped.synced);
        QVERIFY(stamped.syncAttemptedAt.has_value());
        // Only the prefix is compared, since the rest of the message is the parser's own wording.
        QVERIFY(QString::fromStdString(stamped.orderDataJson["last_error"].get<std::string>())
                    .startsWith(QStringLiteral("payload_parse_error: ")));
        QVERIFY(row(QStringLiteral("good")).synced);
    }

    // A caller's list that still names an order the back end holds never sends it again, nor
    // makes it wait again.
    void syncedRowsAreNeverSentAgain() {
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"a"})));
        // The list is built from the payload and not read from the table, so it knows nothing of
        // the row's state. Using it again after the first upload shows that the provider checks
        // the stored row before sending.
        const QList<model::OfflineSyncOrderModel> list{
            model::OfflineSyncOrderModel::fromJson(orderPayload(QStringLiteral("a")))};
        QVERIFY(await(f.sync.syncOfflineOrders(list)).has_value());
        // A refusal is set for the second call, so an order sent again by mistake would also leave
        // a "last_error" on its row.
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(2, QStringLiteral("refused")));
        QVERIFY(!await(f.sync.syncOfflineOrders(list)).has_value());
        QCOMPARE(f.sync.lastError(),
                 std::optional<QString>(QStringLiteral("No offline orders to sync.")));
        // The list covers the requests of both calls, so one "a" means that the second call sent
        // nothing.
        QCOMPARE(sentLocalIds(f.backend), QStringList{"a"});
        QVERIFY(row("a").synced);
        QVERIFY(!row("a").orderDataJson.contains("last_error"));
    }

    // A list with the same id twice sends it once; an id without a row sends nothing.
    void givenListDuplicatesAndUnknownRows() {
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"a"})));
        const auto a = model::OfflineSyncOrderModel::fromJson(orderPayload(QStringLiteral("a")));
        const auto ghost =
            model::OfflineSyncOrderModel::fromJson(orderPayload(QStringLiteral("ghost")));
        // The unknown id stands first to show that it does not stop the orders after it, and the
        // three entries shrink to one sent order.
        QVERIFY(await(f.sync.syncOfflineOrders({ghost, a, a})).has_value());
        QCOMPARE(sentLocalIds(f.backend), QStringList{"a"});
    }

    // Two uploads asked for at once: the second waits for the first and then finds nothing left.
    void twoCallsAtOnceNeverSendAnOrderTwice() {
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        queueOrder(QStringLiteral("b"));
        // The delay keeps the first request open while the second upload is started, which is the
        // overlap under test.
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"a", "b"}))
                               .delayed(std::chrono::milliseconds(400)));
        bool firstDone = false;
        bool secondDone = false;
        // A QCoro task starts running as soon as it is called, so the upload is already marked as
        // running on the next line, before the event loop has turned.
        auto first = testsupport::flagWhenDone(f.sync.syncOfflineOrders({}), &firstDone);
        QVERIFY(f.sync.isUploading());
        auto second = phoneThenOfflineUpload(&f.sync, &secondDone);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone, 10000);
        QStringList sent = sentLocalIds(f.backend);
        // Both rows may be created within the same second, so their order in the batch is not
        // relied on.
        sent.sort();
        QCOMPARE(sent, (QStringList{"a", "b"}));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
        // This error comes from the second upload, which ran after the first had marked both rows
        // synced.
        QCOMPARE(f.sync.lastError(),
                 std::optional<QString>(QStringLiteral("No offline orders to sync.")));
        QVERIFY(!f.sync.isUploading());
    }

    // The back end took the batch but marking it failed: every row stays unsynced together, and
    // none is given a failure of its own.
    void storageFailureAfterAcceptanceKeepsTheBatchUnsynced() {
        SyncFixture f;
        saveCart(QStringLiteral("cart-1"), {});
        queueOrder(QStringLiteral("a"), orderPayload(QStringLiteral("a")),
                   QStringLiteral("cart-1"));
        queueOrder(QStringLiteral("b"));
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"a", "b"})));
        // Throwing at this step imitates a storage error after the back end has accepted the
        // batch, while the rows are being marked.
        f.sync.setStepObserver([](OfflineSyncProvider::Step step) {
            if (step == OfflineSyncProvider::Step::InsideMarkSynced)
                throw std::runtime_error("disk I/O error");
        });
        QVERIFY(!await(f.sync.syncOfflineOrders()).has_value());
        QCOMPARE(f.sync.lastError().value_or(QString()),
                 QStringLiteral("Unexpected error while syncing offline orders: disk I/O error"));
        // Unlike a failed request, this error is kept on the provider alone. The rows carry
        // neither an error nor the answer, and since they are still unsynced a later upload can
        // pick them up.
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
            QVERIFY(!row(id).synced);
            QVERIFY(!row(id).orderDataJson.contains("last_error"));
            QVERIFY(!row(id).orderDataJson.contains("server_response"));
        }
        QCOMPARE(cart(QStringLiteral("cart-1")).status, QStringLiteral("queued"));
        QVERIFY(!cart(QStringLiteral("cart-1")).synced);
    }

    void nothingToUploadAndNoConnection() {
        SyncFixture f;
        f.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                           FakeReply::envelope(1, QStringLiteral("ok")));
        QVERIFY(!await(f.sync.syncOfflineOrders({}, false)).has_value());
        QCOMPARE(f.sync.lastError(),
                 std::optional<QString>(QStringLiteral("No offline orders to sync.")));
        // With no rows there is no request, so there is no response to keep either.
        QVERIFY(!f.sync.lastResponse().has_value());

        queueOrder(QStringLiteral("a"));
        // With an order now waiting, the missing link alone must stop the upload. The reason is
        // written on the row as well as on the provider.
        f.links.current = {platform::LinkKind::none};
        QVERIFY(!await(f.sync.syncOfflineOrders()).has_value());
        QCOMPARE(
            f.sync.lastError().value_or(QString()),
            QStringLiteral("No internet connection. Please check your network and try again."));
        QCOMPARE(row("a").orderDataJson["last_error"],
                 Json("No internet connection. Please check your network and try again."));
        // Checked once for both calls: neither the empty queue nor the missing link let a request
        // reach the back end.
        QVERIFY(f.backend.requests().isEmpty());
    }
};

POS_TEST_CLASS(OfflineOrderUploadTest)

#include "tst_offline_upload.moc"
