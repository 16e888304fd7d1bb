// A split's odd cents stay where they were shown: whoever pays first, each person pays, and is
// recorded paying, the share the screen showed them before anybody paid.

#include "split_doubles.h"

#include "all_pairs.h"
#include "await_task.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include <QTest>

#include <memory>

using namespace splittest;
using split::SplitBillCheckoutStateMixin;
using testsupport::PairCase;

namespace {

struct CentsSplit {
    MemoryStore store;
    ScriptedDialog dialog;
    RecordingPlacement placement;
    testsupport::RecordingFeedback feedback;
    std::unique_ptr<SplitBillCheckoutStateMixin> state;

    CentsSplit(double total, int people, const QString& kind) {
        split::SplitBillLaunch launch;
        launch.billTotal = total;
        launch.cartKey = QStringLiteral("cart-cents");
        // One line a person, of unequal menu values, so that their bill shares round apart.
        for (int i = 0; i < people; ++i)
            launch.items.append(line(QStringLiteral("Dish %1").arg(i + 1), 1, 7.0 + i * 3.35));
        state = std::make_unique<SplitBillCheckoutStateMixin>(std::move(launch), &store, &placement,
                                                              &dialog, &feedback);
        state->initSplitCheckout();
        state->updatePeopleCount(people);
        if (kind == QLatin1String("by items")) {
            state->setSplitMode(split::kModeItems);
            for (int i = 1; i <= people; ++i)
                state->assignItem(i, i);
        } else if (kind == QLatin1String("by amounts")) {
            state->setSplitMode(split::kModeAmount);
            const split::Cents bill = state->billTotal();
            // Everybody but the last types a third of an even share; the last owes the rest.
            for (int i = 1; i < people; ++i)
                state->onPersonAmountChanged(i, bill / (people * 3) + i);
        }
    }
    split::Cents due(qint64 id) const { return state->getDueAmount(*state->person(id)); }
};

// The order the persons pay in: the first named by the row, the others in list order.
QList<qint64> payingOrder(int people, const QString& first) {
    qint64 start = 1;
    if (first == QLatin1String("the last person"))
        start = people;
    else if (first == QLatin1String("a middle person"))
        start = (people + 1) / 2;
    QList<qint64> order{start};
    for (qint64 id = 1; id <= people; ++id)
        if (id != start)
            order.append(id);
    return order;
}

} // namespace

class SplitCentsTest : public QObject {
    Q_OBJECT
private slots:
    void shownIsPaid_data() {
        testsupport::pairRows(
            {{"persons", {"2", "3", "4", "7"}},
             {"share kind", {"equal", "by items", "by amounts"}},
             {"pays first", {"the first person", "the last person", "a middle person"}},
             {"bill", {"100.00", "10.01", "35.99"}},
             {"method", {"cash", "card"}}});
    }
    void shownIsPaid() {
        QFETCH(PairCase, row);
        const int people = row["persons"].toInt();
        CentsSplit s(row["bill"].toDouble(), people, row["share kind"]);
        QMap<qint64, split::Cents> shown;
        split::Cents sum = 0;
        for (qint64 id = 1; id <= people; ++id) {
            shown[id] = s.due(id);
            sum += shown[id];
        }
        QCOMPARE(sum, s.state->billTotal());
        const QString code = row.is("method", "card") ? split::kCardCode : QStringLiteral("cash");
        for (const qint64 id : payingOrder(people, row["pays first"])) {
            // Nobody's share moved while the others paid theirs.
            for (qint64 other = 1; other <= people; ++other)
                if (!s.state->person(other)->paid)
                    QVERIFY2(s.due(other) == shown[other],
                             qPrintable(QStringLiteral("Person %1 was shown %2, now %3")
                                            .arg(other)
                                            .arg(split::centsText(shown[other]),
                                                 split::centsText(s.due(other)))));
            if (code == split::kCardCode)
                s.dialog.answers.push_back(split::SplitShareDialog::Paid{-1, code});
            testsupport::await(s.state->payPerson(id));
            QVERIFY2(s.state->person(id)->paid, qPrintable(QStringLiteral("Person %1").arg(id)));
            QCOMPARE(split::roundedCents(s.state->splitPayments().last().amount), shown[id]);
            QCOMPARE(s.dialog.dues.last(), shown[id]);
        }
        // The sale finishes with the shares adding up to the bill.
        QCOMPARE(s.state->totalPaid(), s.state->billTotal());
        QCOMPARE(s.placement.placed.size(), 1);
    }
};

POS_TEST_CLASS(SplitCentsTest)
#include "tst_split_cents.moc"
