/*
 * Runs the kiosk checkout against a scripted back end, a fake card window and timers moved by
 * hand. A test loads the cart, sets the reply for "/payNow_pos", opens the checkout and taps
 * Continue. The answer then leads to the confirmation, to a wait for the card page, or back to the
 * checkout. Two clocks are in play: network and card events need the real event loop (QTRY,
 * qWait), while page delays pass only through b.timers->advance(). A test therefore waits for the
 * event that starts a delay before it advances the timers.
 */
#include "kiosk_order_bench.h"
#include "test_registry.h"

#include "providers/kiosk/kiosk_auto_printer.h"
#include "providers/order/card_payment.h"
#include "view/kiosk/kiosk_order_type_selector.h"

#include <QDir>

#include <QSignalSpy>

using kiosktest::OrderBench;
using namespace std::chrono_literals;
using placementtest::FakeJson;
using testsupport::FakeReply;

namespace {

// The back end's order record for the kiosk's order: its status and total as given (the amount
// due, as a number, for the card page).
FakeReply placedWith(const QString& statusRaw, const QString& total,
                     const QString& amount = QStringLiteral("25.5")) {
    // Amount and total travel separately: the amount is the plain number the card page is later
    // launched with ("25.5"), while the total is the formatted text the confirmation shows. A test
    // that changes the price has to change both.
    FakeJson detail = placementtest::orderDetail(QStringLiteral("501"), amount);
    detail["order_data"]["status_raw"] = statusRaw.toStdString();
    // The text carries the dollar sign as an HTML entity, so "&#36;25.50" has to come out as
    // "$25.50" on the confirmation. An empty string stands for a record without a total.
    detail["order_data"]["total"] = total.toStdString();
    detail["order_data"]["order_number"] = "K-1001";
    // Kiosk printing happens once per order id, so each reply built here gets a fresh id. With a
    // fixed one, a later row's order could pass for a repeat of an earlier one and its expected
    // print would not come.
    detail["order_data"]["order_id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    FakeJson details = FakeJson::object();
    details["order_number"] = "1001";
    details["order_id"] = "501";
    details["order_detail"] = detail;
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

// Ends the latest card window as paid by sending it to the verification path. The window opens
// some time after the tap, so callers first wait for it and only then call this.
void approve(OrderBench& b) {
    cardtest::FakePaymentWindow* window = b.f.lastWindow();
    QVERIFY(window);
    QVERIFY(window->navigate(b.f.base() + "/pos/api/windverify"));
    b.f.settle();
}

// The card page ends without a payment: declined, or the result path given (cancelled, timed out).
void decline(OrderBench& b,
             const QString& result = QStringLiteral("/pos/api/windcaveRespCardDeclined")) {
    // Unlike an approval, this ending takes two steps: the navigation to the result path, then the
    // finished load of that same page. Pending work is settled after each step, so the caller
    // finds the outcome already under way.
    cardtest::FakePaymentWindow* window = b.f.lastWindow();
    QVERIFY(window);
    QVERIFY(window->navigate(b.f.base() + result));
    b.f.settle();
    window->finishLoad(QUrl(b.f.base() + result));
    b.f.settle();
}

void saveKioskShot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    // Covers both an unset variable and one set to nothing; the pictures then go to a folder under
    // the system's temporary directory.
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/kiosk");
    // Saving a picture does not create folders, so the whole path is made first. A path that
    // exists already is fine.
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A cash order of the two-line cart, placed and paid: its confirmation, once it is shown.
view::KioskConfirmationScreen* paidCashOrder(OrderBench& b) {
    // Gives null when the checkout does not open, when the cart is not emptied in time, or when
    // another page is on top at the end, so callers must check the result before using it. The
    // QVERIFY macros leave a function with a bare return, which a function with a result cannot
    // use; hence the plain ifs and qWaitFor().
    b.f.loadTwoLineCart();
    b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50"));
    view::KioskCheckoutScreen* checkout = b.openCheckout();
    if (!checkout)
        return nullptr;
    OrderBench::tapContinue(checkout);
    // The emptied cart is the sign that the placement was answered. Advancing the timers before
    // that would move them past nothing, and the 1200 ms step to the confirmation would still lie
    // ahead.
    if (!QTest::qWaitFor([&b] { return b.f.order().onlineCartItems().isEmpty(); }))
        return nullptr;
    b.timers->advance(1200ms);
    return b.topAs<view::KioskConfirmationScreen>();
}

// Counts the messages with exactly this text in a colour other than the success green. Callers
// compare with 1, so a bar that is missing and a bar shown twice both fail.
int redBars(const OrderBench& b, const QString& text) {
    int count = 0;
    for (const auto& m : b.f.feedback.messages)
        if (m.text == text && m.color != feedback::kSuccessGreen)
            ++count;
    return count;
}

} // namespace

// Each test builds its own bench, so no cart, page or request count carries over. The page counts
// read the same throughout: 1 is the welcome page alone, 2 has the checkout on it, and 3 has the
// processing page or, in its place, the confirmation.
class TestKioskCheckout : public QObject {
    Q_OBJECT
private slots:
    // "Continue to Payment" needs the kiosk's method among the held options and a cart.
    void continueNeedsAMethodAndACart_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("withCart");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("card and a cart") << "windcave" << true << "Card (online)" << true;
        QTest::newRow("no code stored") << "" << true << view::KioskCheckoutScreen::kNoPaymentMethod << false;
        QTest::newRow("code not offered") << "eftpos" << true << view::KioskCheckoutScreen::kNoPaymentMethod << false;
        // The label and the button are decided apart: with an empty cart the method is still
        // named, yet the button is off.
        QTest::newRow("empty cart") << "windcave" << false << "Card (online)" << false;
    }
    void continueNeedsAMethodAndACart() {
        QFETCH(QString, code);
        QFETCH(bool, withCart);
        QFETCH(QString, payment);
        QFETCH(bool, enabled);
        OrderBench b(code);
        if (withCart)
            b.f.loadTwoLineCart();
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        QCOMPARE(checkout->paymentText(), payment);
        QCOMPARE(checkout->continueButton()->isEnabled(), enabled);
        // Called directly, past the button, because a disabled button only stops taps. The method
        // itself has to refuse too: the page count stays 2 and no payment option gets selected.
        checkout->continueToPayment();
        QCOMPARE(b.pages(), enabled ? 3 : 2);
        QCOMPARE(b.f.order().selectedPaymentOptionCode().isEmpty(), !enabled);
        if (withCart) {
            QCOMPARE(checkout->summaryLines(),
                     (QStringList{QStringLiteral("2x Item 11 (Regular)"),
                                  QStringLiteral("1x Item 12 (Small)")}));
            QVERIFY2(checkout->totalsLines().contains(QStringLiteral("Food Total $25.50")),
                     qPrintable(checkout->totalsLines().join(QLatin1Char('|'))));
        }
    }

    // Every outcome of the placement: the page it ends on, prints, requests, the cart and what
    // the customer is told. The checkout beneath is always the one the customer left.
    void outcomes_data() {
        // One row per ending. "prints" and "sent" are exact counts, and "bar" is the message
        // expected on a return to the checkout; it is not checked for the other endings.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("reply"); // placed status, "refused", "late" or "queued"
        QTest::addColumn<QString>("card");  // "", "approve", "approve3", "decline"
        QTest::addColumn<QString>("endsOn"); // confirmation, checkout, processing
        QTest::addColumn<int>("prints");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("bar");
        QTest::newRow("cash paid") << "cash" << "pending" << "" << "confirmation" << 1 << 1 << "";
        // The record without a total: the cart's, read before the placement emptied the cart.
        QTest::newRow("no total in the record") << "cash" << "no total" << "" << "confirmation" << 1 << 1 << "";
        // A card order whose record already says PAID goes straight to the confirmation, so this
        // row never touches a card window.
        QTest::newRow("PAID from the back end") << "windcave" << "PAID" << "" << "confirmation" << 1 << 1 << "";
        QTest::newRow("pending card") << "windcave" << "pending" << "" << "processing" << 0 << 1 << "";
        QTest::newRow("paid announced three times")
            << "windcave" << "pending" << "approve3" << "confirmation" << 1 << 1 << "";
        // The order was placed, hence one request, but it is unpaid, hence no print.
        QTest::newRow("card declined") << "windcave" << "pending" << "decline" << "checkout" << 0 << 1
                                       << card::kDeclined;
        QTest::newRow("refused") << "cash" << "refused" << "" << "checkout" << 0 << 1 << "Store closed";
        QTest::newRow("timed out") << "cash" << "late" << "" << "checkout" << 0 << 1
                                   << OrderProvider::kPlaceOrderFailed;
        // No request at all reaches the back end here, unlike the timed-out row, where one was
        // sent and its answer came too late.
        QTest::newRow("queued") << "cash" << "queued" << "" << "checkout" << 0 << 0
                                << OrderProvider::kPlaceOrderFailed;
    }
    // Sets up the reply named by the row, taps Continue, then follows one of three branches by the
    // page the row ends on. Prints and requests are counted after the branches, so each ending is
    // held to them.
    void outcomes() {
        QFETCH(QString, method);
        QFETCH(QString, reply);
        QFETCH(QString, card);
        QFETCH(QString, endsOn);
        QFETCH(int, prints);
        QFETCH(int, sent);
        QFETCH(QString, bar);
        OrderBench b(method);
        // With 300 ms allowed and the reply held back for 3000 ms, the timeout is sure to come
        // first.
        if (reply == QLatin1String("late"))
            b.f.order().setPlacementTimeout(300ms);
        b.f.loadTwoLineCart();
        if (reply == QLatin1String("refused"))
            b.f.backend.setReply("POST", "/payNow_pos", FakeReply::envelope(0, QStringLiteral("Store closed")));
        else if (reply == QLatin1String("late"))
            b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50").delayed(3000ms));
        else if (reply == QLatin1String("no total"))
            b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", ""));
        else
            b.f.backend.setReply("POST", "/payNow_pos", placedWith(reply, "&#36;25.50"));
        // Set before the tap, since the placement starts with it. The reply scripted above for
        // this row goes unused: the expected request count is 0.
        b.f.offlineMode = reply == QLatin1String("queued");
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        // Remembers this very checkout, so the test can tell a return to it from a new checkout
        // that merely looks the same.
        QPointer<view::KioskCheckoutScreen> beneath = checkout;
        OrderBench::tapContinue(checkout);
        // The processing page must be on top as soon as the tap returns. The QPointer turns null
        // when the page is deleted, which is what the later waits for !processing rely on.
        QPointer<view::KioskProcessingScreen> processing = b.topAs<view::KioskProcessingScreen>();
        QVERIFY(processing);
        // While an order is being placed or paid the idle count stands still; otherwise a slow
        // card payment could be cut short by the return for inactivity.
        QVERIFY(b.shell->idleTimer().isPaused());

        if (endsOn == QLatin1String("checkout")) {
            if (card == QLatin1String("decline")) {
                QTRY_VERIFY(b.f.lastWindow());
                decline(b);
                // One more change signal after the decline must not add a second bar or move the
                // pages.
                emit b.f.order().changed();
            }
            QTRY_VERIFY(!processing);
            QCOMPARE(b.top(), beneath.data());
            QCOMPARE(b.pages(), 2);
            QCOMPARE(redBars(b, bar), 1);
            // Both cart lines survive a failed placement or payment, so the customer can try again
            // without ordering anew.
            QCOMPARE(b.f.order().onlineCartItems().size(), 2);
            QVERIFY(!b.shell->idleTimer().isPaused());
            QVERIFY(b.f.feedback.sounds.contains(feedback::Sound::Failure));
            QVERIFY(!b.f.feedback.messages.isEmpty());
            // Nothing that looks like a placed order.
            QVERIFY(!b.f.feedback.sounds.contains(feedback::Sound::Success));
            if (reply == QLatin1String("queued"))
                QVERIFY(b.f.rows().isEmpty());
        } else if (endsOn == QLatin1String("processing")) {
            QTRY_VERIFY(b.f.order().isKioskPaymentWindowOpen());
            // The null test comes first so that a page that vanished ends the wait instead of
            // being dereferenced; the QVERIFY below then reports it as gone.
            QTRY_VERIFY(!processing ||
                        processing->look() == view::KioskProcessingScreen::Look::AwaitingPayment);
            QVERIFY(processing);
            QCOMPARE(processing->titleText(), QStringLiteral("Awaiting Payment"));
            // Ten seconds is far beyond the 1200 ms after which a success moves on, so a page that
            // is still there is really waiting for the payment.
            b.timers->advance(10s);
            QTest::qWait(50);
            QCOMPARE(b.top(), processing.data());
            QVERIFY(b.shell->idleTimer().isPaused());
        } else {
            if (card.startsWith(QLatin1String("approve"))) {
                QTRY_VERIFY(b.f.lastWindow());
                approve(b);
                // The approval has already announced the payment; these repeats must not lead to
                // another print or another confirmation.
                if (card == QLatin1String("approve3"))
                    for (int i = 0; i < 3; ++i)
                        emit b.f.order().changed();
            }
            QTRY_VERIFY(!processing || processing->look() == view::KioskProcessingScreen::Look::Success);
            QVERIFY(processing);
            QCOMPARE(processing->titleText(), QStringLiteral("Payment Successful!"));
            // Pins the success look to exactly 1200 ms: at 1199 ms the processing page is still on
            // top, and 1 ms later the confirmation is.
            b.timers->advance(1199ms);
            QCOMPARE(b.top(), processing.data());
            b.timers->advance(1ms);
            auto* confirmation = b.topAs<view::KioskConfirmationScreen>();
            QVERIFY(confirmation);
            QCOMPARE(confirmation->orderNumberText(), QStringLiteral("K-1001"));
            QCOMPARE(confirmation->totalText(), QStringLiteral("$25.50"));
            for (int i = 0; i < 3; ++i)
                emit b.f.order().changed();
            QTest::qWait(50);
            // Searches all pages in the shell, not just the top one, so a second confirmation
            // hidden beneath the first would be found.
            QCOMPARE(b.shell->findChildren<view::KioskConfirmationScreen*>().size(), 1);
            // Still 3 and not 4: the confirmation takes the place of the processing page rather
            // than lying on top of it.
            QCOMPARE(b.pages(), 3);
            QTRY_VERIFY(!processing);
            QVERIFY(!b.shell->idleTimer().isPaused());
        }
        // This wait ends as soon as the count is reached, so it cannot notice one print too many.
        // The pause and the second comparison below do that, and they also cover the rows that
        // expect no print.
        if (prints > 0)
            QTRY_COMPARE(b.printers.jobs(QStringLiteral("Counter")), prints);
        QTest::qWait(100);
        QCOMPARE(b.printers.jobs(QStringLiteral("Counter")), prints);
        QCOMPARE(b.f.sent("/payNow_pos"), sent);
    }

    // The whole order on the back end: one "/payNow_pos" with the kiosk's code, the card page's
    // approval, the confirmation, and the first page alone again after 30 s.
    void oneOrderThenWelcome() {
        // Built without a code, the bench uses "windcave", which the request must carry as its
        // payment provider.
        OrderBench b;
        b.f.loadTwoLineCart();
        b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50"));
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        OrderBench::tapContinue(checkout);
        QTRY_VERIFY(b.f.lastWindow());
        QCOMPARE(b.f.sent("/payNow_pos"), 1);
        QCOMPARE(b.f.backend.requestsTo("/payNow_pos").first().queryValue("payment_provider"),
                 QStringLiteral("windcave"));
        QTest::qWait(300);
        approve(b);
        b.timers->advance(1200ms);
        QVERIFY(b.topAs<view::KioskConfirmationScreen>());
        QVERIFY(b.f.order().onlineCartItems().isEmpty());
        // The return is due at exactly 30 s: after 29 s the confirmation still stands, and one
        // second more leaves only the welcome page.
        b.timers->advance(29s);
        QVERIFY(b.topAs<view::KioskConfirmationScreen>());
        b.timers->advance(1s);
        QCOMPARE(b.pages(), 1);
        QCOMPARE(b.top()->objectName(), QStringLiteral("kioskWelcomePage"));
        QCOMPARE(b.f.sent("/payNow_pos"), 1);
    }

    // "Start New Order" at 10 s goes back at once; the 30 s return never comes.
    void startNewOrderCancelsTheReturn() {
        OrderBench b(QStringLiteral("cash"));
        view::KioskConfirmationScreen* confirmation = paidCashOrder(b);
        QVERIFY(confirmation);
        b.timers->advance(10s);
        QTest::mouseClick(confirmation->newOrderButton(), Qt::LeftButton);
        QCOMPARE(b.pages(), 1);
        QWidget* welcome = b.top();
        QCOMPARE(welcome->objectName(), QStringLiteral("kioskWelcomePage"));
        // Only the idle count is left, far beyond the confirmation's 30 s.
        QCOMPARE(b.timers->dueWithin(25s), 0);
        b.timers->advance(25s);
        // Compares the widget itself, not its name: a late return that built a new welcome page
        // would fail here.
        QCOMPARE(b.top(), welcome);
        QCOMPARE(b.pages(), 1);
    }

    // The next customer's order is refused: the earlier paid order is not this one's success.
    void refusedAfterAPaidOrder() {
        OrderBench b(QStringLiteral("cash"));
        view::KioskConfirmationScreen* confirmation = paidCashOrder(b);
        QVERIFY(confirmation);
        b.timers->advance(view::KioskAppRoot::kPushTransition);
        QTest::mouseClick(confirmation->newOrderButton(), Qt::LeftButton);
        QCOMPARE(b.pages(), 1);

        // The paid order emptied the cart, so it has to be filled again before the checkout lets
        // the next customer continue.
        b.f.loadTwoLineCart();
        b.f.backend.setReply("POST", "/payNow_pos",
                             FakeReply::envelope(0, QStringLiteral("Store closed")));
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        QPointer<view::KioskCheckoutScreen> beneath = checkout;
        QStringList titles;
        OrderBench::tapContinue(checkout);
        QPointer<view::KioskProcessingScreen> processing = b.topAs<view::KioskProcessingScreen>();
        QVERIFY(processing);
        // Notes the page's title at each change signal, because a success look shown only briefly
        // would be missed by a check at the end. The page is the connection's context, so the
        // connection ends with it and no title is read from a deleted page.
        QObject::connect(&b.f.order(), &OrderProvider::changed, processing,
                         [&titles, processing] { titles << processing->titleText(); });
        QTRY_VERIFY(!processing);
        QCOMPARE(b.top(), beneath.data());
        QVERIFY(!titles.contains(QStringLiteral("Payment Successful!")));
        QCOMPARE(redBars(b, QStringLiteral("Store closed")), 1);
        // Runs the time a success would need to reach the confirmation, to show that no such step
        // is still waiting.
        b.timers->advance(1200ms);
        QVERIFY(b.shell->findChildren<view::KioskConfirmationScreen*>().isEmpty());
        // Two in all: the paid order and the refused one.
        QCOMPARE(b.f.sent("/payNow_pos"), 2);
    }

    // A double tap on "Continue to Payment" opens one processing page and sends one order.
    void doubleTapSendsOnce() {
        OrderBench b(QStringLiteral("cash"));
        b.f.loadTwoLineCart();
        // The 300 ms delay keeps the first order unanswered while the further taps below arrive,
        // which is when a second one could slip out.
        b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50").delayed(300ms));
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        // Tries three ways in: a double click, a click on the button from code, and a direct call
        // that does not depend on the button being enabled.
        QTest::mouseDClick(checkout->continueButton(), Qt::LeftButton);
        checkout->continueButton()->click();
        checkout->continueToPayment();
        QCOMPARE(b.shell->findChildren<view::KioskProcessingScreen*>().size(), 1);
        QCOMPARE(b.pages(), 3);
        // An emptied cart means the first order was answered. The pause after it gives a stray
        // second request time to show up in the count.
        QTRY_VERIFY(b.f.order().onlineCartItems().isEmpty());
        QTest::qWait(100);
        QCOMPARE(b.f.sent("/payNow_pos"), 1);
    }

    // A second try after a decline pays the order already placed: one "/payNow_pos", the card
    // page for the same amount. A new sale is placed instead when the order category changed
    // (either way: dine-in to takeaway and takeaway to dine-in, the cart kept as the prices are
    // the same), when the same cart is now a phone order, and when the total changed (a voucher
    // of 5.50 added): its card page asks the new total. A card page cancelled or timed out
    // leaves the order as unpaid as a decline does: the same sale pays it.
    void retryAfterDeclineReusesTheOrder_data() {
        // "orders" counts the placements over both tries: 1 means the second try paid the order
        // already placed, 2 means a new sale was placed.
        QTest::addColumn<QString>("start"); // the order category the guest started in
        QTest::addColumn<QString>("change"); // "", "takeaway", "dinein", "phone", "voucher"
        QTest::addColumn<int>("orders");
        QTest::addColumn<QString>("secondAmount"); // what the second card page asks
        // How the first card page ended (null: declined).
        QTest::addColumn<QString>("result");
        QTest::newRow("same sale") << "dinein"
                                   << "" << 1 << "25.5" << QString();
        QTest::newRow("same sale, takeaway") << "takeaway"
                                             << "" << 1 << "25.5" << QString();
        QTest::newRow("dine-in switched to takeaway") << "dinein"
                                                      << "takeaway" << 2 << "25.5" << QString();
        QTest::newRow("takeaway switched to dine-in") << "takeaway"
                                                      << "dinein" << 2 << "25.5" << QString();
        QTest::newRow("now a phone order") << "dinein"
                                           << "phone" << 2 << "25.5" << QString();
        // The cart's 25.50 less the voucher's 5.50 leaves 20, the amount the second card page must
        // ask.
        QTest::newRow("a voucher added: the new total") << "dinein"
                                                        << "voucher" << 2 << "20" << QString();
        QTest::newRow("same sale, the card page cancelled")
            << "dinein"
            << "" << 1 << "25.5" << QStringLiteral("/pos/api/windcaveRespCancelled");
        QTest::newRow("same sale, the card page timed out")
            << "dinein"
            << "" << 1 << "25.5" << QStringLiteral("/pos/api/winderror");
        QTest::newRow("switched to takeaway after a cancelled card page")
            << "dinein"
            << "takeaway" << 2 << "25.5" << QStringLiteral("/pos/api/windcaveRespCancelled");
    }
    void retryAfterDeclineReusesTheOrder() {
        QFETCH(QString, start);
        QFETCH(QString, change);
        QFETCH(int, orders);
        QFETCH(QString, secondAmount);
        QFETCH(QString, result);
        OrderBench b;
        b.f.loadTwoLineCart();
        if (start == QLatin1String("takeaway"))
            testsupport::await(b.f.order().handleOnCategoryChange(OrderCategory::takeaway, true));
        // Makes sure the row really starts in its category. A "switch" to the category already
        // held would change nothing and the row would test the wrong thing.
        QCOMPARE(lowerCaseName(b.f.order().orderCategory()), start);
        b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50"));
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        OrderBench::tapContinue(checkout);
        b.timers->advance(view::KioskAppRoot::kPushTransition);
        QTRY_VERIFY(b.f.lastWindow());
        QCOMPARE(b.f.cardLaunches.size(), 1);
        QCOMPARE(b.f.cardLaunches.first().amount, QStringLiteral("25.5"));
        // As long as a customer takes: whatever the placement started meanwhile has ended.
        QTest::qWait(300);
        if (result.isNull())
            decline(b);
        else
            decline(b, result);
        QTRY_COMPARE(b.top(), static_cast<QWidget*>(checkout));
        // The first processing page must be gone before the second tap, so that the two tries do
        // not overlap.
        QTRY_VERIFY(b.shell->findChildren<view::KioskProcessingScreen*>().isEmpty());
        // Taken before the second tap, because the first window still counts in the list. Only a
        // count one higher proves that a new card page opened, and approve() must act on that one.
        const int windows = b.f.windows.size();
        if (change == QLatin1String("takeaway")) {
            testsupport::await(b.f.order().handleOnCategoryChange(OrderCategory::takeaway, true));
        } else if (change == QLatin1String("dinein")) {
            testsupport::await(b.f.order().handleOnCategoryChange(OrderCategory::dinein, true));
        } else if (change == QLatin1String("phone")) {
            b.f.order().togglePhoneOrder(true, true);
        } else if (change == QLatin1String("voucher")) {
            // The code and the scripted answer must both be in place before the voucher is applied
            // below.
            b.f.order().setVoucherController(QStringLiteral("SAVE"));
            b.f.backend.setReply("POST", "/applyVoucher_offline",
                                 placementtest::voucherSaveAccepted(5.5));
            QVERIFY(testsupport::await(b.f.order().applyVoucherOfflineCashierOnly(25.5))
                        .has_value());
            QCOMPARE(b.f.order().orderTotalModel().total.value_or(0.0), 20.0);
            // The scripted back end does not work out totals. Without this new reply, the second
            // placement would still answer with 25.5 as the amount due.
            b.f.backend.setReply("POST", "/payNow_pos",
                                 placedWith("pending", "&#36;20.00", QStringLiteral("20")));
        }
        // None of the changes may drop a line from the cart; otherwise a second placement could be
        // put down to a different cart.
        QCOMPARE(b.f.order().onlineCartItems().size(), 2);
        OrderBench::tapContinue(checkout);
        QTRY_COMPARE(b.f.windows.size(), windows + 1);
        QCOMPARE(b.f.cardLaunches.size(), 2);
        QCOMPARE(b.f.cardLaunches.last().amount, secondAmount);
        approve(b);
        b.timers->advance(1200ms);
        QVERIFY(b.topAs<view::KioskConfirmationScreen>());
        QCOMPARE(b.f.sent("/payNow_pos"), orders);
        const QList<testsupport::RecordedRequest> sent = b.f.backend.requestsTo("/payNow_pos");
        // A new sale goes as what the cart now is.
        if (change == QLatin1String("voucher"))
            QCOMPARE(sent.last().queryValue("total_w_tax"), QStringLiteral("20"));
    }

    // The checkout, the card wait and the confirmation at both widths.
    void screenshots() {
        // A fresh bench per width, since the run ends with the order paid and the cart emptied.
        // 438 falls below the 650 limit and gets the "-phone" suffix, 1280 gets "-desktop".
        for (const int width : {1280, 438}) {
            const QString suffix = width < 650 ? QStringLiteral("-phone") : QStringLiteral("-desktop");
            OrderBench b;
            b.window.resize(width, 800);
            b.shell->resize(width, 800);
            b.f.loadTwoLineCart();
            b.f.backend.setReply("POST", "/payNow_pos", placedWith("pending", "&#36;25.50"));
            view::KioskCheckoutScreen* checkout = b.openCheckout();
            QVERIFY(checkout);
            QTest::qWait(50);
            saveKioskShot(b.shell, QStringLiteral("kiosk-checkout") + suffix);
            OrderBench::tapContinue(checkout);
            // The picture is taken only once the payment window is open; right after the tap the
            // page would not yet be waiting for the card.
            QTRY_VERIFY(b.f.order().isKioskPaymentWindowOpen());
            QTest::qWait(50);
            saveKioskShot(b.shell, QStringLiteral("kiosk-awaiting-payment") + suffix);
            approve(b);
            b.timers->advance(1200ms);
            QVERIFY(b.topAs<view::KioskConfirmationScreen>());
            QTest::qWait(50);
            saveKioskShot(b.shell, QStringLiteral("kiosk-confirmation") + suffix);
        }
    }
};

POS_TEST_CLASS(TestKioskCheckout)
#include "tst_kiosk_checkout.moc"
