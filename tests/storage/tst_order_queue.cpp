/*
 * Exercises the local order queue: queueing a snapshot, recording an upload attempt, marking an
 * order synced, filtering, watching and deleting. A test builds its input with order(), passes it
 * to LocalDatabase, and then reads the row back with stored() or counts rows with plain SQL, so
 * its checks see the table and not the caller's object. Each test constructs its own
 * StorageFixture before it touches LocalDatabase, and the expected counts rely on the orders table
 * being empty at that point.
 */
#include "database/daos/orders_dao.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using storagetest::StorageFixture;

namespace {

// Only the local id varies, so a test changes just the fields it is about. orderNumber is left
// unset, which lets the number fall back to the payload or to the offline- form.
LocalDatabase::OrderSnapshot order(const QString& localOrderId) {
    LocalDatabase::OrderSnapshot o;
    o.currencySign = QStringLiteral("$");
    o.customer = QStringLiteral("Ann");
    o.localCartId = QStringLiteral("cart-1");
    o.localOrderId = localOrderId;
    o.orderCategory = QStringLiteral("takeaway");
    o.orderType = QStringLiteral("takeaway");
    // The payload holds no ids and no currency sign, so finding them in the stored JSON shows that
    // the save put them there.
    o.payload = {{"items", model::Json::array()}, {"total", "12.50"}};
    o.status = QStringLiteral("queued");
    o.totalWithTax = QStringLiteral("12.50");
    return o;
}

// A missing row becomes an exception, so a test stops here instead of dereferencing an empty
// result. The row is a copy of the state at the time of the call; a before and after comparison
// needs two calls.
db::Order stored(const QString& localOrderId) {
    const auto row = LocalDatabase::database().ordersDao().getOrderByLocalOrderId(localOrderId);
    if (!row)
        throw std::runtime_error("order not stored");
    return *row;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Because the Q_OBJECT class is defined in a source file, its .moc file has
// to be included after it.
class TestOrderQueue : public QObject {
    Q_OBJECT
private slots:
    // The rows fix how the number is chosen: a given number wins, then the payload's order_number,
    // then offline- plus the local id. With local id 17 and payload number 512 the result is 512,
    // but with 88 given as well it is 88.
    void queuedOrderIdsAndNumbers_data() {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("payloadNumber"); // JSON text, "" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing known") << std::optional<QString>() << ""
                                       << "offline-17";
        QTest::newRow("payload number") << std::optional<QString>() << "512"
                                        << "512";
        // The inner quotes belong to the JSON text. It parses to a string, and the stored number
        // is its content without the quotes.
        QTest::newRow("payload text") << std::optional<QString>() << "\"A-9\""
                                      << "A-9";
        // A JSON null is a key without a number in it, and the fallback is taken as if the key
        // were not there.
        QTest::newRow("payload null") << std::optional<QString>() << "null"
                                      << "offline-17";
        QTest::newRow("given") << std::optional<QString>("88") << "512"
                               << "88";
        // The optional column keeps an empty number apart from no number: an empty one that was
        // given is stored as it is and starts no fallback.
        QTest::newRow("given empty stays empty") << std::optional<QString>("") << ""
                                                 << "";
    }
    void queuedOrderIdsAndNumbers() {
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, payloadNumber);
        StorageFixture f;
        LocalDatabase::OrderSnapshot o = order("17");
        o.orderNumber = given;
        // An empty text is not JSON, so the rows without a payload number skip the parse and leave
        // the key out altogether.
        if (!payloadNumber.isEmpty())
            o.payload["order_number"] = model::Json::parse(payloadNumber.toStdString());
        LocalDatabase::saveOrUpdateOrderSnapshot(o);
        const db::Order row = stored("17");
        // local_ plus the local id stands in until markOrderSynced brings another id.
        QCOMPARE(row.orderId, QStringLiteral("local_17"));
        QTEST(row.orderNumber, "expected");
        QVERIFY(!row.synced);
        QCOMPARE(row.status, QStringLiteral("queued"));
        QCOMPARE(row.orderDataJson.at("local_order_id"), model::Json("17"));
        QCOMPARE(row.orderDataJson.at("local_cart_id"), model::Json("cart-1"));
        QCOMPARE(row.orderDataJson.at("currency_sign"), model::Json("$"));
        QVERIFY(!o.payload.contains("local_order_id")); // the caller's payload is not changed
    }

    void emptyCartIdAndSignStayOutOfThePayload() {
        StorageFixture f;
        LocalDatabase::OrderSnapshot o = order("5");
        o.localCartId.clear();
        o.currencySign.clear();
        LocalDatabase::saveOrUpdateOrderSnapshot(o);
        const db::Order row = stored("5");
        // The column is expected to hold an empty text, not nullopt, although the JSON leaves the
        // key out.
        QCOMPARE(row.localCartId, std::optional<QString>(QString()));
        QVERIFY(!row.orderDataJson.contains("local_cart_id"));
        QVERIFY(!row.orderDataJson.contains("currency_sign"));
    }

    void queueingAgainRewritesAndWaitsAgain() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("9"));
        // Gives the row an attempt time, so the later comparison shows that queueing again leaves
        // a real value alone.
        LocalDatabase::recordOrderSyncAttempt("9", {{"last_error", "timeout"}});
        const db::Order first = stored("9");
        LocalDatabase::OrderSnapshot again = order("9");
        again.totalWithTax = QStringLiteral("20.00");
        again.status = QStringLiteral("pending");
        LocalDatabase::saveOrUpdateOrderSnapshot(again);
        const db::Order second = stored("9");
        QCOMPARE(f.number("SELECT COUNT(*) FROM orders"), 1);
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.createdAt, first.createdAt);
        QCOMPARE(second.totalWTax, QStringLiteral("20.00"));
        QCOMPARE(second.status, QStringLiteral("pending"));
        QCOMPARE(second.syncAttemptedAt, first.syncAttemptedAt); // not written by a queueing
        QVERIFY(!second.synced);
    }

    // Recording an uploaded order again must not make it wait again: the next sync would upload
    // it a second time.
    void savingASyncedOrderAgainKeepsItSynced() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("21"));
        LocalDatabase::markOrderSynced("21", QStringLiteral("1001"), {{"server_response", "ok"}},
                                       QStringLiteral("S-1001"));
        // This snapshot says queued again and has no order number. The row must still keep synced,
        // S-1001 and 1001, while the total changes from 12.50 to 30.00.
        LocalDatabase::OrderSnapshot again = order("21");
        again.totalWithTax = QStringLiteral("30.00");
        LocalDatabase::saveOrUpdateOrderSnapshot(again);
        const db::Order row = stored("21");
        QVERIFY(row.synced);
        QCOMPARE(row.status, QStringLiteral("synced"));
        QCOMPARE(row.orderId, QStringLiteral("S-1001"));
        QCOMPARE(row.orderNumber, QStringLiteral("1001"));
        QCOMPARE(row.totalWTax, QStringLiteral("30.00"));
        QCOMPARE(LocalDatabase::getPendingOrderCount(), 0);
    }

    // Two orders may not end up with the same order id. Order a already holds S-7, so b keeps
    // local_b, but the rest of the update still applies. If the clash made the whole update fail,
    // b would stay pending and wait for another upload.
    void markSyncedWithAnIdAnotherOrderHoldsKeepsItsOwnId() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("a"));
        LocalDatabase::saveOrUpdateOrderSnapshot(order("b"));
        LocalDatabase::markOrderSynced("a", QStringLiteral("7"), {{"r", 1}}, QStringLiteral("S-7"));
        LocalDatabase::markOrderSynced("b", QStringLiteral("8"), {{"r", 2}}, QStringLiteral("S-7"));
        const db::Order b = stored("b");
        QCOMPARE(b.orderId, QStringLiteral("local_b"));
        QVERIFY(b.synced);
        QCOMPARE(b.status, QStringLiteral("synced"));
        QCOMPARE(b.orderNumber, QStringLiteral("8"));
        QVERIFY(b.syncedAt.has_value());
        // The response replaces the stored payload whole; the items and total saved with the order
        // are no longer in it.
        QCOMPARE(b.orderDataJson, model::Json({{"r", 2}}));
        QCOMPARE(stored("a").orderId, QStringLiteral("S-7"));
    }

    // Two orders are marked without an id, because storing the empty id would give both the same
    // one. A missing number likewise leaves offline-x in place.
    void markSyncedWithoutABackEndIdKeepsTheLocalId() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("x"));
        LocalDatabase::saveOrUpdateOrderSnapshot(order("y"));
        LocalDatabase::markOrderSynced("x", std::nullopt, {}, QString());
        LocalDatabase::markOrderSynced("y", std::nullopt, {}, QString());
        QCOMPARE(stored("x").orderId, QStringLiteral("local_x"));
        QCOMPARE(stored("y").orderId, QStringLiteral("local_y"));
        QCOMPARE(stored("x").orderNumber, QStringLiteral("offline-x"));
        QVERIFY(stored("y").synced);
    }

    void recordingAnAttemptKeepsTheState() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("r"));
        LocalDatabase::recordOrderSyncAttempt("r", {{"last_error", "HTTP 500"}});
        const db::Order row = stored("r");
        QVERIFY(row.syncAttemptedAt.has_value());
        QVERIFY(!row.synced);
        QCOMPARE(row.status, QStringLiteral("queued"));
        // The data passed with an attempt also replaces the order's JSON instead of being merged
        // into it.
        QCOMPARE(row.orderDataJson, model::Json({{"last_error", "HTTP 500"}}));
        LocalDatabase::recordOrderSyncAttempt("nobody", {}); // no row: nothing, no failure
    }

    void filtersAndCounts() {
        StorageFixture f;
        QCOMPARE(LocalDatabase::getPendingOrderCount(), 0);
        QVERIFY(!LocalDatabase::hasPendingOrders());
        for (const char* id : {"o1", "o2", "o3"})
            LocalDatabase::saveOrUpdateOrderSnapshot(order(id));
        LocalDatabase::markOrderSynced("o2", std::nullopt, {}, "S-2");
        // Orders saved in quick succession could share a creation time, so the times are set by
        // hand, in seconds since the epoch, to make the newest-first order certain.
        f.exec("UPDATE orders SET created_at = 1000 WHERE local_order_id = 'o1'");
        f.exec("UPDATE orders SET created_at = 2000 WHERE local_order_id = 'o2'");
        f.exec("UPDATE orders SET created_at = 3000 WHERE local_order_id = 'o3'");
        QCOMPARE(LocalDatabase::getPendingOrderCount(), 2);
        QVERIFY(LocalDatabase::hasPendingOrders());

        // Reduces the rows to their local ids in list order, so one comparison covers both which
        // rows came back and how they are sorted.
        auto ids = [](const QList<db::Order>& rows) {
            QStringList out;
            for (const db::Order& r : rows)
                out << r.localOrderId.value_or("?");
            return out;
        };
        QCOMPARE(ids(LocalDatabase::getLocalOrders(std::nullopt)), QStringList({"o3", "o2", "o1"}));
        QCOMPARE(ids(LocalDatabase::getLocalOrders(false)), QStringList({"o3", "o1"}));
        const QDateTime second = QDateTime::fromSecsSinceEpoch(2000);
        // Both ends of the range are 2000 and o2 is still found, so the bounds are inclusive.
        QCOMPARE(ids(LocalDatabase::getLocalOrders(std::nullopt,
                                                   LocalDatabase::DateRange{second, second})),
                 QStringList({"o2"}));
        // The filters combine: 1500 to 3000 covers o2 and o3 by date, and o2 drops out because it
        // is synced.
        QCOMPARE(ids(LocalDatabase::getLocalOrders(
                     false, LocalDatabase::DateRange{QDateTime::fromSecsSinceEpoch(1500),
                                                     QDateTime::fromSecsSinceEpoch(3000)})),
                 QStringList({"o3"}));
    }

    void watchedOrdersFollowWrites() {
        StorageFixture f;
        const auto watch = LocalDatabase::watchLocalOrders(std::nullopt, false);
        QCOMPARE(watch->value().size(), 0);
        QSignalSpy changed(watch.get(), &db::QueryWatcher::changed);
        LocalDatabase::saveOrUpdateOrderSnapshot(order("w"));
        // QSignalSpy::wait runs the event loop and accepts only a signal that arrives during the
        // call. The check therefore relies on changed coming after the write has returned, not
        // from within it.
        QVERIFY(changed.wait(1000));
        QCOMPARE(watch->value().size(), 1);
        LocalDatabase::markOrderSynced("w", std::nullopt, {}, "S-w");
        QVERIFY(changed.wait(1000));
        // The watcher lists unsynced orders only, so marking w as synced takes it out again.
        QCOMPARE(watch->value().size(), 0);
    }

    // Orders that were never uploaded are not spared, so a caller that must not lose them has to
    // check for pending ones first.
    void deleteAllOrdersTakesWaitingOnesToo() {
        StorageFixture f;
        LocalDatabase::saveOrUpdateOrderSnapshot(order("d1"));
        LocalDatabase::deleteAllOrders();
        QCOMPARE(f.number("SELECT COUNT(*) FROM orders"), 0);
    }
};

POS_TEST_CLASS(TestOrderQueue)
#include "tst_order_queue.moc"
