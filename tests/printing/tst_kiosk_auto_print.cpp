#include "await_task.h"
#include "escpos_decoder.h"
#include "order_samples.h"
#include "printing_fixture.h"
#include "test_registry.h"

#include "providers/kiosk/kiosk_auto_printer.h"

#include <QTest>

namespace {

// Kiosk order ids are remembered for the life of the process: each case takes new ones.
QString freshKioskId() {
    static int next = 7000;
    return QStringLiteral("K") + QString::number(++next);
}

model::OrderDataModel kioskOrder(const QString& id) {
    model::OrderDataModel order = printtest::sampleOrder(QStringLiteral("N-") + id);
    order.orderData->orderId = id;
    return order;
}

// The kiosk's printers over the printing fixture: the names chosen in the setup and the user's
// saved printers are the test's.
struct KioskPrintFixture : printtest::PrintingFixture {
    QStringList selected;
    QList<model::PrinterDataModel> saved;
    QObject screen;
    KioskAutoPrinter printer{provider, sources()};

    KioskAutoPrintSources sources() {
        return {.selectedPrinters = [this] { return selected; },
                .userDetails = [this] { return printtest::userNow(user); },
                .savedPrinters =
                    [this](const QString& posUserId) {
                        return posUserId == user.posUserId ? saved
                                                           : QList<model::PrinterDataModel>{};
                    }};
    }
    QStringList ordersOn(const QString& name) {
        QStringList numbers;
        for (const QByteArray& job : fake(name).connections())
            for (const QString& line : escpos::EscPosDecoder::lines(job))
                if (line.startsWith(QStringLiteral("Order: ")))
                    numbers.append(line.mid(7));
        return numbers;
    }
};

} // namespace

class KioskAutoPrintTest : public QObject {
    Q_OBJECT
private slots:
    // Two printers chosen, the first one not listening: the second still prints the order once,
    // and stays the selected printer.
    void closedPrinterDoesNotStopTheNext() {
        KioskPrintFixture f;
        f.saved = {f.addPrinter(QStringLiteral("Closed"), testsupport::FakePrinter::Behaviour::Refuse),
                   f.addPrinter(QStringLiteral("Counter"))};
        f.selected = {QStringLiteral("Closed"), QStringLiteral("Counter")};
        const QString id = freshKioskId();
        testsupport::await(f.printer.autoPrintKioskOrder(&f.screen, kioskOrder(id)));
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QCOMPARE(f.ordersOn(QStringLiteral("Counter")), QStringList{QStringLiteral("N-") + id});
        QVERIFY(f.fake(QStringLiteral("Closed")).connections().isEmpty());
        QCOMPARE(f.provider.selectedPrinter()->deviceName, QStringLiteral("Counter"));
    }

    // The same order reaching the printer twice prints once.
    void anOrderPrintsOnce() {
        KioskPrintFixture f;
        f.saved = {f.addPrinter(QStringLiteral("Counter"))};
        f.selected = {QStringLiteral("Counter")};
        const QString id = freshKioskId();
        auto first = f.printer.autoPrintKioskOrder(&f.screen, kioskOrder(id));
        auto second = f.printer.autoPrintKioskOrder(&f.screen, kioskOrder(id));
        testsupport::await(std::move(first));
        testsupport::await(std::move(second));
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QTest::qWait(100);
        QCOMPARE(f.fake(QStringLiteral("Counter")).connections().size(), 1);
    }

    // A chosen name no saved printer has any more is skipped; the saved order is the print order.
    void deletedPrinterIsSkipped() {
        KioskPrintFixture f;
        f.saved = {f.addPrinter(QStringLiteral("Kitchen")), f.addPrinter(QStringLiteral("Counter"))};
        f.selected = {QStringLiteral("Counter"), QStringLiteral("Gone"), QStringLiteral("Kitchen")};
        const QString id = freshKioskId();
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[KioskAutoPrint] order ") + id +
                                                   QStringLiteral(": 3 printer(s) selected, 2 "
                                                                  "found among saved printers")));
        testsupport::await(f.printer.autoPrintKioskOrder(&f.screen, kioskOrder(id)));
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QTRY_COMPARE(f.fake(QStringLiteral("Kitchen")).closedConnections(), 1);
        // Kitchen comes first among the saved printers, so Counter is served last.
        QCOMPARE(f.provider.selectedPrinter()->deviceName, QStringLiteral("Counter"));
    }

    // Nothing chosen in the setup: nothing prints and the log says why.
    void noneSelectedPrintsNothing() {
        KioskPrintFixture f;
        f.saved = {f.addPrinter(QStringLiteral("Counter"))};
        const QString id = freshKioskId();
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[KioskAutoPrint] order ") + id +
                                                   QStringLiteral(": no printers selected in "
                                                                  "Kiosk Setup")));
        testsupport::await(f.printer.autoPrintKioskOrder(&f.screen, kioskOrder(id)));
        QTest::qWait(100);
        QVERIFY(f.fake(QStringLiteral("Counter")).connections().isEmpty());
    }
};

POS_TEST_CLASS(KioskAutoPrintTest)
#include "tst_kiosk_auto_print.moc"
