/*
 * Pins the debouncer's contract with the event loop running: a burst collapses to its last action,
 * the object can be reused after firing, and an action may schedule another one from inside
 * itself.
 */
#include "test_registry.h"
#include "utils/debouncer.h"

#include <QTest>

using namespace std::chrono_literals;

class TestDebouncer : public QObject {
    Q_OBJECT
private slots:
    void burstRunsOnlyTheLastAction() {
        Debouncer debouncer;
        QCOMPARE(debouncer.delay(), 300ms);
        QStringList ran;
        // No event loop turns between the calls, so no earlier action can have fired.
        debouncer.run([&] { ran << "first"; });
        debouncer.run([&] { ran << "second"; });
        debouncer.run([&] { ran << "third"; });
        QTRY_COMPARE(ran, QStringList{"third"});
        // Waits past the 300 ms default delay once more, so a late run of "first" or "second"
        // would show up as an extra entry.
        QTest::qWait(400);
        QCOMPARE(ran, QStringList{"third"});
        QVERIFY(!debouncer.isPending());
    }

    void runsAgainAfterFiring() {
        Debouncer debouncer(20ms);
        int runs = 0;
        debouncer.run([&] { ++runs; });
        QTRY_COMPARE(runs, 1);
        debouncer.run([&] { ++runs; });
        QVERIFY(debouncer.isPending());
        QTRY_COMPARE(runs, 2);
    }

    void actionMayDebounceAgain() {
        Debouncer debouncer(20ms);
        QStringList ran;
        debouncer.run([&] {
            ran << "outer";
            debouncer.run([&] { ran << "inner"; });
        });
        QTRY_COMPARE(ran, (QStringList{"outer", "inner"}));
    }
};

POS_TEST_CLASS(TestDebouncer)
#include "tst_debouncer.moc"
