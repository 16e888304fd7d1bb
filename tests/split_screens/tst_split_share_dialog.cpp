/*
 * Drives the split share dialog through its runner and checks the answer, the feedback, the card
 * launches and the session left in the local database. A test fills the order's payment options,
 * selects a method if it needs one, then calls pay(), which opens the dialog, presses Confirm and
 * waits for the runner. The card page is a callback that records what it was given and answers
 * from cardPaid. Options, session key and card answers must be set before pay(), because the
 * runner reads them during that call. Dues and answers are whole cents, while typed text and the
 * stored card note hold currency units.
 */
#include "checkout_fixture.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "providers/split_bill/local_split_session_store.h"
#include "view/checkout/amount_box.h"
#include "view/split_bill/split_share_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace view;
using checkouttest::CheckoutFixture;
using Paid = split::SplitShareDialog::Paid;

namespace {

// The offline flag has three states here: 1 is enabled, 0 is not, and unset is what "eftpos" uses
// below. An offline dialog offers only the first kind.
model::PaymentOptionModel option(const QString& code, std::optional<qint64> offline = {}) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code;
    o.paymentLogo = QString();
    o.isEnabledOffline = offline;
    return o;
}

// The order state, a window and the share dialog's runner; the card page is scripted.
struct ShareFixture : CheckoutFixture {
    // Declared ahead of the runner and so destroyed after it, because the runner's window callback
    // returns this address.
    QWidget window;
    std::shared_ptr<CheckoutContext> context = std::make_shared<CheckoutContext>();
    std::unique_ptr<SplitShareDialogRunner> runner;
    QStringList cardLaunches;
    // The stored card note of the share's session as the card window opened; none when none.
    QList<std::optional<model::Json>> notedAtLaunch;
    QString sessionKey = QStringLiteral("cart-1");
    // The callbacks capture the fixture and read this and cardRef when they run, so a test can
    // change both after construction. An empty cardRef plays an order for which no card reference
    // can be found.
    bool cardPaid = true;
    std::optional<QString> cardRef = QStringLiteral("srv-9");

    ShareFixture() {
        window.resize(1280, 800);
        window.show();
        OrderProviderTestAccess::setCurrency(*order, QStringLiteral("$"));
        // A bare pointer is enough: the order is held by the base fixture, which is destroyed
        // after the members declared here.
        context->order = order.get();
        context->feedback = &feedback();
        // Selections made through the context go to the same order that choose() writes to, so
        // both ways of selecting share one state.
        context->services.selectPaymentOption = [this](int position,
                                                       const model::PaymentOptionModel& o) {
            OrderProviderTestAccess::choose(*order, position, o);
        };
        SplitShareDialogRunner::Deps deps;
        deps.context = context;
        deps.window = [this] { return &window; };
        deps.resolveCardCartId = [this](QString) { return cardRef; };
        deps.launchCardPayment = [this](QString amount, QString ref, std::function<void()>) {
            cardLaunches << amount + " " + ref;
            // Read inside the launch, before any answer exists. This is what proves that the note
            // was stored first; a read after pay() could not show the order.
            notedAtLaunch << pendingCard();
            return answerCard(cardPaid);
        };
        // This store writes to the local database, which is why pendingCard() can look there for
        // the note.
        deps.store = std::make_shared<split::LocalSplitSessionStore>();
        runner = std::make_unique<SplitShareDialogRunner>(std::move(deps));
    }
    // The answer is passed by value and so lives in the coroutine's own frame. Nothing is awaited,
    // so the task finishes without help from the event loop.
    static QCoro::Task<bool> answerCard(bool paid) { co_return paid; }

    // Gives none both when the session is missing and when it exists without a note. A test that
    // must tell these apart has to look up the header as well.
    std::optional<model::Json> pendingCard() const {
        const auto header = LocalDatabase::getCartHeaderById(sessionKey);
        // The key is tested first because reading a missing key from a const JSON object is not
        // allowed.
        if (!header || !header->payloadJson.contains("split_pending_card"))
            return std::nullopt;
        return header->payloadJson["split_pending_card"];
    }

    // The key must be the one pendingCard() looks up, and the person's name is compared with the
    // stored note later. The due is in cents but the bill total is not: 5000 is half of 100.0.
    split::ShareAsk ask(split::Cents due, bool queued) const {
        split::ShareAsk a;
        a.due = due;
        a.queued = queued;
        a.cartKey = sessionKey;
        a.personName = QStringLiteral("Person 2");
        a.currencySign = QStringLiteral("$");
        a.tableNumber = QStringLiteral("8");
        a.billTotal = 100.0;
        return a;
    }

    // Looks the code up in the order's list, so the options must be set first. An unknown code
    // selects nothing and gives no error.
    void choose(const QString& code) {
        const auto& all = order->paymentOptionsList();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).paymentCode == code)
                OrderProviderTestAccess::choose(*order, i, all.at(i));
    }

    // Opens the dialog for a due, types the text (none: leaves the prefilled due), presses
    // Confirm, and closes the dialog if it stayed open; the runner's answer.
    std::optional<Paid> pay(split::Cents due, std::optional<QString> typed, bool queued = false) {
        std::optional<Paid> answer;
        // Kept apart from the answer because an empty answer is also a finished one; waiting on
        // the answer itself would time out on each refusal.
        bool done = false;
        QCoro::connect(runner->payShare(ask(due, queued)), &window,
                       [&](std::optional<Paid> paid) {
                           answer = paid;
                           done = true;
                       });
        // Lets pending events run so that the dialog is up before the runner is asked for it.
        QCoreApplication::processEvents();
        SplitPaymentDialog* dialog = runner->openDialog();
        if (!dialog)
            return std::nullopt;
        // No text keeps the prefilled due, whereas an empty string would clear the field.
        if (typed)
            dialog->receivedField()->setText(*typed);
        dialog->confirmButton()->click();
        QCoreApplication::processEvents();
        // A dialog still open after Confirm would keep the task waiting, so it is closed here. The
        // runner is asked again instead of using the earlier pointer, since Confirm may have ended
        // that dialog.
        if (runner->openDialog())
            runner->openDialog()->closeButton()->click();
        // The wait keeps the event loop running. A timeout only warns and then returns none, which
        // looks like a refusal to the caller.
        if (!QTest::qWaitFor([&done] { return done; }, 2000))
            qWarning("the share dialog gave no answer");
        return answer;
    }
};

} // namespace

class TstSplitShareDialog : public QObject {
    Q_OBJECT

private slots:
    // Confirm of the share dialog, in whole cents.
    void confirm_data() {
        QTest::addColumn<QString>("code");
        // A null string means that nothing is typed; confirm() tells it from an empty one with
        // isNull().
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("paid"); // -1: nothing paid
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("due as prefilled") << "cash" << QString() << 1000LL << 1000LL << none;
        QTest::newRow("9.99 on 10.00") << "cash" << "9.99" << 1000LL << -1LL
                                       << split::kShortAmount;
        // Rounding to cents comes before the comparison: 9.995 counts as 1000 and meets the due,
        // while 9.99 is 999 and falls short.
        QTest::newRow("9.995 is 10.00") << "cash" << "9.995" << 1000LL << 1000LL << none;
        // No change is taken off: 20 typed against a due of 1000 cents is answered as 2000.
        QTest::newRow("more is reported as typed") << "cash" << "20" << 1000LL << 2000LL << none;
        QTest::newRow("Infinity reads 0") << "cash" << "Infinity" << 1000LL << -1LL
                                          << split::kShortAmount;
        QTest::newRow("NaN reads 0") << "cash" << "NaN" << 1000LL << -1LL << split::kShortAmount;
        // The typed 10 covers the due, so only the missing method can cause the refusal.
        QTest::newRow("no method") << "" << "10" << 1000LL << -1LL << split::kNoMethod;
        // The typed 1 would be short for cash, but a card share ignores the field and charges the
        // full 3333 cents.
        QTest::newRow("card pays the due") << "windcave" << "1" << 3333LL << 3333LL << none;
    }
    void confirm() {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(qint64, due);
        QFETCH(qint64, paid);
        QFETCH(QString, message);
        ShareFixture f;
        // The 0 on windcave does not stop the card row, because pay() asks with queued false
        // unless told otherwise.
        f.order->setPaymentOptionsList({option("cash", 1), option("windcave", 0)});
        if (!code.isEmpty())
            f.choose(code);
        const auto answer = f.pay(due, typed.isNull() ? std::nullopt : std::optional(typed));
        if (paid < 0) {
            QVERIFY(!answer);
            QCOMPARE(f.feedback().lastMessage(), message);
        } else {
            QVERIFY(answer);
            QCOMPARE(answer->amount, paid);
            QCOMPARE(answer->code, code);
        }
        // Checked for the cash and refused rows too, where the card page must stay unopened.
        QCOMPARE(f.cardLaunches.size(), code == QLatin1String("windcave") ? 1 : 0);
        if (code == QLatin1String("windcave"))
            QCOMPARE(f.cardLaunches.first(), QStringLiteral("33.33 srv-9"));
    }

    // The card refusals after the dialog closed: offline, no reference, the page unpaid.
    void cardRefusals_data() {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<bool>("pagePaid");
        QTest::addColumn<QString>("message");
        // Reference and page are both good in this row, so being offline is the only possible
        // reason for the refusal.
        QTest::newRow("offline") << true << true << true << SplitPaymentDialog::kCardOffline;
        QTest::newRow("no reference") << false << false << true
                                      << SplitPaymentDialog::kNoCardReference;
        QTest::newRow("page unpaid") << false << true << false << QString();
    }
    void cardRefusals() {
        QFETCH(bool, queued);
        QFETCH(bool, reference);
        QFETCH(bool, pagePaid);
        QFETCH(QString, message);
        ShareFixture f;
        // windcave is enabled offline here so that it can still be chosen in the queued row; the
        // refusal then comes from the card step and not from the list of methods.
        f.order->setPaymentOptionsList({option("cash", 1), option("windcave", 1)});
        f.choose(QStringLiteral("windcave"));
        if (!reference)
            f.cardRef = std::nullopt;
        f.cardPaid = pagePaid;
        QVERIFY(!f.pay(1000, std::nullopt, queued));
        if (!message.isEmpty())
            QCOMPARE(f.feedback().lastMessage(), message);
        // Only the unpaid page gets as far as a launch; the other two rows are refused before it.
        QCOMPARE(f.cardLaunches.size(), queued || !reference ? 0 : 1);
    }

    // A card share is noted in its session, under the person's name, before the card window
    // opens. An unpaid answer takes the note back, with the session when it was made for the
    // note alone; a paid one leaves it to the share's own write.
    void cardNotedBeforeWindow_data() {
        QTest::addColumn<bool>("pagePaid");
        QTest::addColumn<bool>("heldShare");
        QTest::addColumn<bool>("sessionAfter");
        QTest::addColumn<bool>("noteAfter");
        QTest::newRow("paid, new session") << true << false << true << true;
        QTest::newRow("unpaid, new session") << false << false << false << false;
        QTest::newRow("unpaid, session with a share") << false << true << true << false;
    }
    void cardNotedBeforeWindow() {
        QFETCH(bool, pagePaid);
        QFETCH(bool, heldShare);
        QFETCH(bool, sessionAfter);
        QFETCH(bool, noteAfter);
        ShareFixture f;
        // Set before the held share is saved and before pay(), so that both work on the same
        // session.
        f.sessionKey = QStringLiteral("split-server:srv-9");
        f.order->setPaymentOptionsList({option("cash", 1), option("windcave", 1)});
        f.choose(QStringLiteral("windcave"));
        f.cardPaid = pagePaid;
        // Gives the session a reason to exist besides the note: Person 1 has paid 50.0 of 100.0,
        // which leaves 5000 cents for Person 2.
        if (heldShare)
            QVERIFY(LocalDatabase::saveSplitPaymentToCart(
                f.sessionKey,
                {{"person_id", 1}, {"person_name", "Person 1"}, {"amount", 50.0},
                 {"payment_type", "cash"}, {"paid_at", "2026-12-16T12:00:00.000"}},
                QStringLiteral("$"), QStringLiteral("equal"), 2, QStringLiteral("8"), 100.0));
        const auto answer = f.pay(5000, std::nullopt);
        QCOMPARE(answer.has_value(), pagePaid);
        QCOMPARE(f.notedAtLaunch.size(), 1);
        // A failed check returns from the test, so the dereference below is reached only with a
        // note present.
        QVERIFY(f.notedAtLaunch.first().has_value());
        const model::Json noted = *f.notedAtLaunch.first();
        QCOMPARE(noted.value("person_name", std::string()), std::string("Person 2"));
        QVERIFY(noted.contains("amount"));
        // The due of 5000 cents is stored as 50.0.
        QCOMPARE(noted["amount"].get<double>(), 50.0);

        const auto header = LocalDatabase::getCartHeaderById(f.sessionKey);
        QCOMPARE(header.has_value(), sessionAfter);
        QCOMPARE(f.pendingCard().has_value(), noteAfter);
        // The header can be dereferenced because this row expects a session and the comparison
        // above has passed. The single entry shows that taking the note back left Person 1's share
        // in place.
        if (heldShare) {
            QVERIFY(header->payloadJson.contains("split_payments"));
            QCOMPARE(header->payloadJson["split_payments"].size(), 1u);
        }
    }

    // With no methods at all, Confirm reports the amount with an empty code; offline, only the
    // methods enabled offline are offered.
    void methodsOffered() {
        ShareFixture f;
        const auto answer = f.pay(500, std::nullopt);
        QVERIFY(answer);
        QCOMPARE(answer->code, QString());
        f.order->setPaymentOptionsList({option("cash", 1), option("windcave", 0), option("eftpos")});
        std::optional<Paid> ignored;
        // Calls the runner directly, since pay() would confirm and close the dialog before its
        // tiles could be counted.
        QCoro::connect(f.runner->payShare(f.ask(500, true)), &f.window,
                       [&ignored](std::optional<Paid> p) { ignored = p; });
        QCoreApplication::processEvents();
        QVERIFY(f.runner->openDialog());
        QCOMPARE(f.runner->openDialog()->methodTiles().size(), 1);
        QCOMPARE(f.runner->openDialog()->methodTiles().first()->property("paymentCode").toString(),
                 QStringLiteral("cash"));
        // Closed and waited for before the test returns, because the callback writes to a local
        // that is destroyed before the fixture.
        f.runner->openDialog()->closeButton()->click();
        QTRY_VERIFY(!f.runner->openDialog());
    }
};

POS_TEST_CLASS(TstSplitShareDialog)
#include "tst_split_share_dialog.moc"
