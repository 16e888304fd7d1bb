/*
 * Kills a child process at a named point of a checkout, restarts the fixture on what was left
 * behind, and pays for the same cart again. The data rows give the kill points and whether the
 * second payment must reach the back end. Whatever the point, the test ends with one synced row
 * and no stored cart.
 */
#include "placement_fixture.h"
#include "test_paths.h"
#include "test_registry.h"

#include "model/uuid.h"

#include <QTest>

using namespace placementtest;

// A till killed part-way through a checkout loses no order and makes none twice: the row and the
// cart's link to it are written together before the request leaves, and the cart goes only after
// the answer is recorded.
class KilledCheckoutTest : public QObject {
    Q_OBJECT
private slots:
    void killed_data() {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("rerunSends");
        QTest::newRow("after the local write") << "recorded" << true;
        QTest::newRow("request in flight") << "in flight" << true;
        // An answer that arrived but was not recorded died with the process, so paying again has
        // to ask again.
        QTest::newRow("after the answer arrived") << "answered" << true;
        QTest::newRow("after the answer was recorded") << "synced" << false;
    }
    void killed() {
        QFETCH(QString, point);
        QFETCH(bool, rerunSends);
        PlacementFixture f;
        f.loadTwoLineCart();
        const bool inFlight = point == QLatin1String("in flight");
        // The 20-second delay keeps the answer away so that the child dies waiting. The undelayed
        // reply set before the second payment replaces it.
        f.backend.setReply("POST", "/payNow_pos",
                           inFlight ? placed().delayed(std::chrono::milliseconds(20000))
                                    : placed());
        QVERIFY(killChildAt(f, testsupport::besideTest(PLACEMENT_CHILD_PATH), point));

        f.restart();
        QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const db::Order row = rows.first();
        const QString id = row.localOrderId.value_or(QString());
        QVERIFY(model::isUuidV4(id));
        QCOMPARE(row.orderDataJson["items"].size(), size_t(2));
        QCOMPARE(row.synced, point == QLatin1String("synced"));
        const std::optional<model::CartHeaderSnapshot> header = f.header();
        QVERIFY(header);
        QCOMPARE(header->linkedLocalOrderId.value_or(QString()), id);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(PlacementFixture::kCartId)->items.size(), 2);

        // The cashier pays again after the restart.
        const int before = f.sent("/payNow_pos");
        f.backend.setReply("POST", "/payNow_pos", placed());
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        f.chooseCash();
        QVERIFY(f.placeLocal());
        // Counted from the total before paying, because the child may have sent a request of its
        // own. The repeated id is what ties the new request to the surviving row.
        if (rerunSends) {
            QCOMPARE(f.sent("/payNow_pos"), before + 1);
            QCOMPARE(f.backend.requestsTo("/payNow_pos").last().queryValue("local_order_id"), id);
        } else {
            QCOMPARE(f.sent("/payNow_pos"), before);
        }
        rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().synced);
        QVERIFY(!f.header());
    }
};

POS_TEST_CLASS(KilledCheckoutTest)
#include "tst_killed_checkout.moc"
