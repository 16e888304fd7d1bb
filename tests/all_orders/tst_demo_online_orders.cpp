#include "all_orders_fixture.h"
#include "demo_online_orders.h"
#include "demo_sign_in.h"
#include "tls_material.h"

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
        f.useBackend(demotest::demoCashier(demo.merchant()), demo.baseAddress(), demobackend::clientSslConfiguration(tls.ca));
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
