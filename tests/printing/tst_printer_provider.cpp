/*
 * Tests of PrinterProvider::printEscPos, from the selected printer to the bytes that arrive and
 * the feedback a person gets. Network jobs go over real TCP to a fake printer, USB and Bluetooth
 * jobs go to a scripted transport that keeps the bytes, and the last test uses the provider's own
 * transport with a sandboxed spooler. The test first registers ports, results or gates under a
 * printer name, then selects a printer of that name and starts the job. The provider's factory
 * looks these up by name and records each target it is asked for. RecordingFeedback collects
 * messages, sounds and overlay calls, which the tests compare with the outcome.
 */
#include "cups_sandbox.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "printing/network_print_transport.h"
#include "providers/printer/printer_provider.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTest>

using model::MyPrinterType;
using model::PrinterDataModel;
using printing::PrintFailure;
using printing::PrintResult;
using printing::PrintTarget;
using testsupport::FakePrinter;
using testsupport::kEndedByOurPrintTimeout;
using testsupport::kShortPrintTimeout;
using testsupport::RecordingFeedback;


namespace {


// fromHex skips the blanks, so they only group the bytes: three for the feed, five line feeds (0a)
// and three for the cut, 11 in all.
const QByteArray kFeedAndCut = QByteArray::fromHex("1b6402 0a0a0a0a0a 1d5630");
// The same trailer without its first three bytes, so 8 bytes long.
const QByteArray kCutOnly = QByteArray::fromHex("0a0a0a0a0a 1d5630");

// Holds a job inside its transport until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Remembers the opening, because a signal reaches only those already waiting: a job that
    // arrives after open() reads this and goes straight through.
    bool isOpen = false;
    void open() {
        // Set before the signal, so a job that starts while opened() is being delivered does not
        // wait for an emission that has already happened.
        isOpen = true;
        emit opened();
    }
signals:
    void opened();
};

// Stands in for a USB or Bluetooth printer: keeps the bytes and answers as told.
class ScriptedTransport : public printing::PrintTransport {
public:
    // The sink and the gate are borrowed, not owned, and must outlive the send. A null gate means
    // the job is never held.
    ScriptedTransport(QList<QByteArray>* sink, PrintResult result, Gate* gate)
        : m_sink(sink)
        , m_result(std::move(result))
        , m_gate(gate) {}

    // The bytes come by value, so the coroutine keeps its own copy while it is suspended at the
    // gate.
    QCoro::Task<PrintResult> send(QByteArray bytes) override {
        if (m_gate && !m_gate->isOpen)
            co_await qCoro(m_gate, &Gate::opened);
        // Runs only after the gate is open, and also when the scripted result is a failure: the
        // sink shows what was handed over, not what succeeded.
        m_sink->append(bytes);
        co_return m_result;
    }

private:
    QList<QByteArray>* m_sink;
    PrintResult m_result;
    Gate* m_gate;
};

// The provider's road to the printers under test: network printers are reached over real TCP
// on 127.0.0.1 (the fake printer's port in place of 9100, a short time-out in place of 5 s);
// USB and Bluetooth printers get a scripted transport per device name.
struct TestPrinters {
    // One entry for each call of the factory, in order. Its size therefore tells whether the
    // provider got as far as asking for a transport.
    QList<PrintTarget> targets;
    QHash<QString, quint16> ports;
    // A name without an entry yields a default PrintResult, which the tests rely on as a
    // successful send.
    QHash<QString, PrintResult> results;
    QHash<QString, QList<QByteArray>> received;
    // A name without an entry yields a null pointer, so its jobs run without waiting.
    QHash<QString, Gate*> gates;

    // The returned function holds a pointer to this object. The tests declare TestPrinters before
    // the provider so that it is destroyed after it, and it must not be moved or copied in
    // between.
    printing::PrintTransportFactory factory() {
        return [this](const PrintTarget& target) -> std::unique_ptr<printing::PrintTransport> {
            // Recorded before anything is replaced, so a test still sees the port and time-out the
            // provider asked for, although the transport below is built with others.
            targets.append(target);
            if (target.kind == printing::TransportKind::Network)
                return std::make_unique<printing::NetworkPrintTransport>(
                    target.address, ports.value(target.printerName), kShortPrintTimeout);
            return std::make_unique<ScriptedTransport>(&received[target.printerName],
                                                       results.value(target.printerName),
                                                       gates.value(target.printerName));
        };
    }
};

PrinterDataModel printerOf(MyPrinterType kind, const QString& name, const QString& address) {
    PrinterDataModel printer;
    printer.deviceName = name;
    printer.typePrinter = kind;
    // A null address leaves the field unset, while a blank one such as two spaces is stored. The
    // failure rows need both cases.
    if (!address.isNull())
        printer.address = address;
    return printer;
}

// Builds a small job whose last command is the drawer pulse, so whatever the provider appends
// comes after it. Tests pass both the bytes and the generator itself to printEscPos.
printing::EscPosGenerator layout(const QString& title) {
    printing::EscPosGenerator job(printing::PaperSize::mm80, QStringLiteral("default"));
    job.codeTable(QStringLiteral("CP1252"));
    job.text(title, printing::TextStyle{.bold = true, .align = printing::Align::Center});
    job.drawerPulse();
    return job;
}

// Looks through all messages, not just the last: a job that first reported success and then
// failure would otherwise pass the failure tests.
bool sawGreen(const RecordingFeedback& feedback) {
    for (const auto& message : feedback.messages) {
        if (message.text == PrinterProvider::kSentMessage)
            return true;
    }
    return false;
}

} // namespace

class PrinterProviderTest : public QObject {
    Q_OBJECT

private slots:
    void noPrinterSelected() {
        RecordingFeedback feedback;
        TestPrinters printers;
        PrinterProvider provider(feedback, printers.factory());
        const auto job = layout(QStringLiteral("Order 1"));

        // waitFor runs the event loop until the task has ended, so the checks below see the final
        // state.
        QCoro::waitFor(provider.printEscPos(job.bytes(), job));

        QCOMPARE(feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QCOMPARE(feedback.lastMessage(), PrinterProvider::kNoPrinterMessage);
        QCOMPARE(feedback.messages.last().color, feedback::kDefaultRed);
        // With no printer selected the job ends early: the overlay never appears and no transport
        // is asked for.
        QCOMPARE(feedback.overlayShows, 0);
        QVERIFY(printers.targets.isEmpty());
    }

    // Qt Test runs the function of the same name once for each row. The trailer depends on the
    // kind alone: 11 extra bytes for network and USB, 8 for Bluetooth.
    void sentWithTheTrailerOfItsKind_data() {
        QTest::addColumn<MyPrinterType>("kind");
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("network: feed 2, then cut") << MyPrinterType::network << kFeedAndCut;
        QTest::newRow("usb: feed 2, then cut") << MyPrinterType::usb << kFeedAndCut;
        QTest::newRow("bluetooth: cut only") << MyPrinterType::bluetooth << kCutOnly;
    }

    void sentWithTheTrailerOfItsKind() {
        QFETCH(MyPrinterType, kind);
        QFETCH(QByteArray, trailer);

        RecordingFeedback feedback;
        TestPrinters printers;
        FakePrinter network;
        QVERIFY2(network.isReady(), qPrintable(network.error()));
        printers.ports.insert(QStringLiteral("Kitchen"), network.port());
        PrinterProvider provider(feedback, printers.factory());
        // The blanks around the address are deliberate input: the network row must still connect.
        // The USB row passes a null address, so that field stays unset.
        provider.setSelectedPrinter(
            printerOf(kind, QStringLiteral("Kitchen"),
                      kind == MyPrinterType::usb ? QString() : QStringLiteral(" 127.0.0.1 ")));
        const auto job = layout(QStringLiteral("Table 4"));

        QCoro::waitFor(provider.printEscPos(job.bytes(), job));

        QByteArray received;
        if (kind == MyPrinterType::network) {
            // The print task can end before the fake printer has noticed the close, so this
            // retries. Only after the close is the received data known to be complete.
            QTRY_COMPARE(network.closedConnections(), 1);
            received = network.connections().first();
        } else {
            // Exactly one send: the layout and its trailer must arrive together, not as two jobs.
            QCOMPARE(printers.received.value(QStringLiteral("Kitchen")).size(), 1);
            received = printers.received.value(QStringLiteral("Kitchen")).first();
        }
        // Compared as spaced hex so that a mismatch can be read in the test output.
        QCOMPARE(received.toHex(' '), (job.bytes() + trailer).toHex(' '));
        // The cut comes after the drawer pulse.
        QVERIFY(received.indexOf(QByteArray::fromHex("1b7030")) < received.indexOf("\x1dV0"));

        QCOMPARE(feedback.lastMessage(), PrinterProvider::kSentMessage);
        QCOMPARE(feedback.messages.last().color, feedback::kSuccessGreen);
        QVERIFY(feedback.sounds.isEmpty());
        QCOMPARE(feedback.overlayShows, 1);
        QCOMPARE(feedback.overlayHides, 1);
        QCOMPARE(provider.runningJobs(), 0);
    }

    void networkJobsUsePort9100AndFiveSeconds() {
        RecordingFeedback feedback;
        TestPrinters printers;
        FakePrinter network;
        QVERIFY2(network.isReady(), qPrintable(network.error()));
        printers.ports.insert(QStringLiteral("Bar"), network.port());
        PrinterProvider provider(feedback, printers.factory());
        auto printer =
            printerOf(MyPrinterType::network, QStringLiteral("Bar"), QStringLiteral("127.0.0.1"));
        // A saved port that differs from 9100 shows that the provider does not take it over into
        // the target.
        printer.port = QStringLiteral("1234");
        provider.setSelectedPrinter(printer);
        const auto job = layout(QStringLiteral("Bar"));

        QCoro::waitFor(provider.printEscPos(job.bytes(), job));

        QCOMPARE(printers.targets.size(), 1);
        // These are the values the provider put into the target. The connection itself used the
        // fake printer's port and the short time-out, which the factory substituted.
        QCOMPARE(printers.targets.first().port, quint16(9100));
        QCOMPARE(printers.targets.first().connectTimeout, std::chrono::milliseconds(5000));
        QCOMPARE(printers.targets.first().address, QStringLiteral("127.0.0.1"));
    }

    // A refused port, a listener that never completes the connection and a printer that stops
    // reading all end in the red message within the time-out, never in the green one.
    void networkFailures_data() {
        QTest::addColumn<FakePrinter::Behaviour>("behaviour");
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<QString>("message");

        // The message tells how far the job came: with no connection it is the network message,
        // while a connection that stalls during the transfer gives the send message.
        QTest::newRow("refused") << FakePrinter::Behaviour::Refuse << qsizetype(0)
                                 << PrinterProvider::kNetworkFailedMessage;
        QTest::newRow("silent listener") << FakePrinter::Behaviour::NeverAccept << qsizetype(0)
                                         << PrinterProvider::kNetworkFailedMessage;
        // 64 * 1024 * 1024 is 67,108,864 bytes. A small job could fit into the socket buffers and
        // look sent although the printer reads nothing; one this large has to stall.
        QTest::newRow("stops reading a large job")
            << FakePrinter::Behaviour::Silent << qsizetype(64 * 1024 * 1024)
            << PrinterProvider::kSendFailedMessage;
    }

    void networkFailures() {
        QFETCH(FakePrinter::Behaviour, behaviour);
        QFETCH(qsizetype, padding);
        QFETCH(QString, message);

        RecordingFeedback feedback;
        TestPrinters printers;
        FakePrinter network(behaviour);
        QVERIFY2(network.isReady(), qPrintable(network.error()));
        printers.ports.insert(QStringLiteral("Front"), network.port());
        PrinterProvider provider(feedback, printers.factory());
        provider.setSelectedPrinter(printerOf(MyPrinterType::network, QStringLiteral("Front"),
                                              QStringLiteral("127.0.0.1")));
        const auto job = layout(QStringLiteral("Order 7"));
        // A padding of 0 adds nothing, so the first two rows send the plain layout.
        const QByteArray bytes = job.bytes() + QByteArray(padding, 'x');

        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(provider.printEscPos(bytes, job));

        // The red message alone would not prove the time-out works, since a connection given up
        // much later by the system would end in red as well.
        QVERIFY(clock.elapsed() < kEndedByOurPrintTimeout.count());
        QCOMPARE(feedback.lastMessage(), message);
        QCOMPARE(feedback.messages.last().color, feedback::kDefaultRed);
        QCOMPARE(feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QVERIFY(!sawGreen(feedback));
        QVERIFY(!feedback.overlayVisible);
        QCOMPARE(feedback.overlayHides, 1);
        // This holds for the large job too, because that printer does not read what it is sent.
        QVERIFY(network.allBytes().isEmpty());
    }

    // Rows with transportAsked false must fail on the address alone, before the factory is called.
    // Their failure value is None because no transport exists to return it.
    void failuresGiveTheRedMessageOfTheirKind_data() {
        QTest::addColumn<MyPrinterType>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<PrintFailure>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transportAsked");

        QTest::newRow("bluetooth without an address")
            << MyPrinterType::bluetooth << QString() << PrintFailure::None
            << PrinterProvider::kBluetoothFailedMessage << false;
        QTest::newRow("bluetooth with a blank address")
            << MyPrinterType::bluetooth << QStringLiteral("  ") << PrintFailure::None
            << PrinterProvider::kBluetoothFailedMessage << false;
        QTest::newRow("bluetooth not paired")
            << MyPrinterType::bluetooth << QStringLiteral("00:11:22:33:44:55")
            << PrintFailure::ConnectFailed << PrinterProvider::kBluetoothFailedMessage << true;
        QTest::newRow("no Bluetooth adapter")
            << MyPrinterType::bluetooth << QStringLiteral("00:11:22:33:44:55")
            << PrintFailure::NoAdapter << PrinterProvider::kBluetoothFailedMessage << true;
        QTest::newRow("bluetooth module missing")
            << MyPrinterType::bluetooth << QStringLiteral("00:11:22:33:44:55")
            << PrintFailure::Unsupported << PrinterProvider::kBluetoothFailedMessage << true;
        QTest::newRow("network printer without an address")
            << MyPrinterType::network << QString() << PrintFailure::None
            << PrinterProvider::kNetworkNoAddressMessage << false;
        // USB needs no address: the printer is found by its device name, so a null address still
        // leads to a transport.
        QTest::newRow("usb printer not installed")
            << MyPrinterType::usb << QString() << PrintFailure::PrinterNotFound
            << PrinterProvider::kUsbFailedMessage << true;
        QTest::newRow("usb spooler refuses the job")
            << MyPrinterType::usb << QString() << PrintFailure::ConnectFailed
            << PrinterProvider::kUsbFailedMessage << true;
        // Once sending itself fails, the kind no longer matters: USB and Bluetooth share one
        // message, unlike their connection failures.
        QTest::newRow("usb send fails")
            << MyPrinterType::usb << QString() << PrintFailure::SendFailed
            << PrinterProvider::kSendFailedMessage << true;
        QTest::newRow("bluetooth send fails")
            << MyPrinterType::bluetooth << QStringLiteral("00:11:22:33:44:55")
            << PrintFailure::SendFailed << PrinterProvider::kSendFailedMessage << true;
    }

    void failuresGiveTheRedMessageOfTheirKind() {
        QFETCH(MyPrinterType, kind);
        QFETCH(QString, address);
        QFETCH(PrintFailure, failure);
        QFETCH(QString, message);
        QFETCH(bool, transportAsked);

        RecordingFeedback feedback;
        TestPrinters printers;
        // Registered in every row under the name used below. Where the address is missing or blank
        // it is never read.
        printers.results.insert(QStringLiteral("P"),
                                PrintResult::failed(failure, QStringLiteral("scripted")));
        PrinterProvider provider(feedback, printers.factory());
        provider.setSelectedPrinter(printerOf(kind, QStringLiteral("P"), address));
        const auto job = layout(QStringLiteral("Order 9"));

        QCoro::waitFor(provider.printEscPos(job.bytes(), job));

        QCOMPARE(printers.targets.size(), transportAsked ? 1 : 0);
        QCOMPARE(feedback.lastMessage(), message);
        QCOMPARE(feedback.messages.last().color, feedback::kDefaultRed);
        QCOMPARE(feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QVERIFY(!sawGreen(feedback));
        QVERIFY(!feedback.overlayVisible);
        QCOMPARE(provider.runningJobs(), 0);
    }

    // Two jobs started one after the other without waiting: each reaches the printer that was
    // selected when it started, with exactly its own bytes.
    void concurrentJobsReachTheirOwnPrinters() {
        RecordingFeedback feedback;
        TestPrinters printers;
        FakePrinter kitchen;
        FakePrinter bar;
        QVERIFY(kitchen.isReady() && bar.isReady());
        printers.ports.insert(QStringLiteral("Kitchen"), kitchen.port());
        printers.ports.insert(QStringLiteral("Bar"), bar.port());
        PrinterProvider provider(feedback, printers.factory());
        const auto kitchenJob = layout(QStringLiteral("Kitchen docket"));
        const auto barJob = layout(QStringLiteral("Bar docket"));

        provider.setSelectedPrinter(printerOf(MyPrinterType::network, QStringLiteral("Kitchen"),
                                              QStringLiteral("127.0.0.1")));
        // The task starts running when it is called, not when it is awaited, so this job has to
        // take its printer before the selection changes on the next line.
        auto first = provider.printEscPos(kitchenJob.bytes(), kitchenJob);
        provider.setSelectedPrinter(
            printerOf(MyPrinterType::network, QStringLiteral("Bar"), QStringLiteral("127.0.0.1")));
        auto second = provider.printEscPos(barJob.bytes(), barJob);
        // Both jobs count as running before either has been waited for.
        QCOMPARE(provider.runningJobs(), 2);
        // Waiting for the first also drives the second, since both use the same event loop. The
        // order of these two waits does not matter.
        QCoro::waitFor(first);
        QCoro::waitFor(second);

        QTRY_COMPARE(kitchen.closedConnections(), 1);
        QTRY_COMPARE(bar.closedConnections(), 1);
        // Comparing the whole list covers three things at once: a single connection, no bytes from
        // the other job, and the trailer at the end.
        QCOMPARE(kitchen.connections(), QList<QByteArray>{kitchenJob.bytes() + kFeedAndCut});
        QCOMPARE(bar.connections(), QList<QByteArray>{barJob.bytes() + kFeedAndCut});
        QCOMPARE(decodedLines(kitchen.allBytes()).first(), QStringLiteral("Kitchen docket"));
        // Two overlapping jobs share one show and one hide.
        QCOMPARE(feedback.overlayShows, 1);
        QCOMPARE(feedback.overlayHides, 1);
        QCOMPARE(provider.runningJobs(), 0);
    }

    // One overlay for all jobs: it goes only when the last running job has ended.
    void overlayStaysUntilTheLastJobEnds() {
        RecordingFeedback feedback;
        TestPrinters printers;
        Gate gate;
        // Must be in place before the job starts, because the factory reads the gate when it
        // builds the transport. "Fast" has none and is not held.
        printers.gates.insert(QStringLiteral("Slow"), &gate);
        PrinterProvider provider(feedback, printers.factory());
        const auto job = layout(QStringLiteral("Order 3"));

        provider.setSelectedPrinter(printerOf(MyPrinterType::usb, QStringLiteral("Slow"), {}));
        auto slow = provider.printEscPos(job.bytes(), job);
        provider.setSelectedPrinter(printerOf(MyPrinterType::usb, QStringLiteral("Fast"), {}));
        // Runs from start to end while the first job is still waiting at its gate.
        QCoro::waitFor(provider.printEscPos(job.bytes(), job));

        QCOMPARE(feedback.lastMessage(), PrinterProvider::kSentMessage);
        QVERIFY(feedback.overlayVisible);
        // The fast job has reported success, but one job remains, so the overlay may not be hidden
        // yet.
        QCOMPARE(feedback.overlayHides, 0);
        QCOMPARE(provider.runningJobs(), 1);

        gate.open();
        QCoro::waitFor(slow);
        QVERIFY(!feedback.overlayVisible);
        QCOMPARE(feedback.overlayShows, 1);
        QCOMPARE(feedback.overlayHides, 1);
        QCOMPARE(provider.runningJobs(), 0);
    }

    // A person who dismisses the overlay by force gets it back for the next job, and the running
    // job does not hide an overlay that is no longer there.
    void overlayDismissedByForce() {
        RecordingFeedback feedback;
        TestPrinters printers;
        Gate gate;
        printers.gates.insert(QStringLiteral("Slow"), &gate);
        PrinterProvider provider(feedback, printers.factory());
        const auto job = layout(QStringLiteral("Order 5"));

        provider.setSelectedPrinter(printerOf(MyPrinterType::usb, QStringLiteral("Slow"), {}));
        auto slow = provider.printEscPos(job.bytes(), job);
        // Happens while the job is held at the gate, so the overlay is gone before the job ends.
        feedback.forceDismissOverlay();
        gate.open();
        QCoro::waitFor(slow);
        QCOMPARE(feedback.overlayHides, 0);

        provider.setSelectedPrinter(printerOf(MyPrinterType::usb, QStringLiteral("Fast"), {}));
        QCoro::waitFor(provider.printEscPos(job.bytes(), job));
        // The first job shows the overlay (1) and hides nothing after the forced dismissal; the
        // second shows it again (2) and hides it (1).
        QCOMPARE(feedback.overlayShows, 2);
        QCOMPARE(feedback.overlayHides, 1);
    }

    // The whole road to an installed printer: the system's spooler hands the job to the printer
    // unchanged, followed by the feed and the cut.
    void usbJobThroughTheSpooler() {
        CupsSandbox sandbox;
        // Where the sandbox cannot start, the test is skipped with the reason instead of failing.
        if (!sandbox.start())
            QSKIP(qPrintable(sandbox.whyNot()));
        RecordingFeedback feedback;
        // No factory is passed, so the provider builds its own transport and the job takes the
        // real route.
        PrinterProvider provider(feedback);
        provider.setSelectedPrinter(printerOf(MyPrinterType::usb, CupsSandbox::queueName(), {}));
        const auto job = layout(QStringLiteral("Café"));

        QCoro::waitFor(provider.printEscPos(job.bytes(), job));
        QCOMPARE(feedback.lastMessage(), PrinterProvider::kSentMessage);

        QFile output(sandbox.outputPath());
        // The green message means only that the spooler took the job. The output file appears
        // later, so it is polled for up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(output.exists(), 15000);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QCOMPARE(output.readAll().toHex(' '), (job.bytes() + kFeedAndCut).toHex(' '));
    }

private:
    // Kept out of the private slots, since Qt Test would otherwise treat it as a test function.
    static QStringList decodedLines(const QByteArray& bytes) {
        return testsupport::EscPosDecoder::lines(bytes);
    }
};

// The .moc include below is needed because classes with Q_OBJECT are defined in this .cpp; without
// it their signals and slots would not link.
POS_TEST_CLASS(PrinterProviderTest)
#include "tst_printer_provider.moc"
