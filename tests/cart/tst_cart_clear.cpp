/*
 * Runs the ways of emptying a cart against a fixture with a fake back end and a local database,
 * then checks what is left in memory, on disk and in the requests sent. Data-driven tests pair a
 * table of rows with one body that repeats the same checks for each row. Purely local clears are
 * compared side by side by which parts of a filled cart survive. Clears that go through the server
 * follow one rule: local data goes only once the server has confirmed. Each test builds its own
 * fixture, sets the fake replies before the call, and awaits the asynchronous calls before
 * checking.
 */
#include "cart_fixture.h"
#include "cart_replies.h"
#include "database/schema/executor.h"
#include "test_registry.h"

#include <SQLiteCpp/Database.h>

#include <QTest>

using carttest::CartFixture;
using carttest::line;
using testsupport::FakeReply;
using Access = OrderProviderTestAccess;


namespace {

// A phone-order cart in delivery with a voucher, a payment choice and the ready-to-pay switch.
void fillCart(CartFixture& f) {
    // A failing QVERIFY in this helper returns from the helper only, so the calling test would go
    // on with a half-filled cart and report further failures. Look at the first failure in the
    // log.
    model::CartHeaderSnapshot h;
    h.isPhoneOrder = true;
    h.orderCategory = QStringLiteral("phone");
    h.orderType = QStringLiteral("delivery");
    CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")}, h);
    QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
    // The rest of the state is set after the load, so the checks start from exactly these values,
    // whatever the load itself left in them.
    Access::setCurrentCartId(f.order(), QStringLiteral("c1"));
    Access::setTableMode(f.order(), true);
    Access::setVoucher(f.order(), model::VoucherModel{});
    Access::setReadyToPay(f.order());
    Access::setPaymentChoice(f.order());
    model::CustomerDetailsModel c;
    // A name that is not empty is what lets a test tell a forgotten customer from one that was
    // never set.
    c.firstName = QStringLiteral("Ada");
    f.customers().setSelectedCustomer(c);
}

} // namespace

class CartClearTest : public QObject {
    Q_OBJECT
private slots:
    // Each row names one clear and what must survive it. The rows differ on purpose, so a change
    // to one clear should not be carried over to the others without changing its row here.
    void clears_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("linesKept");
        // Covers three things at once: the order type back to pickup, table mode off, and the
        // ready-to-pay switch off with phone-order editing on.
        QTest::addColumn<bool>("modesReset");
        QTest::addColumn<bool>("voucherKept");
        // Tells whether the bundle stored under c1 is still in the local database, regardless of
        // what the provider holds in memory.
        QTest::addColumn<bool>("storedKept");
        QTest::newRow("cart panel clear") << "local" << false << true << false << true;
        // The one row that deletes the stored cart. It also leaves order type and table mode as
        // they were, so the waiter stays at the table.
        QTest::newRow("waiter clear") << "waiter" << false << false << false << false;
        QTest::newRow("after order placement") << "placed" << false << true << false << true;
        // The one row that keeps the voucher. The payment choice still goes, as it does in every
        // row.
        QTest::newRow("active table view") << "active" << true << false << true << true;
        QTest::newRow("offline mode on") << "offline" << true << false << false << true;
        QTest::newRow("logout") << "logout" << false << true << false << true;
    }
    void clears() {
        QFETCH(QString, operation);
        QFETCH(bool, linesKept);
        QFETCH(bool, modesReset);
        QFETCH(bool, voucherKept);
        QFETCH(bool, storedKept);
        CartFixture f;
        fillCart(f);
        OrderProvider& o = f.order();
        // The operation name picks the call. The last branch takes any name not listed above it,
        // so a misspelt name in a new row would silently test logout.
        if (operation == QLatin1String("local"))
            o.clearCartLocally();
        else if (operation == QLatin1String("waiter"))
            o.clearCartLocallyForWaiter();
        else if (operation == QLatin1String("placed"))
            o.clearVariablesAfterOrderPlacement();
        else if (operation == QLatin1String("active"))
            o.clearActiveCartLocally();
        else if (operation == QLatin1String("offline"))
            o.handleOfflineModeActivated();
        else
            o.logout();

        // The server-side view of the lines and the local list have to agree: both are kept or
        // both are empty.
        QCOMPARE(!o.onlineCartItems().isEmpty(), linesKept);
        QCOMPARE(!o.cartItemList().isEmpty(), linesKept);
        QCOMPARE(o.appliedVoucher().has_value(), voucherKept);
        // The payment choice has no column because no row keeps it.
        QCOMPARE(o.selectedPaymentOptionIndex(), OrderProvider::kNoIndex);
        QCOMPARE(o.selectedPaymentOptionCode(), QString());
        // These are equalities, so a row with modesReset false also demands that the delivery type
        // and the table mode set by fillCart are still there.
        QCOMPARE(o.orderType() == OrderType::pickup, modesReset);
        QCOMPARE(!o.isActiveTableCartMode(), modesReset);
        // With modesReset false this asks only that the two conditions do not both hold; it does
        // not pin down each switch.
        QCOMPARE(!o.readyToPay() && o.editPhoneOrderSwitch(), modesReset);
        // No clear touches the phone flag or the category.
        QVERIFY(o.isPhoneOrder());
        QCOMPARE(o.orderCategory(), OrderCategory::phone);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(QStringLiteral("c1")).has_value(),
                 storedKept);
        // The customer is checked only where the lines go. Rows that keep the lines make no
        // statement about the customer.
        if (!linesKept)
            QCOMPARE(f.customers().selectedCustomer().firstName, QString());
    }

    // After a waiter's clear, a later save must not write the old lines back to the database.
    void noStaleLineAfterAWaiterClear() {
        CartFixture f;
        fillCart(f);
        f.order().clearCartLocallyForWaiter();
        // The waiter's clear leaves table mode on, so it is switched off by hand to let the save
        // run as for an ordinary cart.
        Access::setTableMode(f.order(), false);
        f.order().persistCartSnapshot();
        // Looks at all headers, not just c1, so a leftover cart saved again under a new id would
        // fail here too.
        QVERIFY(LocalDatabase::getCartHeaders().isEmpty());
    }

    void logoutKeepsTheCategoryAndForgetsTheCurrency() {
        CartFixture f;
        fillCart(f);
        f.order().updateCurrencyFromSettings();
        // Without this check the empty symbol after logout would prove nothing, since it might
        // have been empty all along.
        QVERIFY(!f.order().currencySymbol().isEmpty());
        f.order().logout();
        QCOMPARE(f.order().orderCategory(), OrderCategory::phone);
        QCOMPARE(f.order().currencySymbol(), QString());
        QVERIFY(f.order().onlineCartItemsLocalVar().isEmpty());
        QVERIFY(!f.order().onlineCartTotalLocalVar().curr.isEmpty()); // kept for the receipt
    }

    // Only a well-formed reply with code 1 counts as cleared. A readable refusal shows the
    // server's text, or kClearFailed when that text is empty; a reply that cannot be used gives
    // kClearFailedWithStop.
    void clearCartReplies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("color");
        QTest::newRow("cleared") << FakeReply::envelope(1, QStringLiteral("Cart cleared")) << true
                                 << "Cart cleared" << feedback::kSuccessGreen;
        QTest::newRow("refused with a message")
            << FakeReply::envelope(2, QStringLiteral("Cart is locked")) << false << "Cart is locked"
            << feedback::kDefaultRed;
        QTest::newRow("refused without a message")
            << FakeReply::envelope(2, QString()) << false << OrderProvider::kClearFailed
            << feedback::kDefaultRed;
        // The body says code 1, but the HTTP status 500 outweighs it and the cart stays.
        QTest::newRow("server error")
            << FakeReply::json({{"code", 1}, {"msg", "x"}}, 500) << false
            << OrderProvider::kClearFailedWithStop << feedback::kDefaultRed;
        QTest::newRow("not JSON") << FakeReply::raw("<html>", "text/html") << false
                                  << OrderProvider::kClearFailedWithStop << feedback::kDefaultRed;
        // Code 1 alone is not enough: without a msg field the reply counts as unusable, not as
        // success.
        QTest::newRow("no msg") << FakeReply::json({{"code", 1}}) << false
                                << OrderProvider::kClearFailedWithStop << feedback::kDefaultRed;
        QTest::newRow("connection dropped")
            << FakeReply::dropped() << false << OrderProvider::kClearFailedWithStop
            << feedback::kDefaultRed;
    }
    void clearCartReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, cleared);
        QFETCH(QString, message);
        QFETCH(quint32, color);
        CartFixture f(QStringLiteral("waiter"));
        f.backend.setReply("POST", QStringLiteral("/clearCart"), reply);
        f.backend.setReply("POST", QStringLiteral("/AvailableTables"),
                           FakeReply::envelope(2, QString()));
        f.backend.setReply("POST", QStringLiteral("/ActiveTables"),
                           FakeReply::envelope(2, QString()));
        // The back end has the cart no more once it is cleared; the reload finds it empty.
        f.backend.setReply("POST", QStringLiteral("/loadCart"),
                           FakeReply::envelope(2, QStringLiteral("Cart is empty")));
        // The table's id is t-12 while the clear is called with 12. The different spellings show
        // below that the clear sends its argument and the reload sends the id of the selected
        // table.
        f.tables().selectInactiveTable(carttest::replies::table("t-12", "Table 12"));
        Access::setCurrentCartId(f.order(), QStringLiteral("S-41"));
        Access::setTableMode(f.order(), true);
        // What this device kept of the waiter's cart.
        CartFixture::storeCart(QStringLiteral("active_cart"), {line("1", "1", "10.00")});

        QCOMPARE(carttest::await(f.order().clearOnlineCart(false, QStringLiteral("12"))), cleared);

        // The count is checked before first() is used, and it also rules out a second message from
        // the reload or the table lists.
        QCOMPARE(f.feedback.messages.size(), 1);
        QCOMPARE(f.feedback.messages.first().text, message);
        QCOMPARE(f.feedback.messages.first().color, color);
        QCOMPARE(f.feedback.sounds.first(),
                 cleared ? feedback::Sound::Success : feedback::Sound::Failure);
        // The stored copy goes only when the server confirmed, so a refused or dropped request
        // leaves the waiter something to return to.
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(QStringLiteral("active_cart")).has_value(),
                 !cleared);
        const auto reloads = f.backend.requestsTo(QStringLiteral("/loadCart"));
        QCOMPARE(reloads.size(), cleared ? 1 : 0);
        // The reload empties what the cart engine held of the cleared cart.
        QCOMPARE(f.order().currentCartId().has_value(), !cleared);
        QCOMPARE(f.order().isActiveTableCartMode(), !cleared);
        // Must hold for every reply, including the dropped connection; a flag left on would show
        // the cart as loading for good.
        QVERIFY(!f.order().isAdditionLoading());
        if (cleared) {
            QCOMPARE(reloads.first().queryValue("table_number"), QStringLiteral("t-12"));
            // The table lists reload in the background after a clear; let them finish.
            QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/ActiveTables")).size(), 1);
            // The check above only sees that the request has arrived. This pause lets its reply be
            // handled while the fixture still exists.
            QTest::qWait(100);
        }
        const auto sent = f.backend.requestsTo(QStringLiteral("/clearCart"));
        QCOMPARE(sent.size(), 1);
        // The lists are compared in order, so moving a parameter fails the test just as adding or
        // removing one does.
        QCOMPARE(sent.first().queryKeys(), QStringList({"pos_keys", "merchant_id", "pos_user_id",
                                                        "phone_order", "table_number", "device_id",
                                                        "device_uiid", "code_version", "cart_id"}));
        QCOMPARE(sent.first().queryValue("table_number"), QStringLiteral("12"));
        QCOMPARE(sent.first().queryValue("cart_id"), QStringLiteral("S-41"));
        QVERIFY(sent.first().queryValue("device_id").endsWith(QStringLiteral("_u-3")));
        QCOMPARE(sent.first().queryValue("phone_order"), QStringLiteral("0"));
    }

    // The waiter's clear of what this device kept: a delete that fails is reported as a clear
    // that failed, and the cart on screen is emptied all the same.
    void waiterClearWhoseDeleteFails() {
        CartFixture f(QStringLiteral("waiter"));
        const QString id = f.order().ensureLocalCartId();
        CartFixture::storeCart(id, {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(id));
        // Dropping the table makes SQLite itself refuse the delete. It has to come after the load,
        // which still needs the stored lines.
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE cart_items");
        f.order().clearCartLocallyForWaiter();
        QCOMPARE(f.feedback.messages.size(), 1);
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("The cart could not be cleared on this device."));
        QCOMPARE(f.feedback.messages.first().color, feedback::kDefaultRed);
        QVERIFY(f.order().onlineCartItems().isEmpty());
        // Holds when the provider has no local id as well as when it has a new one. What matters
        // is that it no longer points at the cart whose rows could not be deleted.
        QVERIFY(f.order().currentLocalCartId() != std::optional<QString>(id));
    }

    // Resetting with an empty table number stays on this device: no request is sent, yet the
    // stored cart and the split session of the current server cart both go.
    void resetOfALocalCart() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        // The header created for server cart S-9 is found under the local id split-server:S-9,
        // which is how the check further down looks it up.
        LocalDatabase::ensureSplitSessionHeader(QStringLiteral("S-9"), QStringLiteral("$"),
                                                QString(), 10.0);
        Access::setCurrentCartId(f.order(), QStringLiteral("S-9"));
        QVERIFY(carttest::await(f.order().resetCart(QString())));
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(!LocalDatabase::getCartSnapshotBundle(QStringLiteral("c1")));
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("split-server:S-9")));
        QVERIFY(f.order().cartItemList().isEmpty());
        QCOMPARE(f.order().currentLocalCartId(), std::nullopt);
    }

    // The server's answer decides everything: code 1 removes all local traces, code 2 removes none
    // of them.
    void resetOfAServerCart_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reset");
        QTest::newRow("server cleared the cart") << 1 << true;
        QTest::newRow("server kept the cart") << 2 << false;
    }
    void resetOfAServerCart() {
        QFETCH(int, code);
        QFETCH(bool, reset);
        CartFixture f(QStringLiteral("waiter"));
        f.backend.setReply("POST", QStringLiteral("/clearCart"),
                           FakeReply::envelope(code, QStringLiteral("done")));
        f.backend.setReply("POST", QStringLiteral("/AvailableTables"),
                           FakeReply::envelope(2, QString()));
        f.backend.setReply("POST", QStringLiteral("/ActiveTables"),
                           FakeReply::envelope(2, QString()));
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        // A payment is saved on the split session as well, so the reset has to deal with a header
        // that already has a payment attached.
        LocalDatabase::saveSplitPaymentToCart(
            LocalDatabase::ensureSplitSessionHeader(QStringLiteral("S-9"), QStringLiteral("$"),
                                                    QStringLiteral("4"), 10.0)
                .localCartId,
            {{"amount", 4.0}}, QStringLiteral("$"), QStringLiteral("equal"), 2, QStringLiteral("4"),
            10.0);
        Access::setCurrentCartId(f.order(), QStringLiteral("S-9"));

        QCOMPARE(carttest::await(f.order().resetCart(QStringLiteral("4"))), reset);
        // Only a successful reset reloads the table lists, so waiting for them after a refusal
        // would run into the timeout.
        if (reset) {
            QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/ActiveTables")).size(), 1);
            QTest::qWait(100);
        }

        QCOMPARE(f.backend.requestsTo(QStringLiteral("/clearCart")).size(), 1);
        // The split session, the stored cart and the current server id go together or stay
        // together; a refusal must not leave just some of them.
        QCOMPARE(LocalDatabase::getCartHeaderById(QStringLiteral("split-server:S-9")).has_value(),
                 !reset);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(QStringLiteral("c1")).has_value(), !reset);
        QCOMPARE(f.order().currentCartId().has_value(), !reset);
    }
};

// The class is declared in this .cpp, so the moc output has to be included below it, where the
// full class is known.
POS_TEST_CLASS(CartClearTest)
#include "tst_cart_clear.moc"
