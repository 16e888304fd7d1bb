// The offline orders list over a real SQLite file and the view of one stored order.
#include "sync_fixture.h"

#include "all_pairs.h"
#include "test_registry.h"

#include "providers/offline_orders/offline_orders_provider.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>
#include <QTest>

using namespace synctest;

namespace {

db::Order storedRow(const Json& payload, const QString& totalWithTax, bool synced = false,
                    const QString& status = QStringLiteral("queued")) {
    db::Order order;
    order.orderId = QStringLiteral("local_1");
    order.localOrderId = QStringLiteral("1");
    order.orderNumber = QStringLiteral("offline-1");
    order.status = status;
    order.totalWTax = totalWithTax;
    order.synced = synced;
    order.orderDataJson = payload;
    return order;
}

} // namespace

class OfflineOrderViewTest : public QObject {
    Q_OBJECT
private slots:
    void amountAndCurrency_data() {
        QTest::addColumn<Json>("payload");
        QTest::addColumn<QString>("totalWithTax");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("number in text") << Json{{"grand_total", "12.50"}} << "" << 12.5 << "12.50";
        QTest::newRow("character reference first")
            << Json{{"grand_total", "&#36;12.50"}, {"currency_sign", "$"}} << "" << 12.5
            << "$ 12.50";
        QTest::newRow("no digits falls back to the row, not to total")
            << Json{{"grand_total", "n/a"}, {"total", "99"}} << "NZD 7.25" << 7.25 << "NZD 7.25";
        QTest::newRow("nothing readable") << Json::object() << "" << 0.0 << "0.00";
        QTest::newRow("empty sign, answer's subtotal")
            << Json{{"currency_sign", ""},
                    {"server_response",
                     {{"details",
                       {{"order_detail", {{"total_details", {{"subtotal", "&#36;;10.00"}}}}}}}}},
                    {"total", 10}}
            << "" << 10.0 << "&#36; 10.00";
        QTest::newRow("details a list")
            << Json{{"server_response", {{"details", Json::array()}, {"currency_code", "EUR"}}},
                    {"total", 3}}
            << "" << 3.0 << "EUR 3.00";
    }
    void amountAndCurrency() {
        QFETCH(Json, payload);
        QFETCH(QString, totalWithTax);
        QFETCH(double, amount);
        QFETCH(QString, formatted);
        const auto view = model::OfflineOrderViewModel::fromOrder(storedRow(payload, totalWithTax));
        QCOMPARE(view.amount, amount);
        QCOMPARE(view.formattedTotal(), formatted);
    }

    void statusLabel_data() {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("QUEUED") << false << "QUEUED"
                                << "Queued";
        QTest::newRow("pending") << false << "pending"
                                 << "Pending";
        QTest::newRow("synced") << true << "queued"
                                << "Synced";
    }
    void statusLabel() {
        QFETCH(bool, synced);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(
            model::OfflineOrderViewModel::fromOrder(storedRow(Json::object(), "", synced, status))
                .statusLabel(),
            label);
    }
};

class OfflineOrdersProviderTest : public QObject {
    Q_OBJECT
private slots:
    // Nothing is loaded before the first initialize; then the list follows the table.
    void followsTheTableOnceInitialised() {
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        OfflineOrdersProvider orders;
        QCOMPARE(orders.syncFilter(), OfflineOrderSyncFilter::pending);
        QVERIFY(orders.pendingOrders().isEmpty());
        orders.initialize();
        QCOMPARE(orders.pendingOrders().size(), 1);
        queueOrder(QStringLiteral("b"));
        QTRY_COMPARE(orders.orders().size(), 2);
        QCOMPARE(orders.buildPendingSyncPayload().size(), 2);
    }

    // Each write through the storage reaches the followed list: a changed order reads anew, a
    // synced or deleted one leaves it, and the list then equals one loaded afresh.
    void followsEachWrite_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("listed"); // local id and total of each entry, in order
        QTest::newRow("a total changed") << "total" << QStringList{"b 12.50", "a 30.25"};
        QTest::newRow("one synced") << "synced" << QStringList{"b 12.50"};
        QTest::newRow("all deleted") << "deleted" << QStringList{};
        QTest::newRow("one added") << "added" << QStringList{"c 12.50", "b 12.50", "a 12.50"};
    }
    void followsEachWrite() {
        QFETCH(QString, write);
        QFETCH(QStringList, listed);
        SyncFixture f;
        queueOrder(QStringLiteral("a"));
        queueOrder(QStringLiteral("b"));
        LocalDatabase::database().executor().sqlite().exec(
            "UPDATE orders SET created_at = created_at + 60 WHERE local_order_id = 'b'");
        OfflineOrdersProvider orders;
        orders.initialize();
        QCOMPARE(orders.orders().size(), 2);
        QSignalSpy changed(&orders, &OfflineOrdersProvider::changed);
        if (write == QLatin1String("total")) {
            Json payload = orderPayload(QStringLiteral("a"));
            payload["grand_total"] = "30.25";
            queueOrder(QStringLiteral("a"), payload);
        } else if (write == QLatin1String("synced")) {
            LocalDatabase::markOrderSynced(QStringLiteral("a"), QStringLiteral("77"),
                                           orderPayload(QStringLiteral("a")),
                                           QStringLiteral("9001"));
        } else if (write == QLatin1String("deleted")) {
            LocalDatabase::deleteAllOrders();
        } else {
            queueOrder(QStringLiteral("c"));
            LocalDatabase::database().executor().sqlite().exec(
                "UPDATE orders SET created_at = created_at + 120 WHERE local_order_id = 'c'");
        }
        QTRY_VERIFY(changed.count() > 0);
        const auto rows = [](const QList<model::OfflineOrderViewModel>& list) {
            QStringList out;
            for (const model::OfflineOrderViewModel& order : list)
                out << order.localOrderId + QLatin1Char(' ') +
                           QString::number(order.amount, 'f', 2);
            return out;
        };
        QCOMPARE(rows(orders.orders()), listed);
        OfflineOrdersProvider fresh;
        fresh.initialize();
        QCOMPARE(rows(orders.orders()), rows(fresh.orders()));
    }

    void filtersAndSearch() {
        SyncFixture f;
        queueOrder(QStringLiteral("a1"));
        Json broken = orderPayload(QStringLiteral("zz"));
        broken["items"] = "bad";
        queueOrder(QStringLiteral("zz"), broken);
        OfflineOrdersProvider orders;
        orders.initialize();
        QSignalSpy changed(&orders, &OfflineOrdersProvider::changed);
        orders.setSyncFilter(OfflineOrderSyncFilter::pending);
        QCOMPARE(changed.count(), 0);
        orders.setDateRange(std::nullopt);
        QVERIFY(changed.count() > 0);

        orders.setSearchQuery(QStringLiteral("  OFFLINE-A "));
        QCOMPARE(orders.searchQuery(), QStringLiteral("OFFLINE-A"));
        QCOMPARE(orders.orders().size(), 1);
        QCOMPARE(orders.pendingOrders().size(), 2);
        // The unreadable copy is left out of the upload list without a word.
        QCOMPARE(orders.buildPendingSyncPayload().size(), 1);

        orders.setSyncFilter(OfflineOrderSyncFilter::synced);
        QVERIFY(orders.pendingOrders().isEmpty());
    }

    // A kept cart whose sale was tried again as a new attempt: its earlier orders, made by the
    // back end (a card page that ended unpaid, a first order made and then tried again), are
    // done with; only the attempt the cart links can still be its sale's. The pending list shows
    // that one while it waits (unsent, unanswered, or made with its sale kept unfinished), and
    // the sign-out holds back over it alone.
    void onlyTheCartsLinkedAttemptWaits_data() {
        // Whether the made attempt waits hangs on all three of its link, its cart and its method.
        testsupport::strongerRows(
            {{"earlier", {"one made", "two made"}},
             {"linked", {"made and unpaid", "in doubt", "queued offline", "none"}},
             {"cart",
              {"lines kept", "emptied", "phone order paid from the till",
               "phone order kept to send"}},
             {"created", {"earlier first", "earlier last"}},
             {"method", {"card", "cash"}}},
            {3, {"linked", "cart", "method"}});
    }
    void onlyTheCartsLinkedAttemptWaits() {
        QFETCH(testsupport::PairCase, row);
        SyncFixture f;
        const QString cart = QStringLiteral("sale-1");
        const QString attempt = QStringLiteral("attempt-3");
        QStringList earlier{QStringLiteral("attempt-1")};
        if (row.is("earlier", "two made"))
            earlier << QStringLiteral("attempt-2");
        int serverId = 900;
        // Only a card order the back end made waits for its page; a cash one is paid.
        const bool card = row.is("method", "card");
        const auto sent = [card, &cart](const QString& id) {
            Json payload = orderPayload(id);
            payload["payment_provider"] = card ? "windcave" : "cash";
            payload["local_cart_id"] = cart.toStdString();
            return payload;
        };
        const auto made = [&serverId, &sent](const QString& id) {
            ++serverId;
            LocalDatabase::markOrderSynced(id, QStringLiteral("S-%1").arg(serverId), sent(id),
                                           QString::number(serverId));
        };
        for (const QString& id : earlier) {
            queueOrder(id, sent(id), cart);
            made(id);
        }
        const bool linked = !row.is("linked", "none");
        if (linked) {
            queueOrder(attempt, sent(attempt), cart);
            if (row.is("linked", "made and unpaid"))
                made(attempt);
        }
        // The clock may have gone back between the attempts: the last one stored first.
        const int shift = row.is("created", "earlier last") ? 60 : -60;
        for (const QString& id : earlier)
            LocalDatabase::database().executor().sqlite().exec(
                QStringLiteral("UPDATE orders SET created_at = created_at + %1 WHERE "
                               "local_order_id = '%2'")
                    .arg(shift)
                    .arg(id)
                    .toStdString());

        model::CartHeaderSnapshot header;
        header.localCartId = cart;
        // A phone order kept to be sent as one is that upload's, not a payment's.
        const bool keptToSend = row.is("cart", "phone order kept to send");
        header.status = keptToSend ? QStringLiteral("phone_order_pending") : QStringLiteral("active");
        header.isPhoneOrder = keptToSend || row.is("cart", "phone order paid from the till");
        header.orderCategory = header.isPhoneOrder ? QStringLiteral("phone") : QString();
        header.hasQueuedOrder = row.is("linked", "queued offline");
        QList<model::CartItem> lines;
        if (!row.is("cart", "emptied"))
            lines << flatWhiteLine();
        header.itemCount = lines.size();
        LocalDatabase::saveCartSnapshot(header, lines);
        LocalDatabase::CartHeaderMeta meta;
        meta.linkedLocalOrderId = linked ? attempt : QString();
        if (row.is("linked", "in doubt"))
            meta.lastError = QStringLiteral("HTTP 500");
        LocalDatabase::updateCartHeaderMeta(cart, meta);

        // What waits: an attempt not uploaded yet always; one the back end made only while its
        // sale is kept unfinished here (a phone order paid from the till is such a sale).
        const bool madeAndKept = row.is("linked", "made and unpaid") &&
                                 (row.is("cart", "lines kept") ||
                                  row.is("cart", "phone order paid from the till")) &&
                                 card;
        QStringList waiting;
        if (linked && (!row.is("linked", "made and unpaid") || madeAndKept))
            waiting << attempt;
        OfflineOrdersProvider orders;
        orders.initialize();
        QStringList listed;
        for (const model::OfflineOrderViewModel& order : orders.orders())
            listed << order.localOrderId;
        QCOMPARE(listed, waiting);
        // What the list says of the linked attempt: only a card order made waits for payment.
        if (const auto row = LocalDatabase::database().ordersDao().getOrderByLocalOrderId(attempt);
            row && row->synced)
            QCOMPARE(model::OfflineOrderViewModel::fromOrder(*row).statusLabel(),
                     madeAndKept ? QStringLiteral("Awaiting payment") : QStringLiteral("Synced"));
        QStringList unpaid;
        for (const db::Order& order : LocalDatabase::getMadeUnpaidOrders())
            unpaid << order.localOrderId.value_or(QString());
        QCOMPARE(unpaid, madeAndKept ? QStringList{attempt} : QStringList{});
    }
};

POS_TEST_CLASS(OfflineOrderViewTest)
POS_TEST_CLASS(OfflineOrdersProviderTest)

#include "tst_offline_orders.moc"
