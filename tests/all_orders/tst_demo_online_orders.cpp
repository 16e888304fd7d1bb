#include "all_orders_fixture.h"
#include "demo_online_orders.h"
#include "demo_sign_in.h"
#include "tls_material.h"

#include "escpos_decoder.h"
#include "providers/printer/order_layouts.h"
#include "test_registry.h"

#include <QTest>

using namespace allorderstest;

namespace {

// The demo back end's day, read through the provider as the till reads it.
struct DemoDay {
    demobackend::TlsMaterial tls = demobackend::makeTlsMaterial();
    demobackend::DemoBackend demo{demobackend::DemoMerchant::sample(), tls};
    bool listening = tls.valid && demo.listen() != 0;
    Fixture f;

    DemoDay() {
        f.useBackend(demotest::demoCashier(demo.merchant()), demo.baseAddress(),
                     demobackend::clientSslConfiguration(tls.ca));
    }

    QString statusOf(const QString& id) const {
        for (const model::OrdersModel& order : f.provider->todayOrders())
            if (order.orderId == id)
                return order.status;
        return QStringLiteral("<absent>");
    }
};

} // namespace

class TestDemoOnlineOrders : public QObject {
    Q_OBJECT
private slots:
    // Every order of the day reads, in both channels, and its details read and enrich.
    void dayReadsInFull() {
        DemoDay d;
        QVERIFY(d.listening);
        const QList<model::OrdersModel> day = await(d.f.provider->getAllOrdersOfTodayForCashier());
        QVERIFY(day.size() >= 10);
        QCOMPARE(d.f.provider->listCurrencySign(), QStringLiteral("&#36;"));
        QVERIFY(d.f.provider->totalSale() > 0);
        int web = 0;
        for (const model::OrdersModel& order : day) {
            web += order.isWebOrder();
            const auto details =
                await(d.f.provider->getOrdersDetailsForCashier(nullptr, order.orderId));
            QVERIFY2(details.has_value(), qPrintable(order.orderId));
            QCOMPARE(details->orderData->orderId, order.orderId);
        }
        QVERIFY(web > 0 && web < day.size());
        const auto sample =
            await(d.f.provider->getNonPosOrderDetailsForCashier(nullptr, "50421", false, false));
        QVERIFY2(sample.has_value(), qPrintable(d.f.feedback.lastMessage()));
        QVERIFY(d.f.feedback.messages.isEmpty());
    }

    // The demo's waiting order prints, on the receipt and on the kitchen docket, its salmon by
    // weight with the unit, its pizza and lemonade with their sizes and the pizza's choices, and
    // every amount with two decimals.
    void waitingOrderPrintsWeightsAndSizes() {
        DemoDay d;
        QVERIFY(d.listening);
        const auto order = await(d.f.provider->getNonPosOrderDetailsForCashier(
            nullptr, demobackend::DemoOnlineOrders::pendingOrderId(), false, false));
        QVERIFY2(order.has_value(), qPrintable(d.f.feedback.lastMessage()));
        const QStringList receipt = testsupport::EscPosDecoder::lines(
            ReceiptLayout::build(*order, ReceiptLayout::Options{}));
        model::PrinterSoftSettings kitchen;
        kitchen.printFormat = QStringLiteral("kitchen_docket");
        const QStringList docket =
            testsupport::EscPosDecoder::lines(DocketLayout::build(*order, kitchen));
        // A line that begins with `start` and ends with `end`, its size on it or, where the name
        // wraps, on the line after it.
        const auto has = [](const QStringList& lines, const QString& start, const QString& size,
                            const QString& end) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.startsWith(start) && line.endsWith(end) &&
                    (line.contains(size) || lines.value(i + 1).contains(size)))
                    return true;
            }
            return false;
        };
        const QString r = receipt.join(u'\n');
        const QString k = docket.join(u'\n');
        QVERIFY2(has(receipt, "200 g x Smoked Salmon", "", "$24.00"), qPrintable(r));
        QVERIFY2(has(receipt, "1 x Pepperoni Pizza", "(Medium)", "$20.00"), qPrintable(r));
        QVERIFY2(has(receipt, "1 x Olives", "", "$1.50"), qPrintable(r));
        QVERIFY2(has(receipt, "2 x Homemade Lemonade", "(Glass)", "$12.00"), qPrintable(r));
        QVERIFY2(has(docket, "200 g x Smoked Salmon", "", ""), qPrintable(k));
        QVERIFY2(has(docket, "1x Pepperoni Pizza", "(Medium)", ""), qPrintable(k));
        QVERIFY2(has(docket, "2x Homemade Lemonade", "(Glass)", ""), qPrintable(k));
    }

    // Accepting and then completing move the order on the back end.
    void actionsMoveTheStatus() {
        DemoDay d;
        QVERIFY(d.listening);
        AllOrdersProvider& p = *d.f.provider;
        const QString id = demobackend::DemoOnlineOrders::pendingOrderId();
        QVERIFY(await(p.acceptOrder(nullptr, id, QStringLiteral("20"))));
        await(p.getAllOrdersOfTodayForCashier());
        QCOMPARE(d.statusOf(id), QStringLiteral("accepted"));
        QVERIFY(await(p.orderOptions(QStringLiteral("food_is_done"), nullptr, id, QString())));
        QVERIFY(await(p.orderOptions(QStringLiteral("complete_order"), nullptr, id, QString())));
        await(p.getAllOrdersOfTodayForCashier());
        QCOMPARE(d.statusOf(id), QStringLiteral("completed"));
        QVERIFY(!await(p.orderOptions(QStringLiteral("complete_order"), nullptr,
                                      QStringLiteral("no-such-order"), QString())));
        QCOMPARE(d.f.feedback.lastMessage(), QStringLiteral("Order not found"));
    }
};

POS_TEST_CLASS(TestDemoOnlineOrders)
#include "tst_demo_online_orders.moc"
