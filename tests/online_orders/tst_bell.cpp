/*
 * Drives the notification bell, its panel and the panel's controller against a fake back end and a
 * fake printer. The fixture wires real providers to the bell and replaces the edges: pushed pages
 * are only recorded, dialogs confirm themselves and print jobs go to a local peer. A test sets its
 * replies first, since show() already lets the first poll land, then clicks or calls the
 * controller and waits for the outcome. Delayed replies hold a load open long enough to check what
 * happens meanwhile.
 */
#include "poller_fixture.h"

#include "demo_printing.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include "printing/network_print_transport.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/all_orders/order_details_page.h"
#include "view/online_orders/non_pos_order_notification_bell.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pollertest;
using namespace std::chrono_literals;

namespace {

const QString kDetails = QStringLiteral("/getOrderDetails_exceptpos/");
const QString kAccept = QStringLiteral("/AcceptOrder");

FakeReply detailsOf(const QString& id) {
    // Starts from the demo back end's sample order and replaces its ids. The number gets "W-"
    // where the poll's entries get "N", so "W-A" in a printout shows that the text came from the
    // loaded details and not from the list.
    FakeJson order = demobackend::sampleOnlineOrder();
    order["order_data"]["order_id"] = id.toStdString();
    order["order_data"]["order_number"] = ("W-" + id).toStdString();
    order["data"]["order_id"] = id.toStdString();
    return FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", {{"data", order}}}});
}

// Types a preparation time and confirms, as the cashier would.
QCoro::Task<bool> confirmAccept(view::OrderActionDialog* dialog) {
    // The dialog may be destroyed while submit() is awaited, so everything after the await goes
    // through the guard. A dialog that has gone counts as not accepted.
    QPointer<view::OrderActionDialog> guard(dialog);
    if (dialog->reasonField())
        dialog->reasonField()->setText(QStringLiteral("15"));
    co_await dialog->submit();
    const bool accepted = guard && guard->result() == QDialog::Accepted;
    // The dialog is deleted here, after its result has been read; if it has already gone, the
    // guard is null and the delete does nothing.
    delete guard.data();
    co_return accepted;
}

void saveShot(QWidget* widget, const QString& name) {
    // Pictures go to the folder named by POS_TEST_OUTPUT, or to "bell-shots" under the temporary
    // directory when it is unset. They are for looking at: no test compares them.
    const QString folder =
        qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/bell-shots"));
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The poller's fixture with the order details and a page hosting a bell.
class BellFixture : public Fixture {
public:
    explicit BellFixture(QSize size = QSize(1280, 800)) {
        orders = std::make_unique<AllOrdersProvider>(feedback, api);
        // Without the pause, a load takes only as long as its reply, so the delays set in the
        // tests decide which load finishes first.
        orders->setLoadingPause(0ms);
        // Keeps the saved printer's address but connects to the port the fake peer listens on, so
        // the real network transport is exercised. The port is copied when the fixture is built.
        printer = std::make_unique<PrinterProvider>(
            feedback, [port = printerPeer.port()](const printing::PrintTarget& target)
                          -> std::unique_ptr<printing::PrintTransport> {
                return std::make_unique<printing::NetworkPrintTransport>(target.address, port,
                                                                         1500ms);
            });
        OrderPrintServices services;
        services.sections = &sections;
        printer->setOrderPrintServices(services);
        window.resize(size);
        auto* bar = new QHBoxLayout(&window);
        bar->addStretch(1);
        bar->setAlignment(Qt::AlignTop);
        // The bell comes last because deps() hands it raw pointers to the poller, orders and
        // printer, which must exist by now.
        bell = new view::NonPosOrderNotificationBell(deps(), &window);
        bar->addWidget(bell);
    }
    ~BellFixture() {
        // The bell must go before the providers it points to; left to the window, it would outlive
        // them. A test may already have deleted it, in which case the QPointer is null and this
        // does nothing. The base class then takes down the poller.
        delete bell.data();
        printer.reset();
        orders.reset();
    }

    view::BellDeps deps() {
        view::BellDeps d;
        d.poller = poller.get();
        d.connectivity = &connectivity;
        d.pages.allOrders = orders.get();
        d.pages.feedback = &feedback;
        d.pages.appSettings = &appSettings;
        // Only notes the page. The fixture takes no ownership, so a test that makes a page appear
        // deletes it itself.
        d.pages.pushPage = [this](QWidget* page) { pushed.append(page); };
        d.pages.printer = printer.get();
        // Reads the list at the time of the call, so savePrinter() works although it runs after
        // the bell was built.
        d.pages.savedPrinters = [this](const QString&) { return savedPrinters; };
        d.runDialog = [](view::OrderActionDialog* dialog) { return confirmAccept(dialog); };
        return d;
    }
    // Shows the page; the bell's first frame starts the poller, whose first poll lands.
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Polling begins with the bell's first frame, not with its construction. Moving the timers
        // before that would find nothing to run.
        QTRY_VERIFY(poller->isPolling());
        timers.advance(0ms);
        settle();
    }
    void clickBell() { QTest::mouseClick(bell, Qt::LeftButton); }
    view::NotificationPanelController& controller() { return *bell->controller(); }

    // The one saved printer, on the printer peer.
    void savePrinter() {
        model::PrinterDataModel counter;
        counter.deviceName = QStringLiteral("Counter");
        counter.address = testsupport::FakePrinter::host();
        counter.typePrinter = model::MyPrinterType::network;
        savedPrinters = {counter};
    }
    // What the printer peer received, as text.
    QString printedText() const {
        // Each connection to the peer is taken as one job, decoded from ESC/POS to lines; a "---"
        // line separates the jobs.
        QStringList jobs;
        for (const QByteArray& job : printerPeer.connections())
            jobs << escpos::EscPosDecoder::lines(job).join(QLatin1Char('\n'));
        return jobs.join(QStringLiteral("\n---\n"));
    }

    testsupport::RecordingFeedback feedback;
    std::unique_ptr<AllOrdersProvider> orders;
    testsupport::FakePrinter printerPeer;
    PrinterSettingsProvider sections;
    std::unique_ptr<PrinterProvider> printer;
    QList<model::PrinterDataModel> savedPrinters;
    QWidget window;
    QPointer<view::NonPosOrderNotificationBell> bell;
    QList<QPointer<QWidget>> pushed;
};

} // namespace

// Each test that needs a bell builds its own BellFixture, so no replies, orders or panel state
// carry over from one test to the next.
class TestBell : public QObject {
    Q_OBJECT
private slots:
    void texts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        // 99 is the largest count shown as it is; from 100 the badge stays at "99+".
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void texts() {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QCOMPARE(view::bell::badgeText(count), badge);
    }
    void reminderAndCountdownTexts() {
        QCOMPARE(view::bell::nextRefreshText(0), QStringLiteral("Refreshing..."));
        QCOMPARE(view::bell::nextRefreshText(42), QStringLiteral("Next refresh in 42s"));
        // The played flag wins, so the 30 seconds given with it are ignored. Without the flag, 0
        // means the sound is playing, a positive number counts down and no value leaves the line
        // empty.
        QCOMPARE(view::bell::reminderText(true, 30), QStringLiteral("Sound notification played"));
        QCOMPARE(view::bell::reminderText(false, 0), QStringLiteral("Sound playing..."));
        QCOMPARE(view::bell::reminderText(false, 75), QStringLiteral("Sound plays in 75s"));
        QVERIFY(view::bell::reminderText(false, std::nullopt).isEmpty());
        NonPosOrderNotificationModel order;
        order.transactionType = QStringLiteral("home delivery");
        order.total = QStringLiteral("&#36;12.50");
        QCOMPARE(view::bell::rowDetailText(order), QStringLiteral("Home Delivery · $12.50"));
    }

    // The badge shows what the back end counts; the bell is drawn with it.
    void badgeFollowsThePoller() {
        BellFixture f;
        // One entry in the list but a total of 100: "99+" can only come from the back end's total,
        // not from the length of the list.
        FakeJson data = FakeJson::array({entry("A")});
        f.backend.setReply("POST", kPoll,
                           FakeReply::json({{"code", 1},
                                            {"details", {{"data", data}, {"total_new_orders", 100}}}}));
        f.show();
        QCOMPARE(f.bell->badge(), QStringLiteral("99+"));
        QCOMPARE(f.bell->toolTip(), view::bell::kOnlineTip);
        saveShot(&f.window, "bell-badge");
    }

    void offlineTapsIgnoredAndRestoreFetches() {
        BellFixture f;
        f.backend.setReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.show();
        QCOMPARE(f.pollsSent(), 1);
        f.connectivity.changeConnectivityStatus(false);
        QCOMPARE(f.bell->toolTip(), view::bell::kOfflineTip);
        f.clickBell();
        QVERIFY(!f.bell->panel());
        QVERIFY(!f.poller->isPanelOpen());
        // No timer is moved between here and the second poll, so that poll is caused by the
        // connection coming back and not by the interval running out.
        f.connectivity.changeConnectivityStatus(true);
        QTRY_COMPARE(f.pollsSent(), 2);
        f.settle();
        QCOMPARE(f.bell->toolTip(), view::bell::kOnlineTip);
        f.clickBell();
        QVERIFY(f.bell->panel());
        QVERIFY(f.poller->isPanelOpen());
    }

    void panelShowsTheFilteredOrders() {
        BellFixture f;
        // A is unviewed and B viewed, so each filter has exactly one row to show.
        FakeJson data = FakeJson::array({entry("A"), entry("B", "1")});
        f.backend.setReply("POST", kPoll,
                           FakeReply::json({{"code", 1},
                                            {"details", {{"data", data}, {"total_new_orders", 1}}}}));
        f.show();
        f.clickBell();
        view::NonPosOrderNotificationPanel* panel = f.bell->panel();
        QVERIFY(panel);
        f.settle();
        QCOMPARE(panel->size(), QSize(380, 460));
        QTRY_VERIFY(panel->row("A"));
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->rows()[0]->numberLabel()->text(), QStringLiteral("Order #NA"));
        // A row added to a panel on screen shows once the events after it are handled.
        QTRY_VERIFY(panel->row("A")->reminderLabel()->isVisibleTo(panel));
        QCOMPARE(panel->row("A")->reminderLabel()->text(), QStringLiteral("Sound plays in 120s"));
        saveShot(&f.window, "bell-panel");
        QTest::mouseClick(panel->chip(NonPosOrderNotificationFilter::viewed), Qt::LeftButton);
        QCOMPARE(f.poller->filter(), NonPosOrderNotificationFilter::viewed);
        QTRY_VERIFY(panel->row("B"));
        QCOMPARE(panel->rows().size(), 1);
        // The filter is still on viewed when the list empties, which is why the empty text speaks
        // of viewed orders.
        f.backend.setReply("POST", kPoll, FakeReply::envelope(6, "none"));
        await(f.poller->refreshNow());
        QTRY_VERIFY(panel->rows().isEmpty());
        QVERIFY(panel->emptyLabel()->isVisibleTo(panel));
        QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No viewed online orders yet today."));
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!f.bell->panel());
        QVERIFY(!f.poller->isPanelOpen());
    }

    void phonePanelSpansTheWindow() {
        BellFixture f(QSize(438, 800));
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        f.show();
        f.clickBell();
        QVERIFY(f.bell->panel());
        // On a 438 by 800 window the panel leaves 16 at each side and 72 above and below, which
        // makes it 406 by 656 instead of the fixed 380 by 460.
        QCOMPARE(f.bell->panel()->geometry(), QRect(16, 72, 438 - 32, 800 - 144));
    }

    // Opening the details marks the order viewed there and here; its row moves to Viewed and
    // its reminder line goes.
    void detailsMoveTheOrderToViewed() {
        BellFixture f;
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        f.backend.setReply("POST", kDetails, detailsOf("A"));
        f.show();
        f.clickBell();
        f.settle();
        // The click lands near the row's corner, on the row itself and not on one of its buttons,
        // which have actions of their own.
        QTest::mouseClick(f.bell->panel()->row("A"), Qt::LeftButton, {}, QPoint(20, 12));
        QTRY_COMPARE(f.pushed.size(), 1);
        QCOMPARE(f.backend.requestsTo(kDetails).last().queryValue("mark_viewed"), "1");
        QVERIFY(qobject_cast<view::OrderDetailsPage*>(f.pushed[0]));
        QVERIFY(!f.bell->panel());
        // The poll's reply still lists A as new, so the zero comes from the poller marking the
        // order itself, not from a later fetch.
        QCOMPARE(f.poller->totalNewOrders(), 0);
        QVERIFY(f.poller->filteredOrders().isEmpty());
        f.poller->setFilter(NonPosOrderNotificationFilter::viewed);
        QCOMPARE(f.poller->filteredOrders().size(), 1);
        f.clickBell();
        QVERIFY(f.bell->panel()->row("A"));
        QVERIFY(!f.bell->panel()->row("A")->reminderLabel()->isVisibleTo(f.bell->panel()));
        delete f.pushed[0].data();
    }

    // Each of a row's taps starts something that redraws the panel at once: the row and the
    // button tapped stay until the tap has been delivered, and the panel then shows the new rows.
    void rowOutlivesItsOwnTap_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("row") << "row";
        QTest::newRow("print") << "print";
        QTest::newRow("decline") << "decline";
        QTest::newRow("accept") << "accept";
    }
    void rowOutlivesItsOwnTap() {
        QFETCH(QString, target);
        BellFixture f;
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        // The delay keeps the load open, so the row is still busy when its rebuilt, disabled
        // buttons are checked.
        f.backend.setReply("POST", kDetails, detailsOf("A").delayed(300ms));
        f.show();
        f.clickBell();
        f.settle();
        QTRY_VERIFY(f.bell->panel()->row("A"));
        QPointer<view::NotificationPanelRow> row = f.bell->panel()->row("A");
        QPointer<QWidget> tapped = target == u"print"     ? row->printButton()
                                   : target == u"decline" ? row->declineButton()
                                   : target == u"accept"  ? row->acceptButton()
                                                          : static_cast<QWidget*>(row.data());
        QTest::mouseClick(tapped, Qt::LeftButton, {}, QPoint(5, 5));
        // The press stays in the panel: it does not reach the layer behind, which closes it.
        QVERIFY(f.bell->panel());
        QVERIFY(f.controller().isRowBusy("A"));
        // Checked straight after the click, before the event loop runs again: a row deleted during
        // its own tap would already be null here. The wait below lets the events run that replace
        // it.
        QVERIFY(row);
        QVERIFY(tapped);
        // Once the tap has been delivered the row is rebuilt, its buttons held.
        QTRY_VERIFY(!row);
        QVERIFY(f.bell->panel()->row("A"));
        QVERIFY(!f.bell->panel()->row("A")->printButton()->isEnabled());
        QTRY_VERIFY(!f.controller().isRowBusy("A"));
        for (const QPointer<QWidget>& page : std::as_const(f.pushed))
            delete page.data();
    }

    // Print prints the order its own load returned, though a load begun after it (another
    // order's details) finished first and holds the provider's current order.
    void printPrintsItsOwnLoad() {
        BellFixture f;
        QVERIFY2(f.printerPeer.isReady(), qPrintable(f.printerPeer.error()));
        f.savePrinter();
        f.backend.setReply("POST", kPoll, unviewed({"A", "B"}));
        // Queued replies are handed out in order: the first details request gets A after 400 ms,
        // the second gets B at once.
        f.backend.enqueueReply("POST", kDetails, detailsOf("A").delayed(400ms));
        f.backend.enqueueReply("POST", kDetails, detailsOf("B"));
        f.show();
        f.clickBell();
        f.settle();
        QTRY_VERIFY(f.bell->panel()->row("A"));
        QTest::mouseClick(f.bell->panel()->row("A")->printButton(), Qt::LeftButton);
        // A's request must have arrived before B is loaded, or B's request would take the reply
        // meant for A.
        QTRY_COMPARE(f.backend.requestsTo(kDetails).size(), 1);
        const auto other = await(f.orders->getNonPosOrderDetailsForCashier(nullptr, "B", false,
                                                                          false));
        QVERIFY(other);
        QCOMPARE(f.orders->currentOrderDetails().orderData->orderId, QStringLiteral("B"));
        // Waits for the peer's connection to close, so the job is complete before its text is
        // read.
        QTRY_COMPARE_WITH_TIMEOUT(f.printerPeer.closedConnections(), 1, 10000);
        QTRY_VERIFY(!f.controller().printingOrderId());
        const QString printed = f.printedText();
        QVERIFY2(printed.contains(QStringLiteral("W-A")), qPrintable(printed));
        QVERIFY2(!printed.contains(QStringLiteral("W-B")), qPrintable(printed));
        QCOMPARE(f.orders->currentOrderDetails().orderData->orderId, QStringLiteral("B"));
        QVERIFY(!f.bell->panel());
    }

    // Accept loads the order without marking it viewed, then sends the accept and says so.
    void acceptSendsThenConfirms() {
        BellFixture f;
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        f.backend.setReply("POST", kDetails, detailsOf("A"));
        f.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        f.show();
        f.clickBell();
        f.settle();
        QTest::mouseClick(f.bell->panel()->row("A")->acceptButton(), Qt::LeftButton);
        QTRY_COMPARE(f.feedback.lastMessage(), view::NotificationPanelController::kAccepted);
        QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
        const auto loads = f.backend.requestsTo(kDetails);
        QCOMPARE(loads.size(), 1);
        // Checks that the parameter was sent at all before its value, so a missing one is reported
        // as such.
        QVERIFY(loads[0].hasQuery("mark_viewed"));
        QCOMPARE(loads[0].queryValue("mark_viewed"), "0");
        QCOMPARE(f.backend.requestsTo(kAccept).size(), 1);
        QCOMPARE(f.backend.requestsTo(kAccept)[0].queryValue("order_id"), "A");
        QVERIFY(!f.bell->panel());
        QCOMPARE(f.controller().actionLoadingOrderId(), std::nullopt);
    }

    // One action at a time: an accept waits for a print being prepared; a print may start while
    // an accept finishes.
    void oneActionAtATime() {
        BellFixture f;
        f.backend.setReply("POST", kPoll, unviewed({"A", "B"}));
        f.show();
        view::NotificationPanelController& c = f.controller();
        f.backend.enqueueReply("POST", kDetails, detailsOf("A").delayed(600ms));
        // Calls the controller directly instead of clicking, so its own refusals are tested and
        // not just disabled buttons.
        c.printOrder("A");
        QCOMPARE(c.printingOrderId(), std::optional<QString>("A"));
        c.acceptOrder("B");
        c.declineOrder("B");
        c.openOrderDetails("B");
        QCOMPARE(c.actionLoadingOrderId(), std::nullopt);
        QCOMPARE(c.detailsLoadingOrderId(), std::nullopt);
        QTRY_COMPARE(c.printingOrderId(), std::nullopt);
        // Still one request after the print has ended: the three refused calls were dropped, not
        // queued for later.
        QCOMPARE(f.backend.requestsTo(kDetails).size(), 1);

        // The accept's own refresh is slow: meanwhile a print starts, a second accept does not.
        f.backend.setReply("POST", kDetails, detailsOf("B"));
        f.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        // The slow poll holds the accept in its refresh for 800 ms after the back end has received
        // it, and the calls below fall in that time.
        f.backend.setReply("POST", kPoll, unviewed({"A", "B"}).delayed(800ms));
        c.acceptOrder("B");
        QTRY_COMPARE(f.backend.requestsTo(kAccept).size(), 1);
        QVERIFY(c.actionLoadingOrderId());
        c.printOrder("A");
        QCOMPARE(c.printingOrderId(), std::optional<QString>("A"));
        // Refused because B's accept is still finishing; the loading id stays "B" and the last
        // check finds a single accept sent.
        c.acceptOrder("A");
        QCOMPARE(c.actionLoadingOrderId(), std::optional<QString>("B"));
        QTRY_COMPARE(f.feedback.lastMessage(), view::NotificationPanelController::kAccepted);
        QTRY_COMPARE(c.printingOrderId(), std::nullopt);
        QCOMPARE(f.backend.requestsTo(kAccept).size(), 1);
    }

    // A bell removed while its panel is open (its page rebuilt) tells the poller the panel
    // closed, so with no new orders the polls go back to 60 s.
    void bellRemovedWithOpenPanel() {
        BellFixture f;
        f.backend.setReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.show();
        f.clickBell();
        f.settle();
        QVERIFY(f.poller->isPanelOpen());
        // Held as a QPointer so the test can see that deleting the bell takes the layer with it.
        QPointer<QWidget> layer = f.bell->panelLayer();
        delete f.bell.data();
        QVERIFY(!layer);
        QVERIFY(!f.poller->isPanelOpen());
        f.advance(60s);
        QCOMPARE(f.pollsSent(), 3);
        // A full 60 s left right after the advance means that the latest poll landed on its last
        // second.
        QCOMPARE(f.poller->secondsUntilNextPoll(), 60);
    }
};

POS_TEST_CLASS(TestBell)
#include "tst_bell.moc"
