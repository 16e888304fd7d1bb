#include "split_run.h"
#include "test_paths.h"
#include "test_registry.h"

#include <QSet>
#include <QTest>

using namespace placementtest;

namespace {

QList<model::Json> storedShares(PlacementFixture& f) {
    QList<model::Json> out;
    const auto header = f.header();
    if (header && header->payloadJson.contains("split_payments"))
        for (const auto& share : header->payloadJson["split_payments"])
            out.append(share);
    return out;
}

bool listed(const QString& id) {
    for (const auto& h : LocalDatabase::getSplitInProgressCarts())
        if (h.localCartId == id)
            return true;
    return false;
}

} // namespace

// A till killed part-way through a split bill loses no share, counts none twice and makes one
// order: each share is written once when paid, a card charge is noted before it starts, and the
// session goes only with the placed order.
class KilledSplitTest : public QObject {
    Q_OBJECT
private slots:
    void killed_data() {
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("sharesKept");
        QTest::addColumn<bool>("cardBanner");
        QTest::addColumn<int>("sentBefore");
        QTest::newRow("card paid, share unwritten") << "card paid" << 0 << true << 0;
        QTest::newRow("after a share's write") << "share written" << 1 << false << 0;
        QTest::newRow("final placement in flight") << "in flight" << 2 << false << 1;
        QTest::newRow("answered, not cleaned up") << "answered" << 2 << false << 1;
    }
    void killed() {
        QFETCH(QString, point);
        QFETCH(int, sharesKept);
        QFETCH(bool, cardBanner);
        QFETCH(int, sentBefore);
        PlacementFixture f;
        f.loadTwoLineCart();
        const double total = f.order().orderTotalModel().total.value_or(0.0);
        QVERIFY(total > 1);
        const bool inFlight = point == QLatin1String("in flight");
        f.backend.setReply("POST", "/payNow_pos",
                           inFlight ? placed().delayed(std::chrono::milliseconds(20000))
                                    : placed());
        QVERIFY(killChildAt(f, testsupport::besideTest(SPLIT_CHILD_PATH), point));

        // A fresh till on the same file; the back end kept running.
        f.restart();
        QCOMPARE(f.sent("/payNow_pos"), sentBefore);
        f.backend.setReply("POST", "/payNow_pos", placed());
        const QList<model::Json> shares = storedShares(f);
        QCOMPARE(shares.size(), sharesKept);
        if (sharesKept > 0)
            QCOMPARE(shares.first()["payment_type"], "windcave");
        QVERIFY(listed(PlacementFixture::kCartId));
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        f.chooseCash();
        if (sentBefore > 0) {
            // Its answer never reached the till: the split opens again on its Place order, offline
            // too, and nothing is sent from the opening alone.
            f.offlineMode = true;
            QVERIFY(await(f.order().prepareSplitPaymentLaunch()));
            f.offlineMode = false;
            QCOMPARE(f.sent("/payNow_pos"), sentBefore);
        }
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        // With every share taken, its Place order sends the placement again as it went.
        QVERIFY(ctx);
        finishSplit(f, *ctx, sharesKept, cardBanner, total);
        if (QTest::currentTestFailed())
            return;

        // One order: every request carries the same order id, and the shares went once each.
        const auto sent = f.backend.requestsTo("/payNow_pos");
        QVERIFY(!sent.isEmpty());
        QSet<QString> ids;
        for (const auto& r : sent)
            ids.insert(r.queryValue("local_order_id"));
        QCOMPARE(ids.size(), 1);
        const QList<db::Order> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().synced);
        QCOMPARE(rows.first().localOrderId.value_or(QString()), *ids.cbegin());
        const auto detail = model::Json::parse(
            sent.last().queryValue(QStringLiteral("payment_detail")).toStdString());
        QCOMPARE(detail.size(), 2u);
        QCOMPARE(split::roundedCents(detail[0]["amount"].get<double>()) +
                     split::roundedCents(detail[1]["amount"].get<double>()),
                 split::roundedCents(total));
        QVERIFY(!f.header());
        QVERIFY(!listed(PlacementFixture::kCartId));
    }

private:
    static void finishSplit(PlacementFixture& f, const SplitPaymentLaunchContext& ctx,
                            int sharesKept, bool cardBanner, double total) {
        QCOMPARE(ctx.splitPayments.size(), sharesKept);
        QCOMPARE(ctx.pendingCardNotice.has_value(), cardBanner);
        if (cardBanner) {
            QVERIFY2(ctx.pendingCardNotice->contains(QLatin1String("Person 1")),
                     qPrintable(*ctx.pendingCardNotice));
            QVERIFY2(ctx.pendingCardNotice->contains(
                         QStringLiteral("$") + split::centsText(split::roundedCents(total) / 2)),
                     qPrintable(*ctx.pendingCardNotice));
        }

        // The cashier finishes the split after the restart.
        splittest::ScriptedDialog dialog;
        split::SplitBillLaunch launch = splittest::launchOf(f.order(), ctx);
        launch.initialPeopleCount = 2;
        splittest::SplitRun run(f, launch, dialog);
        split::SplitBillCheckoutStateMixin& s = run.s;
        if (s.canPlaceOrder())
            testsupport::await(s.finalizeOrder());
        for (const auto& p : QList<split::SplitBillPerson>(s.splitPersons()))
            if (!p.paid)
                testsupport::await(s.payPerson(p.id));
        QCOMPARE(dialog.dues.size(), 2 - sharesKept);
    }
};

POS_TEST_CLASS(KilledSplitTest)
#include "tst_killed_split.moc"
