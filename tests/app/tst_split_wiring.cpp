// A split bill as the root builds it: the launch, the split screen and its share dialog from the
// cart's wiring, the card page of a share in a window of its own, the session in the real
// database, the back end over HTTPS.
#include "../cart/cart_replies.h"
#include "all_pairs.h"
#include "app/cart_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app_fixture.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "split_root.h"
#include "test_registry.h"
#include "ui/common_helper.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "view/cart/cart.h"
#include "view/cart/cart_helper.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_share_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using apptest::AppFixture;
using testsupport::FakeBackend;
using testsupport::FakeReply;

using namespace splitapp;

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, which the body reads back with QFETCH. A body builds its own SplitRoot, drives
// the screen through widgets found by object name, and then checks three places: the state on
// screen, the cart stored in the database and the requests the fake back end received. Renaming an
// object name in the views breaks these lookups.
class TstSplitWiring : public QObject {
    Q_OBJECT

private slots:
    // A card share paid while the cashier tried to change or leave its screen: the screen stayed,
    // the guest's money is stored for the person the dialog was opened for, its note cleared,
    // and the split resumes with it.
    void cardShareStoredForItsPerson_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("back arrow") << "back";
        QTest::newRow("phone app bar back") << "phone";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Reset Split") << "reset";
    }
    // The order matters: the attempt to leave comes while the card window is still open, and only
    // then does the window get its answer. Checking the stored payment afterwards shows that the
    // attempt neither dropped the answer nor moved it to another person.
    void cardShareStoredForItsPerson() {
        QFETCH(QString, how);
        const bool phone = how == QLatin1String("phone");
        // The width alone picks the layout: 400 must give the phone screen and 1280 the wide one,
        // which the cast below confirms for both.
        SplitRoot r(phone ? 400 : 1280);
        r.loadOwnCart();
        QCOMPARE(r.order().orderTotalModel().total.value_or(0.0), 90.0);
        // A QPointer turns null when its widget is deleted, so the later bare checks of screen
        // really ask whether the screen still exists.
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        QCOMPARE(qobject_cast<view::SplitBillCheckoutScreenMobile*>(screen.data()) != nullptr,
                 phone);
        screen->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        r.settle();
        // Three people make the share a round 30.00 of the 90.00 bill, the amount expected in the
        // stored payment below.
        QCOMPARE(screen->state().peopleCount(), 3);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 3);
        QVERIFY(window);
        r.settle();

        if (how == QLatin1String("reset")) {
            auto* reset = screen->findChild<QPushButton*>(QStringLiteral("resetSplit"));
            QVERIFY(reset);
            QVERIFY(!reset->isEnabled());
            // The button is disabled during a charge and a click on it would do nothing, so the
            // reset is called on the state itself. The later checks of three people and a paid
            // Person 3 show that the state refuses it too.
            screen->state().resetSplit();
        } else if (how == QLatin1String("back")) {
            screen->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        } else if (phone) {
            screen->findChild<ui::AppBar*>()->backButton()->click();
        } else {
            // The key goes straight to the screen widget, so the test does not depend on which
            // child has the focus.
            QTest::keyClick(screen.data(), Qt::Key_Escape);
        }
        // The screen stays for the answer.
        r.settle();
        QVERIFY(screen);
        QVERIFY(!r.launch->done);
        // Resetting was tried on the state and not by leaving, so no held message is expected in
        // that row.
        if (how != QLatin1String("reset"))
            QCOMPARE(r.shownMessage(), kHeldWhilePaying);

        // Reaching this address is how the fake card page reports a paid share; the tests of
        // unpaid answers send the window to other addresses or close it.
        window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
        // The answer is handled asynchronously, so the stored cart is polled until the payment
        // appears. The key must be there before the lines below index into it.
        QTRY_VERIFY(payloadOf(kOwnCart).contains("split_payments"));
        const model::Json payload = payloadOf(kOwnCart);
        QCOMPARE(payload["split_payments"].size(), 1u);
        QCOMPARE(payload["split_payments"][0]["person_name"], "Person 3");
        QCOMPARE(payload["split_payments"][0]["amount"].get<double>(), 30.0);
        QCOMPARE(payload["split_payments"][0]["payment_type"], "windcave");
        // The pending note and the payment must not stand side by side, or the resumed split would
        // report a charge in doubt for money already taken.
        QVERIFY(!payload.contains("split_pending_card"));
        QVERIFY(screen);
        {
            // Leaving is refused while a payment is being processed, so the test waits for the end
            // of it before it leaves for real.
            QTRY_VERIFY(!screen->state().isProcessingPayment());
            QCOMPARE(screen->state().peopleCount(), 3);
            QVERIFY(screen->state().person(3)->paid);
            // 9000 cents less the 3000 of Person 3 leaves 6000.
            QCOMPARE(screen->state().remaining(), split::Cents(6000));
            // Only the phone layout is left by its app bar; the Escape and reset rows ran on the
            // wide layout and use its back arrow.
            r.leave(screen, phone ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
            QTRY_VERIFY(r.launch->done);
        }
        // Continued later, the split knows Person 3 paid.
        const auto ctx = apptest::await(r.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->splitPayments.size(), 1);
        QCOMPARE(ctx->splitPayments.first().personId, 3);
        // With the answer stored, the relaunch must not warn of a charge without an answer.
        QVERIFY(!ctx->pendingCardNotice);
    }

    // While a share's card is being charged the split screen stays, whatever the cashier tries,
    // and the split cannot be opened a second time: the person cannot be offered again, and the
    // order goes out once, for the bill.
    void screenHeldWhileAShareIsCharged_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("width");
        // Where the cashier then asks for a split again: the cart panel's "Split Payment", the
        // Offline Orders' "Continue" of another saved split, a table's "Continue Split".
        QTest::addColumn<QString>("again");
        // Whether a cash share was taken before the card's: the split is then locked.
        QTest::addColumn<bool>("afterAShare");
        QTest::newRow("back arrow") << "back arrow" << 1280 << "Split Payment" << false;
        QTest::newRow("phone app bar back") << "app bar back" << 400 << "Offline Continue" << false;
        QTest::newRow("Escape") << "Escape" << 1280 << "Continue Split" << false;
        QTest::newRow("Escape on a phone") << "Escape" << 400 << "Split Payment" << false;
        QTest::newRow("window close") << "window close" << 1280 << "Offline Continue" << false;
        QTest::newRow("window close on a phone")
            << "window close" << 400 << "Continue Split" << false;
        QTest::newRow("window close after a share")
            << "window close" << 1280 << "Split Payment" << true;
        QTest::newRow("window close after a share on a phone")
            << "window close" << 400 << "Offline Continue" << true;
        QTest::newRow("back arrow after a share")
            << "back arrow" << 1280 << "Continue Split" << true;
        QTest::newRow("phone app bar back after a share")
            << "app bar back" << 400 << "Split Payment" << true;
        QTest::newRow("Escape after a share") << "Escape" << 1280 << "Offline Continue" << true;
        QTest::newRow("Escape after a share on a phone")
            << "Escape" << 400 << "Continue Split" << true;
    }
    // Three stages run on one charge: leaving is tried, a second split is asked for from another
    // entry point, and then the charge is answered and the bill paid to the end. The last stage
    // proves that the first two left the split usable.
    void screenHeldWhileAShareIsCharged() {
        QFETCH(QString, how);
        QFETCH(int, width);
        QFETCH(QString, again);
        QFETCH(bool, afterAShare);
        SplitRoot r(width);
        // The reply is set up front because paying the last share places the order without a
        // further click.
        r.backend.setReply("POST", "/payNow_pos", placedReply());
        // Another cart with a share taken, listed for "Continue".
        const QString otherCart = QStringLiteral("own-cart-2");
        {
            model::CartHeaderSnapshot other;
            other.localCartId = otherCart;
            model::CartItem line;
            line.categoryId = QStringLiteral("7");
            line.itemId = QStringLiteral("21");
            line.itemName = QStringLiteral("Item 21");
            line.price = QStringLiteral("20.00|Regular|1");
            line.qty = QStringLiteral("1");
            line.totalPrice = QStringLiteral("20.00");
            QList<model::CartItem> lines{line};
            LocalDatabase::saveCartSnapshot(other, lines);
            // One of two equal shares of 20.00 is paid, so this cart has 10.00 open and is a real
            // candidate for being continued.
            QVERIFY(LocalDatabase::saveSplitPaymentToCart(otherCart, shareJson(10.0, 1), "$",
                                                          "equal", 2, "", 20.0));
        }
        r.loadOwnCart();
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        screen->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        r.settle();
        // The cash share is taken before the card window opens, since other shares cannot be paid
        // while a card is being charged.
        if (afterAShare)
            QVERIFY(r.payByCash(screen, 1));
        QPointer<ShareCardWindow> window = r.payByCard(screen, 3);
        QVERIFY(window);
        r.settle();

        r.leave(screen, how);
        // A close that is merely postponed would still pass an immediate check, so the event loop
        // gets 50 ms to carry it out first.
        QTest::qWait(50);
        r.settle();
        QVERIFY(screen);
        QVERIFY(!screen->isFinished());
        QVERIFY(!r.launch->done);
        QVERIFY(r.root->window()->isVisible());
        // The page is compared by pointer: a new split screen of the same kind on top would fail
        // here.
        QCOMPARE(r.root->navigator().currentPage(), screen.data());
        QCOMPARE(r.shownMessage(), kHeldWhilePaying);

        // A split asked for again opens nothing and leaves the cart being split as it is.
        const auto category = r.order().orderCategory();
        // The helper is built afresh from the root's wiring, so the refusal cannot rest on
        // something remembered in the helper that opened the first split.
        view::CartHelper helper(app::cartDeps(*r.root));
        std::shared_ptr<apptest::Watched> second;
        if (again == QLatin1String("Split Payment")) {
            second = apptest::start(helper.openSplitPaymentCheckout(r.host, false, false));
        } else if (again == QLatin1String("Offline Continue")) {
            const auto header = LocalDatabase::getCartHeaderById(otherCart);
            QVERIFY(header);
            second = apptest::start(app::drawerPagesDeps(*r.root).continueSplit(r.host, *header));
        } else {
            model::TableDetailsModel table;
            table.id = QStringLiteral("4");
            table.name = QStringLiteral("Table 4");
            second = apptest::start(helper.continueTableSplitFromActiveOrders(r.host, table));
        }
        // The refused request must still finish. A task left waiting would keep its caller hanging
        // although nothing opened.
        QTRY_VERIFY(second->done);
        r.settle();
        QCOMPARE(view::CartHelper::lastSplitScreen(), screen.data());
        QCOMPARE(r.root->navigator().currentPage(), screen.data());
        // Continuing the other cart would have made own-cart-2 current with a total of 20.00, and
        // continuing the table would have switched table mode on; cart, total, mode and category
        // are therefore all checked.
        QCOMPARE(r.order().currentLocalCartId(), std::optional<QString>(kOwnCart));
        QCOMPARE(r.order().orderTotalModel().total, std::optional<double>(90.0));
        QVERIFY(!r.order().isActiveTableCartMode());
        QCOMPARE(r.order().orderCategory(), category);

        window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
        QTRY_VERIFY(!screen->state().isProcessingPayment());
        r.settle();
        QVERIFY(screen->state().person(3)->paid);
        // With the earlier cash share 9000 - 3000 - 3000 leaves 3000 cents, without it 9000 - 3000
        // leaves 6000.
        QCOMPARE(screen->state().remaining(), split::Cents(afterAShare ? 3000 : 6000));
        // Person 1 pays here unless that was done before the card, so that all three have paid
        // once Person 2 has.
        if (!afterAShare)
            QVERIFY(r.payByCash(screen, 1));
        QVERIFY(r.payByCash(screen, 2));
        QTRY_VERIFY(r.launch->done);
        // A single request shows that neither the attempts to leave nor the second split sent the
        // order early or twice.
        QCOMPARE(r.backend.requestsTo("/payNow_pos").size(), 1);
        const model::Json detail = sentPaymentDetail(r.backend);
        QCOMPARE(centsOf(detail), split::Cents(9000));
        // One entry per person, 3 x 3000 = 9000 cents; a share recorded twice would show in the
        // count as well as in the sum.
        QCOMPARE(detail.size(), 3u);
    }

    // The first share, by card or in cash: from its answer on the cart is a split in progress,
    // and the cart panel offers no "Pay Now" for the whole bill, also when the cart is opened
    // again from the saved carts after a restart; a plain cart opened after it is no split.
    void firstShareMakesTheCartASplit_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("back arrow") << "back arrow" << 1280 << "windcave" << false;
        QTest::newRow("phone app bar back") << "app bar back" << 400 << "windcave" << false;
        QTest::newRow("Escape") << "Escape" << 1280 << "windcave" << false;
        QTest::newRow("cash, back arrow") << "back arrow" << 1280 << "cash" << false;
        QTest::newRow("cash, phone app bar back") << "app bar back" << 400 << "cash" << false;
        QTest::newRow("card, reopened after a restart")
            << "back arrow" << 1280 << "windcave" << true;
        QTest::newRow("cash, reopened after a restart (phone)")
            << "app bar back" << 400 << "cash" << true;
    }
    // The share is paid, the screen left and the cart panel built from scratch, so what the panel
    // shows comes from the order's state and not from signals it happened to receive during the
    // split.
    void firstShareMakesTheCartASplit() {
        QFETCH(QString, how);
        QFETCH(int, width);
        QFETCH(QString, code);
        QFETCH(bool, reopened);
        SplitRoot r(width);
        r.loadOwnCart();
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        screen->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        r.settle();
        if (code == QLatin1String("cash")) {
            QVERIFY(r.payByCash(screen, 1));
        } else {
            QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
            QVERIFY(window);
            r.settle();
            // This first attempt to leave falls into the running charge and is held; the one after
            // the answer is the one that closes the screen.
            r.leave(screen, how);
            window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
        }
        // The default empty array gives a size of 0 as long as nothing is stored, so the polling
        // can start before the key exists.
        QTRY_COMPARE(payloadOf(kOwnCart).value("split_payments", model::Json::array()).size(), 1u);
        r.settle();
        QVERIFY(screen);
        {
            QTRY_VERIFY(!screen->state().isProcessingPayment());
            r.leave(screen, how);
        }
        QTRY_VERIFY(r.launch->done);
        if (reopened) {
            // The restart drops what the running app held in memory, so the split must be
            // recognised from the saved cart alone.
            r.killAndRestart();
            QVERIFY(r.order().loadCartLocally(kOwnCart));
        }
        QVERIFY(r.order().isSplitInProgress());
        view::CartPanelBase* panel = nullptr;
        // The panel class is chosen by hand here, with 600 as the border between the two widths
        // the rows use.
        if (width < 600)
            panel = new view::CartMobile(app::cartDeps(*r.root), r.host);
        else
            panel = new view::Cart(app::cartDeps(*r.root), r.host, r.host);
        panel->show();
        r.settle();
        QVERIFY(panel->findChild<QWidget*>(QStringLiteral("splitBanner")));
        // Having no green button at all is accepted too; what must not appear is one that takes
        // the whole bill.
        QVERIFY(!panel->greenButton() || panel->greenButton()->text() != QLatin1String("Pay Now"));
        // The plain cart is loaded right after the split one in the same session, which would
        // expose a split flag carried over from the previous cart.
        if (reopened) {
            model::CartHeaderSnapshot plain;
            plain.localCartId = QStringLiteral("own-cart-2");
            model::CartItem line;
            line.categoryId = QStringLiteral("7");
            line.itemId = QStringLiteral("21");
            line.itemName = QStringLiteral("Item 21");
            line.price = QStringLiteral("20.00|Regular|1");
            line.qty = QStringLiteral("1");
            line.totalPrice = QStringLiteral("20.00");
            QList<model::CartItem> lines{line};
            LocalDatabase::saveCartSnapshot(plain, lines);
            QVERIFY(r.order().loadCartLocally(plain.localCartId));
            QVERIFY(!r.order().isSplitInProgress());
        }
    }

    // Every unpaid answer of a card share brings the screen's controls back by itself.
    void unpaidCardAnswerBringsTheControlsBack_data() {
        QTest::addColumn<QString>("result"); // "" closes the window by hand
        QTest::addColumn<int>("width");
        // Three outcomes at two widths give six rows; addRow formats the suffix into the name so
        // that each row stays distinct.
        for (int width : {1280, 400}) {
            const char* form = width < 600 ? " (phone)" : "";
            QTest::addRow("declined%s", form) << "/pos/api/windcaveRespCardDeclined" << width;
            QTest::addRow("cancelled%s", form) << "/pos/api/windcaveRespCancelled" << width;
            QTest::addRow("closed%s", form) << "" << width;
        }
    }
    // The controls are checked twice, disabled during the charge and enabled after it. Without the
    // first check the second would also pass if they had never been locked.
    void unpaidCardAnswerBringsTheControlsBack() {
        QFETCH(QString, result);
        QFETCH(int, width);
        SplitRoot r(width);
        r.loadOwnCart();
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
        QVERIFY(window);
        r.settle();
        // Another person's pay button is among them: a second share must not start while this one
        // is open. The name is passed as the failure message to tell which control was wrong.
        for (const char* name : {"payButton_2", "resetSplit", "modeTile_items", "peoplePlus"})
            QVERIFY2(!screen->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
        if (result.isEmpty()) {
            window->closeByHand();
        } else {
            window->reach(r.base() + result);
            view::ConfirmDialogFrame* error = nullptr;
            // The assignment inside the condition is intended: it polls until the error dialog
            // exists and keeps the pointer. The dialog has to be finished before the payment can
            // be expected to end.
            QTRY_VERIFY((error = r.root->window()->findChild<view::ConfirmDialogFrame*>()));
            error->finish(true);
        }
        QTRY_VERIFY(!screen->state().isProcessingPayment());
        // The state changes before the widgets are redrawn, so the event loop runs briefly before
        // the controls are looked up.
        QTest::qWait(20);
        r.settle();
        // The buttons are looked up anew after the answer, as a redraw may have replaced the
        // earlier ones. The pay button of the person whose card failed is included, so the share
        // can be tried again.
        for (const char* name :
             {"payButton_1", "payButton_2", "resetSplit", "modeTile_equal", "modeTile_items",
              "modeTile_amount", "peoplePlus", "peopleMinus"}) {
            auto* control = screen->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(control && control->isVisible() && control->isEnabled(), name);
        }
        // The split is locked by a share that was taken, and an unpaid card is none.
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("splitLocked")));
    }

    // A till killed while a first card share was on its page: the resumed split names the
    // charge, and that person's share waits for the cashier's answer. "Not charged" lets them pay
    // again, and a second card attempt's unpaid answer gives the cart back as it was before the
    // split, unless a share was taken meanwhile; another person's card, paid or not, leaves the
    // note with its person.
    void cardOverTheNoteOfAKilledTill_data() {
        QTest::addColumn<int>("person");
        QTest::addColumn<QString>("result"); // "" closes the window by hand
        QTest::addColumn<bool>("cashMeanwhile");
        QTest::newRow("same person declined") << 1 << "/pos/api/windcaveRespCardDeclined" << false;
        QTest::newRow("other person declined") << 2 << "/pos/api/windcaveRespCardDeclined" << false;
        QTest::newRow("other person closed") << 2 << "" << false;
        QTest::newRow("cash share meanwhile") << 1 << "/pos/api/windcaveRespCancelled" << true;
    }
    // The first charge is cut off by the restart and becomes a note; the second attempt is then
    // made by the same or another person. What must remain in the cart depends on whether a note
    // or a payment is still there to keep.
    void cardOverTheNoteOfAKilledTill() {
        QFETCH(int, person);
        QFETCH(QString, result);
        QFETCH(bool, cashMeanwhile);
        SplitRoot r;
        r.loadOwnCart();
        // Taken before the split opens, because opening and charging change the cart; its status
        // is what the cart must return to in the last branch.
        const auto before = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(before);
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        // The window is left without an answer on purpose, so the restart below finds the charge
        // still pending.
        QVERIFY(r.payByCard(screen, 1));
        r.killAndRestart();

        QVERIFY(LocalDatabase::getSplitInProgressCarts().size() == 1);
        const auto header = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(header);
        // The task is started and kept but not awaited, since the test goes on working with the
        // screen it opens.
        auto continued =
            apptest::start(app::drawerPagesDeps(*r.root).continueSplit(r.host, *header));
        QTRY_VERIFY((screen = view::CartHelper::lastSplitScreen()));
        r.settle();
        // The banner is looked up straight after, so the redraw is forced instead of waiting for
        // the screen to do it in its own time.
        screen->redrawNow();
        auto* banner = screen->findChild<QWidget*>(QStringLiteral("pendingCardBanner"));
        QVERIFY(banner);
        const QString text = banner->findChild<QLabel*>(QStringLiteral("bannerText"))->text();
        QVERIFY2(text.contains(QStringLiteral("Person 1")), qPrintable(text));
        // The split was left at its two people, so Person 1's share is 90.00 / 2 = 45.00.
        QVERIFY2(text.contains(QStringLiteral("$45.00")), qPrintable(text));
        // A charge in doubt is not counted as money received; it stays a note until the cashier
        // decides.
        QVERIFY(screen->state().splitPayments().isEmpty());
        // Person 1's share is in doubt: no fresh charge until the cashier answers.
        QVERIFY(!screen->findChild<QPushButton*>(QStringLiteral("payButton_1"))->isEnabled());

        if (cashMeanwhile)
            QVERIFY(r.payByCash(screen, 2));
        // Person 1's pay button is disabled by the note, so the note has to be answered before the
        // card can be tried again. Person 2 can pay without touching it.
        if (person == 1) {
            screen->redrawNow();
            r.settle();
            auto* notCharged =
                screen->findChild<QPushButton*>(QStringLiteral("cardNoteNotCharged"));
            QVERIFY(notCharged);
            QCOMPARE(notCharged->text(), QStringLiteral("Not charged: take it again"));
            notCharged->click();
            r.settle();
            screen->redrawNow();
        }
        QPointer<ShareCardWindow> window = r.payByCard(screen, person);
        QVERIFY(window);
        if (result.isEmpty()) {
            window->closeByHand();
        } else {
            window->reach(r.base() + result);
            view::ConfirmDialogFrame* error = nullptr;
            QTRY_VERIFY((error = r.root->window()->findChild<view::ConfirmDialogFrame*>()));
            error->finish(true);
        }
        QTRY_VERIFY(!screen->state().isProcessingPayment());
        const auto after = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(after);
        // The pending entry belongs to a charge that is running. Once the second attempt is
        // answered it must go, whichever person made it.
        QVERIFY(!after->payloadJson.contains("split_pending_card"));
        if (person != 1) {
            // The note stays with Person 1.
            QCOMPARE(after->payloadJson.value("is_split_order", false), true);
            // The older doubt is kept under a key of its own, and it alone keeps the cart a split
            // in progress although no payment is stored.
            QCOMPARE(after->payloadJson["split_card_notes"].size(), 1u);
            QCOMPARE(after->payloadJson["split_card_notes"][0]["person_name"], "Person 1");
            QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
            screen->redrawNow();
            r.settle();
            QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("cardNoteCharged")));
        } else if (cashMeanwhile) {
            // Person 2's 45.00 is real money, so the cart stays a split although the note is
            // answered and the second card failed.
            QCOMPARE(after->payloadJson.value("is_split_order", false), true);
            QCOMPARE(after->payloadJson["split_payments"].size(), 1u);
            QCOMPARE(after->payloadJson["split_payments"][0]["person_name"], "Person 2");
            QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
        } else {
            // Neither note nor payment is left, so the split mark goes and the status is again the
            // one saved before the split.
            QCOMPARE(after->status, before->status);
            QVERIFY(!after->payloadJson.contains("is_split_order"));
            QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
        }
    }

    // What is left once every person paid is collected as the "Balance" share and goes out with
    // the order's payments, which add up to the bill; cash handed over above it is change.
    void balanceShareGoesWithTheOrder_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("received"); // "" leaves the due in the field
        QTest::addColumn<QString>("change");   // "": no change is told
        QTest::newRow("cash") << "cash" << 1280 << ""
                              << "";
        QTest::newRow("card") << "windcave" << 1280 << ""
                              << "";
        QTest::newRow("cash (phone)") << "cash" << 400 << ""
                                      << "";
        QTest::newRow("cash one cent over") << "cash" << 1280 << "30.01"
                                            << "Change: $0.01";
        QTest::newRow("cash 50.00 (phone)") << "cash" << 400 << "50.00"
                                            << "Change: $20.00";
    }
    // Items are assigned to two people so that part of the bill belongs to nobody. Once both have
    // paid, the rest is due as the share with id 0.
    void balanceShareGoesWithTheOrder() {
        QFETCH(QString, code);
        QFETCH(int, width);
        QFETCH(QString, received);
        QFETCH(QString, change);
        SplitRoot r(width);
        // The order's answer comes late enough for the change to be read before it replaces it.
        r.backend.setReply("POST", "/payNow_pos",
                           placedReply().delayed(std::chrono::milliseconds(800)));
        r.loadOwnCart();
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        screen->findChild<QPushButton*>(QStringLiteral("modeTile_items"))->click();
        r.settle();
        // The tab bar is optional and the step is skipped where the layout has none. Where it
        // exists, assigning happens on tab 0 and paying on tab 1.
        if (auto* tabs = screen->findChild<QTabBar*>(QStringLiteral("itemsTabBar")))
            tabs->setCurrentIndex(0);
        r.settle();
        for (const char* name : {"assign_1_1", "assign_2_2"}) {
            auto* assign = screen->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(assign && assign->isEnabled(), name);
            assign->click();
            r.settle();
        }
        if (auto* tabs = screen->findChild<QTabBar*>(QStringLiteral("itemsTabBar")))
            tabs->setCurrentIndex(1);
        r.settle();
        QVERIFY(r.payByCash(screen, 1));
        QVERIFY(r.payByCash(screen, 2));
        // The two item shares came to 6000 cents together, which leaves 3000 of the 9000 for
        // nobody in particular.
        QCOMPARE(screen->state().remaining(), split::Cents(3000));
        if (!received.isEmpty()) {
            QVERIFY(r.confirmShare(screen, 0, code, received));
            // The expected text is the cash received less the 30.00 due: 30.01 gives $0.01 and
            // 50.00 gives $20.00. It is polled because the message appears after the dialog is
            // confirmed.
            QTRY_COMPARE(r.shownMessage(), change);
        } else if (code == QLatin1String("cash")) {
            QVERIFY(r.payByCash(screen, 0));
        } else {
            QVERIFY(r.confirmShare(screen, 0, code));
            // The card window opens some time after the confirmation, so the test waits for it and
            // checks that the newest entry is still alive.
            QTRY_VERIFY(!r.windows.isEmpty() && r.windows.last());
            r.windows.last()->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
        }
        // Exact cash and a card have nothing to give back, so no message about change may appear,
        // not even one for zero.
        if (change.isEmpty())
            QVERIFY2(!r.shownMessage().startsWith(QLatin1String("Change")),
                     qPrintable(r.shownMessage()));
        QTRY_VERIFY(r.launch->done);
        QCOMPARE(r.backend.requestsTo("/payNow_pos").size(), 1);
        const model::Json detail = sentPaymentDetail(r.backend);
        QCOMPARE(detail.size(), 3u);
        QCOMPARE(centsOf(detail), split::Cents(9000));
        // The balance is the third payment and is sent as the amount due: with 50.00 handed over
        // it is still 30.00, or the payments would exceed the bill.
        QCOMPARE(split::roundedCents(detail[2]["amount"].get<double>()), split::Cents(3000));
        QCOMPARE(QString::fromStdString(detail[2]["payment_type"].get<std::string>()), code);
    }

    // The first card share of the cashier's own cart, not paid: the cart is the cart it was, not
    // a split of nothing that the offline orders list and logout would stop at.
    void unpaidFirstCardShareLeavesNoSplit_data() {
        QTest::addColumn<QString>("result"); // "" closes the window by hand
        QTest::newRow("declined") << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("cancelled") << "/pos/api/windcaveRespCancelled";
        QTest::newRow("closed") << "";
    }
    // The cart is compared before, during and after the charge: it counts as a split in progress
    // only while the charge is open.
    void unpaidFirstCardShareLeavesNoSplit() {
        QFETCH(QString, result);
        SplitRoot r;
        r.loadOwnCart();
        const auto before = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(before);
        // Guards the starting point: if the mark were there already, its absence at the end would
        // say nothing about the clean-up.
        QVERIFY(!before->payloadJson.contains("is_split_order"));
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
        QVERIFY(window);
        // While the guest pays, the charge is noted.
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
        if (result.isEmpty()) {
            window->closeByHand();
        } else {
            window->reach(r.base() + result);
            view::ConfirmDialogFrame* error = nullptr;
            QTRY_VERIFY((error = r.root->window()->findChild<view::ConfirmDialogFrame*>()));
            error->finish(true);
        }
        QTRY_VERIFY(!screen->state().isProcessingPayment());
        const auto after = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(after);
        // Removing the keys is not enough, as the status is stored beside the payload and must
        // return as well.
        QCOMPARE(after->status, before->status);
        QVERIFY(!after->payloadJson.contains("is_split_order"));
        QVERIFY(!after->payloadJson.contains("split_pending_card"));
        QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
        QVERIFY(screen->state().splitPayments().isEmpty());
    }

    // A split resumed with a card charge whose answer never came names the person and amount.
    void resumedPendingCardBanner() {
        SplitRoot r;
        r.loadOwnCart();
        // Both records are written straight to the database before the screen opens, so what it
        // shows must come from there. Person 1 has paid 30.00 of 90.00 for three people, and
        // Person 2's 30.00 is the charge in doubt.
        QVERIFY(LocalDatabase::saveSplitPaymentToCart(kOwnCart, shareJson(30.0, 1), "$", "equal", 3,
                                                      "", 90.0));
        LocalDatabase::saveSplitPendingCard(kOwnCart, QStringLiteral("Person 2"), 30.0, "$", "",
                                            90.0);
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        screen->redrawNow();
        auto* banner = screen->findChild<QWidget*>(QStringLiteral("pendingCardBanner"));
        QVERIFY(banner);
        const QString text = banner->findChild<QLabel*>(QStringLiteral("bannerText"))->text();
        QVERIFY2(text.contains(QStringLiteral("Person 2")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("$30.00")), qPrintable(text));
        // The note about Person 2 must not hide the payment already stored for Person 1.
        QVERIFY(screen->state().person(1)->paid);
    }

    // A table's split continued from the offline orders while the back end cannot be reached:
    // nothing opens over the cart on screen, nothing is offered for deletion, the session stays.
    void offlineTableContinuationDecidesNothing_data() {
        // cart: what is in the cart ("own", "empty", "table"); failure: the reload's answer.
        testsupport::pairRows({{"cart", {"own", "empty", "table"}},
                               {"failure",
                                {"dropped", "time-out", "http 500", "http 400 with code 1",
                                 "details", "data", "item"}}},
                              {},
                              {{"own", "dropped"},
                               {"empty", "dropped"},
                               {"own", "time-out"},
                               {"own", "http 500"},
                               {"own", "details"},
                               {"empty", "data"},
                               {"own", "item"},
                               {"table", "dropped"},
                               {"table", "http 500"},
                               {"table", "data"}});
    }
    // A cart is set up first, then the back end is made to fail, then the table's split is
    // continued. Everything on screen is recorded just before the call and must be the same after
    // it.
    void offlineTableContinuationDecidesNothing() {
        QFETCH(testsupport::PairCase, row);
        const QString cart = row["cart"];
        const QString failure = row["failure"];
        SplitRoot r;
        if (cart == QLatin1String("own"))
            r.loadOwnCart();
        if (cart == QLatin1String("table")) {
            // The table row starts from a bill that loaded properly, so both load addresses answer
            // well at first; the failing reply replaces them further down.
            testsupport::FakeJson lines = testsupport::FakeJson::array();
            lines.push_back(carttest::replies::serverLine("21", 2, 10));
            r.backend.setReply("POST", "/loadCart_cashier",
                               carttest::replies::cartReply(lines, "srv-7"));
            r.backend.setReply("POST", "/loadCart", carttest::replies::cartReply(lines, "srv-7"));
            r.order().enableActiveTableCartMode(true);
            OrderProvider::LoadCartOptions load;
            load.cartId = QStringLiteral("srv-7");
            apptest::await(r.order().loadCart(load));
            QCOMPARE(r.order().onlineCartItems().size(), 1);
        }
        // The saved session already holds a payment of 12.50, so losing it to a failed reload
        // would lose a record of money received.
        QVERIFY(LocalDatabase::saveSplitPaymentToCart(kTableSession, shareJson(12.5, 1), "$",
                                                      "equal", 2, "4", 40.0));
        // The dropped connection is the default and needs no branch below.
        FakeReply reply = FakeReply::dropped();
        if (failure == QLatin1String("time-out")) {
            // The client gives up after 150 ms while the answer would take 3000 ms, so the
            // time-out comes first and the row stays quick.
            r.root->apiClient().setDefaultTimeout(std::chrono::milliseconds(150));
            reply = carttest::replies::cartReply(testsupport::FakeJson::array(), "srv-9")
                        .delayed(std::chrono::milliseconds(3000));
        } else if (failure == QLatin1String("http 500")) {
            // The body claims success with code 1, so a reader that trusted it over the HTTP
            // status would take this for an empty bill.
            reply = FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", nullptr}}, 500);
        } else if (failure == QLatin1String("http 400 with code 1")) {
            // A body that reads as the table's bill: the status decides.
            testsupport::FakeJson lines = testsupport::FakeJson::array();
            lines.push_back(carttest::replies::serverLine("22", 1, 9));
            reply = carttest::replies::cartReply(lines, "srv-9");
            reply.status = 400;
        } else if (failure == QLatin1String("details")) {
            // The next three replies are successful by status and code but have a wrong type one
            // level deeper each time: details, then its data, then the item list. None may be read
            // as a table without items.
            reply = FakeReply::envelope(1, QStringLiteral("ok"), "not a map");
        } else if (failure == QLatin1String("data")) {
            reply = FakeReply::envelope(1, QStringLiteral("ok"),
                                        {{"cart_id", "srv-9"}, {"data", "not a map"}});
        } else if (failure == QLatin1String("item")) {
            reply = FakeReply::envelope(1, QStringLiteral("ok"),
                                        {{"cart_id", "srv-9"}, {"data", {{"item", "none"}}}});
        }
        r.backend.setReply("POST", "/loadCart_cashier", reply);
        r.backend.setReply("POST", "/loadCart", reply);
        // Mode, lines, total and cart id are read after the setup and before the call, so each row
        // is compared with its own start, be it a table, an own cart or nothing.
        const bool tableMode = r.order().isActiveTableCartMode();
        // The two addresses are counted together, so the check does not depend on which of them
        // the reload uses.
        const auto loadsBefore = r.backend.requestsTo("/loadCart").size() +
                                 r.backend.requestsTo("/loadCart_cashier").size();
        const auto lines = r.order().onlineCartItems();
        const auto total = r.order().orderTotalModel().total;
        const auto cartId = r.order().currentCartId();
        const auto header = LocalDatabase::getCartHeaderById(kTableSession);
        QVERIFY(header);
        const view::DrawerPagesDeps pages = app::drawerPagesDeps(*r.root);
        auto done = apptest::start(pages.continueSplit(r.host, *header));
        QTRY_VERIFY(done->done);
        r.settle();
        // Neither a split screen nor a question may appear: a back end that cannot be read gives
        // no ground for deciding that the session is over.
        QVERIFY(!view::CartHelper::lastSplitScreen());
        QVERIFY(!r.root->window()->findChild<view::ConfirmDialogFrame*>());
        // Exactly one more load shows that the table was really asked for and that the failure was
        // not followed by a retry.
        QCOMPARE(r.backend.requestsTo("/loadCart").size() +
                     r.backend.requestsTo("/loadCart_cashier").size(),
                 loadsBefore + 1);
        QCOMPARE(r.shownMessage(), OrderProvider::kLoadCartFailed);
        QCOMPARE(r.order().onlineCartItems().size(), lines.size());
        QCOMPARE(r.order().orderTotalModel().total, total);
        QCOMPARE(r.order().currentCartId(), cartId);
        QCOMPARE(r.order().isActiveTableCartMode(), tableMode);
        // The session is read from the database again, because the header fetched earlier would
        // not show a later deletion.
        const model::Json payload = payloadOf(kTableSession);
        QVERIFY(payload.contains("split_payments"));
        QCOMPARE(payload["split_payments"].size(), 1u);
    }
};

// The class is declared in a .cpp file, so the moc output that Q_OBJECT needs is included below,
// after the full declaration.
POS_TEST_CLASS(TstSplitWiring)
#include "tst_split_wiring.moc"
