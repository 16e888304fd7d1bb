/*
 * Runs a ReceiptPrintJob against fake printers and scripted screens, then checks which printers
 * were used, what was printed and what the screens were asked to do. makeJob connects the job's
 * services to a Screens record, which both scripts the printer chooser and collects what the job
 * sends. A test sets up its printers, and the placed order where paper is expected, before it
 * calls run. Printing may finish after run does, so the tests wait for a printer's connection to
 * close before they look at its bytes.
 */
#include "checkout_fixture.h"
#include "order_samples.h"

#include "providers/checkout/receipt_print_job.h"
#include "test_registry.h"

#include <QTest>

using namespace checkout;
using checkouttest::CheckoutFixture;
using testsupport::await;

namespace {

// The screens' side of a print job: what it was asked to show and to choose from.
struct Screens {
    // The job's callbacks write to this record by reference, so it must outlive the job that uses
    // it.
    QStringList messages;
    QList<model::PrinterDataModel> offered;
    int successClosed = 0;
    // What the chooser does once open: prints on these printers, then presses its Close.
    QList<int> pick;
    bool pressClose = true;
};

// Everything but the record is taken by value: a coroutine copies such parameters into its own
// frame, so they stay valid while it is suspended. Screens is a plain pointer and has to live
// until the task is done.
QCoro::Task<void> chooseAsScripted(Screens* screens, ReceiptPrintJob::PrintOnPrinter print,
                                   QList<model::PrinterDataModel> printers,
                                   std::function<void()> onClose) {
    screens->offered = printers;
    for (int index : screens->pick) {
        const model::PrinterDataModel chosen = printers.at(index);
        // Waiting for each print before the next keeps them in the order of pick.
        co_await print(chosen);
    }
    // onClose may be an empty std::function, and calling one of those throws.
    if (screens->pressClose && onClose)
        onClose();
}

// A chooser that stays open until *release.
QCoro::Task<void> openUntil(const bool* release) {
    // Each sleep hands control back to the event loop, which lets the test go on and set the flag.
    while (!*release)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

ReceiptPrintJob makeJob(CheckoutFixture& f, Screens& screens,
                        QList<model::PrinterDataModel> saved) {
    ReceiptPrintJob::Services services;
    services.posUserId = [] { return QStringLiteral("42"); };
    // Only user "42" has printers, so a job that asked with another id would find none and the
    // printing tests would fail.
    services.savedPrinters = [saved](const QString& user) {
        return user == QLatin1String("42") ? saved : QList<model::PrinterDataModel>{};
    };
    services.showMessage = [&screens](const QString& text) { screens.messages << text; };
    services.closeSuccessDialog = [&screens] { ++screens.successClosed; };
    services.choosePrinter = [&screens](ReceiptPrintJob::PrintOnPrinter print,
                                        QList<model::PrinterDataModel> printers,
                                        std::function<void()> onClose) {
        return chooseAsScripted(&screens, std::move(print), std::move(printers),
                                std::move(onClose));
    };
    return ReceiptPrintJob(f.feedback(), *f.order, f.printing.provider, std::move(services));
}

model::OnlineCartItem namedLine(const QString& name) {
    return printtest::cartLine(QStringLiteral("r1"), name, 1, 0);
}

} // namespace

class ReceiptPrintJobTest : public QObject {
    Q_OBJECT
private slots:
    void noPrinter() {
        CheckoutFixture f;
        Screens screens;
        ReceiptPrintJob job = makeJob(f, screens, {});
        // The run counts as done although nothing was printed; false is what a refused run
        // returns, as oneRunAtATime shows.
        QVERIFY(await(job.run(false)));
        QCOMPARE(screens.messages, QStringList{ReceiptPrintJob::kNoSavedPrinters});
        QVERIFY(!f.printing.provider.selectedPrinter());
        // The button sound comes before anything else the job plays.
        QCOMPARE(f.feedback().sounds.first(), feedback::Sound::Button);
    }

    // One printer: it becomes the selected one and takes the placed order's receipt.
    void onePrinter() {
        CheckoutFixture f;
        Screens screens;
        const model::PrinterDataModel counter = f.printing.addPrinter(QStringLiteral("Counter"));
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        ReceiptPrintJob job = makeJob(f, screens, {counter});
        QVERIFY(await(job.run(false)));
        QCOMPARE(f.printing.provider.selectedPrinter()->deviceName, "Counter");
        // The bytes are complete only when the connection has closed. QTRY_COMPARE keeps the event
        // loop going while it waits.
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QVERIFY(f.printing.fake(QStringLiteral("Counter")).allBytes().contains("A-101"));
        // With a single printer there is nothing to choose: the chooser stays shut and the success
        // dialog is left alone.
        QVERIFY(screens.offered.isEmpty());
        QCOMPARE(screens.successClosed, 0);
    }

    // Three printers: the chooser lists them, prints on two, and its Close also closes the
    // success dialog.
    void threePrinters() {
        CheckoutFixture f;
        Screens screens;
        // These are positions in the saved list: 0 is Counter and 2 is Kitchen, so Bar must stay
        // unused.
        screens.pick = {0, 2};
        QList<model::PrinterDataModel> saved;
        for (const char* name : {"Counter", "Bar", "Kitchen"})
            saved << f.printing.addPrinter(QString::fromLatin1(name));
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        ReceiptPrintJob job = makeJob(f, screens, saved);
        QVERIFY(await(job.run(false)));
        QCOMPARE(screens.offered.size(), 3);
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Kitchen")).closedConnections(), 1);
        QCOMPARE(f.printing.fake(QStringLiteral("Bar")).connections().size(), 0);
        // The scripted Close runs onClose once, after both prints, and that must reach
        // closeSuccessDialog exactly once.
        QCOMPARE(screens.successClosed, 1);
    }

    // A second Print while the first still runs does nothing.
    void oneRunAtATime() {
        CheckoutFixture f;
        // Two printers are needed: with one the job would print straight away and never open the
        // chooser that holds it.
        QList<model::PrinterDataModel> saved{f.printing.addPrinter(QStringLiteral("Counter")),
                                             f.printing.addPrinter(QStringLiteral("Bar"))};
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        // The chooser stays open until the test lets it go.
        bool release = false;
        int opened = 0;
        // Built by hand since makeJob's chooser cannot be held open. The lambda uses release and
        // opened by reference, so both are declared before the job.
        ReceiptPrintJob held(f.feedback(), *f.order, f.printing.provider,
                             {.posUserId = [] { return QStringLiteral("42"); },
                              .savedPrinters = [saved](const QString&) { return saved; },
                              .choosePrinter =
                                  [&](ReceiptPrintJob::PrintOnPrinter,
                                      QList<model::PrinterDataModel>, std::function<void()>) {
                                      ++opened;
                                      return openUntil(&release);
                                  }});
        auto first = held.run(false);
        // Wait until the first run has reached the chooser; only then is it certain to be in
        // progress for the checks that follow.
        QTRY_COMPARE(opened, 1);
        QVERIFY(held.isRunning());
        // The refused run returns false at once, and the chooser is not opened again.
        QCOMPARE(await(held.run(false)), false);
        QCOMPARE(opened, 1);
        release = true;
        // The task can only be moved, not copied, so it is handed over to await.
        QVERIFY(await(std::move(first)));
        QVERIFY(!held.isRunning());
        // release is still true, so this chooser closes immediately. The run succeeds and opens it
        // a second time, which shows that the end of the first run freed the job.
        QVERIFY(await(held.run(false)));
        QCOMPARE(opened, 2);
    }

    // A phone order saved before payment prints its docket: from the saved cart while it exists,
    // else from the copies the placement kept; a paid phone order prints the receipt.
    void phoneDocket_data() {
        QTest::addColumn<bool>("isLocalOrder");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QByteArray>("notPrinted");
        QTest::newRow("saved cart")
            << true << true << QByteArray("Saved Latte") << QByteArray("Copied Mocha");
        QTest::newRow("saved cart gone")
            << true << false << QByteArray("Copied Mocha") << QByteArray("Saved Latte");
        QTest::newRow("paid phone order")
            << false << true << QByteArray("A-101") << QByteArray("Saved Latte");
    }
    // Each source carries its own mark: "Saved Latte" in the saved cart, "Copied Mocha" in the
    // copies and "A-101" in the placed order. Copies and placed order are set up for every row, so
    // the mark on paper tells which source was chosen.
    void phoneDocket() {
        QFETCH(bool, isLocalOrder);
        QFETCH(bool, snapshot);
        QFETCH(QByteArray, printed);
        QFETCH(QByteArray, notPrinted);
        CheckoutFixture f;
        Screens screens;
        const model::PrinterDataModel counter = f.printing.addPrinter(QStringLiteral("Counter"));
        if (snapshot) {
            model::CartHeaderSnapshot header;
            // Must be the same id as the one given to setLastPhoneCart below, or the saved cart
            // would not be found.
            header.localCartId = QStringLiteral("phone-7");
            header.isPhoneOrder = true;
            header.currency = QStringLiteral("$");
            model::CartItem line;
            line.categoryId = QStringLiteral("3");
            line.itemId = QStringLiteral("9");
            line.itemName = QStringLiteral("Saved Latte");
            line.price = QStringLiteral("4.5|Regular|1");
            line.qty = QStringLiteral("2.0");
            line.localCartId = header.localCartId;
            line.localLineId = QStringLiteral("l-1");
            QList<model::CartItem> lines{line};
            LocalDatabase::saveCartSnapshot(header, lines);
        }
        OrderProviderTestAccess::setPhoneOrder(*f.order, true);
        OrderProviderTestAccess::setLastPhoneCart(*f.order, QStringLiteral("phone-7"));
        OrderProviderTestAccess::setCopies(*f.order, {namedLine(QStringLiteral("Copied Mocha"))},
                                           {}, printtest::phoneDetails());
        OrderProviderTestAccess::setPlaced(*f.order, printtest::sampleOrder());
        ReceiptPrintJob job = makeJob(f, screens, {counter});
        // The argument alone separates the first row from the third: with the same saved cart,
        // true prints the docket and false the receipt.
        QVERIFY(await(job.run(isLocalOrder)));
        testsupport::FakePrinter& fake = f.printing.fake(QStringLiteral("Counter"));
        // Exactly one connection: the docket and the receipt must not both be printed.
        QTRY_COMPARE(fake.closedConnections(), 1);
        QVERIFY(fake.allBytes().contains(printed));
        QVERIFY(!fake.allBytes().contains(notPrinted));
    }
};

POS_TEST_CLASS(ReceiptPrintJobTest)
#include "tst_receipt_print_job.moc"
