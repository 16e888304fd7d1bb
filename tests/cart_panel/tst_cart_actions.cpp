/*
 * Runs the Clear and Reset answers of the cart panel against fake back ends and fake printers, and
 * checks what they leave behind: the cart, the table choice, the printed bytes, the requests and
 * the popups. A cart is loaded or stored first, then a CartActions object is made over the same
 * providers and its coroutine awaited. Printing and table reloads can finish after that coroutine
 * does, so those results are polled or given some time before they are checked.
 */
#include "panel_fixture.h"
#include "printing_fixture.h"

#include "data/printer_settings_store.h"
#include "database/schema/executor.h"

#include "providers/cart_panel/cart_actions.h"
#include <SQLiteCpp/Database.h>

#include "test_registry.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

using cartpanel::CartActions;
using carttest::await;
using carttest::CartFixture;
using testsupport::FakeJson;
using testsupport::FakePrinter;
using testsupport::FakeReply;

namespace {

// The id goes into requests as the table number, while the name is what the panel displays.
const model::TableDetailsModel kTable{.id = QStringLiteral("4"), .name = QStringLiteral("T4")};

void waiterTableCart(CartFixture& f) {
    paneltest::serverTableCart(f, paneltest::oneLine(), kTable.id, kTable.name);
    // Makes sure a line really arrived. The tests later expect an empty cart, which would hold
    // trivially if the load had brought nothing.
    QCOMPARE(f.order().onlineCartItems().size(), 1);
}

// A printer of the signed-in user ("u-3"), set to print table orders after saving or not.
model::PrinterDataModel
savedPrinter(printtest::PrintingFixture& pf, const QString& name, bool printsOnSave,
             FakePrinter::Behaviour behaviour = FakePrinter::Behaviour::Accept) {
    // The printer has to be known in three places: the printing fixture, the user's saved printers
    // and the settings stored under the same user id and printer name.
    const model::PrinterDataModel printer = pf.addPrinter(name, behaviour);
    LocalDatabase::savePrinterForASpecificUser(QStringLiteral("u-3"), printer);
    model::PrinterSoftSettings settings;
    settings.printTableOrderAfterSave = printsOnSave;
    PrinterSettingsStore::instance().save(QStringLiteral("u-3"), name, settings);
    return printer;
}

// Stands in for a slow read of the signed-in user. The 40 ms pause keeps the first confirmation
// suspended long enough for a second one to arrive; the timer lives in the coroutine's frame and
// so survives the suspension.
QCoro::Task<model::UserDetailsModel> storedUserLater() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(40);
    co_await timer;
    co_return co_await LocalDatabase::getUserDetails();
}

// Supplies the callbacks that CartActions asks for and records the unlock calls. The callbacks
// hold a pointer to this object, so it must outlive the CartActions it makes and must not be moved
// meanwhile.
struct Actions {
    QStringList unlocked;
    bool connected = true;
    bool slowUser = false;
    std::unique_ptr<CartActions> make(CartFixture& f, PrinterProvider* printer) {
        CartActions::Services services;
        // Read once while the object is made, so slowUser must be set before make(). The connected
        // flag differs: its callback looks at the current value on each call.
        if (slowUser)
            services.readUser = [] { return storedUserLater(); };
        services.unlockPhoneCart = [this](QString id) { unlocked.append(id); };
        services.isConnected = [this] { return connected; };
        return std::make_unique<CartActions>(f.order(), &f.tables(), &f.customers(), printer,
                                             f.feedback, services);
    }
};

// A reload may ask for either list of tables, so both paths are counted.
int tableLoads(const CartFixture& f) {
    return int(f.backend.requestsTo("/AvailableTables").size() +
               f.backend.requestsTo("/ActiveTables").size());
}

} // namespace

class TestCartActions : public QObject {
    Q_OBJECT
private slots:
    // The placeholder "Select a table" is treated like an empty name. Otherwise the cashier would
    // be asked to save the order to a table of that name.
    void clearQuestion() {
        QCOMPARE(CartActions::clearQuestion(QStringLiteral("T4")),
                 QStringLiteral("Are you sure you want to save the order with Table? (T4)"));
        QCOMPARE(CartActions::clearQuestion(QStringLiteral("Select a table")),
                 QStringLiteral("Are you sure you want to clear the cart?"));
        QCOMPARE(CartActions::clearQuestion(QString()),
                 QStringLiteral("Are you sure you want to clear the cart?"));
    }

    // A cashier's own cart with no table: emptied here only; nothing printed, sent or reloaded.
    void clearLocalCart() {
        CartFixture f;
        printtest::PrintingFixture pf;
        // This printer is set to print table orders after saving, so its silence shows that
        // clearing a cart without a table skips printing and not that no printer was ready.
        savedPrinter(pf, QStringLiteral("Bar"), true);
        CartFixture::storeCart(QStringLiteral("L-1"), {carttest::line("1", "1", "9.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("L-1")));
        Actions a;
        // The temporary CartActions lives until the end of the full expression, so it is still
        // there while its coroutine is awaited.
        await(a.make(f, &pf.provider)->confirmClear(false));
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(f.backend.requests().isEmpty());
        // Leaves time for a print job that was wrongly started in the background to reach the
        // printer before its bytes are checked.
        QTest::qWait(100);
        QVERIFY(pf.fake(QStringLiteral("Bar")).allBytes().isEmpty());
        QVERIFY(a.unlocked.isEmpty());
    }

    // Saving a table's order prints on the printers set for it (a failing one does not stop the
    // next), clears the table choice, and reloads the tables only when not queued.
    void saveTableOrder_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("online") << false;
        QTest::newRow("queued") << true;
    }
    void saveTableOrder() {
        QFETCH(bool, queued);
        CartFixture f(QStringLiteral("waiter"));
        printtest::PrintingFixture pf;
        pf.backend.setReply("POST", "/UpdatePrintedItem", FakeReply::envelope(1, "ok"));
        // Saved first, so that its failure comes before the turn of "Kitchen" if the printers are
        // taken in the order they were saved.
        savedPrinter(pf, QStringLiteral("Refusing"), true, FakePrinter::Behaviour::Refuse);
        savedPrinter(pf, QStringLiteral("Not set"), false);
        savedPrinter(pf, QStringLiteral("Kitchen"), true);
        // The cart comes from the back end, so it is loaded before offline mode may be switched on
        // below.
        waiterTableCart(f);
        f.backend.clearRequests();
        f.offlineMode = queued;
        Actions a;
        auto actions = a.make(f, &pf.provider);

        await(actions->confirmClear(true));

        QVERIFY(f.order().onlineCartItems().isEmpty());
        QCOMPARE(f.tables().selectedInactiveTableName(), TableProvider::kSelectATable);
        // Polled because the print job may still be running when confirmClear returns.
        QTRY_VERIFY(!pf.fake(QStringLiteral("Kitchen")).allBytes().isEmpty());
        QVERIFY(pf.fake(QStringLiteral("Not set")).allBytes().isEmpty());
        QTRY_COMPARE(tableLoads(f) > 0, !queued);
    }

    // "Yes" twice while the first one waits for the stored user: one print run, one table
    // reload.
    void doubleYesActsOnce() {
        CartFixture f(QStringLiteral("waiter"));
        printtest::PrintingFixture pf;
        pf.backend.setReply("POST", "/UpdatePrintedItem", FakeReply::envelope(1, "ok"));
        savedPrinter(pf, QStringLiteral("Kitchen"), true);
        waiterTableCart(f);
        Actions a;
        // Must precede make(), which is where the slow user read is installed.
        a.slowUser = true;
        auto actions = a.make(f, &pf.provider);
        // A QCoro task starts running as soon as it is called, so the first confirmation is
        // already waiting for the user when the second is made. The second is awaited first
        // because it has nothing to wait for.
        auto first = actions->confirmClear(true);
        auto second = actions->confirmClear(true);
        await(std::move(second));
        await(std::move(first));
        QTRY_COMPARE(pf.fake(QStringLiteral("Kitchen")).connections().size(), 1);
        QTRY_COMPARE(f.backend.requestsTo("/AvailableTables").size(), 1);
        // The checks above pass as soon as one run is seen. This pause gives a second run the
        // chance to show up before the counts are taken again.
        QTest::qWait(200);
        QCOMPARE(f.backend.requestsTo("/AvailableTables").size(), 1);
        QCOMPARE(pf.fake(QStringLiteral("Kitchen")).connections().size(), 1);
    }

    // A phone order held on the back end is unlocked when cleared online, not when queued.
    void phoneOrderUnlock_data() {
        // An unlock needs a connection and a back-end cart id that differs from the local one.
        // With "srv-1" on both sides the cart is this device's own, so there is nothing to unlock.
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("localId");
        QTest::addColumn<int>("unlocks");
        QTest::newRow("online") << false << "L-9" << 1;
        QTest::newRow("queued") << true << "L-9" << 0;
        QTest::newRow("this device's own cart") << false << "srv-1" << 0;
    }
    void phoneOrderUnlock() {
        QFETCH(bool, queued);
        QFETCH(QString, localId);
        CartFixture f;
        f.offlineMode = queued;
        // The state is set directly, so no phone order has to be fetched first.
        OrderProviderTestAccess::setPhoneOrder(f.order(), true);
        OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("srv-1"));
        OrderProviderTestAccess::setLocalCartId(f.order(), localId);
        Actions a;
        await(a.make(f, nullptr)->confirmClear(false));
        // The cast matters: QTEST needs the value to have exactly the type of its column, and a
        // list's size is not an int.
        QTEST(int(a.unlocked.size()), "unlocks");
    }

    // Only the connection refuses a reset of a server phone order: the offline switch does not.
    void resetRefusal_data() {
        QTest::addColumn<bool>("phoneServer");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("offlineSwitch");
        QTest::addColumn<bool>("refused");
        QTest::newRow("server phone, no link") << true << false << false << true;
        QTest::newRow("server phone, offline switch") << true << true << true << false;
        QTest::newRow("local cart, no link") << false << false << false << false;
    }
    void resetRefusal() {
        QFETCH(bool, phoneServer);
        QFETCH(bool, connected);
        QFETCH(bool, offlineSwitch);
        CartFixture f;
        f.offlineMode = offlineSwitch;
        // Without these two settings the cart counts as local, and a local cart can be reset with
        // no connection at all.
        if (phoneServer) {
            OrderProviderTestAccess::setPhoneOrder(f.order(), true);
            OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("srv-1"));
        }
        Actions a;
        a.connected = connected;
        QTEST(a.make(f, nullptr)->resetRefusedOffline(), "refused");
    }

    // Reset "Yes": the loader closes on every path; a reset that throws says so and keeps its
    // dialog; a second tap while one runs does nothing.
    void resetYes_data() {
        QTest::addColumn<bool>("tableChosen");
        QTest::addColumn<QString>("tableNumber");
        QTest::newRow("table chosen") << true << kTable.id;
        QTest::newRow("no table chosen") << false << "";
    }
    void resetYes() {
        QFETCH(bool, tableChosen);
        QFETCH(QString, tableNumber);
        CartFixture f(QStringLiteral("waiter"));
        waiterTableCart(f);
        // Done after the load, so the lines stay in the cart and just the table choice is gone.
        if (!tableChosen)
            f.tables().clearTableSelection();
        // The 200 ms delay keeps the first reset running while the second tap is made.
        f.backend.setReply(
            "POST", "/clearCart",
            FakeReply::envelope(1, "Cart cleared").delayed(std::chrono::milliseconds(200)));
        Actions a;
        auto actions = a.make(f, nullptr);
        auto first = actions->confirmReset();
        // Returns false at once because a reset is under way, and false tells the caller to leave
        // its dialog open.
        const bool second = await(actions->confirmReset());
        QVERIFY(!second);
        QVERIFY(await(std::move(first)));
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(f.feedback.openPopups.isEmpty());
        // One popup in total: the refused second tap did not open a loader of its own.
        QCOMPARE(f.feedback.popupsShown, 1);
        QCOMPARE(f.backend.requestsTo("/clearCart").size(), 1);
        const testsupport::RecordedRequest sent = f.backend.requestsTo("/clearCart").first();
        // Checked apart from the value, because with no table the expected value is empty and
        // comparing it would not prove that the parameter was sent.
        QVERIFY(sent.hasQuery("table_number"));
        QCOMPARE(sent.queryValue("table_number"), tableNumber);
    }

    // The loader must close and the busy state must end even when the reset throws, otherwise the
    // user could not try again. The false result keeps the dialog open.
    void resetThatThrows() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("L-1"), {carttest::line("1", "1", "9.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("L-1")));
        Actions a;
        auto actions = a.make(f, nullptr);
        // The saved cart cannot be deleted: its tables are gone.
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE cart_items");
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE cart_headers");
        const bool closes = await(actions->confirmReset());
        QVERIFY(!closes);
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.feedback.lastMessage(), cartpanel::kResetFailed);
        QVERIFY(!actions->isBusy());
    }
};

POS_TEST_CLASS(TestCartActions)
#include "tst_cart_actions.moc"
