#include "kiosk_order_bench.h"
#include "test_registry.h"

#include "providers/kiosk/kiosk_auto_printer.h"

#include <QUuid>

using kiosktest::PrinterBank;

namespace {

model::OrderDataModel paidOrder(const QString& id) {
    model::OrderDataModel order = cardtest::CardFixture::placedOrder(id);
    order.orderData->orderId = id;
    return order;
}

bool logged(const QString& text) {
    for (const QString& line : cardtest::LogCapture::lines())
        if (line.contains(text))
            return true;
    return false;
}

} // namespace

// The paid kiosk order on the printers chosen in the kiosk setup, once per order id.
class TestKioskAutoPrint : public QObject {
    Q_OBJECT
private slots:
    void printsOncePerOrder_data() {
        QTest::addColumn<QStringList>("saved");    // "!" before a name: a printer that is off
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<int>>("jobs");      // per saved printer
        QTest::addColumn<QString>("log");
        QTest::newRow("one of two off: the other prints")
            << QStringList{"!Bar", "Counter"} << QStringList{"Bar", "Counter"} << QList<int>{0, 1}
            << ": 2 printer(s) selected, 2 found among saved printers";
        QTest::newRow("deleted printer skipped")
            << QStringList{"Counter"} << QStringList{"Gone", "Counter"} << QList<int>{1}
            << ": 2 printer(s) selected, 1 found among saved printers";
        QTest::newRow("none remains") << QStringList{"Counter"} << QStringList{"Gone"}
                                      << QList<int>{0}
                                      << ": 1 printer(s) selected, 0 found among saved printers";
        QTest::newRow("none selected") << QStringList{"Counter"} << QStringList{} << QList<int>{0}
                                       << ": no printers selected in Kiosk Setup";
    }
    void printsOncePerOrder() {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, selected);
        QFETCH(QList<int>, jobs);
        QFETCH(QString, log);
        carttest::CartFixture f;
        platform::PreferenceStore::instance().reload();
        PrinterBank bank;
        QStringList names;
        for (QString name : saved) {
            const bool off = name.startsWith(QLatin1Char('!'));
            name.remove(QLatin1Char('!'));
            names << name;
            bank.add(name, off ? testsupport::FakePrinter::Behaviour::Refuse
                               : testsupport::FakePrinter::Behaviour::Accept);
        }
        KioskModeStore::setSelectedKioskPrinters(selected);
        cardtest::LogCapture capture;
        QObject screen;
        KioskAutoPrinter printer(*bank.printer);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        testsupport::await(printer.autoPrintKioskOrder(&screen, paidOrder(id)));
        for (int i = 0; i < names.size(); ++i)
            if (jobs[i] > 0)
                QTRY_COMPARE(bank.jobs(names[i]), jobs[i]);
        QVERIFY2(logged(QStringLiteral("[KioskAutoPrint] order ") + id + log),
                 qPrintable(cardtest::LogCapture::lines().join(QLatin1Char('\n'))));
        // The same order again, even from another screen: nothing more.
        QObject other;
        testsupport::await(printer.autoPrintKioskOrder(&other, paidOrder(id)));
        QTest::qWait(200);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(bank.jobs(names[i]), jobs[i]);
        // The kiosk prints before a guest: no printer's news, good or bad, reaches the screen.
        QStringList told;
        for (const testsupport::RecordingFeedback::Message& message : bank.feedback.messages)
            told << message.text;
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
        QVERIFY(!bank.feedback.sounds.contains(feedback::Sound::Failure));
        QCOMPARE(bank.feedback.overlayShows, 0);
    }
};

POS_TEST_CLASS(TestKioskAutoPrint)
#include "tst_kiosk_auto_print.moc"
