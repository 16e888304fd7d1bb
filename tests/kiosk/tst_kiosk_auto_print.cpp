#include "kiosk_order_bench.h"
#include "test_registry.h"

#include "all_pairs.h"
#include "data/printer_settings_store.h"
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
        testsupport::pairRows(
            {{"printers",
              {"one of two off: the other prints", "deleted printer skipped", "none remains",
               "none selected"}},
             // What the printer is set to print: a kitchen docket goes by its own way.
             {"mode", {"receipt", "kitchen docket", "docket first, receipt second"}}});
    }
    void printsOncePerOrder() {
        QFETCH(testsupport::PairCase, row);
        QStringList saved; // "!" before a name: a printer that is off
        QStringList selected;
        QList<int> jobs; // per saved printer
        QString log;
        const QString printers = row["printers"];
        if (printers == QLatin1String("one of two off: the other prints")) {
            saved = {"!Bar", "Counter"};
            selected = {"Bar", "Counter"};
            jobs = {0, 1};
            log = ": 2 printer(s) selected, 2 found among saved printers";
        } else if (printers == QLatin1String("deleted printer skipped")) {
            saved = {"Counter"};
            selected = {"Gone", "Counter"};
            jobs = {1};
            log = ": 2 printer(s) selected, 1 found among saved printers";
        } else if (printers == QLatin1String("none remains")) {
            saved = {"Counter"};
            selected = {"Gone"};
            jobs = {0};
            log = ": 1 printer(s) selected, 0 found among saved printers";
        } else {
            saved = {"Counter"};
            jobs = {0};
            log = ": no printers selected in Kiosk Setup";
        }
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
            const bool docket =
                row.is("mode", "kitchen docket") ||
                (row.is("mode", "docket first, receipt second") && names.size() == 1);
            // Saved for every row: a row before may have left another mode.
            model::PrinterSoftSettings soft;
            soft.printFormat =
                docket ? model::PrinterSoftSettings::kKitchenDocket : QStringLiteral("receipt");
            // The bench's provider reads its settings without a signed-in user.
            for (const QString& user : {QString(), QStringLiteral("u-3")})
                PrinterSettingsStore::instance().save(user, name, soft);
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
