/*
 * Runs the poller against the demo back end over TLS, where the other poller tests script each
 * reply. DemoPoll starts the server, signs the cashier in and points the fixture's API at it. The
 * tests then move the fixture's clock or call refreshNow, and compare the unviewed orders with
 * what was printed and played. Listening has to be checked before the first poll.
 */
#include "poller_fixture.h"

#include "demo_backend.h"
#include "demo_online_orders.h"
#include "demo_sign_in.h"
#include "recording_feedback.h"
#include "tls_material.h"

#include "providers/all_orders/all_orders_provider.h"
#include "test_registry.h"

#include <QTest>

using namespace pollertest;
using namespace std::chrono_literals;

namespace {

// The poller signed in as the demo's cashier, against the demo back end.
struct DemoPoll {
    // The order of the members matters: the server is built from the certificates, and the
    // fixture, declared last, is destroyed first, while the server still exists.
    demobackend::TlsMaterial tls = demobackend::makeTlsMaterial();
    demobackend::DemoBackend demo{demobackend::DemoMerchant::sample(), tls};
    bool listening = tls.valid && demo.listen() != 0;
    Fixture f;

    DemoPoll() {
        await(f.appSettings.setUserDetails(demotest::demoCashier(demo.merchant())));
        f.api.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        f.api.setBaseAddress(demo.baseAddress());
        f.audio.record.endAfter = 10ms;
    }
    QStringList unviewedIds() const {
        QStringList ids;
        for (const auto& order : f.poller->orders())
            if (order.isUnviewed())
                ids << order.orderId;
        return ids;
    }
};

} // namespace

class TestDemoNewOrders : public QObject {
    Q_OBJECT
private slots:
    // Left to itself the demo brings a new order at the second poll: it rings and prints; its
    // details marked viewed take it off the new orders.
    void arrivalsAndViewedFlags() {
        DemoPoll d;
        QVERIFY(d.listening);
        d.f.startPolling();
        QVERIFY(!d.f.poller->lastFetchFailed());
        QCOMPARE(d.unviewedIds(), QStringList{demobackend::DemoOnlineOrders::pendingOrderId()});
        QCOMPARE(d.f.poller->totalNewOrders(), 1);
        // One order is waiting, so the next poll is due after 30 s. The pending order only primed
        // the poller; the arrival alone is printed.
        d.f.advance(30s);
        QCOMPARE(d.unviewedIds().size(), 2);
        const QString arrived = d.unviewedIds().first();
        QCOMPARE(d.f.printed, QStringList{arrived});
        QTRY_COMPARE(d.f.audio.record.only("play"), QStringList{"play success2"});
        QCOMPARE(d.f.poller->totalNewOrders(), 2);

        testsupport::RecordingFeedback feedback;
        AllOrdersProvider orders(feedback, d.f.api);
        orders.setLoadingPause(0ms);
        // With the last argument false, reading the details leaves the order unviewed, so the
        // count stays at 2. The call below without it marks the order.
        QVERIFY(await(orders.getNonPosOrderDetailsForCashier(nullptr, arrived, false, false)));
        await(d.f.poller->refreshNow());
        QCOMPARE(d.unviewedIds().size(), 2);
        QVERIFY(await(orders.getNonPosOrderDetailsForCashier(nullptr, arrived)));
        await(d.f.poller->refreshNow());
        QCOMPARE(d.unviewedIds(), QStringList{demobackend::DemoOnlineOrders::pendingOrderId()});
        QCOMPARE(d.f.poller->totalNewOrders(), 1);
    }
    // The walk's own arrivals: none by the clock, one on each call of the hook.
    void hookAddsOrders() {
        DemoPoll d;
        QVERIFY(d.listening);
        d.demo.onlineOrders().setScheduledArrivals(false);
        d.f.startPolling();
        // Long enough for several polls, none of which may bring an order.
        d.f.advance(90s);
        QCOMPARE(d.unviewedIds().size(), 1);
        const QString added = d.demo.onlineOrders().addNewOrder();
        await(d.f.poller->refreshNow());
        QCOMPARE(d.unviewedIds().first(), added);
        QCOMPARE(d.f.printed, QStringList{added});
    }
};

POS_TEST_CLASS(TestDemoNewOrders)
#include "tst_demo_new_orders.moc"
