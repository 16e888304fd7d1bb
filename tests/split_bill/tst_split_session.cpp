/*
 * Pays shares through the split checkout with the device's own store behind it and reads the
 * result back from the local database, then checks the text and amount helpers around it row by
 * row. The first two tests need a Home before anything else, because the store and the
 * LocalDatabase calls share one installed database. RecordingPlacement only notes that an order
 * was to be placed, so a finished split is still there to be examined. The remaining tests hand
 * JSON or typed text straight to the helpers and set up no database.
 */
#include "split_doubles.h"

#include "await_task.h"
#include "recording_feedback.h"
#include "temp_home.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/split_progress.h"
#include "providers/split_bill/split_share_confirm.h"

#include <QTest>

using namespace splittest;
using split::SplitBillCheckoutStateMixin;
using split::SplitBillLaunch;

namespace {

// The temporary home is a member, so it exists before the constructor body creates the database
// and outlives the destructor body that takes the database away. Clearing it with nullptr keeps
// one test's carts out of the next.
struct Home {
    testsupport::TempHome home;
    Home() { LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>()); }
    ~Home() { LocalDatabase::setDatabase(nullptr); }
};

// Builds a header in memory only, for helpers that read one without a database. tiles() passes no
// table, so its titles have to come from the cart id.
model::CartHeaderSnapshot header(const QString& id, model::Json payload,
                                 std::optional<QString> table = std::nullopt) {
    model::CartHeaderSnapshot h;
    h.localCartId = id;
    h.status = QStringLiteral("split_in_progress");
    h.tableNumber = table;
    h.payloadJson = std::move(payload);
    return h;
}

} // namespace

// QTest runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows. Renaming one of such a pair without the other separates the test from its data.
class TstSplitSession : public QObject {
    Q_OBJECT

private slots:
    // A share stored on this device is there after the screen is gone, and the split resumes
    // from it locked.
    void shareStoredAndResumed() {
        // Declared first so that it is destroyed last, after the objects that may still use the
        // database.
        Home home;
        split::LocalSplitSessionStore store;
        ScriptedDialog dialog;
        RecordingPlacement placement;
        testsupport::RecordingFeedback feedback;
        {
            // The block ends the first checkout's life, so the resumed one below can only know
            // what was stored.
            SplitBillLaunch l;
            l.billTotal = 30.0;
            l.cartKey = QStringLiteral("split-server:77");
            l.tableNumber = QStringLiteral("5");
            SplitBillCheckoutStateMixin s(l, &store, &placement, &dialog, &feedback);
            s.initSplitCheckout();
            s.updatePeopleCount(3);
            // 30.00 among three people makes each share 10.00, which is the amount expected in the
            // stored payload.
            testsupport::await(s.payPerson(1));
            QVERIFY(!s.notSavedText());
        }
        // No step of the test creates this header. Storing the first share under a "split-server:"
        // key did, unlike the plain key in shareWithoutHeaderIsFlagged, which gets none.
        const auto stored = LocalDatabase::getCartHeaderById(QStringLiteral("split-server:77"));
        QVERIFY(stored);
        QCOMPARE(stored->status, QStringLiteral("split_in_progress"));
        const model::Json& p = stored->payloadJson;
        QCOMPARE(p.at("is_split_order"), true);
        QCOMPARE(p.at("is_server_table_cart"), true);
        // The id is the part of the key after "split-server:", kept as text and not as a number.
        QCOMPARE(p.at("server_cart_id"), "77");
        QCOMPARE(p.at("split_total_paid"), 10.0);
        QCOMPARE(p.at("split_grand_total"), 30.0);
        QCOMPARE(p.at("split_mode"), "equal");
        QCOMPARE(p.at("split_people_count"), 3);
        QCOMPARE(p.at("table_number"), "5");
        QCOMPARE(p.at("split_payments").size(), 1u);
        QCOMPARE(p.at("split_payments")[0].at("amount"), 10.0);

        QCOMPARE(split::splitProgressTile(*stored).subtitle,
                 QStringLiteral("1 of 3 splits paid \u00b7 $10.00 / $30.00 \u00b7 mode: equal"));
        QCOMPARE(split::splitProgressTile(*stored).title,
                 QStringLiteral("Table 5 \u2014 split in progress"));

        SplitBillLaunch again;
        again.billTotal = 30.0;
        again.cartKey = stored->localCartId;
        // The records go back through fromJson, so resuming also proves that what payPerson stored
        // can be read again.
        for (const auto& entry : p.at("split_payments"))
            again.splitPayments.append(model::SplitPaymentRecord::fromJson(entry));
        again.initialPeopleCount = 3;
        again.initialSplitMode = QStringLiteral("equal");
        SplitBillCheckoutStateMixin resumed(again, &store, &placement, &dialog, &feedback);
        resumed.initSplitCheckout();
        // One record in the launch is enough to lock the mode, with no payment made in this
        // checkout. What remains is 3000 - 1000 = 2000 cents.
        QVERIFY(resumed.isLocked());
        QVERIFY(!resumed.canChangeMode());
        QCOMPARE(resumed.remaining(), split::Cents(2000));
        testsupport::await(resumed.payPerson(2));
        testsupport::await(resumed.payPerson(3));
        // The share that brings the rest to zero starts the placement by itself, and does so once.
        QCOMPARE(placement.placed.size(), 1);
        // Paid in full, not yet deleted by a placement: still listed, still resumable.
        const auto complete = LocalDatabase::getCartHeaderById(QStringLiteral("split-server:77"));
        QCOMPARE(complete->status, QStringLiteral("split_complete"));
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
        // This lookup takes the bare server cart id, not the "split-server:" key.
        QVERIFY(LocalDatabase::hasActiveSplitSessionForServerCart(QStringLiteral("77")));
    }

    // A local cart whose header is gone: the share counts, and the cashier is told.
    void shareWithoutHeaderIsFlagged() {
        Home home;
        split::LocalSplitSessionStore store;
        ScriptedDialog dialog;
        RecordingPlacement placement;
        SplitBillLaunch l;
        l.billTotal = 20.0;
        l.cartKey = QStringLiteral("gone-cart-id");
        // There is no feedback object here, so the checkout has to manage with a null one and
        // report through notSavedText().
        SplitBillCheckoutStateMixin s(l, &store, &placement, &dialog, nullptr);
        s.initSplitCheckout();
        testsupport::await(s.payPerson(1));
        QCOMPARE(s.paidCount(), 1);
        QVERIFY(s.notSavedText());
    }

    void tiles_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // Without a stored people count the total is worked out from the share size: 30 / 10 = 3.
        // The title keeps the first eight characters of a longer id.
        QTest::newRow("equal, one of 10 on 30")
            << "abcdefghij"
            << R"({"split_payments":[{"amount":10}],"split_grand_total":30,"split_mode":"equal"})"
            << "Cart #abcdefgh" << "1 of 3 splits paid \u00b7 $10.00 / $30.00 \u00b7 mode: equal";
        // A short id stands alone, without "Cart #", and a payload without a mode reads as equal.
        QTest::newRow("two of 10 on 30: one more still to pay")
            << "abc"
            << R"({"split_payments":[{"amount":10},{"amount":10}],"split_grand_total":30})"
            << "abc" << "2 of 3 splits paid \u00b7 $20.00 / $30.00 \u00b7 mode: equal";
        QTest::newRow("two of 15 on 30: all paid")
            << "abc"
            << R"({"split_payments":[{"amount":15},{"amount":15}],"split_grand_total":30})"
            << "abc" << "2 of 2 splits paid \u00b7 $30.00 / $30.00 \u00b7 mode: equal";
        // A stored count of 1 cannot hold while 20.00 is open, so one more share is expected: 1 of
        // 2.
        QTest::newRow("stored count equal to payments, money left")
            << "abc"
            << R"({"split_payments":[{"amount":10}],"split_people_count":1,"split_grand_total":30,"split_mode":"amount"})"
            << "abc" << "1 of 2 splits paid \u00b7 $10.00 / $30.00 \u00b7 mode: amount";
        QTest::newRow("server session without flag or table")
            << "split-server:991"
            << R"({"split_payments":[],"grand_total":12.5,"currency_sign":"\u20ac","split_total_paid":0})"
            << "Cart #split-se" << "0 of 1 splits paid \u00b7 \u20ac0.00 / \u20ac12.50 \u00b7 mode: equal";
        // With no split_total_paid the shares are summed. The empty entry counts as a paid share
        // but adds nothing: 2 of 3, 2.50.
        QTest::newRow("missing paid sums shares; no sign")
            << "abc"
            << R"({"split_payments":[{"amount":2.5},{}],"total_w_tax":10,"split_mode":"items","split_people_count":3})"
            << "abc" << "2 of 3 splits paid \u00b7 $2.50 / $10.00 \u00b7 mode: items";
    }
    void tiles() {
        QFETCH(QString, id);
        QFETCH(QString, payload);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const auto tile =
            split::splitProgressTile(header(id, model::Json::parse(payload.toStdString())));
        QCOMPARE(tile.title, title);
        QCOMPARE(tile.subtitle, subtitle);
    }

    // An entry without type or amount still gets its row, with a blank type and 0.00. A missing
    // list and an empty one both give no rows.
    void history() {
        const auto rows = split::paymentHistoryRows(model::Json::parse(
            R"({"payment_detail":[{"amount":12.5,"payment_type":"cash"},{"amount":7.5,"payment_type":"windcave"},{}]})"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].label, QStringLiteral("Payment 1"));
        QCOMPARE(rows[0].value, QStringLiteral("CASH \u00b7 12.50"));
        QCOMPARE(rows[1].value, QStringLiteral("WINDCAVE \u00b7 7.50"));
        QCOMPARE(rows[2].value, QStringLiteral(" \u00b7 0.00"));
        QVERIFY(split::paymentHistoryRows(model::Json::object()).isEmpty());
        QVERIFY(split::paymentHistoryRows(model::Json::parse(R"({"payment_detail":[]})")).isEmpty());
    }

    // Due and amount are in cents, and an empty refusal means that the entry is accepted.
    void confirm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("due");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("noOptions");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("amount");
        QTest::newRow("exact") << "10.00" << qint64(1000) << "cash" << false << "" << qint64(1000);
        QTest::newRow("one cent short") << "9.99" << qint64(1000) << "cash" << false
                                        << split::kShortAmount << qint64(999);
        // 9.995 is 999.5 cents, which rounds to 1000 and so covers the due.
        QTest::newRow("half a cent short rounds up") << "9.995" << qint64(1000) << "cash" << false
                                                     << "" << qint64(1000);
        // Spaces around the number are ignored, and the overpayment is reported whole, not cut to
        // the due of 5000.
        QTest::newRow("more than due") << " 60 " << qint64(5000) << "cash" << false << ""
                                       << qint64(6000);
        QTest::newRow("Infinity reads 0") << "Infinity" << qint64(1000) << "cash" << false
                                          << split::kShortAmount << qint64(0);
        QTest::newRow("NaN reads 0") << "NaN" << qint64(1000) << "cash" << false
                                     << split::kShortAmount << qint64(0);
        // Both refusals would fit here; the short amount is the one reported.
        QTest::newRow("short beats no method") << "1" << qint64(1000) << "" << false
                                               << split::kShortAmount << qint64(100);
        QTest::newRow("no method") << "10" << qint64(1000) << "" << false << split::kNoMethod
                                   << qint64(1000);
        // A missing method is accepted only when there was none to choose from, which sets this
        // row apart from the one above.
        QTest::newRow("no options at all") << "10" << qint64(1000) << "" << true << ""
                                           << qint64(1000);
        // For a card the typed 3 does not count: the due of 1000 is reported, and the entry is not
        // short.
        QTest::newRow("card reports the due") << "3" << qint64(1000) << "windcave" << false << ""
                                              << qint64(1000);
    }
    void confirm() {
        QFETCH(QString, text);
        QFETCH(qint64, due);
        QFETCH(QString, code);
        QFETCH(bool, noOptions);
        QFETCH(QString, refusal);
        QFETCH(qint64, amount);
        const auto c = split::checkShareConfirm(text, due, code, noOptions);
        QCOMPARE(c.refusal.has_value(), !refusal.isEmpty());
        QCOMPARE(c.refusal.value_or(QString()), refusal);
        // The amount is compared for accepted entries only; on refused rows the column has no
        // effect on the result.
        if (!c.refusal)
            QCOMPARE(c.amount, amount);
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc file has to be included below the class for
// it to link.
POS_TEST_CLASS(TstSplitSession)
#include "tst_split_session.moc"
