/*
 * Checks six voucher and points operations of OrderProvider against a fake back end: the query
 * each one sends, how each kind of reply is reported, and what happens when taps overlap or the
 * state object goes mid-request. Operations are named by strings, so that data rows can cross them
 * with tables and reply kinds. prepare() sets up the cart, pathOf() and replyOf() supply the path
 * and its answer, and run() makes the call. run() returns when the operation has ended but keeps
 * the event loop turning meanwhile, which the second-tap test relies on.
 */
#include "voucher_fixture.h"

#include "test_registry.h"

#include <QTest>
#include <QTimer>

using namespace vouchertest;

namespace {

// The operations as the cart panels call them, with the points and the subtotal typed there.
void run(VoucherFixture& f, const QString& op) {
    // The 99 passed to the offline voucher form below differs from the cart's sum of 10. queries()
    // expects 10.0 to be sent, so the argument must not reach the request. The points forms do get
    // the 10 they are expected to send.
    OrderProvider& o = f.order();
    if (op == QLatin1String("applyVoucher"))
        await(o.applyVoucher());
    else if (op == QLatin1String("applyVoucherOffline"))
        await(o.applyVoucherOfflineCashierOnly(99));
    else if (op == QLatin1String("removeVoucher"))
        await(o.removeVoucher());
    else if (op == QLatin1String("redeemPoints"))
        await(o.redeemPoints(QStringLiteral("100"), 10));
    else if (op == QLatin1String("redeemPointsOffline"))
        await(o.redeemPointsOfflineCashierOnly(QStringLiteral("100"), 10));
    else if (op == QLatin1String("removeRedeemPoints"))
        await(o.removeRedeemPoints());
    else
        throw std::logic_error("unknown operation");
}

// The suffix decides which cart prepare() makes and whether a reload is expected, so a new
// operation on a local cart has to be named the same way.
bool isLocalOp(const QString& op) {
    return op.endsWith(QLatin1String("Offline"));
}

// The cart an operation works on (kept here for the offline-cashier forms, a table's cart on the
// back end for the others), a customer chosen and the voucher typed.
void prepare(VoucherFixture& f, const QString& op) {
    // The cart has to match the operation: the local forms are expected to send an empty cart id,
    // the others the server's id.
    if (isLocalOp(op))
        f.localCart();
    else
        f.serverCart();
    f.chooseCustomer();
    f.order().setVoucherController(QStringLiteral("SAVE10"));
}

QString pathOf(const QString& op) {
    // An operation missing from this table gives an empty path, so each name that run() knows
    // needs an entry here as well.
    static const QHash<QString, QString> paths = {
        {"applyVoucher", "/applyVoucher"},
        {"applyVoucherOffline", "/applyVoucher_offline"},
        {"removeVoucher", "/removeVoucher"},
        {"redeemPoints", "/applyRedeemPoints"},
        {"redeemPointsOffline", "/applyRedeemPoints_posoffline"},
        {"removeRedeemPoints", "/removePoints"}};
    return paths.value(op);
}

// Each endpoint's answer of the given kind.
FakeReply replyOf(const QString& op, const QString& kind) {
    // The kinds are tested before the operation, so refusals and failures look alike for all
    // operations. The body here claims success under status 500, and replies() expects the failure
    // text, so the status has to win over the code.
    if (kind == QLatin1String("500"))
        return FakeReply::json(FakeJson{{"code", 1}, {"msg", "Server says ok"}}, 500);
    if (kind == QLatin1String("dropped"))
        return FakeReply::dropped();
    if (kind == QLatin1String("code 2"))
        return FakeReply::envelope(2, QStringLiteral("Not for this cart"));
    // The code says success but a plain string stands where the map belongs. This is where local
    // and server carts part: the local forms have no amounts to work with.
    if (kind == QLatin1String("code 1 without map"))
        return FakeReply::envelope(1, QStringLiteral("Done here"), "none");
    // From here on the kind is "code 1", a full success. The 1.00 is 10% of the 10.00 cart that
    // prepare() makes.
    if (op == QLatin1String("applyVoucherOffline"))
        return voucherReply(1, "1.00", voucherJson("SAVE10", "percentage", 10),
                            QStringLiteral("Done here"));
    if (op == QLatin1String("redeemPointsOffline"))
        return pointsReply(true, 5, QStringLiteral("Done here"));
    if (op == QLatin1String("redeemPoints"))
        return FakeReply::envelope(1, QStringLiteral("Done here"),
                                   FakeJson{{"points_apply", "100"},
                                            {"points_amount", 5},
                                            {"pretty_points_amount", "$5"}});
    return FakeReply::envelope(1, QStringLiteral("Done here"), FakeJson::object());
}

// These two lists are compared as sequences, so the order of their entries matters as much as
// their names.
const QStringList kIdentity = {"pos_keys", "merchant_id", "pos_user_id"};
const QStringList kDevice = {"device_id", "device_uiid", "device_platform", "code_version"};

} // namespace

class VoucherRequestsTest : public QObject {
    Q_OBJECT
private slots:
    // Every request is a POST with the query only, its keys in the back end's order.
    void queries_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("table");
        QTest::addColumn<QStringList>("own");
        // Lists the keys each operation adds after the common ones. An empty list, as for removing
        // a voucher, means that nothing but the common keys and perhaps the table may be sent.
        const QList<std::pair<QString, QStringList>> ops = {
            {"applyVoucher", {"voucher_name"}},
            {"applyVoucherOffline", {"voucher_name", "subtotal"}},
            {"removeVoucher", {}},
            {"redeemPoints", {"points", "client_id", "subtotal"}},
            {"redeemPointsOffline", {"points", "client_id", "subtotal"}},
            {"removeRedeemPoints", {"points", "client_id"}}};
        // Each operation gives two rows, one with and one without a table, so six operations make
        // twelve.
        for (const auto& [op, own] : ops) {
            QTest::addRow("%s with a table", qPrintable(op)) << op << true << own;
            QTest::addRow("%s without a table", qPrintable(op)) << op << false << own;
        }
    }
    void queries() {
        QFETCH(QString, op);
        QFETCH(bool, table);
        QFETCH(QStringList, own);
        VoucherFixture f;
        prepare(f, op);
        // An empty id stands for no table chosen, whatever the name says, and then the table key
        // must be left out altogether.
        if (table)
            f.tables().selectInactiveTable({.id = QStringLiteral("4"), .name = "T4"});
        else
            f.tables().selectInactiveTable({.id = QString(), .name = "Select a table"});
        // Replaces the name set by prepare(). The spaces around it must be gone from the query,
        // which is expected to carry just SAVE10.
        f.order().setVoucherController(QStringLiteral("  SAVE10 "));
        // A refusal is enough here, since what counts is the request and not what follows from its
        // answer.
        f.backend.setReply("POST", pathOf(op), FakeReply::envelope(2, QStringLiteral("No")));
        f.forget();

        run(f, op);

        const QList<testsupport::RecordedRequest> sent = f.backend.requestsTo(pathOf(op));
        QCOMPARE(sent.size(), 1);
        const testsupport::RecordedRequest& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.body.isEmpty());
        QStringList keys = kIdentity;
        // Removing points sends these two keys in the opposite order from the other operations.
        // Making them uniform in the provider would break this comparison.
        keys += op == QLatin1String("removeRedeemPoints") ? QStringList{"cart_id", "phone_order"}
                                                          : QStringList{"phone_order", "cart_id"};
        keys += kDevice;
        keys += own;
        if (table)
            keys += QStringLiteral("table_number");
        // Comparing the whole list catches extra and missing keys as well as a changed order. For
        // the offline voucher with a table, the end reads voucher_name, subtotal, table_number.
        QCOMPARE(r.queryKeys(), keys);

        QCOMPARE(r.queryValue("pos_keys"), QStringLiteral("PK-cart"));
        QCOMPARE(r.queryValue("merchant_id"), QStringLiteral("m-7"));
        QCOMPARE(r.queryValue("pos_user_id"), QStringLiteral("u-3"));
        QCOMPARE(r.queryValue("phone_order"), QStringLiteral("0"));
        // A local cart has no server id: the key goes, empty.
        QVERIFY(r.hasQuery("cart_id"));
        QCOMPARE(r.queryValue("cart_id"),
                 isLocalOp(op) ? QString(QLatin1String("")) : VoucherFixture::kServerCartId);
        // The device id ends with the user's id, and the same value is sent under both names.
        QVERIFY(r.queryValue("device_id").endsWith(QLatin1String("_u-3")));
        QCOMPARE(r.queryValue("device_uiid"), r.queryValue("device_id"));
        QCOMPARE(r.queryValue("device_platform"), QStringLiteral("ios"));
        QCOMPARE(r.queryValue("code_version"), QStringLiteral("2.3"));
        if (own.contains("voucher_name"))
            QCOMPARE(r.queryValue("voucher_name"), QStringLiteral("SAVE10"));
        if (own.contains("subtotal"))
            QCOMPARE(r.queryValue("subtotal"), QStringLiteral("10.0"));
        if (own.contains("client_id"))
            QCOMPARE(r.queryValue("client_id"), VoucherFixture::kClientId);
        if (op == QLatin1String("removeRedeemPoints")) {
            // Undoing points sends the key without a number, while redeeming sends the 100 that
            // was typed.
            QVERIFY(r.hasQuery("points"));
            QCOMPARE(r.queryValue("points"), QString(QLatin1String("")));
        } else if (own.contains("points")) {
            QCOMPARE(r.queryValue("points"), QStringLiteral("100"));
        }
        if (table)
            QCOMPARE(r.queryValue("table_number"), QStringLiteral("4"));
    }

    // A phone order names itself; the voucher's subtotal on a local cart is the lines' own sum.
    void phoneOrderAndRecomputedSubtotal() {
        VoucherFixture f;
        f.localCart(QStringLiteral("12.345"));
        Access::setPhoneOrder(f.order(), true);
        f.order().setVoucherController(QStringLiteral("SAVE10"));
        f.backend.setReply("POST", "/applyVoucher_offline", FakeReply::envelope(2, "No"));
        // The 3 passed here must be ignored: the line's 12.345 is what counts, rounded to two
        // decimals as 12.35.
        await(f.order().applyVoucherOfflineCashierOnly(3));
        const testsupport::RecordedRequest r = f.backend.lastRequest();
        QCOMPARE(r.queryValue("phone_order"), QStringLiteral("1"));
        QCOMPARE(r.queryValue("subtotal"), QStringLiteral("12.35"));
    }

    // Every reply branch of every operation: what the person sees and hears, the popup closed,
    // the input cleared and, for a server cart, the cart reloaded.
    void replies_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<int>("reloads");
        const quint32 green = feedback::kSuccessGreen;
        const quint32 red = feedback::kDefaultRed;
        // One row of expectations for an operation, from which replies_data() makes five test
        // rows, one for each kind of reply.
        struct Op {
            QString name;
            QString success;        // the green text of code 1
            QString withoutMap;     // the text of code 1 without its map
            bool withoutMapIsGreen; // a server cart keeps what the back end accepted
            QString failed;
        };
        // A local cart cannot be priced without the map, so it shows the back end's text in red.
        // Undoing points shows its own fixed text on success instead of the one in the reply.
        const QList<Op> ops = {
            {"applyVoucher", "Done here", "Done here", true, OrderProvider::kVoucherApplyFailed},
            {"applyVoucherOffline", OrderProvider::kVoucherApplied, "Done here", false,
             OrderProvider::kVoucherApplyFailed},
            {"removeVoucher", "Done here", "Done here", true, OrderProvider::kVoucherRemoveFailed},
            {"redeemPoints", "Done here", "Done here", true, OrderProvider::kRedeemFailed},
            {"redeemPointsOffline", "Done here", "Done here", false,
             OrderProvider::kRedeemOfflineFailed},
            {"removeRedeemPoints", OrderProvider::kPointsUndone, OrderProvider::kPointsUndone, true,
             OrderProvider::kRedeemUndoFailed},
        };
        for (const Op& op : ops) {
            const int reload = isLocalOp(op.name) ? 0 : 1;
            const QByteArray name = op.name.toUtf8();
            // Points into the byte array above, which therefore has to live until the last
            // addRow() below has used it.
            const char* n = name.constData();
            QTest::addRow("%s code 1", n) << op.name << "code 1" << op.success << green << reload;
            QTest::addRow("%s code 1 without map", n)
                << op.name << "code 1 without map" << op.withoutMap
                << (op.withoutMapIsGreen ? green : red) << (op.withoutMapIsGreen ? reload : 0);
            QTest::addRow("%s code 2", n) << op.name << "code 2"
                                          << "Not for this cart" << red << 0;
            QTest::addRow("%s 500", n) << op.name << "500" << op.failed << red << 0;
            QTest::addRow("%s dropped", n) << op.name << "dropped" << op.failed << red << 0;
        }
    }
    void replies() {
        QFETCH(QString, op);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(quint32, colour);
        QFETCH(int, reloads);
        VoucherFixture f;
        prepare(f, op);
        // prepare() fills in the voucher alone. Both inputs need text beforehand, or the check
        // that the operation clears its input would prove nothing.
        f.order().setPointsController(QStringLiteral("100"));
        f.backend.setReply("POST", pathOf(op), replyOf(op, kind));
        int announced = 0;
        // Connected after the set-up, so that just the changes announced by the operation itself
        // are counted.
        QObject::connect(&f.order(), &OrderProvider::changed, [&announced] { ++announced; });

        run(f, op);

        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color, colour);
        QCOMPARE(f.feedback.sounds.last(), colour == feedback::kSuccessGreen
                                               ? feedback::Sound::Success
                                               : feedback::Sound::Failure);
        QCOMPARE(f.feedback.popupsShown, 1);
        // One popup was shown and none is left open, and this must hold for failures and dropped
        // connections too, or the cashier would be stuck behind it.
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.reloads(), reloads);
        // Picks the input that belongs to the operation. It has to be empty after refusals and
        // failures as well, so the cashier types again for a new try.
        const bool voucherOp = op.contains(QLatin1String("oucher"));
        QVERIFY(
            (voucherOp ? f.order().voucherController() : f.order().pointsController()).isEmpty());
        QVERIFY(announced > 0);
    }

    // A second tap while the back end answers the first sends nothing.
    void secondTapWhileOneRuns_data() {
        QTest::addColumn<QString>("op");
        for (const char* op : {"applyVoucher", "applyVoucherOffline", "removeVoucher",
                               "redeemPoints", "redeemPointsOffline", "removeRedeemPoints"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void secondTapWhileOneRuns() {
        QFETCH(QString, op);
        VoucherFixture f;
        prepare(f, op);
        // The delay keeps the first request open well past the second tap at 50 ms. The refusal
        // leaves the cart unchanged, so the same operation can be tried again below.
        f.backend.setReply(
            "POST", pathOf(op),
            replyOf(op, QStringLiteral("code 2")).delayed(std::chrono::milliseconds(300)));
        bool secondEnded = false;
        // Fires inside the first run() while that one waits. The nested call has to return at once
        // without sending, and without opening a second popup.
        QTimer::singleShot(50, [&] {
            run(f, op);
            secondEnded = true;
        });
        run(f, op);
        QVERIFY(secondEnded);
        QCOMPARE(f.backend.requestsTo(pathOf(op)).size(), qsizetype(1));
        QCOMPARE(f.feedback.popupsShown, 1);
        // Once answered, the next tap goes out again.
        run(f, op);
        QCOMPARE(f.backend.requestsTo(pathOf(op)).size(), qsizetype(2));
    }

    // The loading popup goes also when the cart's state object goes while the back end is
    // awaited; nothing is touched afterwards.
    void popupClosedWhenTheStateGoesMidRequest() {
        VoucherFixture f;
        f.serverCart();
        f.backend.setReply("POST", "/applyVoucher",
                           FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(300)));
        bool done = false;
        // The operation is started without waiting for its end, so that the test can act while it
        // is pending. The task is kept in a variable for as long as it runs.
        auto task = testsupport::flagWhenDone(f.order().applyVoucher(), &done);
        // Waiting for the request to arrive makes sure the state goes during the wait for the
        // answer and not before anything was sent.
        QTRY_COMPARE(f.backend.requestsTo("/applyVoucher").size(), qsizetype(1));
        f.restart();
        QTRY_VERIFY(done);
        QVERIFY(f.feedback.openPopups.isEmpty());
        // The delayed reply is a success, which would reload a server cart, but the state object
        // that asked is gone and the reload must not happen.
        QCOMPARE(f.reloads(), 0);
    }
};

POS_TEST_CLASS(VoucherRequestsTest)
#include "tst_voucher_requests.moc"
