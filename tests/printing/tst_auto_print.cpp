#include "await_task.h"
#include "escpos_decoder.h"
#include "order_samples.h"
#include "printing_fixture.h"
#include "test_registry.h"

#include "providers/printer/auto_print.h"

#include <QCoroTimer>
#include <QSet>
#include <QTest>

using escpos::EscPosDecoder;

namespace {

// The ids are remembered for the life of the process, so every test takes new ones.
QString freshId() {
    static int next = 9000;
    return QString::number(++next);
}

// Automatic printing over the printing fixture: the user's saved printers and their settings
// are the test's, and the order loader counts its loads, can be slow and can fail.
struct AutoPrintFixture : printtest::PrintingFixture {
    QList<model::PrinterDataModel> saved;
    int loads = 0;
    QHash<QString, int> delayMs;
    QSet<QString> failing;
    QObject screen;
    AutoPrint autoPrint{provider, loader(), sources()};

    AutoPrintOrderLoader loader() {
        return [this](QString id) { return load(this, std::move(id)); };
    }
    static QCoro::Task<std::optional<model::OrderDataModel>> load(AutoPrintFixture* f, QString id) {
        ++f->loads;
        if (const int delay = f->delayMs.value(id); delay > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        if (f->failing.contains(id))
            co_return std::nullopt;
        co_return printtest::sampleOrder(QStringLiteral("N-") + id);
    }
    AutoPrintSources sources() {
        return {.userDetails = [this] { return printtest::userNow(user); },
                .savedPrinters =
                    [this](const QString& posUserId) {
                        return posUserId == user.posUserId ? saved
                                                           : QList<model::PrinterDataModel>{};
                    },
                .softSettings =
                    [this](const QString&, const QString& deviceName) {
                        return softSettings.value(deviceName);
                    }};
    }
    void addSaved(const QString& name, bool onNew, bool onAccepted) {
        saved.append(addPrinter(name));
        softSettings[name].autoPrint = onNew;
        softSettings[name].autoPrintAfterAccepted = onAccepted;
    }
    // The order number on each receipt the printer received.
    QStringList ordersOn(const QString& name) {
        QStringList numbers;
        for (const QByteArray& job : fake(name).connections())
            for (const QString& line : EscPosDecoder::lines(job))
                if (line.startsWith(QStringLiteral("Order: ")))
                    numbers.append(line.mid(7));
        numbers.sort();
        return numbers;
    }
};

} // namespace

class AutoPrintTest : public QObject {
    Q_OBJECT
private slots:
    // One id reported by two polls prints once; accepting it prints again, on the printers set
    // for accepted orders; accepting it twice prints once.
    void onceAsNewOnceOnAcceptance() {
        AutoPrintFixture f;
        f.addSaved(QStringLiteral("Counter"), true, true);
        f.addSaved(QStringLiteral("Bar"), false, false);
        const QPointer<QObject> context(&f.screen);
        const QString id = freshId();

        auto first = f.autoPrint.autoPrintNewOrder(context, id);
        auto second = f.autoPrint.autoPrintNewOrder(context, id);
        testsupport::await(std::move(first));
        testsupport::await(std::move(second));
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QCOMPARE(f.loads, 1);

        testsupport::await(f.autoPrint.autoPrintAfterAccepted(context, id));
        testsupport::await(f.autoPrint.autoPrintAfterAccepted(context, id));
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 2);
        QCOMPARE(f.loads, 2);
        QTest::qWait(100);
        QCOMPARE(f.fake(QStringLiteral("Counter")).connections().size(), 2);
        QVERIFY(f.fake(QStringLiteral("Bar")).connections().isEmpty());
        QCOMPARE(f.ordersOn(QStringLiteral("Counter")), QStringList({"N-" + id, "N-" + id}));
    }

    // Two new orders started together, each loaded slowly, on two printers: each printer gets
    // one copy of each order, and the last printer stays selected.
    void concurrentRunsKeepTheirOwnOrder() {
        AutoPrintFixture f;
        f.addSaved(QStringLiteral("Counter"), true, false);
        f.addSaved(QStringLiteral("Kitchen"), true, false);
        const QPointer<QObject> context(&f.screen);
        const QString a = freshId();
        const QString b = freshId();
        // B loads while A's first receipt waits for the section switches: without its own
        // order and printer, A would print B's order or on B's printer.
        f.delayMs[a] = 100;
        f.delayMs[b] = 130;
        f.switches->delayMs = 100;

        auto runA = f.autoPrint.autoPrintNewOrder(context, a);
        auto runB = f.autoPrint.autoPrintNewOrder(context, b);
        testsupport::await(std::move(runA));
        testsupport::await(std::move(runB));

        for (const QString& name : {QStringLiteral("Counter"), QStringLiteral("Kitchen")}) {
            QTRY_COMPARE(f.fake(name).closedConnections(), 2);
            QCOMPARE(f.ordersOn(name), QStringList({"N-" + a, "N-" + b}));
        }
        QCOMPARE(f.provider.selectedPrinter()->deviceName, QStringLiteral("Kitchen"));
    }

    // Runs that stop before loading, and a failed load, which blocks the id for good.
    void runsThatPrintNothing_data() {
        QTest::addColumn<int>("situation");
        QTest::addColumn<int>("loads");
        QTest::newRow("no saved printers") << 0 << 0;
        QTest::newRow("no matching printer") << 1 << 0;
        QTest::newRow("screen gone") << 2 << 0;
        QTest::newRow("load fails, then the network is back") << 3 << 1;
    }
    void runsThatPrintNothing() {
        QFETCH(int, situation);
        QFETCH(int, loads);
        AutoPrintFixture f;
        const QString id = freshId();
        if (situation != 0)
            f.addSaved(QStringLiteral("Counter"), situation != 1, true);
        auto screen = std::make_unique<QObject>();
        const QPointer<QObject> context(situation == 2 ? screen.get() : &f.screen);
        if (situation == 2)
            screen.reset();
        if (situation == 3)
            f.failing.insert(id);

        testsupport::await(f.autoPrint.autoPrintNewOrder(context, id));
        f.failing.clear();
        testsupport::await(f.autoPrint.autoPrintNewOrder(context, id));

        QCOMPARE(f.loads, loads);
        QTest::qWait(100);
        if (situation != 0)
            QVERIFY(f.fake(QStringLiteral("Counter")).connections().isEmpty());
    }
};

POS_TEST_CLASS(AutoPrintTest)
#include "tst_auto_print.moc"
