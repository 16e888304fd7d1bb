/*
 * Checks how split-payment sessions are kept in stored cart headers, both for ids that start with
 * "split-server:" and for ordinary local carts. The tests that touch storage construct a
 * StorageFixture before their first LocalDatabase call, since those calls are static and take no
 * database argument. They then save shares, people counts, item assignments or totals, and check
 * the result through the returned snapshot, a fresh read of the header or a row count. Session
 * state is split between header fields such as status and grandTotal and the "split_..." keys of
 * payloadJson, so several tests check both places.
 */
#include "storage_fixture.h"
#include "test_registry.h"

#include <QTest>

using storagetest::header;
using storagetest::line;
using storagetest::StorageFixture;

namespace {

// The fixed paid_at makes two calls with the same arguments equal, which lets a test compare a
// stored payment with a newly built one.
model::Json share(double amount, int person = 1) {
    return {{"person_id", person},
            {"person_name", "Guest"},
            {"amount", amount},
            {"payment_type", "cash"},
            {"paid_at", "2024-05-01T12:00:00.000"}};
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TestSplitSessions : public QObject {
    Q_OBJECT
private slots:
    void serverCartIdFromSessionId_data() {
        QTest::addColumn<QString>("localCartId");
        QTest::addColumn<std::optional<QString>>("expected");
        // What follows the prefix is trimmed, so "  77 " gives "77"; if nothing is left after
        // trimming, as in the blank rows below, the result is an empty optional.
        QTest::newRow("padded") << "split-server:  77 " << std::optional<QString>("77");
        QTest::newRow("plain") << "split-server:abc" << std::optional<QString>("abc");
        QTest::newRow("bare prefix") << "split-server:" << std::optional<QString>();
        QTest::newRow("blanks only") << "split-server:   " << std::optional<QString>();
        QTest::newRow("working cart") << "active_cart" << std::optional<QString>();
    }
    void serverCartIdFromSessionId() {
        QFETCH(QString, localCartId);
        QTEST(LocalDatabase::serverCartIdFromSplitSessionId(localCartId), "expected");
        // Only the prefix decides here: "split-server:" alone counts as a split session id
        // although it yields no server cart id.
        QCOMPARE(LocalDatabase::isSplitSessionLocalCartId(localCartId),
                 localCartId.startsWith("split-server:"));
    }

    void sessionCompletesWithinACent_data() {
        QTest::addColumn<QList<double>>("shares");
        QTest::addColumn<double>("grandTotal");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("paid");
        // 40.00 + 59.995 = 99.995 is 0.005 short of 100, inside the one-cent tolerance; the next
        // row is 0.02 short and stays in progress.
        QTest::newRow("reaches the total within a cent")
            << QList<double>{40.00, 59.995} << 100.0 << "split_complete" << 99.995;
        QTest::newRow("two cents short")
            << QList<double>{40.00, 59.98} << 100.0 << "split_in_progress" << 99.98;
        // The paid total is not capped at the grand total: 60 + 60 is reported as 120.
        QTest::newRow("over-paid")
            << QList<double>{60.0, 60.0} << 100.0 << "split_complete" << 120.0;
        // A grand total of 0 means unknown, so 500 paid against it must not count as complete.
        QTest::newRow("no total known")
            << QList<double>{500.0} << 0.0 << "split_in_progress" << 500.0;
    }
    void sessionCompletesWithinACent() {
        QFETCH(QList<double>, shares);
        QFETCH(double, grandTotal);
        StorageFixture f;
        std::optional<model::CartHeaderSnapshot> h;
        int person = 1;
        // Shares are saved one at a time under person ids 1, 2 and so on; h keeps just the last
        // snapshot, which must already hold all the earlier payments.
        for (double amount : shares)
            h = LocalDatabase::saveSplitPaymentToCart("split-server:9", share(amount, person++),
                                                      "$", "amount", 2, "", grandTotal);
        // QVERIFY leaves the function on failure, so the dereferences below never meet an empty
        // optional.
        QVERIFY(h);
        QTEST(h->status, "status");
        QFETCH(double, paid);
        // The total is a sum of doubles, so it is compared with a tolerance rather than exactly.
        QVERIFY(qAbs(h->payloadJson.at("split_total_paid").get<double>() - paid) < 1e-9);
        QCOMPARE(h->payloadJson.at("split_payments").size(), size_t(shares.size()));
        // The returned snapshot must equal the stored header, so a caller can use it without
        // reading again.
        QCOMPARE(*LocalDatabase::getCartHeaderById("split-server:9"), *h);
    }

    void firstShareCreatesTheSession() {
        StorageFixture f;
        const auto h = LocalDatabase::saveSplitPaymentToCart("split-server:123", share(20), "€",
                                                             "equal", 4, "5", 80);
        QVERIFY(h);
        QCOMPARE(h->orderType, QStringLiteral("pickup"));
        QCOMPARE(h->orderCategory, QStringLiteral("dinein"));
        QCOMPARE(h->currency, QStringLiteral("€"));
        QCOMPARE(h->tableNumber, std::optional<QString>("5"));
        QCOMPARE(h->grandTotal, 80.0);
        QCOMPARE(h->status, QStringLiteral("split_in_progress"));
        const model::Json& p = h->payloadJson;
        QCOMPARE(p.at("is_split_order"), true);
        QCOMPARE(p.at("is_server_table_cart"), true);
        QCOMPARE(p.at("server_cart_id"), "123");
        QCOMPARE(p.at("split_mode"), "equal");
        QCOMPARE(p.at("split_people_count"), 4);
        QCOMPARE(p.at("split_currency_sign"), "€");
        QCOMPARE(p.at("split_payments").at(0), share(20));
        // The blanks around 123 show that the lookup trims the id it is given.
        QVERIFY(LocalDatabase::hasActiveSplitSessionForServerCart(" 123 "));
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
    }

    void shareForAnUnknownOrdinaryCartStoresNothing() {
        StorageFixture f;
        // Without the prefix and without an existing header there is nothing to attach the share
        // to, so the result is empty and no row is written.
        QVERIFY(!LocalDatabase::saveSplitPaymentToCart("cart-x", share(5), "$", "", 1, "", 10));
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_headers"), 0);
    }

    void splitOfALocalCartUsesItsHeaderAndKeepsItsTime() {
        StorageFixture f;
        model::CartHeaderSnapshot h = header("local-cart");
        // Ten minutes in the past, so that a save stamping the current time would be off by 600
        // seconds and fail the check below.
        h.updatedAt = QDateTime::currentDateTime().addSecs(-600);
        h.payloadJson = {{"voucher", "V1"}};
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(h, lines);
        const auto after =
            LocalDatabase::saveSplitPaymentToCart("local-cart", share(5), "", "", 1, "", 12.5);
        QVERIFY(after);
        QCOMPARE(after->payloadJson.at("voucher"), "V1"); // other writers' keys stay
        QVERIFY(!after->payloadJson.contains("is_server_table_cart"));
        QCOMPARE(after->updatedAt->toSecsSinceEpoch(), h.updatedAt->toSecsSinceEpoch());
        QCOMPARE(LocalDatabase::getCartSnapshotBundle("local-cart")->items.size(), 1);
    }

    void peopleCountAndAssignments() {
        StorageFixture f;
        // A count of 1 is no split and creates no header, whereas 3 creates one even before any
        // payment.
        LocalDatabase::updateSplitPeopleCount("split-server:5", 1);
        QVERIFY(!LocalDatabase::getCartHeaderById("split-server:5"));
        LocalDatabase::updateSplitPeopleCount("split-server:5", 3);
        auto h = LocalDatabase::getCartHeaderById("split-server:5");
        QVERIFY(h);
        // The people-count call carries no currency, so the new header falls back to "$".
        QCOMPARE(h->currency, QStringLiteral("$"));
        QCOMPARE(h->payloadJson.at("split_people_count"), 3);
        QCOMPARE(h->payloadJson.at("split_currency_sign"), "$");

        const model::Json assignments = {{"1", {{"3", 2}}}, {"2", {{"4", 1}}}};
        LocalDatabase::saveSplitItemAssignments("split-server:5", assignments, "r1:3:2|r2:4:1");
        // An empty fingerprint leaves the stored one in place instead of clearing it.
        LocalDatabase::saveSplitItemAssignments("split-server:5", assignments, "");
        h = LocalDatabase::getCartHeaderById("split-server:5");
        QCOMPARE(h->payloadJson.at("split_item_assignments"), assignments);
        QCOMPARE(h->payloadJson.at("split_item_fingerprint"), "r1:3:2|r2:4:1");
    }

    void grandTotalUpdateNeedsASession() {
        StorageFixture f;
        // Unlike the people count, a new total never creates a session.
        LocalDatabase::updateSplitSessionGrandTotal("split-server:6", 50);
        QVERIFY(!LocalDatabase::getCartHeaderById("split-server:6"));
        // Takes the bare server cart id; the header is stored under "split-server:6".
        LocalDatabase::ensureSplitSessionHeader("6", "$", "", 40);
        // A total of 0 is ignored, so the 40 from the line above survives.
        LocalDatabase::updateSplitSessionGrandTotal("split-server:6", 0);
        QCOMPARE(LocalDatabase::getCartHeaderById("split-server:6")->grandTotal, 40.0);
        LocalDatabase::updateSplitSessionGrandTotal("split-server:6", 55.5);
        const auto h = LocalDatabase::getCartHeaderById("split-server:6");
        QCOMPARE(h->grandTotal, 55.5);
        // The total is held in the header field and in the payload, and both must change together.
        QCOMPARE(h->payloadJson.at("split_grand_total"), 55.5);
        QCOMPARE(h->status, QStringLiteral("split_in_progress"));
    }

    void activeSessionChecks() {
        StorageFixture f;
        QVERIFY(!LocalDatabase::hasActiveSplitSessionForServerCart("   "));
        LocalDatabase::saveSplitPaymentToCart("split-server:8", share(10), "$", "", 2, "", 10);
        // Paid in full but not placed: still the cashier's to finish.
        QVERIFY(LocalDatabase::hasActiveSplitSessionForServerCart("8"));
        QCOMPARE(LocalDatabase::getCartHeaderById("split-server:8")->status,
                 QStringLiteral("split_complete"));
        // A header in that status without the flag is not a split session.
        model::CartHeaderSnapshot other = header("not-split");
        other.status = QStringLiteral("split_in_progress");
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(other, lines);
        const auto listed = LocalDatabase::getSplitInProgressCarts();
        // The listing includes the fully paid session despite its split_complete status, and
        // leaves out the unflagged cart.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().localCartId, QStringLiteral("split-server:8"));
        LocalDatabase::deleteSplitSessionForServerCart("8");
        QVERIFY(!LocalDatabase::hasActiveSplitSessionForServerCart("8"));
        QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
        // Deleting removes the whole header, not just its split keys.
        QVERIFY(!LocalDatabase::getCartHeaderById("split-server:8"));
    }

    void damagedSplitPayloadStoresNothing() {
        StorageFixture f;
        LocalDatabase::ensureSplitSessionHeader("3", "$", "", 30);
        // Raw SQL plants a string where the list of payments belongs.
        f.exec("UPDATE cart_headers SET payload_json = '{\"is_split_order\": true, "
               "\"split_payments\": \"oops\"}' WHERE local_cart_id = 'split-server:3'");
        QVERIFY_THROWS_EXCEPTION(
            model::TypeError,
            LocalDatabase::saveSplitPaymentToCart("split-server:3", share(5), "$", "", 1, "", 30));
        // The failed save must leave the row as it was, and the header must still be readable with
        // the damaged payload.
        QCOMPARE(
            LocalDatabase::getCartHeaderById("split-server:3")->payloadJson.at("split_payments"),
            "oops");
    }
};

POS_TEST_CLASS(TestSplitSessions)
#include "tst_split_sessions.moc"
