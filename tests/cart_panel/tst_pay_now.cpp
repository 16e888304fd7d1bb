/*
 * Drives PayNowFlow over a fixture cart and checks what one tap opens, submits, prints, reports
 * and clears. The screens are replaced by callbacks that servicesFor builds; they write into a
 * Calls object, so a test prepares a cart, builds the flow, awaits run() and then reads Calls, the
 * feedback messages and the cart. Tests that need a slow or failing user, or a printer chooser,
 * replace that one callback before the flow is constructed, because the flow receives its services
 * there. The choice of route is also checked on its own, from plain situations without a cart.
 */
#include "panel_fixture.h"
#include "printing_fixture.h"

#include "data/signed_in_user.h"
#include "database/daos/settings_dao.h"
#include "providers/cart_panel/pay_now_flow.h"

#include "test_registry.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

using cartpanel::PayNowRoute;
using cartpanel::PayNowServices;
using cartpanel::PayNowSituation;
using carttest::await;
using carttest::CartFixture;
using testsupport::FakeJson;
using testsupport::FakePrinter;
using testsupport::FakeReply;

// QTest::addColumn and QFETCH carry values in a QVariant, so both types must be declared as
// meta-types. The macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(PayNowSituation)
Q_DECLARE_METATYPE(PayNowRoute)

namespace {

// A printer chooser in which every printer offered is chosen, one after the other.
QCoro::Task<void> printOnEach(QList<model::PrinterDataModel> offered,
                              PayNowServices::PrintOne print) {
    // Both parameters are taken by value, so the coroutine frame owns them while a print is
    // suspended. References could outlive the caller's objects.
    for (const model::PrinterDataModel& printer : offered)
        co_await print(printer);
}

// What the flow asked of the screens.
struct Calls {
    // One entry for each dialog opened, holding the offline flag it was opened with, so the size
    // counts the dialogs and the first entry tells which form was used.
    QList<bool> paymentDialogs;
    QStringList messageDialogs;
    int phoneOrders = 0;
    int tableRefreshes = 0;
    QStringList notices;
    // Stays 0 unless a test installs its own choosePrinter and counts there, since servicesFor
    // sets no chooser.
    int choosers = 0;
};

// A task that finishes at once, for callbacks that must return something to await but have nothing
// to wait for.
QCoro::Task<void> done() {
    co_return;
}

// Suspends for 40 ms before handing the user back, which keeps a run open long enough for a second
// tap to arrive. The user is taken by value so that it survives the wait.
QCoro::Task<model::UserDetailsModel> slowUser(model::UserDetailsModel user) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(40);
    co_await timer;
    co_return user;
}

QCoro::Task<model::UserDetailsModel> failingUser() {
    throw platform::CredentialStoreError("the key ring is locked");
    // Never reached, but it makes the function a coroutine. The exception is therefore kept in the
    // task and thrown where the task is awaited; without this line it would leave the plain call
    // itself.
    co_return model::UserDetailsModel{};
}

// The callbacks hold a reference to calls, so that object must outlive the flow and each copy of
// the services. The tests declare it before the flow for this reason.
PayNowServices servicesFor(Calls& calls) {
    PayNowServices s;
    s.openPaymentDialog = [&calls](bool offline) { calls.paymentDialogs.append(offline); };
    s.messageDialog = [&calls](QString message) {
        calls.messageDialogs.append(message);
        return done();
    };
    s.handlePhoneOrder = [&calls] {
        ++calls.phoneOrders;
        return done();
    };
    s.refreshTables = [&calls] {
        ++calls.tableRefreshes;
        return done();
    };
    s.noPrinterNotice = [&calls](QString message) {
        calls.notices.append(message);
        return done();
    };
    return s;
}

// A cashier's cart kept on this device, with one line of the given total.
void localCart(CartFixture& f, const QString& total) {
    // The cart is written to the local database first and then loaded under the same id. The
    // provider therefore holds a cart that also has a stored header, which unreadableUserStops
    // looks up at its end.
    CartFixture::storeCart(QStringLiteral("L-1"), {carttest::line("1", "1", total)});
    QVERIFY(f.order().loadCartLocally(QStringLiteral("L-1")));
}

// A waiter's table cart as the back end returns it.
void payNowWaiterCart(CartFixture& f) {
    paneltest::serverTableCart(f, paneltest::oneLine());
    // Makes sure that a list found empty after the run was emptied by the flow, not empty from the
    // start.
    QCOMPARE(f.order().onlineCartItems().size(), 1);
}

} // namespace

class TestPayNow : public QObject {
    Q_OBJECT
private slots:
    // One situation is changed step by step and each row keeps the earlier changes, so the order
    // of the rows matters. Each later condition has to win over those already set: the last row
    // still has a waiter, a missing total and a phone order, yet expects EmptyCart.
    void route_data() {
        QTest::addColumn<PayNowSituation>("s");
        QTest::addColumn<PayNowRoute>("route");
        PayNowSituation s{.hasLines = true, .storedUserIsCashier = true, .total = 10.0};
        QTest::newRow("local online") << s << PayNowRoute::PaymentOnline;
        s.cartIsLocal = true;
        s.queued = true;
        QTest::newRow("local queued") << s << PayNowRoute::PaymentQueued;
        // The queued flag stays true, so this row shows that it changes the route only for a local
        // cart.
        s.cartIsLocal = false;
        QTest::newRow("server cart queued") << s << PayNowRoute::PaymentOnline;
        s.isPhoneOrder = true;
        QTest::newRow("phone order") << s << PayNowRoute::PhoneOrder;
        s.total = 0.0;
        QTest::newRow("total 0") << s << PayNowRoute::NonPositiveTotal;
        s.total = -1.0;
        QTest::newRow("total -1") << s << PayNowRoute::NonPositiveTotal;
        // The total is optional. A missing one has to be refused just like 0 or -1, not taken as
        // payable.
        s.total.reset();
        QTest::newRow("total missing") << s << PayNowRoute::NonPositiveTotal;
        s.storedUserIsCashier = false;
        QTest::newRow("waiter") << s << PayNowRoute::Waiter;
        s.hasLines = false;
        QTest::newRow("empty") << s << PayNowRoute::EmptyCart;
    }
    void route() {
        QFETCH(PayNowSituation, s);
        QTEST(cartpanel::payNowRoute(s), "route");
    }

    // Through the real cart: what a cashier's tap opens, and what it leaves alone.
    void cashierTaps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("offlineSwitch");
        QTest::addColumn<int>("dialogs");
        // Compared only when a dialog was opened; in the rows with 0 dialogs the value has no
        // effect.
        QTest::addColumn<bool>("offlineForm");
        QTest::addColumn<double>("amountDue");
        QTest::newRow("local cart online") << "local" << false << 1 << false << 12.0;
        QTest::newRow("local cart, offline switch while connected")
            << "local" << true << 1 << true << 12.0;
        // Differs from the row before only in table mode, which is enough to bring back the online
        // form although the switch is on.
        QTest::newRow("table cart, offline switch") << "table" << true << 1 << false << 12.0;
        QTest::newRow("total 0 leaves the amount due") << "zero" << false << 0 << false << 7.0;
        QTest::newRow("phone order") << "phone" << false << 0 << false << 12.0;
        QTest::newRow("empty cart") << "empty" << false << 0 << false << 7.0;
    }
    void cashierTaps() {
        QFETCH(QString, kind);
        QFETCH(bool, offlineSwitch);
        CartFixture f;
        f.offlineMode = offlineSwitch;
        // The "empty" kind loads no cart, while "zero" loads one line worth 0.00. The two refusals
        // reach the user by different ways: kAddSomeItems as a feedback message, kTotalNegative in
        // a message dialog.
        if (kind != QLatin1String("empty"))
            localCart(f, kind == QLatin1String("zero") ? QStringLiteral("0.00")
                                                       : QStringLiteral("12.00"));
        if (kind == QLatin1String("table"))
            OrderProviderTestAccess::setTableMode(f.order(), true);
        if (kind == QLatin1String("phone"))
            OrderProviderTestAccess::setPhoneOrder(f.order(), true);
        // 7 differs from both cart totals, 12.00 and 0.00, so the amountDue column tells a flow
        // that wrote the total from one that left the amount alone.
        f.order().setAmountDue(7);
        Calls calls;
        // No row here is expected to print, so the flow gets no printer provider.
        cartpanel::PayNowFlow flow(f.order(), nullptr, &f.customers(), f.feedback,
                                   servicesFor(calls));

        await(flow.run());

        QTEST(int(calls.paymentDialogs.size()), "dialogs");
        if (!calls.paymentDialogs.isEmpty())
            QTEST(calls.paymentDialogs.first(), "offlineForm");
        QTEST(f.order().amountDue(), "amountDue");
        QCOMPARE(calls.phoneOrders, kind == QLatin1String("phone") ? 1 : 0);
        QCOMPARE(calls.messageDialogs, kind == QLatin1String("zero")
                                           ? QStringList{cartpanel::kTotalNegative}
                                           : QStringList{});
        QCOMPARE(f.feedback.lastMessage(),
                 kind == QLatin1String("empty") ? cartpanel::kAddSomeItems : QString());
        // Refused taps must end the running state as well, or the next tap would be dropped.
        QVERIFY(!flow.isRunning());
    }

    // A second tap while the first run waits for the stored user is dropped.
    void doubleTapOpensOneDialog() {
        CartFixture f;
        localCart(f, QStringLiteral("12.00"));
        Calls calls;
        PayNowServices services = servicesFor(calls);
        // The real stored user is read beforehand, so the replaced reader changes only the timing
        // and the route stays a cashier's.
        const model::UserDetailsModel user = await(LocalDatabase::getUserDetails());
        // The lambda is no coroutine itself; it passes a copy into slowUser, whose frame then owns
        // it. Captures of a coroutine lambda would stay tied to the lambda object.
        services.readUser = [user] { return slowUser(user); };
        cartpanel::PayNowFlow flow(f.order(), nullptr, &f.customers(), f.feedback, services);

        // The task starts at the call and runs up to the timer in slowUser, so the flow already
        // counts as running when run() returns.
        auto first = flow.run();
        QVERIFY(flow.isRunning());
        auto second = flow.run();
        // The dropped tap is awaited while the first run is still suspended. Both tasks are
        // awaited before the checks, so neither is left working on the fixture.
        await(std::move(second));
        await(std::move(first));

        QCOMPARE(calls.paymentDialogs.size(), 1);
        QVERIFY(!flow.isRunning());
        // Once it has ended, the next tap runs again.
        await(flow.run());
        QCOMPARE(calls.paymentDialogs.size(), 2);
    }

    // A waiter's "Proceed": the message first, the ticket on each saved printer (the chooser
    // for several), the table reload, and the cart on screen emptied only after the chooser.
    void waiterSubmission_data() {
        // The refusing flag affects only the second printer, so it has a meaning only in a row
        // with at least two.
        QTest::addColumn<int>("printers");
        QTest::addColumn<bool>("refusing");
        QTest::newRow("no printer") << 0 << false;
        QTest::newRow("one printer") << 1 << false;
        QTest::newRow("two printers, one refusing") << 2 << true;
    }
    void waiterSubmission() {
        QFETCH(int, printers);
        QFETCH(bool, refusing);
        CartFixture f(QStringLiteral("waiter"));
        printtest::PrintingFixture pf;
        pf.backend.setReply("POST", "/UpdatePrintedItem", FakeReply::envelope(1, "ok"));
        QList<model::PrinterDataModel> saved;
        for (int i = 0; i < printers; ++i) {
            const QString name = QStringLiteral("Kitchen %1").arg(i + 1);
            // The loop counts from 0 and the names from 1: with two printers and refusing set, i
            // == 1 is "Kitchen 2", which refuses, while "Kitchen 1" accepts.
            saved.append(pf.addPrinter(name, refusing && i == 1 ? FakePrinter::Behaviour::Refuse
                                                                : FakePrinter::Behaviour::Accept));
            LocalDatabase::savePrinterForASpecificUser(QStringLiteral("u-3"), saved.last());
        }
        payNowWaiterCart(f);
        Calls calls;
        PayNowServices services = servicesFor(calls);
        // -1 tells a chooser that never ran from one that ran after the cart had been emptied,
        // which would record 0. The expected 1 proves that the line was still there when the
        // chooser opened.
        int linesWhileChoosing = -1;
        services.choosePrinter = [&](QList<model::PrinterDataModel> offered,
                                     PayNowServices::PrintOne print) {
            ++calls.choosers;
            linesWhileChoosing = int(f.order().onlineCartItems().size());
            return printOnEach(std::move(offered), std::move(print));
        };
        cartpanel::PayNowFlow flow(f.order(), &pf.provider, &f.customers(), f.feedback, services);

        await(flow.run());

        QCOMPARE(f.feedback.messages.first().text, cartpanel::kOrderSubmitted);
        QCOMPARE(f.feedback.messages.first().color, feedback::kSuccessGreen);
        QCOMPARE(calls.notices,
                 printers == 0 ? QStringList{cartpanel::kNoSavedPrinters} : QStringList{});
        QCOMPARE(calls.choosers, printers > 1 ? 1 : 0);
        if (printers > 1)
            QCOMPARE(linesWhileChoosing, 1);
        // The bytes may reach the fake printer after run() has ended, so this check polls. Kitchen
        // 1 has to get its ticket even in the row where Kitchen 2 refuses.
        if (printers >= 1)
            QTRY_VERIFY(!pf.fake(QStringLiteral("Kitchen 1")).allBytes().isEmpty());
        if (refusing)
            QVERIFY(pf.fake(QStringLiteral("Kitchen 2")).allBytes().isEmpty());
        // The reload, the emptied cart and the absence of a payment dialog are the same in every
        // row: neither the number of printers nor a refusal changes them.
        QCOMPARE(calls.tableRefreshes, 1);
        QVERIFY(f.order().onlineCartItems().isEmpty());
        QVERIFY(calls.paymentDialogs.isEmpty());
    }

    // A ticket the printer does not take is told once, by the printer's own message naming the
    // cause; the submission adds no message of its own and still empties the cart on screen.
    void refusedTicketIsToldOnce() {
        CartFixture f(QStringLiteral("waiter"));
        printtest::PrintingFixture pf;
        // With a single saved printer the flow needs no chooser, so the plain servicesFor
        // callbacks are enough.
        LocalDatabase::savePrinterForASpecificUser(
            QStringLiteral("u-3"),
            pf.addPrinter(QStringLiteral("Kitchen"), FakePrinter::Behaviour::Refuse));
        waiterCart(f);
        Calls calls;
        cartpanel::PayNowFlow flow(f.order(), &pf.provider, &f.customers(), f.feedback,
                                   servicesFor(calls));
        await(flow.run());
        // The two fixtures record feedback apart: the printer provider's messages land in
        // pf.feedback and the flow's own in f.feedback. This is how the test tells which of them
        // spoke.
        QTRY_COMPARE(pf.feedback.messages.size(), 1);
        // The polling check stops as soon as one message is there. The extra 50 ms give a second
        // one time to show up before the count is taken again.
        QTest::qWait(50);
        QCOMPARE(pf.feedback.messages.size(), 1);
        QCOMPARE(pf.feedback.messages.first().text, PrinterProvider::kNetworkFailedMessage);
        QCOMPARE(pf.feedback.sounds.count(feedback::Sound::Failure), 1);
        QCOMPARE(f.feedback.messages.size(), 1);
        QCOMPARE(f.feedback.messages.first().text, cartpanel::kOrderSubmitted);
        QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Failure));
        QVERIFY(f.order().onlineCartItems().isEmpty());
    }

    // A stored user that cannot be read stops the tap with a red message: a cashier's cart is
    // neither submitted as a waiter's nor cleared, and no payment dialog opens.
    void unreadableUserStops_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stored record does not read") << "record";
        QTest::newRow("read throws") << "throws";
    }
    void unreadableUserStops() {
        QFETCH(QString, how);
        CartFixture f;
        localCart(f, QStringLiteral("12.00"));
        Calls calls;
        PayNowServices services = servicesFor(calls);
        // The "record" row keeps the normal reader and stores a user whose type is the number 5,
        // so the failure comes from reading the record. The other row replaces the reader with one
        // that throws. Both must end in the same message.
        if (how == QLatin1String("record"))
            LocalDatabase::database().settingsDao().saveJson(
                QStringLiteral("userDetails"), model::Json{{"type", 5}, {"name", "Sam"}});
        else
            services.readUser = [] { return failingUser(); };
        cartpanel::PayNowFlow flow(f.order(), nullptr, &f.customers(), f.feedback, services);

        await(flow.run());

        QCOMPARE(f.feedback.lastMessage(), signedin::kUserUnreadable);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        QVERIFY(f.feedback.sounds.contains(feedback::Sound::Failure));
        QCOMPARE(f.feedback.messages.size(), 1);
        QVERIFY(calls.paymentDialogs.isEmpty());
        QCOMPARE(calls.tableRefreshes, 0);
        // The cart has to survive in both places: its line on screen here, and the stored header
        // of "L-1" in the next check.
        QCOMPARE(f.order().onlineCartItems().size(), 1);
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("L-1")));
        QVERIFY(!flow.isRunning());
    }

    // A ticket that cannot be prepared is reported, and the cart on screen still empties.
    void waiterTicketThatFailsStillClears() {
        CartFixture f(QStringLiteral("waiter"));
        printtest::PrintingFixture pf;
        // The failure is set in the fixture, not as a refusing printer, so kTicketFailedMessage is
        // expected here where a refusal gives kNetworkFailedMessage.
        pf.switches->failing = true;
        LocalDatabase::savePrinterForASpecificUser(QStringLiteral("u-3"),
                                                   pf.addPrinter(QStringLiteral("Kitchen")));
        payNowWaiterCart(f);
        Calls calls;
        cartpanel::PayNowFlow flow(f.order(), &pf.provider, &f.customers(), f.feedback,
                                   servicesFor(calls));
        await(flow.run());
        // Waiting for the message first means that the attempt has already failed when the printer
        // is checked for bytes.
        QTRY_VERIFY(pf.sawMessage(PrinterProvider::kTicketFailedMessage));
        QVERIFY(pf.fake(QStringLiteral("Kitchen")).allBytes().isEmpty());
        QVERIFY(f.order().onlineCartItems().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc has to be included
// after the definition, as the next line does.
POS_TEST_CLASS(TestPayNow)
#include "tst_pay_now.moc"
