#include "card_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace cardtest;

// What the kiosk's processing screen hands to the order and takes from it: the kiosk's payment
// code, a clean start, and the card failure taken once.
class KioskPaymentTest : public QObject {
    Q_OBJECT
private slots:
    // The code the kiosk sets is the one the order is placed with, over an earlier choice.
    void orderIsPlacedWithTheKioskCode() {
        KioskMode mode(true);
        CardFixture f;
        f.loadTwoLineCart();
        f.chooseCash();
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());
        QSignalSpy announced(&f.order(), &OrderProvider::changed);
        f.order().setSelectedPaymentOptionCode(QStringLiteral("eftpos"));
        QCOMPARE(announced.count(), 0);
        QCOMPARE(f.order().selectedPaymentOptionCode(), QStringLiteral("eftpos"));
        f.order().startKioskPayment();
        QVERIFY(f.placeLocal());
        QCOMPARE(f.sent("/payNow_pos"), 1);
        const testsupport::RecordedRequest sent = f.backend.requestsTo("/payNow_pos").first();
        QVERIFY(sent.hasQuery("payment_provider"));
        QCOMPARE(sent.queryValue("payment_provider"), QStringLiteral("eftpos"));
    }

    // A paid order and an open card window from the customer before count for nothing once the
    // next payment starts; the failure is handed over once.
    void startForgetsTheOrderBefore() {
        KioskMode mode(true);
        CardFixture f;
        f.loadTwoLineCart();
        f.launch(QStringLiteral("25.5"), QStringLiteral("501"));
        QVERIFY(f.order().isKioskPaymentWindowOpen());
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windcaveRespCardDeclined"));
        f.settle();
        f.lastWindow()->finishLoad(QUrl(f.base() + "/pos/api/windcaveRespCardDeclined"));
        QCOMPARE(f.order().kioskPaymentError(), std::optional<QString>(card::kDeclined));

        QSignalSpy announced(&f.order(), &OrderProvider::changed);
        QCOMPARE(f.order().takeKioskPaymentError(), std::optional<QString>(card::kDeclined));
        QCOMPARE(f.order().takeKioskPaymentError(), std::optional<QString>());
        QVERIFY(!f.order().kioskPaymentError().has_value());

        f.launch(QStringLiteral("25.5"), QStringLiteral("502"));
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windverify"));
        f.settle();
        QVERIFY(f.order().placedOrderData().data.has_value());
        QCOMPARE(f.order().placedOrderData().data->status, QStringLiteral("paid"));
        QVERIFY(f.order().isKioskPaymentWindowOpen());
        announced.clear();

        f.order().startKioskPayment();
        QCOMPARE(announced.count(), 0);
        QVERIFY(!f.order().isKioskPaymentWindowOpen());
        QVERIFY(f.order().placedOrderData() == model::OrderDataModel{});
    }
};

POS_TEST_CLASS(KioskPaymentTest)

#include "tst_kiosk_payment.moc"
