/*
 * Checks the money rules of a split bill by driving SplitBillCheckoutStateMixin against doubles
 * for the store, the dialog, the placement and the feedback. A case describes the bill in a
 * SplitBillLaunch, lets Engine start the state from it, queues dialog answers, pays persons or the
 * balance, and compares what the doubles kept with what the state reports. An answer must be
 * queued before the payment that uses it. Launches and stored records carry amounts as doubles, so
 * comparisons go through whole cents. A resumed split is made by putting earlier records into the
 * launch, and a table whose bill moves by setting the placement double's fresh total.
 */
#include "split_doubles.h"

#include "await_task.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include <QTest>

#include <memory>

using namespace splittest;
using split::SplitBillCheckoutStateMixin;
using split::SplitBillLaunch;
using Paid = split::SplitShareDialog::Paid;

namespace {

// One split with all its doubles in reach of the test. The doubles are declared before state, so
// state, which is given their addresses, is destroyed first; keep that order. For the same reason
// an Engine has to stay where it was built: moved, its state would still point at the old members.
struct Engine {
    MemoryStore store;
    ScriptedDialog dialog;
    RecordingPlacement placement;
    testsupport::RecordingFeedback feedback;
    std::unique_ptr<SplitBillCheckoutStateMixin> state;

    explicit Engine(SplitBillLaunch launch) {
        // Tests for null, not for empty: a launch that sets no key gets a default one, while a key
        // that was set, even to an empty text, goes through as it is.
        if (launch.cartKey.isNull())
            launch.cartKey = QStringLiteral("cart-1");
        state = std::make_unique<SplitBillCheckoutStateMixin>(std::move(launch), &store,
                                                              &placement, &dialog, &feedback);
        // Runs in the constructor so that resumed cases can check persons, dues and paid counts
        // straight after building the Engine.
        state->initSplitCheckout();
    }
    // Gives two ways in: e-> reaches the split state itself, e. reaches the doubles and the cents
    // helpers below.
    SplitBillCheckoutStateMixin* operator->() { return state.get(); }
    // The id must belong to a present person, since the pointer is dereferenced unchecked. Ids
    // count from 1, and a person dropped by a lower people count is no longer there to ask for.
    const split::SplitBillPerson& person(qint64 id) { return *state->person(id); }
    Cents due(qint64 id) { return state->getDueAmount(person(id)); }
    // Returns only when the whole payment task has ended, including the placement that the last
    // share sets off, so a case can count placed orders on the next line.
    void pay(qint64 id) { testsupport::await(state->payPerson(id)); }
    // Lists the recorded shares in cents, in the state's own order. Records brought by the launch
    // are included, so a resumed split shows its old shares before the new ones.
    QList<Cents> recorded() const {
        QList<Cents> out;
        for (const auto& r : state->splitPayments())
            out.append(split::roundedCents(r.amount));
        return out;
    }
};

// Leaves all but the total and the lines at the launch's defaults, which give an equal split
// between two people. Cases that need a mode, a people count or earlier records set them on the
// result before passing it to Engine.
SplitBillLaunch bill(double total, QList<model::OnlineCartItem> items = {}) {
    SplitBillLaunch l;
    l.billTotal = total;
    l.items = std::move(items);
    return l;
}

} // namespace

// Has no data members: each slot builds what it needs, so no case depends on another having run
// before it.
class TstSplitEngine : public QObject {
    Q_OBJECT

private slots:
    // Equal shares in whole cents, the odd cents on the last persons from the start, by any method.
    void equalSharesPaidInOrder_data() {
        // codes holds one payment code a person, in paying order, and expected the cents each of
        // them should be recorded with.
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<Cents>>("expected");
        // 10000 cents by 3 is 3333 with 1 left over, and that cent goes to the third person. The
        // mix of card and cash must not move it.
        QTest::newRow("100 by 3, card then cash")
            << 100.0 << 3 << QStringList{"windcave", "cash", "cash"}
            << QList<Cents>{3333, 3333, 3334};
        QTest::newRow("100 by 3, cash") << 100.0 << 3 << QStringList{"cash", "cash", "cash"}
                                        << QList<Cents>{3333, 3333, 3334};
        // The smallest uneven case: 5 cents by 2 gives 2 and 3, so the odd cent lands on the last
        // person even when it is half as much again as the other share.
        QTest::newRow("0.05 by 2") << 0.05 << 2 << QStringList{"cash", "cash"}
                                   << QList<Cents>{2, 3};
        QTest::newRow("10 by 4, all card") << 10.0 << 4
                                           << QStringList{"windcave", "windcave", "windcave",
                                                          "windcave"}
                                           << QList<Cents>{250, 250, 250, 250};
    }
    void equalSharesPaidInOrder() {
        QFETCH(double, total);
        QFETCH(int, people);
        QFETCH(QStringList, codes);
        QFETCH(QList<Cents>, expected);
        Engine e(bill(total));
        e->updatePeopleCount(people);
        for (int i = 0; i < people; ++i) {
            // With -1 as the amount the share is recorded at exactly what is due; a sum of 0 or
            // more elsewhere in these tests is cash handed over. One answer is queued a person
            // because each payment opens the dialog once.
            e.dialog.answers.push_back(Paid{-1, codes[i]});
            e.pay(i + 1);
        }
        QCOMPARE(e.recorded(), expected);
        QCOMPARE(e.dialog.dues, expected); // each due is what was asked for, in cents
        // Nothing here calls finalizeOrder: the share that brings the rest of the bill to zero
        // places the order itself, and does so once.
        QCOMPARE(e.placement.placed.size(), 1);
        QCOMPARE(e.store.shares.size(), people);
    }

    // Each share is asked for by the name its record will carry, with the session it belongs
    // to: a card charge is noted under that name before its window opens.
    void askNamesThePayer() {
        SplitBillLaunch l = bill(100.0);
        l.cartKey = QStringLiteral("split-server:srv-9");
        l.tableNumber = QStringLiteral("8");
        l.currencySign = QStringLiteral("NZ$");
        Engine e(std::move(l));
        e->updatePeopleCount(2);
        // No answer is queued, so the dialog double pays the due in full: 50.00 of the 100.00.
        // Person 2 goes first to show that the name follows the id and not the paying order.
        e.pay(2);
        // 20.00 on a due of 50.00 is a part payment. It leaves 10000 - 5000 - 2000 = 3000 cents
        // with both persons paid, which is what the balance is then asked for.
        e.dialog.answers.push_back(Paid{2000, QStringLiteral("cash")});
        e.pay(1);
        testsupport::await(e->collectRemainingBalance());
        QCOMPARE(e.dialog.asks.size(), 3);
        QStringList names;
        for (const split::ShareAsk& ask : e.dialog.asks) {
            names << ask.personName;
            QCOMPARE(ask.cartKey, QStringLiteral("split-server:srv-9"));
            QCOMPARE(ask.tableNumber, QStringLiteral("8"));
            QCOMPARE(ask.currencySign, QStringLiteral("NZ$"));
            QCOMPARE(ask.billTotal, 100.0);
        }
        QCOMPARE(names, (QStringList{"Person 2", "Person 1", "Balance"}));
        QCOMPARE(e.dialog.asks.last().due, Cents(3000));
    }

    // The odd cent must show before anybody pays: 10000 - 2 * 3333 = 3334 for the last person.
    // Otherwise the screen would promise one share and charge another.
    void equalDuesBeforePaying() {
        Engine e(bill(100.0));
        e->updatePeopleCount(3);
        QCOMPARE(e.due(1), Cents(3333));
        QCOMPARE(e.due(2), Cents(3333));
        QCOMPARE(e.due(3), Cents(3334));
    }

    // Cash handed over above the rest of the bill is change; within it, it is the share.
    void cashAboveDue_data() {
        QTest::addColumn<QList<Cents>>("handed");
        QTest::addColumn<QList<Cents>>("expected");
        QTest::addColumn<QString>("changeMessage");
        // 60.00 is above the 50.00 share but below the 100.00 bill, so all of it counts as paid,
        // no change is due and the other person's share falls to 40.00.
        QTest::newRow("60 on a 50 due, within the bill")
            << QList<Cents>{6000} << QList<Cents>{6000} << QString();
        // The second 60.00 meets only 40.00 left: 4000 cents are recorded and the other 2000 are
        // announced as change.
        QTest::newRow("then 60 with 40 left")
            << QList<Cents>{6000, 6000} << QList<Cents>{6000, 4000}
            << QStringLiteral("Change: $20.00");
        QTest::newRow("exact second share") << QList<Cents>{5000, 5000}
                                            << QList<Cents>{5000, 5000} << QString();
    }
    void cashAboveDue() {
        QFETCH(QList<Cents>, handed);
        QFETCH(QList<Cents>, expected);
        QFETCH(QString, changeMessage);
        Engine e(bill(100.0));
        for (int i = 0; i < handed.size(); ++i) {
            e.dialog.answers.push_back(Paid{handed[i], QStringLiteral("cash")});
            e.pay(i + 1);
        }
        QCOMPARE(e.recorded(), expected);
        // Only the change messages are compared, so other feedback given during a payment does not
        // disturb the check.
        QStringList changes;
        for (const auto& m : e.feedback.messages)
            if (m.text.startsWith(QLatin1String("Change: ")))
                changes << m.text;
        QCOMPARE(changes, changeMessage.isEmpty() ? QStringList{} : QStringList{changeMessage});
        // Only the row with a single payment still has an unpaid second person; their due is 10000
        // - 6000 cents.
        if (handed.size() == 1)
            QCOMPARE(e.due(2), Cents(4000));
    }

    void itemsLastHolderAbsorbs() {
        // Menu 30.00, bill 33.00 (tax): shares in proportion, the last holder takes the rest.
        Engine e(bill(33.0, {line("Soup", 2, 10.0), line("Tea", 1, 10.0)}));
        // In assignItem the first number is the line, counted from 1 in launch order, and the
        // second is the person. Here persons 1 and 2 take a Soup each and person 3 the Tea.
        e->updatePeopleCount(3);
        e->setSplitMode(split::kModeItems);
        e->assignItem(1, 1);
        e->assignItem(1, 2);
        e->assignItem(1, 2); // no unit left: ignored
        e->assignItem(2, 3);
        QVERIFY(e->allItemsFullyAssigned());
        // A 10.00 unit is a third of the 30.00 menu value, so it costs a third of the 33.00 bill,
        // 11.00. Charging menu prices alone would leave 3.00 uncollected.
        QCOMPARE(e.due(1), Cents(1100));
        QCOMPARE(e.due(2), Cents(1100));
        QCOMPARE(e.due(3), Cents(1100));
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.due(3), Cents(1100));
        e.pay(3);
        QCOMPARE(e.recorded(), (QList<Cents>{1100, 1100, 1100}));
        QCOMPARE(e.placement.placed.size(), 1);
        // The stored share names the units its person paid for.
        QCOMPARE(e.store.shares.first().record["items"], model::Json({{"1", 1}}));
    }

    // Three equal units of a 10.00 bill are worth 333.33 cents each. The first two holders pay
    // 333, and the last one owes what is left, 1000 - 666 = 334, so the shares add up to the bill.
    void itemsRoundingGoesToLastHolder() {
        Engine e(bill(10.0, {line("A", 3, 1.0)}));
        e->updatePeopleCount(3);
        e->setSplitMode(split::kModeItems);
        for (int p = 1; p <= 3; ++p)
            e->assignItem(1, p);
        QCOMPARE(e.due(1), Cents(333));
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.due(3), Cents(334));
        e.pay(3);
        QCOMPARE(e.recorded(), (QList<Cents>{333, 333, 334}));
    }

    // One unit of the 30.00 menu is given to nobody. The two persons pay for their own 10.00 only,
    // and the missing 10.00 stays open instead of being spread over them.
    void itemsUnassignedUnitsAreCollectedAsBalance() {
        Engine e(bill(30.0, {line("A", 2, 10.0), line("B", 1, 10.0)}));
        e->setSplitMode(split::kModeItems);
        e->assignItem(1, 1);
        e->assignItem(1, 2);
        QCOMPARE(e.due(1), Cents(1000));
        e.pay(1);
        e.pay(2);
        QVERIFY(e->hasBalanceDue());
        QVERIFY(e->canPayBalance());
        // Everybody has paid, yet 10.00 is open, so the order must wait. It goes out once the
        // balance below is taken.
        QCOMPARE(e.placement.placed.size(), 0);
        testsupport::await(e->collectRemainingBalance());
        // The balance belongs to no person, so its record carries id 0, which no person has as
        // their ids start at 1.
        QCOMPARE(e->splitPayments().last().personId, 0);
        QCOMPARE(e->splitPayments().last().personName, QStringLiteral("Balance"));
        QCOMPARE(e.recorded(), (QList<Cents>{1000, 1000, 1000}));
        QCOMPARE(e.placement.placed.size(), 1);
    }

    // The "Balance" share takes what remains; cash handed above it is change, said as such. A
    // Balance dialog closed unpaid stores and places nothing and leaves the balance to pay.
    void balanceCashAboveRest_data() {
        QTest::addColumn<Cents>("handed");
        QTest::addColumn<QString>("changeMessage");
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("exact") << Cents(1000) << QString() << false;
        // 2500 cents handed on a rest of 1000 gives 1500 back. Unlike a person's share, the
        // balance is already all that remains, so whatever is above it is change.
        QTest::newRow("25.00 on 10.00") << Cents(2500) << QStringLiteral("Change: $15.00") << false;
        QTest::newRow("closed unpaid, then exact") << Cents(1000) << QString() << true;
    }
    void balanceCashAboveRest() {
        QFETCH(Cents, handed);
        QFETCH(QString, changeMessage);
        QFETCH(bool, closedFirst);
        SplitBillLaunch l = bill(30.0, {line("A", 2, 10.0), line("B", 1, 10.0)});
        l.splitPayments = {record(1, 10), record(2, 10)};
        // Matches the two records, so everyone in the split has already paid and the open 10.00
        // can only be taken as the balance.
        l.initialPeopleCount = 2;
        Engine e(std::move(l));
        QVERIFY(e->hasBalanceDue());
        if (closedFirst) {
            // An empty answer stands for a dialog closed without payment.
            e.dialog.answers.push_back(std::nullopt);
            testsupport::await(e->collectRemainingBalance());
            QCOMPARE(e.recorded(), (QList<Cents>{1000, 1000}));
            // The store double is empty because the two earlier records came in with the launch
            // and are not written again.
            QVERIFY(e.store.shares.isEmpty());
            QVERIFY(!e->isProcessingPayment());
            QVERIFY(e->hasBalanceDue());
            QVERIFY(e->canPayBalance());
            QCOMPARE(e.placement.placed.size(), 0);
        }
        e.dialog.answers.push_back(Paid{handed, QStringLiteral("cash")});
        testsupport::await(e->collectRemainingBalance());
        // The closed dialog had already asked for the 10.00, so in that row the same due appears
        // twice, although only one share is stored.
        QCOMPARE(e.dialog.dues, closedFirst ? (QList<Cents>{1000, 1000}) : QList<Cents>{1000});
        QCOMPARE(e.recorded(), (QList<Cents>{1000, 1000, 1000}));
        QCOMPARE(e.store.shares.size(), 1);
        QCOMPARE(split::roundedCents(e.store.shares.first().record["amount"].get<double>()),
                 Cents(1000));
        QStringList changes;
        for (const auto& m : e.feedback.messages)
            if (m.text.startsWith(QLatin1String("Change: ")))
                changes << m.text;
        QCOMPARE(changes, changeMessage.isEmpty() ? QStringList{} : QStringList{changeMessage});
        QCOMPARE(e.placement.placed.size(), 1);
    }

    // While a share is being paid nothing of the split's shape changes, so the share is recorded
    // for the person its dialog was opened for.
    void shapeHeldWhilePaying_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("reset") << "reset";
        QTest::newRow("mode") << "mode";
        QTest::newRow("people") << "people";
        QTest::newRow("assign") << "assign";
        QTest::newRow("unassign") << "unassign";
    }
    void shapeHeldWhilePaying() {
        QFETCH(QString, action);
        // Only these two actions need units to move, so only they run in items mode; the others
        // run on an equal split.
        const bool items = action == QLatin1String("assign") || action == QLatin1String("unassign");
        SplitBillLaunch l =
            bill(90.0, {line("A", 1, 30.0), line("B", 1, 30.0), line("C", 1, 30.0)});
        l.initialPeopleCount = 3;
        if (items)
            l.initialSplitMode = split::kModeItems;
        Engine e(std::move(l));
        if (items) {
            e->assignItem(1, 1);
            e->assignItem(3, 3);
        }
        e.dialog.answers.push_back(Paid{-1, QStringLiteral("windcave")});
        // The dialog answers at once here; the change is tried while it is open.
        bool tried = false;
        // The changed signal is the way into the middle of a payment: it fires while the state
        // reports itself busy, before pay has returned.
        QObject::connect(e.state.get(), &SplitBillCheckoutStateMixin::changed, e.state.get(), [&] {
            if (!e->isProcessingPayment() || tried)
                return;
            // Set before anything is tried, because a change that did get through could emit
            // changed again and run this handler a second time. It also shows afterwards that the
            // busy moment was met at all.
            tried = true;
            // A failed check in here leaves only the lambda and the payment goes on; Qt Test still
            // counts the slot as failed.
            QVERIFY(!e->canEditSplit());
            QVERIFY(!e->canReset());
            QVERIFY(!e->canChangeMode());
            if (action == QLatin1String("reset"))
                e->resetSplit();
            else if (action == QLatin1String("mode"))
                e->setSplitMode(split::kModeAmount);
            else if (action == QLatin1String("people"))
                e->updatePeopleCount(2);
            else if (action == QLatin1String("assign"))
                e->assignItem(2, 3);
            else
                e->unassignItem(3, 3);
        });
        e.pay(3);
        QVERIFY(tried);
        QCOMPARE(e->peopleCount(), 3);
        QCOMPARE(e->splitMode(), items ? split::kModeItems : split::kModeEqual);
        QVERIFY(e.person(3).paid);
        QCOMPARE(e.recorded(), QList<Cents>{3000});
        QCOMPARE(e->remaining(), Cents(6000));
        QCOMPARE(e.store.shares.size(), 1);
        QCOMPARE(e.store.shares.first().record["person_name"], "Person 3");
        if (items) {
            QCOMPARE(e.store.shares.first().record["items"], model::Json({{"3", 1}}));
            QCOMPARE(e->splitItems().at(1).assignedQty, 0);
            QCOMPARE(e->splitItems().at(2).assignedQty, 1);
        }
        // The hold ends with the payment: with two persons still unpaid the split can be edited
        // again.
        QVERIFY(e->canEditSplit());
    }

    // Units move to and from unpaid persons only: a paid person's units are what they paid for.
    void unitsMoveOnlyForUnpaidPersons() {
        Engine e(bill(30.0, {line("A", 2, 10.0), line("B", 1, 10.0)}));
        e->setSplitMode(split::kModeItems);
        e->assignItem(1, 1);
        e->assignItem(2, 2);
        e->unassignItem(2, 2);
        QVERIFY(e.person(2).items.isEmpty());
        QCOMPARE(e->splitItems().at(1).assignedQty, 0);
        e.pay(1);
        e->assignItem(1, 1);
        e->assignItem(2, 1);
        e->unassignItem(1, 1);
        QCOMPARE(e.person(1).items, (QMap<qint64, qint64>{{1, 1}}));
        QCOMPARE(e->splitItems().at(0).assignedQty, 1);
        QCOMPARE(e->splitItems().at(1).assignedQty, 0);
    }

    // A person holding no units owes 0, and a due of 0 must not be payable, or they would be
    // marked paid for nothing.
    void itemsPersonWithoutUnitsCannotPay() {
        Engine e(bill(30.0, {line("A", 2, 10.0)}));
        e->setSplitMode(split::kModeItems);
        QCOMPARE(e.due(1), Cents(0));
        QVERIFY(!e->canPay(e.person(1)));
    }

    // Typing an amount: the last unpaid person gets the computed rest, over-typing is cut.
    void amountMode() {
        Engine e(bill(90.0));
        e->updatePeopleCount(3);
        e->setSplitMode(split::kModeAmount);
        // Nobody has an amount yet, so the amounts do not cover the bill, and payment stays shut
        // until they do.
        QVERIFY(e->amountAssignmentMismatch());
        QVERIFY(!e->canPay(e.person(1)));
        e->onPersonAmountChanged(1, 3000);
        // The rest is worked out after every entry: 9000 - 3000 = 6000 while person 2 has none,
        // then 9000 - 3000 - 4000 = 2000.
        QCOMPARE(e.person(3).amount, Cents(6000));
        e->onPersonAmountChanged(2, 4000);
        QCOMPARE(e.person(3).amount, Cents(2000));
        e->onPersonAmountChanged(3, 5000); // the rest is computed, not typed
        QCOMPARE(e.person(3).amount, Cents(2000));
        QVERIFY(!e->amountAssignmentMismatch());
        QVERIFY(e->canPay(e.person(1)));
        e->onPersonAmountChanged(1, 12000);
        // 12000 is cut to the whole bill of 9000, and the rest computed for person 3 stops at 0
        // instead of going negative.
        QCOMPARE(e.person(1).amount, Cents(9000));
        QCOMPARE(e.person(3).amount, Cents(0));
    }

    // Without a usable stored count, an equal split works it out from the first share: 100 / 25
    // gives 4, and 100 / 60 is 1.67, rounded to 2. In the other modes it is the records plus one,
    // so there is somebody left to pay.
    void peopleAtStart_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("firstAmount");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("storedCount"); // 0: none
        QTest::addColumn<int>("expected");
        QTest::newRow("new split") << 0 << 0.0 << QString() << 0 << 2;
        QTest::newRow("items, three records") << 3 << 10.0 << "items" << 0 << 4;
        QTest::newRow("equal, 25 of 100") << 1 << 25.0 << "equal" << 0 << 4;
        QTest::newRow("equal, 60 of 100 rounds to 2") << 1 << 60.0 << "equal" << 0 << 2;
        QTest::newRow("stored count kept") << 2 << 10.0 << "equal" << 5 << 5;
        // A stored 2 cannot hold three paid persons, so it is dropped and the count becomes 3 + 1
        // = 4.
        QTest::newRow("stored count below records") << 3 << 10.0 << "equal" << 2 << 4;
        QTest::newRow("amount, one record") << 1 << 25.0 << "amount" << 0 << 2;
    }
    void peopleAtStart() {
        QFETCH(int, records);
        QFETCH(double, firstAmount);
        QFETCH(QString, mode);
        QFETCH(int, storedCount);
        QFETCH(int, expected);
        SplitBillLaunch l = bill(100.0);
        for (int i = 0; i < records; ++i)
            l.splitPayments.append(record(i + 1, firstAmount));
        if (!mode.isEmpty())
            l.initialSplitMode = mode;
        // A row's 0 leaves the launch's count unset, which is not the same as storing a count of
        // zero.
        if (storedCount)
            l.initialPeopleCount = storedCount;
        Engine e(l);
        QCOMPARE(e->peopleCount(), expected);
        QCOMPARE(e->splitPersons().size(), expected);
        QCOMPARE(e->paidCount(), records);
        // Taking up a split that already has shares must mark it as in progress again, before
        // anything new is paid.
        if (records)
            QCOMPARE(e.placement.splitInProgress, std::optional<bool>(true));
    }

    void peopleNeverBelowPaidPlusOne() {
        Engine e(bill(100.0, {line("A", 4, 25.0)}));
        e->updatePeopleCount(4);
        e->setSplitMode(split::kModeItems);
        // Person 4 holds two of the four units, so that dropping them later has something to give
        // back.
        e->assignItem(1, 4);
        e->assignItem(1, 4);
        e.pay(1); // person 1 owes nothing: no payment
        QCOMPARE(e->paidCount(), 0);
        e->assignItem(1, 1);
        e.pay(1);
        QCOMPARE(e->paidCount(), 1);
        // Asks for 1 while one person has paid: the count stops at 2, the paid one and one more
        // who can pay the rest.
        e->updatePeopleCount(1);
        QCOMPARE(e->peopleCount(), 2);
        // Person 4 was dropped: the units held come back to the line.
        QCOMPARE(e->splitItems().first().assignedQty, 1);
        QVERIFY(!e->canDecreasePeople());
        e->updatePeopleCount(4);
        QList<qint64> ids;
        for (const auto& p : e->splitPersons())
            ids << p.id;
        // Persons added again take the next free numbers, so the ids stay 1 to 4 without gaps and
        // go on matching the names and records built on them.
        QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(e.store.counts.last(), 4);
    }

    void fingerprint() {
        // Each line gives its fourth argument, its fifth and its quantity. The r1 part comes first
        // although r2 is first in the cart, so the order of the lines does not alter the result;
        // nor do name and price show in it.
        QCOMPARE(split::computeSplitCartItemFingerprint(
                     {line("x", 1, 1.0, "r2", "7"), line("y", 2, 1.0, "r1", "9")}),
                 QStringLiteral("r1:9:2|r2:7:1"));
        QCOMPARE(split::computeSplitCartItemFingerprint({}), QString());
    }

    void primaryCode_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        // Cash is chosen over a card share that stands before it; the card's code is the answer
        // when the card is the only entry.
        QTest::newRow("card first") << R"([{"payment_type":"windcave"},{"payment_type":"cash"}])"
                                    << "cash";
        QTest::newRow("only card") << R"([{"payment_type":"windcave"}])" << "windcave";
        QTest::newRow("first missing") << R"([{"amount":1},{"payment_type":""}])" << "";
        QTest::newRow("empty") << "[]" << "";
    }
    void primaryCode() {
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        QCOMPARE(split::resolveSplitPrimaryPaymentCode(model::Json::parse(detail.toStdString())),
                 expected);
    }

    // What the screens offer: Pay, minus and plus.
    void enabling() {
        Engine e(bill(100.0));
        QVERIFY(e->canPay(e.person(1)));
        QVERIFY(e->canDecreasePeople());
        QVERIFY(e->canIncreasePeople());
        QVERIFY(e->canChangeMode());

        // A dialog open: nothing else may start.
        e.dialog.answers.push_back(std::nullopt);
        bool seenBusy = false;
        QObject::connect(e.state.get(), &SplitBillCheckoutStateMixin::changed, [&] {
            if (e->isProcessingPayment()) {
                // Assigned afresh at each busy signal, so the last one seen during the payment
                // decides.
                seenBusy = !e->canPay(e.person(2)) && !e->canDecreasePeople() &&
                           !e->canIncreasePeople();
            }
        });
        e.pay(1);
        QVERIFY(seenBusy);
        QVERIFY(!e->isProcessingPayment());
        QCOMPARE(e->paidCount(), 0); // closed unpaid

        e->updatePeopleCount(3);
        e.pay(1);
        // The first paid share shuts the mode and the reset for good, whereas the people count may
        // still go down to the paid persons plus one.
        QVERIFY(!e->canPay(e.person(1)));
        QVERIFY(!e->canChangeMode());
        QVERIFY(!e->canReset());
        QVERIFY(e->canDecreasePeople()); // 3 people, 1 paid
        e->updatePeopleCount(2);
        QVERIFY(!e->canDecreasePeople()); // paid + 1
        QVERIFY(e->canIncreasePeople());
        e.pay(2);
        QVERIFY(!e->canIncreasePeople()); // nothing remains
    }

    // A refused placement leaves the finalizing state and offers "Place order"; a second try
    // places once more.
    void refusedPlacementCanBePlacedAgain() {
        Engine e(bill(20.0));
        // Only the first placement is answered with a refusal; the second finds no answer queued
        // and succeeds.
        e.placement.placeAnswers = {false};
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.placement.placed.size(), 1);
        QVERIFY(!e->isFinalizing());
        QVERIFY(e->canPlaceOrder());
        QVERIFY(e->canLeave());
        // The shares are taken but no order exists, so the split must still count as in progress;
        // it is cleared only by the placement that succeeds.
        QCOMPARE(e.placement.splitInProgress, std::optional<bool>(true));
        testsupport::await(e->finalizeOrder());
        QCOMPARE(e.placement.placed.size(), 2);
        QCOMPARE(e.placement.splitInProgress, std::optional<bool>(false));
        QVERIFY(e->isFinalizing()); // placed: the placement closes the screen
    }

    // A resumed split that is already paid waits for finalizeOrder: opening the screen alone must
    // send nothing.
    void resumedFullyPaidWaits() {
        SplitBillLaunch l = bill(20.0);
        l.splitPayments = {record(1, 10.0), record(2, 10.0)};
        Engine e(l);
        QVERIFY(e->isFullyPaid());
        QVERIFY(e->canPlaceOrder());
        // Two records make three persons at the start. The third owes nothing and so cannot pay.
        QVERIFY(!e->canPay(e.person(3)));
        QVERIFY(!e->hasBalanceDue());
        QCOMPARE(e.placement.placed.size(), 0);
    }

    // The money has been taken even though the write failed, so the share still lowers the rest,
    // 3000 - 1500 cents. Leaving it out would charge the customer twice; the cashier is told
    // instead.
    void shareNotStoredStillCounts() {
        Engine e(bill(30.0));
        e.store.failShares = true;
        e.pay(1);
        QCOMPARE(e->paidCount(), 1);
        QCOMPARE(e->remaining(), Cents(1500));
        QVERIFY(e->notSavedText().has_value());
        QVERIFY(e->notSavedText()->contains(QLatin1String("not saved on this device")));
    }

    void emptyCartKeyStoresNothing() {
        SplitBillLaunch l = bill(20.0);
        l.cartKey = QLatin1String("");
        Engine e(l);
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.store.shares.size(), 0);
        QVERIFY(!e->notSavedText());
        QCOMPARE(e.placement.placed.size(), 1);
    }

    void restoredAssignmentsCappedAtLineQty() {
        SplitBillLaunch l = bill(30.0, {line("A", 2, 10.0), line("B", 1, 10.0)});
        l.initialSplitMode = split::kModeItems;
        l.initialPeopleCount = 3;
        l.itemAssignments = model::Json::parse(
            R"({"1":{"1":2,"2":1},"2":{"1":2},"3":{"2":5,"9":1},"x":{"1":1}})");
        Engine e(l);
        QCOMPARE(e->splitItems()[0].assignedQty, 2);
        QCOMPARE(e->splitItems()[1].assignedQty, 1);
        QCOMPARE(e.person(1).items, (QMap<qint64, qint64>{{1, 2}, {2, 1}}));
        QVERIFY(e.person(2).items.isEmpty());
        QVERIFY(e.person(3).items.isEmpty());
    }

    void restoredAssignmentsPaidPersonFirst() {
        SplitBillLaunch l = bill(30.0, {line("A", 3, 10.0)});
        l.initialSplitMode = split::kModeItems;
        auto paid = record(2, 20.0);
        // Person 2 has paid for two of the three units, so these are set aside first, although
        // person 1 comes earlier in the map. Person 1 asked for 3 and gets the 1 left over.
        paid.items = model::SplitPaymentRecord::ItemQuantities{{1, 2}};
        l.splitPayments = {paid};
        l.itemAssignments = model::Json::parse(R"({"1":{"1":3},"2":{"1":2}})");
        Engine e(l);
        QCOMPARE(e.person(2).items.value(1), 2);
        QCOMPARE(e.person(1).items.value(1), 1);
    }

    // A table's bill read again before each share: every share is charged against the bill as
    // it stands, and the order carries that bill.
    void tableTotalMoved_data() {
        QTest::addColumn<double>("fresh");
        QTest::addColumn<QList<Cents>>("shares");
        QTest::newRow("dropped") << 15.0 << QList<Cents>{750, 750};
        QTest::newRow("rose") << 25.0 << QList<Cents>{1250, 1250};
        QTest::newRow("same") << 20.0 << QList<Cents>{1000, 1000};
    }
    void tableTotalMoved() {
        QFETCH(double, fresh);
        QFETCH(QList<Cents>, shares);
        Engine e(bill(20.0));
        e.placement.tableCart = true;
        // The launch still says 20.00. The new total is read before the first share is charged, so
        // 15.00 gives two shares of 750 cents and none of 1000.
        e.placement.freshTotal = fresh;
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.recorded(), shares);
        QCOMPARE(e.placement.placed.size(), 1);
        Cents sent = 0;
        for (const auto& entry : e.placement.placed.first())
            sent += split::roundedCents(entry["amount"].get<double>());
        // The order's shares must add up to the bill as read again, not to the one the split was
        // opened with.
        QCOMPARE(sent, split::roundedCents(fresh));
        QVERIFY(!e->paymentError());
    }

    // The bill fell below what was taken after the last share: the order is for the bill, the
    // rest given back as change from the last cash share; a bill that rose names its next step
    // (the third person, counted from the two shares, pays what is left).
    void tableTotalMovedAfterTheLastShare_data() {
        QTest::addColumn<double>("fresh");
        QTest::addColumn<int>("placed");
        QTest::addColumn<QString>("error");
        // 20.00 was taken for a bill now at 15.00: the order is sent for 1500 cents and 5.00 goes
        // back.
        QTest::newRow("dropped") << 15.0 << 1 << "";
        QTest::newRow("rose")
            << 25.0 << 0
            << "Not fully paid against current bill total ($25.00): $5.00 is left. Press Pay "
               "for the next person.";
    }
    void tableTotalMovedAfterTheLastShare() {
        QFETCH(double, fresh);
        QFETCH(int, placed);
        QFETCH(QString, error);
        SplitBillLaunch l = bill(20.0);
        l.cartKey = QStringLiteral("split-server:srv-1");
        l.splitPayments = {record(1, 10.0), record(2, 10.0)};
        Engine e(l);
        e.placement.tableCart = true;
        e.placement.freshTotal = fresh;
        testsupport::await(e->finalizeOrder());
        QCOMPARE(e.placement.placed.size(), placed);
        QCOMPARE(e->paymentError().value_or(QString()), error);
        if (placed) {
            Cents sent = 0;
            for (const auto& entry : e.placement.placed.first())
                sent += split::roundedCents(entry["amount"].get<double>());
            QCOMPARE(sent, Cents(1500));
            QVERIFY(!e.feedback.messages.isEmpty());
            QVERIFY2(e.feedback.messages.last().text.contains(QStringLiteral("Give back $5.00")),
                     qPrintable(e.feedback.messages.last().text));
        } else {
            // The step named in the error has to work: the two records left room for a third
            // person, whose due is now the missing 500 cents.
            QVERIFY(e->canPay(e.person(3)));
            QCOMPARE(e.due(3), Cents(500));
        }
    }

    // While the table's bill cannot be read again no order may go out, since its amount could be
    // out of date, and the state must not stay stuck in finalizing.
    void tableRefreshRefusedStops() {
        Engine e(bill(20.0));
        e.placement.tableCart = true;
        e.placement.refreshOk = false;
        e.pay(1);
        e.pay(2);
        QCOMPARE(e.placement.placed.size(), 0);
        QVERIFY(!e->isFinalizing());
    }

    // A resumed split whose cart total fell below what was collected is placed for the bill,
    // the rest given back as change.
    void localCollectedAboveBill() {
        // Here no table is read again: the launch itself brings 15.00 against 20.00 already
        // collected.
        SplitBillLaunch l = bill(15.0);
        l.splitPayments = {record(1, 10.0), record(2, 10.0)};
        Engine e(l);
        testsupport::await(e->finalizeOrder());
        QCOMPARE(e.placement.placed.size(), 1);
        const model::Json& sent = e.placement.placed.first();
        QCOMPARE(sent.size(), 2u);
        QCOMPARE(split::roundedCents(sent[0]["amount"].get<double>()), Cents(1000));
        // The cut falls on the last share, 1000 - 500 cents, and the first keeps its full amount,
        // so the two add up to the 15.00 bill.
        QCOMPARE(split::roundedCents(sent[1]["amount"].get<double>()), Cents(500));
        QVERIFY(!e->paymentError());
    }

    // handleBack returns true both times, so the return value does not tell the two cases apart:
    // only after a payment is the cashier told why.
    void backWhileLocked() {
        Engine e(bill(30.0));
        QVERIFY(e->handleBack());
        QCOMPARE(e.feedback.messages.size(), 0);
        e.pay(1);
        QVERIFY(e->handleBack());
        QVERIFY(e.feedback.lastMessage().startsWith(QLatin1String("A payment has already")));
    }
};

// Has to come after the class. The moc file included next is needed because a Q_OBJECT class
// defined in a .cpp file gets its meta-object code from there; without it the test does not link.
POS_TEST_CLASS(TstSplitEngine)
#include "tst_split_engine.moc"
