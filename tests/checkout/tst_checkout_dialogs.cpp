/*
 * Drives the payment, success and e-mail receipt dialogs with simulated clicks and keys, and
 * checks what they show and which services they call. DialogFixture fills a CheckoutContext with
 * services that record each call and answer after a short wait, so a test can look at a dialog
 * while its work is still running. A test sets the order state first, opens a dialog through
 * CheckoutDialogs, acts on it, and then compares the recorded calls, the feedback and the order
 * state. Since the dialogs work in coroutines, results are awaited with the QTRY macros, and a
 * short wait precedes a check that nothing happened.
 */
#include "checkout_fixture.h"
#include "order_samples.h"

#include "data/signed_in_user.h"
#include "database/daos/settings_dao.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/checkout/payment_rules.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "test_registry.h"
#include "view/checkout/amount_box.h"
#include "view/checkout/checkout_context.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/email_receipt_dialog.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace view;
using checkouttest::CheckoutFixture;
using checkouttest::savePicture;
using testsupport::await;

namespace {

// Builds a payment method from its code. The name is the code with its first letter raised, so
// "bank transfer" becomes "Bank transfer"; "windcave" alone gets a fixed name. Without a second
// argument the offline flag stays unset, which is a different state from 0.
model::PaymentOptionModel method(const QString& code, std::optional<qint64> offline = {}) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code == QLatin1String("windcave") ? QStringLiteral("Card (online)")
                                                      : code.left(1).toUpper() + code.mid(1);
    o.paymentLogo = QString();
    o.isEnabledOffline = offline;
    return o;
}

// The tests rely on this order: tile 0 is the card, 1 is eftpos, 2 is cash and 3 is cod. Only cash
// and cod carry the offline flag 1, so the queued form shows two tiles while positions still count
// in this full list.
QList<model::PaymentOptionModel> sampleMethods() {
    return {method("windcave", 0), method("eftpos"), method("cash", 1), method("cod", 1)};
}

// The string comes by value so that the coroutine's own frame holds it. Nothing is awaited here,
// so the answer is ready as soon as the call returns.
QCoro::Task<model::UserDetailsModel> userOf(QString type) {
    model::UserDetailsModel user;
    user.type = type;
    user.posUserId = QStringLiteral("42");
    co_return user;
}

QCoro::Task<model::UserDetailsModel> failingUser() {
    throw std::runtime_error("the key ring is locked");
    // Never reached, but it makes the function a coroutine. The exception is therefore kept in the
    // task and comes out where the task is awaited, not at the call itself.
    co_return model::UserDetailsModel{};
}

// A window, the order state and the dialogs' context, with placements that record their calls.
struct DialogFixture : CheckoutFixture {
    // Parent of the opened dialogs. As a member of the derived fixture it is destroyed before the
    // base destructor resets the order state, so the dialogs go before the order they show.
    QWidget window;
    std::shared_ptr<CheckoutContext> context = std::make_shared<CheckoutContext>();
    QStringList placements; // which placement ran, with its retail flag
    // Filled in step with placements: the same index in both lists is the same call.
    QList<checkout::PlacementRequest> requests;
    bool placementAnswer = true;
    int placementDelayMs = 50;
    // Positions passed to selectPaymentOption, in call order, whether they came from a tap or from
    // the stored default.
    QList<int> selections;
    QString userType = QStringLiteral("cashier");
    model::PaymentOptionModel storedDefault;
    QStringList emails;
    bool emailAnswer = true;

    // The lambdas below hold this fixture and read its fields when they are called, so a test can
    // still change the user type, the offline switch or the stored default after construction. The
    // window is 800 pixels high; the width is what phone tests change.
    explicit DialogFixture(int width = 1280) {
        window.resize(width, 800);
        window.show();
        CheckoutDialogs::setNavigator(&window);
        // With this sign the amount boxes read like "$12.50", the form the tests compare with.
        OrderProviderTestAccess::setCurrency(*order, QStringLiteral("$"));
        CheckoutContext& c = *context;
        c.order = order.get();
        c.feedback = &feedback();
        c.offlineSwitch = [this] { return offlineMode; };
        c.connected = [this] { return connectivity.isConnected(); };
        c.userDetails = [this] { return userOf(userType); };
        c.tableNo = [] { return QString(); };
        c.defaultPaymentMethod = [this] { return storedDefault; };
        c.printer = &printing.provider;
        // Records the position and then writes the choice directly, without the provider's own
        // rules. Tests that need those rules put OrderProvider::selectPaymentOption in its place.
        c.services.selectPaymentOption = [this](int position, const model::PaymentOptionModel& o) {
            selections << position;
            OrderProviderTestAccess::choose(*order, position, o);
        };
        // Makes one recording service for each kind of placement. The name is copied into the
        // returned lambda because this helper is gone once the constructor ends. A call is
        // recorded before its answer is awaited, so placements counts the attempts, including
        // failed ones: a waiter's retail sale adds "payNow+retail" at once, whatever the answer
        // turns out to be.
        auto placement = [this](QString name) {
            return [this, name](checkout::PlacementRequest request) {
                placements << name + (request.isFromRetailHome ? "+retail" : "");
                requests << request;
                return answerPlacement(std::move(request));
            };
        };
        c.services.completeOrderLocally = placement("local");
        c.services.placeOrderOfflineCashierOnly = placement("payNow_pos");
        c.services.placeOrder = placement("payNow");
        c.services.emailOrderReceipt = [this](QString address, QString id) {
            emails << address + " #" + id;
            return answerEmail();
        };
    }
    // Runs before the window member is destroyed, so the navigator does not keep a pointer to a
    // window that is gone.
    ~DialogFixture() { CheckoutDialogs::setNavigator(nullptr); }

    // The back end's answer to a placement, after placementDelayMs; a placement that succeeds
    // closes the payment dialog.
    // It reads the fixture only before it waits: a test may end, and its fixture go, while a
    // placement still waits for its answer.
    QCoro::Task<bool> answerPlacement(checkout::PlacementRequest request) {
        const bool answer = placementAnswer;
        co_await QCoro::sleepFor(std::chrono::milliseconds(placementDelayMs));
        // From here on only the coroutine's own copies are used: the answer read above and the
        // request. The close callback is tested first because a request may come without one.
        if (answer && request.closePaymentDialog)
            request.closePaymentDialog();
        co_return answer;
    }

    QCoro::Task<bool> answerEmail() {
        // Long enough for a test to see the dialog in its sending state before the answer comes.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return emailAnswer;
    }

    template <class T> T* open() { return window.findChild<T*>(); }
    // A dismissed dialog can remain a child of the window until the event loop deletes it. Those
    // that are closing are left out, so a test that reopens a dialog gets the new one.
    template <class T> QList<T*> openAll() {
        QList<T*> shown;
        for (T* found : window.findChildren<T*>())
            if (!found->isClosing())
                shown << found;
        return shown;
    }

    // Opens the payment dialog in its desktop or phone form and returns it, or null when none is
    // open. The retail flag counts for the desktop form alone, since the phone call does not take
    // it. The CheckoutDialogs object is a local that ends with this call, while the opened dialog
    // lives on in the window.
    PaymentDialog* openPayment(bool phone = false, bool retail = false, bool queued = false) {
        CheckoutDialogs dialogs(context);
        if (phone)
            dialogs.createPaymentPopupMobile(&window, queued);
        else
            dialogs.createPaymentPopup(&window, retail, queued);
        return openAll<PaymentDialog>().value(0);
    }

    // Makes the cart a locally kept cashier cart with the given total.
    void localCart(double total) { OrderProviderTestAccess::setTotal(*order, total); }
};

} // namespace

// Covers the payment dialog from opening to placement: which methods it offers and preselects, how
// it reads the amount, when Confirm refuses, and which placement it reaches.
class PaymentDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The count of running fetches is shared by all payment dialogs, so a fetch that one test
    // leaves behind would disturb the next. oneFetchAtATime, for example, ends while its second
    // fetch still has most of its 200 ms to run.
    void init() { QTRY_COMPARE(PaymentDialog::fetchesInFlight(), 0); }

    // The offline list shows the offline methods; a tap chooses by the full list's position, and
    // the chosen tile is highlighted.
    void offlineTapsUseFullList() {
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        PaymentDialog* dialog = f.openPayment(false, false, true);
        QVERIFY(dialog);
        // Cash and cod remain. The card's flag is 0 and eftpos has none, and both cases keep a
        // method out of the queued form.
        QCOMPARE(dialog->methodTiles().size(), 2);
        QTest::mouseClick(dialog->methodTiles().at(1), Qt::LeftButton);
        // The second visible tile is cod, which stands at position 3 in the full list. Passing the
        // tile's own position, 1, would have chosen eftpos.
        QCOMPARE(f.selections, QList<int>{3});
        QCOMPARE(f.order->selectedPaymentOptionIndex(), 3);
        QCOMPARE(dialog->methodTiles().at(1)->property("selected").toBool(), true);
        QCOMPARE(dialog->methodTiles().at(0)->property("selected").toBool(), false);
        savePicture(f.window, QStringLiteral("payment-queued-desktop.png"));
    }

    // The stored default is asked for by its full-list position; nothing when it is not listed.
    void preselection_data() {
        // The asked column holds the complete list of selection calls, so a row also fails when
        // the default is asked for twice.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("listed") << "cash" << QList<int>{2};
        QTest::newRow("not listed") << "voucher" << QList<int>{};
        QTest::newRow("none stored") << "" << QList<int>{};
    }
    void preselection() {
        QFETCH(QString, stored);
        QFETCH(QList<int>, asked);
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        // An empty name leaves the stored default as it was constructed, which stands for a till
        // without one.
        if (!stored.isEmpty())
            f.storedDefault = method(stored);
        QVERIFY(f.openPayment());
        QCOMPARE(f.selections, asked);
    }

    // With the order state's own choice behind the dialog: while orders queue, a stored card
    // default is not preselected (the cashier hears the refusal); a cash-like one is.
    void queuedPreselection_data() {
        // An empty chosen column means that the default was refused; the test then expects the
        // failure sound as well, and no such sound in the other rows.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("card, queued") << "windcave" << true << "";
        QTest::newRow("cash, queued") << "cash" << true << "cash";
        QTest::newRow("card, online") << "windcave" << false << "windcave";
    }
    void queuedPreselection() {
        QFETCH(QString, stored);
        QFETCH(bool, queued);
        QFETCH(QString, chosen);
        DialogFixture f;
        OrderProvider* order = f.order.get();
        // Replaces the recorder with the provider's own selection, because the refusal under test
        // is made there and not in the dialog.
        f.context->services.selectPaymentOption = [order](int position,
                                                          const model::PaymentOptionModel& o) {
            order->selectPaymentOption(position, o);
        };
        // Two inputs have to agree: the provider learns of the queueing through this switch, the
        // dialog through the argument to openPayment.
        f.offlineMode = queued;
        f.order->setPaymentOptionsList(sampleMethods());
        f.storedDefault = method(stored);
        QVERIFY(f.openPayment(false, false, queued));
        QCOMPARE(f.order->selectedPaymentOptionCode(), chosen);
        QCOMPARE(f.feedback().sounds.contains(feedback::Sound::Failure), chosen.isEmpty());
    }

    // While a slow fetch runs, redraws and a second opening ask for nothing more; an empty answer
    // is asked again only at the next opening.
    void oneFetchAtATime() {
        // The payment list stays empty here, because the replaced service waits and then delivers
        // nothing. That makes each opening a reason to fetch, unless a fetch is already running.
        DialogFixture f;
        int fetches = 0;
        int silentFetches = 0;
        f.context->services.getPaymentOptionsList = [&](bool silent) {
            ++fetches;
            silentFetches += silent ? 1 : 0;
            return testsupport::sleep(std::chrono::milliseconds(200));
        };
        PaymentDialog* first = f.openPayment();
        QCOMPARE(fetches, 1);
        // Each call emits changed() and so redraws the dialog while the first fetch is still
        // waiting.
        OrderProviderTestAccess::setLoading(*f.order, true);
        OrderProviderTestAccess::setLoading(*f.order, false);
        first->dismiss();
        // This is a new dialog, yet it must not fetch: the running fetch is known across dialogs,
        // not just to the one that started it.
        f.openPayment();
        QCOMPARE(fetches, 1);
        QTRY_COMPARE(PaymentDialog::fetchesInFlight(), 0);
        OrderProviderTestAccess::setLoading(*f.order, false); // a redraw after the empty answer
        QCOMPARE(fetches, 1);
        // The second dialog never fetched itself. Only after it is closed and a third one opens,
        // with no fetch running, does the count go to 2.
        f.openAll<PaymentDialog>().first()->dismiss();
        f.openPayment();
        QCOMPARE(fetches, 2);
        // Both fetches came from an opening, and neither asked for the silent kind.
        QCOMPARE(silentFetches, 0);
    }

    // Follows one sale of 12.50 through the amount boxes. Receiving 20 gives 7.50 change with
    // nothing left to pay, and the total itself stays as it was. Clearing the field brings the
    // whole 12.50 back as left to pay.
    void amounts() {
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(12.5);
        PaymentDialog* dialog = f.openPayment();
        QCOMPARE(dialog->totalBox()->amount(), "$12.50");
        QTest::keyClicks(dialog->receivedField(), "20");
        QCOMPARE(dialog->changeBox()->amount(), "$7.50");
        QCOMPARE(dialog->payLeftBox()->amount(), "$0.00");
        QCOMPARE(dialog->totalBox()->amount(), "$12.50");
        f.selections.clear();
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        savePicture(f.window, QStringLiteral("payment-online-desktop.png"));
        dialog->receivedField()->clear();
        QCOMPARE(dialog->payLeftBox()->amount(), "$12.50");
        // Total due fills Received with the total.
        QTest::mouseClick(dialog->totalBox(), Qt::LeftButton);
        // The field gets the bare number with two decimals, without the currency sign that the box
        // shows.
        QCOMPARE(dialog->receivedField()->text(), "12.50");
        QCOMPARE(dialog->payLeftBox()->amount(), "$0.00");
        QCOMPARE(dialog->changeBox()->amount(), "$0.00");
    }

    // "Pay left", "Change" and Confirm read the typed amount alike, in whole cents: what the
    // tiles show as paid in full is what Confirm places.
    void typedAmounts_data() {
        // The typed amount is rounded to whole cents before it is compared. 9.995 becomes 10.00
        // and pays a total of 10.00, while 9.994 becomes 9.99 and leaves one cent, so Confirm
        // refuses it.
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("payLeft");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("places");
        QTest::newRow("9.995 of 10.00") << 10.0 << "9.995"
                                        << "$0.00"
                                        << "$0.00" << true;
        QTest::newRow("9.994 of 10.00") << 10.0 << "9.994"
                                        << "$0.01"
                                        << "$0.00" << false;
        // The blanks around the number are ignored, and 10.005 rounds up to 10.01, which gives one
        // cent of change.
        QTest::newRow("10.005 of 10.00") << 10.0 << " 10.005 "
                                         << "$0.00"
                                         << "$0.01" << true;
        QTest::newRow("20 of 12.35") << 12.35 << "20"
                                     << "$0.00"
                                     << "$7.65" << true;
        // Exponent notation is read as a number: 1.15e1 is 11.50 and pays the total exactly.
        QTest::newRow("1.15e1 of 11.50") << 11.5 << "1.15e1"
                                         << "$0.00"
                                         << "$0.00" << true;
        // As a binary double, 0.285 times 100 comes out just under 28.5. Rounding that product
        // would give 28 cents and leave one to pay, so this row catches a conversion that goes
        // through a plain multiplication.
        QTest::newRow("0.285 of 0.29") << 0.29 << "0.285"
                                       << "$0.00"
                                       << "$0.00" << true;
    }
    void typedAmounts() {
        QFETCH(double, total);
        QFETCH(QString, typed);
        QFETCH(bool, places);
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(total);
        PaymentDialog* dialog = f.openPayment();
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        QTest::keyClicks(dialog->receivedField(), typed);
        // QTEST compares with the named column of the current row, which is why payLeft and change
        // are not fetched above.
        QTEST(dialog->payLeftBox()->amount(), "payLeft");
        QTEST(dialog->changeBox()->amount(), "change");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        if (places) {
            // Confirm reads the signed-in user through a task first, so the placement is awaited
            // and not expected at once.
            QTRY_COMPARE(f.placements.size(), 1);
        } else {
            QCOMPARE(f.feedback().lastMessage(), checkout::PaymentConfirmValidator::kShort);
            // Gives a wrongly started placement time to be recorded before the list is checked.
            QTest::qWait(20);
            QVERIFY(f.placements.isEmpty());
        }
    }

    // A method without a tile in this opening is not chosen: one chosen at an earlier opening is
    // dropped when the dialog opens again, and so is a default that the queued form does not
    // offer; Confirm then asks for a method instead of placing the sale with it.
    void choiceWithoutATileIsDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("queuedForm");
        QTest::newRow("card chosen online, reopened queued") << "card earlier" << true;
        // Here the card does have a tile at the second opening and is dropped all the same: a
        // choice does not carry over from one opening to the next.
        QTest::newRow("card chosen, reopened online") << "card earlier" << false;
        QTest::newRow("cash default without the offline flag, queued") << "cash default" << true;
    }
    void choiceWithoutATileIsDropped() {
        QFETCH(QString, how);
        QFETCH(bool, queuedForm);
        DialogFixture f;
        OrderProvider* order = f.order.get();
        // The provider's own selection is used so that its fields and its rules decide what stays
        // chosen, as in the queued preselection test.
        f.context->services.selectPaymentOption = [order](int position,
                                                          const model::PaymentOptionModel& o) {
            order->selectPaymentOption(position, o);
        };
        QList<model::PaymentOptionModel> methods = sampleMethods();
        // With the flag at 0, cod loses its place in the queued form and cash is the one tile left
        // there. A stored default of cod then has nothing to highlight.
        methods[3] = method("cod", 0);
        f.order->setPaymentOptionsList(methods);
        f.localCart(10);
        if (how == QLatin1String("card earlier")) {
            PaymentDialog* first = f.openPayment();
            QTest::mouseClick(first->methodTiles().at(0), Qt::LeftButton);
            QCOMPARE(f.order->selectedPaymentOptionCode(), "windcave");
            QTest::mouseClick(first->closeButton(), Qt::LeftButton);
            // The first dialog has to be gone before the next opening, so that what follows tests
            // a reopening and not two dialogs side by side.
            QTRY_VERIFY(f.openAll<PaymentDialog>().isEmpty());
        } else {
            f.storedDefault = method("cod", 0);
        }
        f.offlineMode = queuedForm;
        PaymentDialog* dialog = f.openPayment(false, false, queuedForm);
        QVERIFY(dialog);
        QCOMPARE(f.order->selectedPaymentOptionCode(), QString());
        // The position has to be dropped along with the code, or the order state would still point
        // at a method that no tile shows.
        QCOMPARE(f.order->selectedPaymentOptionIndex(), OrderProvider::kNoIndex);
        for (QPushButton* tile : dialog->methodTiles())
            QVERIFY(!tile->property("selected").toBool());
        // The card hides this box. Seeing it again shows that the boxes follow the dropped choice
        // and not the earlier one.
        QVERIFY(dialog->receivedBox()->isVisible());
        // The full total is typed so that the amount cannot be the reason for the refusal; the
        // missing method is the one thing left to complain about.
        QTest::keyClicks(dialog->receivedField(), "10");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.feedback().lastMessage(), checkout::PaymentConfirmValidator::kMethod);
        QTest::qWait(20);
        QVERIFY(f.placements.isEmpty());
    }

    // A signed-in user that cannot be read stops Confirm with a red message: nothing is routed,
    // the dialog and what was typed stay, and a later Confirm can run.
    void unreadableUserPlacesNothing_data() {
        // The two rows fail in different places: one stores a record with a number where the type
        // should be text and reads it through LocalDatabase, the other lets the read itself throw
        // while it is awaited.
        QTest::addColumn<QString>("how");
        QTest::newRow("stored record does not read") << "record";
        QTest::newRow("read throws") << "throws";
    }
    void unreadableUserPlacesNothing() {
        QFETCH(QString, how);
        DialogFixture f;
        if (how == QLatin1String("record")) {
            // Goes into the database that the base fixture has set up, so the real getUserDetails
            // finds it there.
            LocalDatabase::database().settingsDao().saveJson(
                QStringLiteral("userDetails"), model::Json{{"type", 5}, {"name", "Sam"}});
            f.context->userDetails = [] { return LocalDatabase::getUserDetails(); };
        } else {
            f.context->userDetails = [] { return failingUser(); };
        }
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(5);
        PaymentDialog* dialog = f.openPayment();
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        QTest::keyClicks(dialog->receivedField(), "5");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Awaited because the message comes only after the user's record has been read.
        QTRY_COMPARE(f.feedback().lastMessage(), signedin::kUserUnreadable);
        QCOMPARE(f.feedback().messages.last().color, feedback::kDefaultRed);
        QVERIFY(f.feedback().sounds.contains(feedback::Sound::Failure));
        QTest::qWait(80);
        QVERIFY(f.placements.isEmpty());
        QVERIFY(!dialog->isClosing());
        // The placing state has to be cleared on this path too. Otherwise the dialog would stay
        // open with a Confirm that does nothing.
        QVERIFY(!dialog->isPlacing());
        QCOMPARE(dialog->receivedField()->text(), "5");
        QCOMPARE(f.order->selectedPaymentOptionCode(), "cash");
    }

    // Closed with change showing and opened again, the dialog starts from an empty "Received":
    // no change, the whole total left to pay, in the order state as on screen.
    void reopenedStartsEmpty_data() {
        // Both forms are checked with the same sale: 50 received for 20 shows 30 in change, and
        // none of it may be left at the second opening.
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }
    void reopenedStartsEmpty() {
        QFETCH(bool, phone);
        DialogFixture f(phone ? 420 : 1280);
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(20);
        PaymentDialog* first = f.openPayment(phone);
        QTest::keyClicks(first->receivedField(), "50");
        QCOMPARE(first->changeBox()->amount(), "$30.00");
        QTest::mouseClick(first->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(f.openAll<PaymentDialog>().isEmpty());

        PaymentDialog* second = f.openPayment(phone);
        QVERIFY(second);
        QCOMPARE(second->receivedField()->text(), QString());
        QCOMPARE(second->changeBox()->amount(), "$0.00");
        QCOMPARE(second->payLeftBox()->amount(), "$20.00");
        // The order state is checked beside the boxes because it lives longer than the dialog: a
        // change amount left there would pass into the next opening.
        QCOMPARE(f.order->changeAmount(), 0.0);
        QCOMPARE(f.order->amountDue(), 20.0);
    }

    // On a phone the method tiles fit the dialog's width: each is drawn whole, inside the
    // dialog, with no scroll bar across them, however many methods there are.
    void phoneTilesFit_data() {
        // The four sample methods come first and three more follow, so a count of 7 uses them all
        // and smaller counts take the front of the list.
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("four") << 4;
        QTest::newRow("seven") << 7;
    }
    void phoneTilesFit() {
        QFETCH(int, count);
        DialogFixture f(420);
        QList<model::PaymentOptionModel> methods = sampleMethods();
        for (const char* code : {"voucher", "bank transfer", "account"})
            methods << method(QString::fromLatin1(code), 1);
        f.order->setPaymentOptionsList(methods.mid(0, count));
        f.localCart(20);
        PaymentDialog* dialog = f.openPayment(true);
        QVERIFY(dialog);
        QCOMPARE(dialog->methodTiles().size(), count);
        // Lets the layout settle, since the tiles have their final places only after the event
        // loop has run.
        QTest::qWait(50);
        if (count == 7)
            savePicture(f.window, QStringLiteral("payment-methods-phone-420.png"));
        for (QPushButton* tile : dialog->methodTiles()) {
            // The tile's rectangle is translated into the dialog's coordinates, because the tile
            // may sit inside nested containers.
            const QRect inDialog(tile->mapTo(dialog, QPoint(0, 0)), tile->size());
            QVERIFY2(dialog->rect().contains(inDialog),
                     qPrintable(tile->property("paymentCode").toString()));
            // The visible region leaves out whatever a parent cuts off, so it equals the tile's
            // own rectangle just when the tile is drawn whole.
            QCOMPARE(tile->visibleRegion().boundingRect(), tile->rect());
            QVERIFY(tile->width() >= 120);
        }
        // A vertical bar is allowed; a visible horizontal one would mean that the tiles are wider
        // than the dialog.
        for (const QScrollBar* bar : dialog->findChildren<QScrollBar*>())
            QVERIFY(!bar->isVisible() || bar->orientation() == Qt::Vertical);
    }

    // Methods that arrive after the dialog opened, or a method that hides boxes, leave the
    // dialog as tall as its content: every tile, the amount and both buttons drawn whole; the
    // tiles scroll only when the window is too low for all of them.
    void wholeAfterContentChanges_data() {
        // Three rows have room for everything. The last puts seven methods into a window 420
        // pixels high, where the tiles have to scroll.
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("desktop") << QSize(1280, 800) << false << 4 << false;
        QTest::newRow("phone") << QSize(400, 800) << true << 4 << false;
        QTest::newRow("phone, seven methods") << QSize(400, 800) << true << 7 << false;
        QTest::newRow("low window, seven methods") << QSize(1280, 420) << false << 7 << true;
    }
    void wholeAfterContentChanges() {
        QFETCH(QSize, windowSize);
        QFETCH(bool, phone);
        QFETCH(int, count);
        QFETCH(bool, scrolls);
        DialogFixture f(windowSize.width());
        // The fixture fixes the height at 800, so the row's own height is set here, before the
        // dialog opens and measures the window.
        f.window.resize(windowSize);
        QList<model::PaymentOptionModel> methods = sampleMethods();
        for (const char* code : {"voucher", "bank transfer", "account"})
            methods << method(QString::fromLatin1(code), 1);
        // The fetch ends after 10 ms without delivering a list, so the dialog first lays itself
        // out with no methods at all.
        f.context->services.getPaymentOptionsList = [](bool) {
            return testsupport::sleep(std::chrono::milliseconds(10));
        };
        f.localCart(12.5);
        PaymentDialog* dialog = f.openPayment(phone);
        QVERIFY(dialog);
        QTest::qWait(50);
        // The methods arrive when the dialog already stands and its fetch is over, which forces it
        // to grow after its first layout.
        f.order->setPaymentOptionsList(methods.mid(0, count));
        QTRY_COMPARE(dialog->methodTiles().size(), count);
        QTest::mouseClick(dialog->methodTiles().at(0), Qt::LeftButton); // the card: boxes go
        QCOMPARE(f.order->selectedPaymentOptionCode(), "windcave");
        QTest::qWait(100);
        // These three have to be whole in every row. The tiles join them only where nothing
        // scrolls, because a scrolled list rightly cuts some of them off.
        QList<QWidget*> shown{dialog->totalBox(), dialog->closeButton(), dialog->confirmButton()};
        if (!scrolls)
            for (QPushButton* tile : dialog->methodTiles())
                shown << tile;
        for (QWidget* widget : shown) {
            QVERIFY(widget->isVisible());
            // Catches a widget that the layout has squeezed below its smallest useful height; the
            // next check catches one that is cut off by its parent.
            QVERIFY2(widget->height() >= widget->minimumSizeHint().height(),
                     qPrintable(widget->objectName()));
            QVERIFY2(widget->visibleRegion().boundingRect() == widget->rect(),
                     qPrintable(widget->objectName()));
        }
        // One visible bar of either direction is enough to count as scrolling, and the result must
        // match the row both ways.
        bool scrollBar = false;
        for (const QScrollBar* bar : dialog->findChildren<QScrollBar*>())
            scrollBar |= bar->isVisible();
        QCOMPARE(scrollBar, scrolls);
    }

    // The card method hides what it does not need, and Confirm places without an amount.
    void cardMethod() {
        // No amount is typed before Confirm. With the received box hidden there is nowhere to type
        // one, so the amount check must not apply to the card.
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(12.5);
        PaymentDialog* dialog = f.openPayment();
        QTest::mouseClick(dialog->methodTiles().at(0), Qt::LeftButton);
        QVERIFY(!dialog->payLeftBox()->isVisible());
        QVERIFY(!dialog->changeBox()->isVisible());
        QVERIFY(!dialog->receivedBox()->isVisible());
        QVERIFY(dialog->totalBox()->isVisible());
        savePicture(f.window, QStringLiteral("payment-windcave-desktop.png"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.placements.size(), 1);
        QCOMPARE(f.requests.first().paymentProviderCode, "windcave");
    }

    // A refusal keeps the dialog and what was typed.
    void refusal() {
        // 9.99 for a total of 10 is one cent short.
        DialogFixture f;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(10);
        PaymentDialog* dialog = f.openPayment();
        QTest::keyClicks(dialog->receivedField(), "9.99");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // No method has been chosen either, so this message also shows that the amount is checked
        // before the method.
        QCOMPARE(f.feedback().lastMessage(), checkout::PaymentConfirmValidator::kShort);
        QVERIFY(f.feedback().sounds.contains(feedback::Sound::Failure));
        QVERIFY(f.placements.isEmpty());
        QVERIFY(!dialog->isClosing());
        QCOMPARE(dialog->receivedField()->text(), "9.99");
        // A refused Confirm must not leave the dialog in its placing state, or the corrected
        // amount could not be confirmed.
        QVERIFY(!dialog->isPlacing());
    }

    // Two Confirms before the placement ends place once, in both forms; a placement that fails
    // leaves the dialog open for another try.
    void doubleConfirm_data() {
        // The fixture's placement takes 50 ms, so the second click falls while the first Confirm
        // is still at work.
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }
    void doubleConfirm() {
        QFETCH(bool, phone);
        DialogFixture f(phone ? 400 : 1280);
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(10);
        // The first placement fails on purpose: a success would close the dialog and hide whether
        // the second click was ignored or just came too late.
        f.placementAnswer = false;
        PaymentDialog* dialog = f.openPayment(phone);
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        QTest::keyClicks(dialog->receivedField(), "10");
        if (phone)
            savePicture(f.window, QStringLiteral("payment-online-phone.png"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.placements.size(), 1);
        QTRY_VERIFY(!dialog->isPlacing());
        // Waits past another placement's duration, so that a second one which was merely put off
        // would show in the count.
        QTest::qWait(100);
        QCOMPARE(f.placements.size(), 1);
        QVERIFY(!dialog->isClosing());
        f.placementAnswer = true;
        // The dialog is deleted after the successful placement. The guarded pointer turns null
        // then, where the plain one would dangle.
        QPointer<PaymentDialog> watched(dialog);
        // Method and amount are still in place from the first try, so a single click is enough.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.placements.size(), 2);
        QTRY_VERIFY(!watched);
    }

    // Which placement a Confirm reaches, read at that moment; the retail flag only from the
    // desktop form.
    void routing_data() {
        // A cashier reaches payNow_pos when the switch is off and there is a connection, and the
        // local placement when either condition fails. A waiter reaches payNow. The suffix
        // "+retail" comes from the fixture when the request carries that flag.
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cashier online")
            << "cashier" << false << true << false << false << "payNow_pos";
        QTest::newRow("cashier retail")
            << "cashier" << false << true << true << false << "payNow_pos+retail";
        QTest::newRow("cashier switch on")
            << "cashier" << true << true << false << false << "local";
        // The switch is off in this row: the missing connection alone sends the sale to the local
        // placement.
        QTest::newRow("cashier no connection, phone")
            << "cashier" << false << false << false << true << "local";
        QTest::newRow("waiter") << "waiter" << false << true << true << false << "payNow+retail";
        QTest::newRow("waiter phone") << "waiter" << false << true << false << true << "payNow";
    }
    void routing() {
        QFETCH(QString, user);
        QFETCH(bool, offline);
        QFETCH(bool, connected);
        QFETCH(bool, retail);
        QFETCH(bool, phone);
        DialogFixture f(phone ? 400 : 1280);
        f.userType = user;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(5);
        PaymentDialog* dialog = f.openPayment(phone, retail);
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        QTest::keyClicks(dialog->receivedField(), "5");
        // Read when Confirm is pressed, not when the dialog opened.
        f.offlineMode = offline;
        // Replaces the context's function while the dialog is open. A dialog that had kept the
        // answer from its opening would take the wrong route in the no-connection row.
        f.context->connected = [connected] { return connected; };
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.placements.size(), 1);
        QTEST(f.placements.first(), "expected");
        QCOMPARE(f.requests.first().paymentProviderCode, "cash");
    }

    // The free table chosen for the cart reaches the placement as its table number, through
    // the context the application builds from its table state.
    void chosenTableReachesThePlacement_data() {
        // The expected number equals the table's id, so "4" has to arrive and not the name "Table
        // 4". Without a table the request carries an empty number.
        QTest::addColumn<QString>("tableId");
        QTest::newRow("free table 4 chosen") << "4";
        QTest::newRow("no table chosen") << "";
    }
    void chosenTableReachesThePlacement() {
        QFETCH(QString, tableId);
        DialogFixture f;
        AppSettingsProvider settings;
        // Declared after the fixture, so it is destroyed first and the references it holds into
        // the fixture stay valid for its whole life.
        TableProvider tables(
            f.feedback(), f.printing.api, f.connectivity, [&f] { return f.offlineMode; },
            f.order.get());
        if (!tableId.isEmpty()) {
            model::TableDetailsModel table;
            table.id = tableId;
            table.name = QStringLiteral("Table ") + tableId;
            tables.selectInactiveTable(table);
        }
        // A copy of the recording context is kept because the next statement overwrites it with
        // the one the application builds. The recording services are passed on to the new context,
        // so the placement is still caught, while the table number comes from the real wiring.
        const CheckoutContext recording = *f.context;
        *f.context = *makeCheckoutContext(*f.order, f.feedback(), settings, f.connectivity, &tables,
                                          f.printing.provider, recording.services);
        // The built context brings its own way to read the user. The fixture's cashier is put back
        // so that the sale takes the payNow_pos route.
        f.context->userDetails = recording.userDetails;
        f.order->setPaymentOptionsList(sampleMethods());
        f.localCart(5);
        PaymentDialog* dialog = f.openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->methodTiles().at(2), Qt::LeftButton);
        QTest::keyClicks(dialog->receivedField(), "5");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.requests.size(), 1);
        QCOMPARE(f.placements.first(), QStringLiteral("payNow_pos"));
        QCOMPARE(f.requests.first().tableNo, tableId);
    }
};

// Covers the dialog shown after a placement: how it closes, and how Print behaves with no printer,
// with one and with several.
class OrderSuccessDialogTest : public QObject {
    Q_OBJECT
private slots:
    void sentenceAndBarrier() {
        DialogFixture f;
        CheckoutDialogs(f.context).orderSuccessPopup(&f.window);
        OrderSuccessDialog* dialog = f.openAll<OrderSuccessDialog>().value(0);
        QVERIFY(dialog);
        // No sentence was passed, so the dialog shows the default one.
        QCOMPARE(dialog->sentence(), CheckoutDialogs::kDefaultSuccess);
        // Both clicks land near the corner, away from the dialog's card. Neither may close it, so
        // the cashier cannot lose the print and e-mail choices with a stray tap.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!dialog->isClosing());
        savePicture(f.window, QStringLiteral("success-desktop.png"));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(dialog->isClosing());
    }

    // No printer: the notice, no print, and the cart's state is cleared while the placed order
    // stays for another print or e-mail.
    void noPrinter() {
        DialogFixture f;
        // Print works from the placed order and not from the cart, so it has to be there before
        // the dialog opens.
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        f.localCart(12);
        f.context->printServices.savedPrinters = [](const QString&) {
            return QList<model::PrinterDataModel>{};
        };
        CheckoutDialogs(f.context).orderSuccessPopup(&f.window, false, QStringLiteral("Saved."));
        OrderSuccessDialog* dialog = f.openAll<OrderSuccessDialog>().value(0);
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        // The button comes back on when the print attempt is over, and only then are the notice
        // and the order state settled.
        QTRY_VERIFY(dialog->printButton()->isEnabled());
        QLabel* notice = f.window.findChild<QLabel*>(QStringLiteral("noticeText"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), checkout::ReceiptPrintJob::kNoSavedPrinters);
        QVERIFY(!dialog->isClosing());
        // The total is optional: an empty one means cleared, which is not the same as a total of
        // zero.
        QVERIFY(!f.order->orderTotalModel().total);
        QCOMPARE(f.order->placedOrderData(), printtest::sampleOrder());
    }

    // One printer: Print is off while it prints, and a second tap makes no second job.
    void printTwice() {
        DialogFixture f;
        const model::PrinterDataModel counter = f.printing.addPrinter(QStringLiteral("Counter"));
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        f.context->printServices.savedPrinters = [counter](const QString&) {
            return QList<model::PrinterDataModel>{counter};
        };
        // Settings that take a while to load keep the print running.
        bool loaded = false;
        // The print waits for the settings as long as this answers false. flagWhenDone turns it
        // true after 100 ms, which leaves time for the second tap.
        f.context->printServices.settingsLoaded = [&loaded] { return loaded; };
        f.context->printServices.loadSettings = [&loaded] {
            return testsupport::flagWhenDone(testsupport::sleep(std::chrono::milliseconds(100)),
                                             &loaded);
        };
        CheckoutDialogs(f.context).orderSuccessPopup(&f.window);
        OrderSuccessDialog* dialog = f.openAll<OrderSuccessDialog>().value(0);
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        QVERIFY(dialog->isPrinting());
        QVERIFY(!dialog->printButton()->isEnabled());
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isPrinting());
        // A closed connection marks the end of a job at the fake printer, so this waits for the
        // printing itself and not just for the button.
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QTest::qWait(100);
        // Counts opened connections as well, since a second job that had begun but not yet ended
        // would not show among the closed ones.
        QCOMPARE(f.printing.fake(QStringLiteral("Counter")).connections().size(), 1);
        QVERIFY(!dialog->isClosing());
        // The same order prints again.
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        // The count is a running total: one from the first print, one from this. The settings are
        // loaded by now, so this print does not wait for them.
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Counter")).closedConnections(), 2);
    }

    // Three printers: the chooser; its Close ends the chooser and this dialog, and nothing else.
    void threePrinters() {
        DialogFixture f;
        QList<model::PrinterDataModel> saved;
        for (const char* name : {"Counter", "Bar", "Kitchen"})
            saved << f.printing.addPrinter(QString::fromLatin1(name));
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        f.context->printServices.savedPrinters = [saved](const QString&) { return saved; };
        // An unrelated overlay under the dialog. It shows whether closing the chooser takes away
        // more than it should.
        auto* other = new CheckoutOverlay(&f.window, {});
        other->show();
        CheckoutDialogs(f.context).orderSuccessPopup(&f.window);
        OrderSuccessDialog* dialog = f.openAll<OrderSuccessDialog>().value(0);
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        SendToPrinterDialog* chooser = nullptr;
        // The chooser appears only after the print has looked up the printers, so the search is
        // repeated. The inner parentheses keep the assignment as one condition, and it leaves the
        // found dialog in chooser.
        QTRY_VERIFY((chooser = f.window.findChild<SendToPrinterDialog*>()));
        // Positions start at 0, so a button at 2 means that all three printers are offered.
        QVERIFY(chooser->printerButton(2));
        QTest::mouseClick(chooser->printerButton(0), Qt::LeftButton);
        // Printing leaves the chooser open; its Close button is used afterwards.
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QTest::mouseClick(chooser->closeButton(), Qt::LeftButton);
        QVERIFY(dialog->isClosing());
        QVERIFY(!other->isClosing());
        other->dismiss();
    }

    // Takes the phone form's picture with the sentence for a sale that was saved locally; the one
    // check is that the dialog opened.
    void phonePicture() {
        DialogFixture f(400);
        CheckoutDialogs(f.context).orderSuccessPopupMobile(&f.window, false,
                                                           OrderProvider::kOrderSavedLocally);
        QVERIFY(f.openAll<OrderSuccessDialog>().value(0));
        savePicture(f.window, QStringLiteral("success-phone.png"));
    }
};

// Covers the receipt by e-mail: which addresses are refused in the dialog, what a sent receipt
// leaves behind, and when the dialog stays open.
class EmailReceiptDialogTest : public QObject {
    Q_OBJECT
private slots:
    void refusedAddresses_data() {
        // Blanks count as nothing typed, so they get the same message as an empty field. The other
        // rows fail on the form of the address: no dot after the @, a blank inside, or two @
        // signs.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << EmailReceiptDialog::kEnterAddress;
        QTest::newRow("blanks only") << "   " << EmailReceiptDialog::kEnterAddress;
        QTest::newRow("no dot") << "a@b" << EmailReceiptDialog::kInvalidAddress;
        QTest::newRow("blank inside") << "a b@c.d" << EmailReceiptDialog::kInvalidAddress;
        QTest::newRow("two @") << "a@@b.c" << EmailReceiptDialog::kInvalidAddress;
    }
    void refusedAddresses() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        DialogFixture f;
        // The order has an id, so the address is the only thing that can stop the send.
        OrderProviderTestAccess::setOrderId(*f.order, QStringLiteral("981"));
        CheckoutDialogs(f.context).showEmailReceiptDialog(&f.window);
        EmailReceiptDialog* dialog = f.openAll<EmailReceiptDialog>().value(0);
        QTest::keyClicks(dialog->field(), typed);
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), error);
        QVERIFY(f.emails.isEmpty());
        // A refused address is reported in the dialog alone, without a sound and without a call to
        // the e-mail service.
        QVERIFY(f.feedback().sounds.isEmpty());
        if (typed == QLatin1String("a@b"))
            savePicture(f.window, QStringLiteral("email-error-desktop.png"));
        // A single key clears the error although the address may still be wrong; it is judged
        // again at the next send.
        QTest::keyClicks(dialog->field(), "x");
        QCOMPARE(dialog->errorText(), QString());
    }

    // A padded address goes without its blanks; success closes with the green message.
    void sent() {
        // Declared before the fixture, so it also outlives it and catches what is logged while the
        // fixture is taken down.
        printtest::LogCapture log;
        DialogFixture f;
        OrderProviderTestAccess::setOrderId(*f.order, QStringLiteral("981"));
        CheckoutDialogs(f.context).showEmailReceiptDialog(&f.window);
        EmailReceiptDialog* dialog = f.openAll<EmailReceiptDialog>().value(0);
        QTest::keyClicks(dialog->field(), "  mia@example.test ");
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // The answer takes 20 ms, so right after Enter the send is still running and the click
        // below must not start a second one.
        QVERIFY(dialog->isSending());
        QVERIFY(!dialog->sendButton()->isEnabled());
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        // A closed dialog may be gone by the time it is looked at again: its outcome is read
        // while it closes.
        const QPointer<EmailReceiptDialog> watched(dialog);
        std::optional<bool> result;
        QTRY_VERIFY(!watched || watched->isClosing());
        if (watched)
            result = watched->result();
        // One entry shows that the click during the send was ignored, and its text shows that the
        // blanks were cut before the service was called.
        QCOMPARE(f.emails, QStringList{"mia@example.test #981"});
        QCOMPARE(f.feedback().lastMessage(), "Receipt sent to mia@example.test");
        QCOMPARE(f.feedback().messages.last().color, feedback::kSuccessGreen);
        QCOMPARE(f.feedback().messages.last().time, std::chrono::milliseconds(3000));
        // Empty when the dialog was deleted before it could be looked at; the checks above then
        // carry the test alone.
        if (result)
            QVERIFY(*result);
        // The customer's address must not appear in the log at any level.
        QVERIFY(log.levelsOf(QStringLiteral("mia@example.test")).isEmpty());
    }

    // A failed send and an order without a back-end id keep the dialog, ready for another try.
    void keptOpen_data() {
        // The sends column tells the two failures apart: with an id the service is called once and
        // says no, without one the dialog stops before calling it.
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sends");
        QTest::newRow("send failed") << "981" << CheckoutDialogs::kEmailFailed << 1;
        QTest::newRow("not synced") << "" << CheckoutDialogs::kNotSynced << 0;
    }
    void keptOpen() {
        QFETCH(QString, orderId);
        QFETCH(QString, message);
        QFETCH(int, sends);
        DialogFixture f;
        f.emailAnswer = false;
        OrderProviderTestAccess::setOrderId(*f.order, orderId);
        CheckoutDialogs(f.context).showEmailReceiptDialog(&f.window);
        EmailReceiptDialog* dialog = f.openAll<EmailReceiptDialog>().value(0);
        QTest::keyClicks(dialog->field(), "mia@example.test");
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isSending());
        QCOMPARE(f.feedback().lastMessage(), message);
        QCOMPARE(f.emails.size(), sends);
        QVERIFY(!dialog->isClosing());
        // Both buttons have to come back on after a failure, and the address stays in the field,
        // so the cashier can try again or leave.
        QVERIFY(dialog->sendButton()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());
        QCOMPARE(dialog->field()->text(), "mia@example.test");
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(dialog->isClosing());
        // Cancel closes the dialog without reporting a sent receipt.
        QVERIFY(!dialog->result());
    }
};

// The classes with Q_OBJECT are defined in this source file, so the moc output has to be included
// here, after their definitions.
POS_TEST_CLASS(PaymentDialogTest)
POS_TEST_CLASS(OrderSuccessDialogTest)
POS_TEST_CLASS(EmailReceiptDialogTest)
#include "tst_checkout_dialogs.moc"
