/*
 * Calls the demo back end's functions directly, with no network between. One test turns a
 * hand-built order into its detail answer and reads that back through the till's own model; the
 * other places orders through "/payNow_pos" and compares the ids that come back.
 */
#include "demo_orders.h"
#include "model/order_data_model.h"
#include "test_registry.h"

#include <QTest>
#include <QUuid>

// The demo back end's order routes answer in the forms the till reads.
class DemoOrdersTest : public QObject {
    Q_OBJECT
private slots:
    void orderDetailReads() {
        demobackend::DemoOnlineOrders::Order order;
        order.id = QStringLiteral("51001");
        order.number = QStringLiteral("1001");
        order.payment = QStringLiteral("cod");
        order.transType = QStringLiteral("dinein");
        demobackend::DemoOnlineOrders::Line line;
        line.itemId = QStringLiteral("1201");
        // The name carries an HTML entity through the conversion, though no check below looks at
        // it.
        line.name = QStringLiteral("Fish &amp; Chips");
        line.qty = QStringLiteral("1");
        line.unitPrice = 12.5;
        line.size = QStringLiteral("Regular");
        order.lines = {line};
        const model::OrderDataModel record =
            model::OrderDataModel::fromJson(demobackend::demoOrderDetail(order));
        QCOMPARE(record.orderData->orderNumber, QStringLiteral("1001"));
        // The order is given no total, so this one comes from its line: 1 x 12.5, written with two
        // decimals.
        QCOMPARE(record.data->totalWTax, QStringLiteral("12.50"));
        QCOMPARE(record.orderDetails.size(), 1);
    }

    void repeatedLocalOrderIdGetsTheSameOrder() {
        const demobackend::DemoMerchant merchant = demobackend::DemoMerchant::sample();
        const demobackend::DemoUser& cashier = merchant.users.first();
        // A fresh UUID cannot match an order placed earlier. Keep local_order_id last, because the
        // third request below replaces the last pair.
        const QList<std::pair<QString, QString>> query{
            {QStringLiteral("pos_keys"), cashier.posKey},
            {QStringLiteral("merchant_id"), merchant.merchantId},
            {QStringLiteral("total_w_tax"), QStringLiteral("9.5")},
            {QStringLiteral("local_order_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        const QByteArray body = "{\"items\":[{\"item_id\":\"1\"}]}";
        const auto first =
            demobackend::answerOrders(merchant, QStringLiteral("/payNow_pos"), query, body);
        const auto again =
            demobackend::answerOrders(merchant, QStringLiteral("/payNow_pos"), query, body);
        // QVERIFY leaves the test on failure, so the answers are not dereferenced below when
        // either is empty.
        QVERIFY(first && again);
        // Checked before the ids, since two identical refusals could otherwise compare as equal.
        QCOMPARE(first->body["code"], demobackend::Json(1));
        QCOMPARE(again->body["details"]["order_id"], first->body["details"]["order_id"]);
        // Only the local id differs from the first request, so a new order_id can only be due to
        // it.
        auto other = query;
        other.last().second = QStringLiteral("another");
        const auto second =
            demobackend::answerOrders(merchant, QStringLiteral("/payNow_pos"), other, body);
        QVERIFY(second->body["details"]["order_id"] != first->body["details"]["order_id"]);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp; without
// it the meta-object code is missing at link time.
POS_TEST_CLASS(DemoOrdersTest)
#include "tst_demo_orders.moc"
