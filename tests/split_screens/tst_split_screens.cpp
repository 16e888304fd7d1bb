/*
 * Drives the desktop and phone split screens through their own buttons, fields and tabs, and
 * compares what is shown with the checkout state behind it. A Screen wires one form to an
 * in-memory store, a recording placement and a share dialog, and finds widgets by object name.
 * ScriptedDialog lets a payment run through within the click, while HeldDialog suspends it so that
 * the screen can be examined in between. Widgets are read after settle(), since state changes
 * reach them through queued events and a redraw.
 */
#include "split_doubles.h"

#include "await_task.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_person_amount_input.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QCoroSignal>

#include <memory>

using namespace splittest;
using split::SplitBillLaunch;
using Paid = split::SplitShareDialog::Paid;

namespace {

// A share dialog that stays open until the test answers it.
struct HeldDialog : split::SplitShareDialog {
    // Its timeout is what resumes a suspended payShare(); until then the share counts as being
    // paid.
    QTimer release;
    // Empty means that the cashier cancelled. A negative amount stands for "the due, whatever it
    // is".
    std::optional<Paid> answer;
    int opened = 0;
    HeldDialog() { release.setSingleShot(true); }
    // The ask comes by value and its due is copied before the first suspension, so nothing here
    // depends on the caller's object while the dialog is held.
    QCoro::Task<std::optional<Paid>> payShare(split::ShareAsk ask) override {
        const Cents due = ask.due;
        ++opened;
        co_await qCoro(&release, &QTimer::timeout);
        // The due replaces the negative amount in the answer itself: for 90.00 between two people,
        // -1 becomes 4500. A later payment therefore needs its own answerWith() call.
        if (answer && answer->amount < 0)
            answer->amount = due;
        co_return answer;
    }
    // The answer is set before the timer starts, and the timer fires only once events run again.
    // Callers must wait with QTRY_VERIFY and not read the state straight away. If no dialog is
    // open, nobody listens to the timeout and the call has no effect.
    void answerWith(std::optional<Paid> paid) {
        answer = paid;
        release.start(0);
    }
};

// The screen is the last member and so is destroyed first, while the feedback it was given by
// plain pointer still exists. Keep that order when adding members.
struct Screen {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<RecordingPlacement> placement = std::make_shared<RecordingPlacement>();
    std::shared_ptr<split::SplitShareDialog> dialog;
    testsupport::RecordingFeedback feedback;
    std::unique_ptr<view::SplitBillCheckoutBase> screen;

    // The default dialog answers without being released. Pass a HeldDialog to stop inside a
    // payment.
    Screen(SplitBillLaunch launch, bool mobile = false,
           std::shared_ptr<split::SplitShareDialog> d = std::make_shared<ScriptedDialog>()) {
        dialog = std::move(d);
        // Only a launch without any key gets one, so a test can still choose its own.
        if (launch.cartKey.isNull())
            launch.cartKey = QStringLiteral("cart-1");
        view::SplitScreenDeps deps{store, placement, dialog, &feedback};
        if (mobile)
            screen = std::make_unique<view::SplitBillCheckoutScreenMobile>(std::move(launch), deps);
        else
            screen = std::make_unique<view::SplitBillCheckoutScreen>(std::move(launch), deps);
        // The size is set before the screen is shown, so the first layout already has the width
        // under test.
        screen->resize(mobile ? 438 : 1280, 800);
        screen->show();
        settle();
    }
    // Brings the widgets in line with the state. The first passes run queued calls and resume
    // waiting coroutines. Deferred deletes are sent by hand, because processEvents() alone does
    // not deliver them when no event loop is running, and discarded widgets would still turn up in
    // find(). The redraw comes next, and a last pass handles the events it caused.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->redrawNow();
        QCoreApplication::processEvents();
    }
    // Several widgets can carry one name, for example on a hidden page, so the first one visible
    // within the screen is taken. Null means that none is shown, which is how the tests check that
    // something is absent.
    template <typename T = QWidget>
    T* find(const QString& name) {
        for (T* w : screen->findChildren<T*>(name))
            if (w->isVisibleTo(screen.get()))
                return w;
        return nullptr;
    }
    QPushButton* button(const QString& name) { return find<QPushButton>(name); }
    // A button that is not shown also reads as false. Tests that mean "shown but disabled" check
    // button() first.
    bool enabled(const QString& name) {
        QPushButton* b = button(name);
        return b && b->isEnabled();
    }
    // A failed QVERIFY2 leaves only this function: the failure is recorded, but the calling test
    // runs on.
    void click(const QString& name) {
        QPushButton* b = button(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name));
        b->click();
        settle();
    }
    split::SplitBillCheckoutStateMixin& state() { return screen->state(); }
};

// The total is the caller's and is not summed from the two items, so a test may pick one that
// divides evenly.
SplitBillLaunch bill(double total, int people = 3) {
    SplitBillLaunch l;
    l.billTotal = total;
    l.initialPeopleCount = people;
    l.items = {line(QStringLiteral("Burger"), 2, 20.0), line(QStringLiteral("Fries"), 3, 5.0)};
    return l;
}

} // namespace

// The slots share no state. Each builds its own Screen, and the loops over both forms build a
// fresh one on every pass.
class TstSplitScreens : public QObject {
    Q_OBJECT

private slots:
    // Minus, plus and Pay as the split stands; both forms read the same rules.
    void controlsEnablement_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<bool>("pay");
        for (bool mobile : {false, true}) {
            const char* form = mobile ? "phone" : "desktop";
            QTest::addRow("%s fresh", form) << mobile << "fresh" << true << true << true;
            QTest::addRow("%s dialog open", form) << mobile << "dialog" << false << false << false;
            // Paying one of two fixes the lower limit of the count but not the upper: nobody can
            // be taken away, yet another person can still be added.
            QTest::addRow("%s one paid of two", form)
                << mobile << "paidOfTwo" << false << true << true;
            QTest::addRow("%s one person", form) << mobile << "one" << false << true << true;
        }
    }
    void controlsEnablement() {
        QFETCH(bool, mobile);
        QFETCH(QString, situation);
        QFETCH(bool, minus);
        QFETCH(bool, plus);
        QFETCH(bool, pay);
        auto held = std::make_shared<HeldDialog>();
        // Both situations start from two people: one taps down to a single person, the other pays
        // a share and leaves one open.
        const bool two =
            situation == QLatin1String("one") || situation == QLatin1String("paidOfTwo");
        Screen s(bill(90.0, two ? 2 : 3), mobile, held);
        if (situation == QLatin1String("one")) {
            s.click(QStringLiteral("peopleMinus"));
            QCOMPARE(s.state().peopleCount(), 1);
        } else if (situation == QLatin1String("dialog")) {
            s.click(QStringLiteral("payButton_1"));
            QCOMPARE(held->opened, 1);
            s.settle();
        } else if (situation == QLatin1String("paidOfTwo")) {
            s.click(QStringLiteral("payButton_1"));
            // The due is 90.00 / 2, so -1 is recorded as 4500 cents.
            held->answerWith(Paid{-1, QStringLiteral("cash")});
            QTRY_VERIFY(s.state().person(1)->paid);
            s.settle();
        }
        // Person 1 has already paid in that case, so the Pay button worth checking is the second
        // one.
        const qint64 payer = situation == QLatin1String("paidOfTwo") ? 2 : 1;
        QVERIFY(s.button(QStringLiteral("peopleMinus")));
        QCOMPARE(s.enabled(QStringLiteral("peopleMinus")), minus);
        QCOMPARE(s.enabled(QStringLiteral("peoplePlus")), plus);
        QVERIFY(s.button(QStringLiteral("payButton_%1").arg(payer)));
        QCOMPARE(s.enabled(QStringLiteral("payButton_%1").arg(payer)), pay);
        // A tap on a disabled Pay opens nothing more.
        if (situation == QLatin1String("dialog")) {
            // Clicked directly, since Screen::click() fails on a disabled button. Qt ignores
            // click() on one, so the dialog count must stay at 1.
            s.button(QStringLiteral("payButton_2"))->click();
            s.settle();
            QCOMPARE(held->opened, 1);
        }
        // Ends a payment still held, so that the screen is not destroyed while its coroutine
        // waits. In the other situations no dialog is open and this changes nothing.
        held->answerWith(std::nullopt);
        QTRY_VERIFY(!s.state().isProcessingPayment());
    }

    // While a share is being paid, neither form offers to change the split's shape.
    void shapeControlsHeldWhilePaying_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("controls");
        for (bool mobile : {false, true}) {
            const char* form = mobile ? "phone" : "desktop";
            QTest::addRow("%s equal", form)
                << mobile << split::kModeEqual
                << QStringList{"resetSplit", "modeTile_equal", "modeTile_items", "modeTile_amount"};
            QTest::addRow("%s items", form)
                << mobile << split::kModeItems
                << QStringList{"resetSplit", "modeTile_amount", "assign_2_1", "assign_2_2"};
        }
    }
    void shapeControlsHeldWhilePaying() {
        QFETCH(bool, mobile);
        QFETCH(QString, mode);
        QFETCH(QStringList, controls);
        auto held = std::make_shared<HeldDialog>();
        SplitBillLaunch l = bill(90.0, 3);
        l.initialSplitMode = mode;
        Screen s(std::move(l), mobile, held);
        const bool items = mode == split::kModeItems;
        // In items mode a person owes only for what is assigned, so person 3 needs something
        // before paying.
        if (items)
            s.click(QStringLiteral("assign_1_3"));
        // The controls must be enabled beforehand, or finding them disabled later would prove
        // nothing.
        for (const QString& name : controls)
            QVERIFY2(s.enabled(name), qPrintable(name));
        // On the phone the Pay buttons sit on the second tab and the assign buttons on the first,
        // and find() sees only the tab in front. The test therefore moves over to pay and back to
        // look at the controls.
        if (items && mobile) {
            s.find<QTabBar>(QStringLiteral("itemsTabBar"))->setCurrentIndex(1);
            s.settle();
        }
        s.click(QStringLiteral("payButton_3"));
        QCOMPARE(held->opened, 1);
        if (mobile && items)
            s.find<QTabBar>(QStringLiteral("itemsTabBar"))->setCurrentIndex(0);
        s.settle();
        for (const QString& name : controls) {
            QVERIFY2(s.button(name), qPrintable(name));
            QVERIFY2(!s.enabled(name), qPrintable(name));
        }
        if (items) {
            if (mobile)
                s.find<QTabBar>(QStringLiteral("itemsTabBar"))->setCurrentIndex(1);
            s.settle();
            // This is a QToolButton, which button() cannot find because it looks for QPushButton.
            // On the phone it is on the second tab.
            auto* remove = s.find<QToolButton>(QStringLiteral("unassign_1_3"));
            QVERIFY(remove);
            QVERIFY(!remove->isEnabled());
        }
        held->answerWith(Paid{-1, QStringLiteral("windcave")});
        // Letting the payment finish shows that the hold did not disturb it: one share is stored,
        // under the person whose button was tapped.
        QTRY_VERIFY(s.state().person(3)->paid);
        QCOMPARE(s.store->shares.size(), 1);
        QCOMPARE(s.store->shares.first().record["person_name"], "Person 3");
    }

    // A person whose due is more than what remains cannot pay it (another share took more).
    void payWaitsWhileDueAboveRest() {
        auto held = std::make_shared<HeldDialog>();
        SplitBillLaunch l = bill(100.0, 2);
        // Person 1 gets A for 50.00 and person 2 gets B for 30.00, while C stays unassigned.
        l.items = {line(QStringLiteral("A"), 1, 50.0), line(QStringLiteral("B"), 1, 30.0),
                   line(QStringLiteral("C"), 1, 20.0)};
        l.initialSplitMode = split::kModeItems;
        Screen s(std::move(l), false, held);
        s.click(QStringLiteral("assign_1_1"));
        s.click(QStringLiteral("assign_2_2"));
        // Person 2 can pay at this point, so it is the next payment that takes the button away.
        QVERIFY(s.enabled(QStringLiteral("payButton_2")));
        s.click(QStringLiteral("payButton_1"));
        // Person 1 hands over 90.00 instead of the 50.00 due. That leaves 100.00 - 90.00 = 10.00,
        // less than the 30.00 person 2 still owes.
        held->answerWith(Paid{9000, QStringLiteral("cash")});
        QTRY_VERIFY(s.state().person(1)->paid);
        s.settle();
        QCOMPARE(s.state().remaining(), Cents(1000));
        QCOMPARE(s.state().getDueAmount(*s.state().person(2)), Cents(3000));
        QVERIFY(s.button(QStringLiteral("payButton_2")));
        QVERIFY(!s.enabled(QStringLiteral("payButton_2")));
        s.button(QStringLiteral("payButton_2"))->click();
        s.settle();
        QCOMPARE(held->opened, 1);
    }

    // After the first share: the mode tiles, "Reset Split" and the lock notes.
    void firstShareLocks() {
        for (bool mobile : {false, true}) {
            Screen s(bill(90.0), mobile);
            QVERIFY(s.button(QStringLiteral("resetSplit")));
            QVERIFY(s.enabled(QStringLiteral("modeTile_items")));
            QVERIFY(!s.find(QStringLiteral("splitLocked")));
            s.click(QStringLiteral("payButton_1"));
            // No waiting is needed here, as the scripted dialog has answered by the time click()
            // returns.
            QVERIFY(s.state().person(1)->paid);
            s.settle();
            // "Reset Split" disappears altogether, while the mode tiles stay in view but disabled.
            QVERIFY(!s.button(QStringLiteral("resetSplit")));
            QVERIFY(s.find(QStringLiteral("paymentInProgress")));
            QVERIFY(s.find(QStringLiteral("splitLocked")));
            QVERIFY(!s.enabled(QStringLiteral("modeTile_items")));
            QCOMPARE(s.button(QStringLiteral("payButton_1"))->text(), QStringLiteral("Paid"));
            QCOMPARE(s.store->shares.size(), 1);
        }
    }

    // Fully paid, not placed: "Close" and "Place order" beside it, no Pay, no balance banner; the
    // screen itself places nothing until asked, and once asked, once.
    void fullyPaidResumedOffersPlaceOrder() {
        for (bool mobile : {false, true}) {
            SplitBillLaunch l = bill(30.0, 3);
            // Three shares of 10.00 cover the 30.00 bill before the screen opens. A launch that is
            // already paid in full must not place by itself, unlike a last share paid on the
            // screen.
            l.splitPayments = {record(1, 10), record(2, 10), record(3, 10)};
            Screen s(std::move(l), mobile);
            QVERIFY(s.button(QStringLiteral("closeButton")));
            QVERIFY(s.button(QStringLiteral("placeOrderButton")));
            QVERIFY(!s.find(QStringLiteral("balanceBanner")));
            for (qint64 id : {1, 2, 3})
                QVERIFY(!s.enabled(QStringLiteral("payButton_%1").arg(id)));
            QVERIFY(s.placement->placed.isEmpty());
            // The spy has to exist before the tap, or a signal sent during it would be missed.
            QSignalSpy done(s.screen.get(), &view::SplitBillCheckoutBase::finished);
            s.click(QStringLiteral("placeOrderButton"));
            QTRY_COMPARE(done.size(), 1);
            QCOMPARE(s.placement->placed.size(), 1);
        }
    }

    // A placement that answers "not placed" leaves the loading page and offers "Place order";
    // the second try places.
    void refusedPlacementOffersPlaceOrder() {
        Screen s(bill(20.0, 2));
        // The single false is for the first try only; the second one goes through.
        s.placement->placeAnswers = {false};
        s.click(QStringLiteral("payButton_1"));
        s.click(QStringLiteral("payButton_2"));
        // The second share completes the bill and starts placing without a tap. The refusal ends
        // the finalizing state and brings the buttons back.
        QTRY_VERIFY(!s.state().isFinalizing());
        s.settle();
        QCOMPARE(s.placement->placed.size(), 1);
        QVERIFY(s.button(QStringLiteral("closeButton")));
        QVERIFY(s.button(QStringLiteral("placeOrderButton")));
        QSignalSpy done(s.screen.get(), &view::SplitBillCheckoutBase::finished);
        s.click(QStringLiteral("placeOrderButton"));
        QTRY_COMPARE(done.size(), 1);
        // Both tries are recorded, the refused one included.
        QCOMPARE(s.placement->placed.size(), 2);
    }

    // Amount mode, three people, 90 left: the field of the last person follows, an overtyped
    // amount is cut, and the field being typed in keeps its focus across the redraw.
    void amountInputsFollowTheEngine() {
        for (bool mobile : {false, true}) {
            SplitBillLaunch l = bill(90.0, 3);
            l.initialSplitMode = split::kModeAmount;
            Screen s(std::move(l), mobile);
            // Looks the field up again on every use, so no pointer is kept across a redraw.
            auto field = [&s](qint64 id) {
                return s.screen->findChild<view::SplitPersonAmountInput*>(
                                   QStringLiteral("splitAmountInput_%1").arg(id))
                    ->field();
            };
            // Nothing has been entered yet, so the amounts do not add up to 90.00 and nobody can
            // pay.
            QVERIFY(s.find(QStringLiteral("mismatchBanner")));
            QVERIFY(!s.enabled(QStringLiteral("payButton_1")));
            field(1)->setFocus();
            QTest::keyClicks(field(1), QStringLiteral("30"));
            s.settle();
            // The last person takes what the others leave: 90.00 - 30.00 - 0 = 60.00.
            QCOMPARE(field(3)->text(), QStringLiteral("60.00"));
            // Where the test window cannot become active, no field reports focus, so the check
            // counts only in an active window.
            QVERIFY(field(1)->hasFocus() || !s.screen->isActiveWindow());
            // The text stays as typed; turning it into 30.00 during the redraw would get in the
            // way of further typing.
            QCOMPARE(field(1)->text(), QStringLiteral("30"));
            field(2)->setFocus();
            QTest::keyClicks(field(2), QStringLiteral("40"));
            s.settle();
            // 90.00 - 30.00 - 40.00 = 20.00. The amounts now match the bill, so the banner goes
            // and Pay opens.
            QCOMPARE(field(3)->text(), QStringLiteral("20.00"));
            QVERIFY(!s.find(QStringLiteral("mismatchBanner")));
            QVERIFY(s.enabled(QStringLiteral("payButton_1")));
            // The selection makes the new digits replace the 30 instead of following it.
            field(1)->selectAll();
            QTest::keyClicks(field(1), QStringLiteral("500"));
            s.settle();
            // The limit is the whole 90.00 still to pay, not the 50.00 that person 2's 40.00 would
            // leave.
            QCOMPARE(field(1)->text(), QStringLiteral("90.00"));
        }
    }

    // A share the device could not store still counts, under a red banner.
    void unsavedShareShowsBanner() {
        Screen s(bill(90.0));
        // Only storing fails; the payment itself goes through. The share has to count as paid,
        // because the money was taken.
        s.store->failShares = true;
        s.click(QStringLiteral("payButton_1"));
        QVERIFY(s.state().person(1)->paid);
        s.settle();
        QWidget* banner = s.find(QStringLiteral("notSavedBanner"));
        QVERIFY(banner);
        QVERIFY(banner->findChild<QLabel*>(QStringLiteral("bannerText"))
                    ->text()
                    .contains(QStringLiteral("not saved on this device")));
    }

    // The launch's notices and a card payment whose answer never came.
    void launchBanners() {
        SplitBillLaunch l = bill(90.0);
        l.infoText = QStringLiteral("Cart total updated");
        l.warningText = QStringLiteral("Cart items changed since split started. Item assignments "
                                       "may be outdated.");
        l.pendingCardText = QStringLiteral("A card payment of $30.00 for Person 1 was started");
        Screen s(std::move(l));
        // Each text has its own banner and all three can show together. None of them may appear as
        // an error.
        QVERIFY(s.find(QStringLiteral("infoBanner")));
        QVERIFY(s.find(QStringLiteral("warningBanner")));
        QVERIFY(s.find(QStringLiteral("pendingCardBanner")));
        QVERIFY(!s.find(QStringLiteral("errorBanner")));
    }

    // Every person paid yet something left: the balance banner collects it as "Balance".
    void balanceBannerCollectsTheRest() {
        SplitBillLaunch l = bill(100.0, 2);
        // Both people have paid, but 100.00 - 40.00 - 40.00 leaves 20.00 that no Pay button can
        // collect.
        l.splitPayments = {record(1, 40), record(2, 40)};
        Screen s(std::move(l));
        QVERIFY(s.find(QStringLiteral("balanceBanner")));
        s.click(QStringLiteral("payBalanceButton"));
        // Collecting the balance completes the bill, so placing starts just as after a last share.
        QTRY_COMPARE(s.placement->placed.size(), 1);
        QCOMPARE(s.state().splitPayments().last().personName, QStringLiteral("Balance"));
        // Person ids start at 1, so 0 marks a payment that belongs to nobody in the split.
        QCOMPARE(s.state().splitPayments().last().personId, 0);
    }

    // Phone form: the order items start collapsed and the items mode on its "Items" tab.
    void phoneStartsCollapsedOnItems() {
        SplitBillLaunch l = bill(45.0, 2);
        l.initialSplitMode = split::kModeItems;
        Screen s(std::move(l), true);
        // The cast holds because Screen was told to build the phone form.
        auto* mobile = static_cast<view::SplitBillCheckoutScreenMobile*>(s.screen.get());
        QVERIFY(!mobile->isOrderItemsExpanded());
        QVERIFY(!s.find(QStringLiteral("orderItemRows")));
        auto* tabs = s.find<QTabBar>(QStringLiteral("itemsTabBar"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Items"));
        s.click(QStringLiteral("orderItemsHeader"));
        QVERIFY(s.find(QStringLiteral("orderItemRows")));
        // This works without changing tabs only because the items tab is in front from the start.
        s.click(QStringLiteral("assign_1_1"));
        QCOMPARE(s.state().splitItems().first().assignedQty, 1);
    }

    // The screens in each mode at both widths, for a person to look at.
    void pictures() {
        // The pictures go to POS_TEST_OUTPUT if it is set, otherwise to the temporary directory.
        const QString dir = qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(dir);
        for (bool mobile : {false, true}) {
            for (const QString& mode : {split::kModeEqual, split::kModeItems, split::kModeAmount}) {
                SplitBillLaunch l = bill(55.0, 3);
                l.initialSplitMode = mode;
                // 18.33 is a third of 55.00 rounded to cents, while amount mode takes a round 20.
                // With one share paid, the pictures show the locked state.
                l.splitPayments = {record(1, mode == split::kModeAmount ? 20 : 18.33)};
                Screen s(std::move(l), mobile);
                if (mode == split::kModeItems) {
                    s.click(QStringLiteral("assign_2_2"));
                    s.click(QStringLiteral("assign_1_3"));
                }
                // The phone form fits the phone's width.
                QCOMPARE(s.screen->width(), mobile ? 438 : 1280);
                // save() returns false when the file cannot be written, so an unusable output
                // directory fails the test.
                QVERIFY(s.screen->grab().save(dir + QStringLiteral("/split-screen-%1-%2.png")
                                                        .arg(mode, mobile ? "phone" : "desktop")));
            }
        }
    }

    // While a share is being paid no way out of the screen works, before the first share as
    // after one; once the answer came, each goes as before.
    void leavingHeldWhilePaying_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("earlierShare");
        // Two forms, three ways out, each with and without an earlier share, make twelve rows.
        for (bool mobile : {false, true})
            for (const char* how : {"back control", "system back", "Escape"})
                for (bool earlier : {false, true})
                    QTest::addRow("%s %s%s", mobile ? "phone" : "desktop", how,
                                  earlier ? " after a share" : "")
                        << mobile << QString::fromLatin1(how) << earlier;
    }
    void leavingHeldWhilePaying() {
        QFETCH(bool, mobile);
        QFETCH(QString, how);
        QFETCH(bool, earlierShare);
        auto held = std::make_shared<HeldDialog>();
        Screen s(bill(90.0), mobile, held);
        if (earlierShare) {
            s.click(QStringLiteral("payButton_1"));
            held->answerWith(Paid{-1, QStringLiteral("cash")});
            QTRY_VERIFY(s.state().person(1)->paid);
            s.settle();
        }
        QSignalSpy done(s.screen.get(), &view::SplitBillCheckoutBase::finished);
        const auto leave = [&] {
            if (how == QLatin1String("back control"))
                s.screen->backTapped();
            else if (how == QLatin1String("system back"))
                s.screen->systemBack();
            else
                QTest::keyClick(s.screen.get(), Qt::Key_Escape);
            // Gives a queued close time to arrive; without it, a count of 0 could just mean that
            // the check came too early.
            QTest::qWait(10);
        };
        // Person 2 is unpaid in every row, whereas person 1 may have paid already.
        s.click(QStringLiteral("payButton_2"));
        QVERIFY(s.state().isProcessingPayment());
        leave();
        QCOMPARE(done.size(), 0);
        QVERIFY(!s.screen->isFinished());
        QCOMPARE(s.feedback.lastMessage(), split::SplitBillCheckoutStateMixin::kHeldWhilePaying);
        // The cancelled share adds no payment, so the second attempt to leave depends only on the
        // earlier share.
        held->answerWith(std::nullopt);
        QTRY_VERIFY(!s.state().isProcessingPayment());
        // The refusal to leave has already been reported, so silence is checked as "no more
        // messages than now" and not as an empty list.
        const qsizetype told = s.feedback.messages.size();
        leave();
        QTRY_COMPARE(done.size(), 1);
        // A split with a share taken warns as it goes; one without goes without a word.
        if (earlierShare)
            QVERIFY(s.feedback.lastMessage().startsWith(QLatin1String("A payment has already")));
        else
            QCOMPARE(s.feedback.messages.size(), told);
    }

    // Back: at once while nobody paid; after a share it warns and goes; never while placing.
    void backControl() {
        Screen fresh(bill(90.0));
        QSignalSpy freshDone(fresh.screen.get(), &view::SplitBillCheckoutBase::finished);
        // With no share taken the screen closes without any message.
        fresh.screen->systemBack();
        QTRY_COMPARE(freshDone.size(), 1);
        QVERIFY(fresh.feedback.messages.isEmpty());

        Screen paid(bill(90.0));
        paid.click(QStringLiteral("payButton_1"));
        QSignalSpy paidDone(paid.screen.get(), &view::SplitBillCheckoutBase::finished);
        // A share already taken does not keep the cashier on the screen: it closes all the same,
        // but says that a payment was made.
        paid.screen->backTapped();
        QTRY_COMPARE(paidDone.size(), 1);
        QVERIFY(paid.feedback.lastMessage().contains(QStringLiteral("already been made")));
    }
};

POS_TEST_CLASS(TstSplitScreens)
#include "tst_split_screens.moc"
