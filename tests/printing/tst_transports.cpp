/*
 * Checks three ways of delivering a print job: over the network, through the installed spooler and
 * over Bluetooth. Each test builds a transport, blocks on its send coroutine with QCoro::waitFor,
 * then compares the returned failure code and detail text, or the bytes that arrived at the other
 * end. The network tests talk to a FakePrinter inside the process and the spooler tests share one
 * CUPS sandbox, while the Bluetooth tests stay with cases that fail before any device is reached.
 * Tests that depend on the sandbox, or on the adapter being absent, skip themselves when the
 * machine does not fit.
 */
#include "cups_sandbox.h"
#include "fake_printer.h"
#include "printing/bluetooth_link.h"
#include "printing/bluetooth_print_transport.h"
#include "printing/network_print_transport.h"
#include "printing/printer_discovery.h"
#include "printing/usb_print_transport.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <link.h>

using printing::PrintFailure;
using printing::PrintResult;
using testsupport::FakePrinter;
using testsupport::kEndedByOurPrintTimeout;
using testsupport::kShortPrintTimeout;

namespace {

// Every byte value, ESC/POS commands included, in a job of `size` bytes.
QByteArray sampleJob(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Since 7 and 256 share no factor, 256 consecutive bytes take 256 different values: 0, 7, 14
    // and so on, with index 37 giving 259 % 256 = 3. A job shorter than 256 bytes therefore holds
    // only part of them.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// The libraries that some object loaded in this process lists as needed, which the loader maps
// before main.
QStringList neededByLoadedObjects() {
    QStringList needed;
    // The callback is a C function pointer, so the lambda captures nothing and gets the list
    // through the data argument. Names are appended without removing duplicates, so a library
    // needed by several objects appears several times.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* names = static_cast<QStringList*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(
                    info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                // The string table's address is relocated in place by some loaders, not others.
                const char* strings = nullptr;
                // Needs its own pass, because a DT_NEEDED entry holds only an offset into the
                // string table and may come before the DT_STRTAB entry that locates it.
                for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_STRTAB) {
                        // An address below the object's load base can only be an offset still to
                        // be added to that base; one at or above it is taken as already relocated.
                        const ElfW(Addr) at = entry->d_un.d_ptr;
                        strings = reinterpret_cast<const char*>(
                            at < info->dlpi_addr ? info->dlpi_addr + at : at);
                    }
                }
                if (!strings)
                    continue;
                for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_NEEDED)
                        names->append(QString::fromLocal8Bit(strings + entry->d_un.d_val));
                }
            }
            // Zero tells dl_iterate_phdr to go on to the next object; any other value would end
            // the walk early.
            return 0;
        },
        &needed);
    return needed;
}

bool spoolerLibraryLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already mapped, so asking never loads it.
    // A successful call still takes a reference, which the dlclose gives back.
    void* handle = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class NetworkTransportTest : public QObject {
    Q_OBJECT

private slots:
    void deliversEveryByteAndCloses() {
        FakePrinter printer;
        QVERIFY2(printer.isReady(), qPrintable(printer.error()));
        const QByteArray job = sampleJob(256 * 1024);

        printing::NetworkPrintTransport transport(FakePrinter::host(), printer.port(),
                                                  kShortPrintTimeout * 10);
        const PrintResult result = QCoro::waitFor(transport.send(job));
        QVERIFY2(result.ok(), qPrintable(result.detail));
        // The printer may notice the closed connection after send has returned, so the count is
        // polled. Only then are the received bytes known to be complete.
        QTRY_COMPARE(printer.closedConnections(), 1);
        QCOMPARE(printer.connections().size(), 1);
        // Comparing sizes first makes a truncated job report both lengths, where the byte
        // comparison below can only say that the two differ.
        QCOMPARE(printer.connections().first().size(), job.size());
        QVERIFY(printer.connections().first() == job);
    }

    void everyJobHasItsOwnConnection() {
        FakePrinter printer;
        QVERIFY2(printer.isReady(), qPrintable(printer.error()));
        printing::NetworkPrintTransport first(FakePrinter::host(), printer.port(),
                                              kShortPrintTimeout * 10);
        printing::NetworkPrintTransport second(FakePrinter::host(), printer.port(),
                                               kShortPrintTimeout * 10);

        // Each send is awaited before the next begins, which is why the received jobs can be
        // compared in a fixed order.
        QVERIFY(QCoro::waitFor(first.send("first job")).ok());
        QVERIFY(QCoro::waitFor(second.send("second job")).ok());
        QTRY_COMPARE(printer.closedConnections(), 2);
        QCOMPARE(printer.connections(), (QList<QByteArray>{"first job", "second job"}));
    }

    // Each row pairs a printer behaviour with the stage that must fail. The first two rows never
    // get a connection, so 64 bytes are enough; the third connects and has to fail while sending.
    void failures_data() {
        QTest::addColumn<FakePrinter::Behaviour>("behaviour");
        QTest::addColumn<qsizetype>("jobSize");
        QTest::addColumn<PrintFailure>("expected");

        QTest::newRow("refused") << FakePrinter::Behaviour::Refuse << qsizetype(64)
                                 << PrintFailure::ConnectFailed;
        QTest::newRow("never answers the connection")
            << FakePrinter::Behaviour::NeverAccept << qsizetype(64) << PrintFailure::ConnectFailed;
        // More than the system's send and receive buffers together can hold.
        QTest::newRow("connects, never reads a large job")
            << FakePrinter::Behaviour::Silent << qsizetype(64 * 1024 * 1024)
            << PrintFailure::SendFailed;
    }

    void failures() {
        QFETCH(FakePrinter::Behaviour, behaviour);
        QFETCH(qsizetype, jobSize);
        QFETCH(PrintFailure, expected);

        FakePrinter printer(behaviour);
        QVERIFY2(printer.isReady(), qPrintable(printer.error()));
        printing::NetworkPrintTransport transport(FakePrinter::host(), printer.port(),
                                                  kShortPrintTimeout);
        QElapsedTimer clock;
        clock.start();
        // The job is built after the clock starts, so filling the 64 MiB of the largest row counts
        // towards the elapsed time checked below.
        const PrintResult result = QCoro::waitFor(transport.send(sampleJob(jobSize)));
        QCOMPARE(result.failure, expected);
        QVERIFY(!result.detail.isEmpty());
        // Ended by our time-out, not by the system's minutes-long retries.
        QVERIFY2(clock.elapsed() < kEndedByOurPrintTimeout.count(), qPrintable(result.detail));
    }

    void noHost() {
        // The host is two spaces rather than an empty string, so a blank host has to count as no
        // address too.
        printing::NetworkPrintTransport transport(QStringLiteral("  "), 9100, kShortPrintTimeout);
        QCOMPARE(QCoro::waitFor(transport.send("x")).failure, PrintFailure::NoAddress);
    }
};

class UsbTransportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests of this class. A sandbox that cannot start is only remembered
    // here, so the tests that need it skip with its reason while the library test still runs.
    void initTestCase() {
        m_sandbox = std::make_unique<CupsSandbox>();
        m_ready = m_sandbox->start();
    }

    void cleanupTestCase() { m_sandbox.reset(); }

    // A start maps no spooler library: the first listing (or print) opens it.
    void spoolerLibraryOpensOnFirstUse() {
        // The needed lists are read rather than the set of mapped libraries, because they show
        // what was linked in: a libcups opened by dlopen earlier in the process would not by
        // itself appear there.
        const QStringList needed = neededByLoadedObjects();
        // The program itself and Qt's libraries at least.
        QVERIFY(needed.contains(QStringLiteral("libc.so.6")));
        const QStringList spooler = needed.filter(QStringLiteral("libcups"));
        QVERIFY2(spooler.isEmpty(), qPrintable(spooler.join(QLatin1Char(' '))));
        // The names are ignored; the call matters only because it has to open the library. It
        // works without the sandbox, so this test has no skip.
        printing::installedPrinterNames();
        QVERIFY(spoolerLibraryLoaded());
    }

    void rawJobReachesTheInstalledPrinter() {
        if (!m_ready)
            QSKIP(qPrintable(m_sandbox->whyNot()));
        const QByteArray job = sampleJob(4096);
        printing::UsbPrintTransport transport(CupsSandbox::queueName());
        const PrintResult result = QCoro::waitFor(transport.send(job));
        QVERIFY2(result.ok(), qPrintable(result.detail));

        QFile output(m_sandbox->outputPath());
        // A successful send does not mean the spooler has already written its output, so the file
        // gets up to 15 seconds to appear.
        QTRY_VERIFY_WITH_TIMEOUT(output.exists(), 15000);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QVERIFY(output.readAll() == job); // unchanged: no filter touched the bytes
    }

    void unknownPrinter_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("not installed") << "NoSuchPrinter";
        // An empty name must not fall through to the default printer.
        QTest::newRow("empty") << "";
    }

    void unknownPrinter() {
        QFETCH(QString, name);
        if (!m_ready)
            QSKIP(qPrintable(m_sandbox->whyNot()));
        printing::UsbPrintTransport transport(name);
        const PrintResult result = QCoro::waitFor(transport.send("x"));
        QCOMPARE(result.failure, PrintFailure::PrinterNotFound);
    }

private:
    // Shared by the tests of the class and released in cleanupTestCase, so the sandbox ends before
    // the test object does.
    std::unique_ptr<CupsSandbox> m_sandbox;
    bool m_ready = false;
};

class BluetoothTransportTest : public QObject {
    Q_OBJECT

private slots:
    void unusableAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<PrintFailure>("expected");
        QTest::newRow("none") << "" << PrintFailure::NoAddress;
        QTest::newRow("blank") << "   " << PrintFailure::NoAddress;
        // This test has no skip for a missing adapter, so a malformed address must give
        // ConnectFailed on such a machine as well, not NoAdapter.
        QTest::newRow("not a device address") << "printer.local" << PrintFailure::ConnectFailed;
    }

    void unusableAddress() {
        QFETCH(QString, address);
        QFETCH(PrintFailure, expected);
        printing::BluetoothPrintTransport transport(address, kShortPrintTimeout);
        QCOMPARE(QCoro::waitFor(transport.send("x")).failure, expected);
    }

    void noAdapterIsAFailureNotACrash() {
        // With an adapter present the job would go on to try the device. The address is well
        // formed, so the missing adapter is what has to stop it.
        if (printing::bluetoothLinks().hasAdapter())
            QSKIP("this computer has a Bluetooth adapter");
        printing::BluetoothPrintTransport transport(QStringLiteral("00:11:22:33:44:55"),
                                                    kShortPrintTimeout);
        QCOMPARE(QCoro::waitFor(transport.send("x")).failure, PrintFailure::NoAdapter);
    }

    // Qt's Bluetooth support is a module that the first Bluetooth job loads. One that cannot be
    // loaded fails the job, naming why, and never the program; a job without an address fails as
    // ever, before any module.
    void unloadableModule_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("address");
        QTest::addColumn<PrintFailure>("expected");
        QTest::addColumn<QString>("reason");
        const QString missing = m_dir.filePath(QStringLiteral("missing.so"));
        const QString junk = m_dir.filePath(QStringLiteral("junk.so"));
        // A real Qt plugin that loads without error, so the refusal has to come from checking what
        // kind of module it is.
        const QString other = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                              QStringLiteral("/platforms/libqoffscreen.so");
        const QString device = QStringLiteral("00:11:22:33:44:55");
        QTest::newRow("missing") << missing << device << PrintFailure::Unsupported
                                 << missing + ": no such file";
        // In Qt's own words, which name the file.
        QTest::newRow("not a library")
            << junk << device << PrintFailure::Unsupported << "'" + junk + "'";
        QTest::newRow("another kind of module")
            << other << device << PrintFailure::Unsupported << other + ": not a Bluetooth module";
        QTest::newRow("missing, no address")
            << missing << "" << PrintFailure::NoAddress << QStringLiteral("no address");
    }
    void unloadableModule() {
        QFETCH(QString, module);
        QFETCH(QString, address);
        QFETCH(PrintFailure, expected);
        QFETCH(QString, reason);
        QFile junk(m_dir.filePath(QStringLiteral("junk.so")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        // Checks the setup before the transport runs: the missing file must be absent, and the
        // other two must exist. An installation without the offscreen plugin fails here, not with
        // a misleading reason later.
        QCOMPARE(QFile::exists(module), !module.endsWith(QLatin1String("missing.so")));

        printing::BluetoothPrintTransport transport(address, kShortPrintTimeout, std::nullopt,
                                                    module);
        const PrintResult result = QCoro::waitFor(transport.send("x"));
        QCOMPARE(result.failure, expected);
        QVERIFY2(result.detail.contains(reason), qPrintable(result.detail));
        // Only module failures carry this wrapper, with the reason inside the brackets, as in "the
        // Bluetooth module could not be loaded (<path>/missing.so: no such file)". The row without
        // an address skips the check.
        if (expected == PrintFailure::Unsupported) {
            QVERIFY2(result.detail.startsWith(
                         QStringLiteral("the Bluetooth module could not be loaded (")) &&
                         result.detail.endsWith(QLatin1Char(')')),
                     qPrintable(result.detail));
        }
    }

private:
    // Created with the test object, so the paths put into the data rows are still valid when the
    // rows run. The directory is removed with the object.
    QTemporaryDir m_dir;
};

POS_TEST_CLASS(NetworkTransportTest)
POS_TEST_CLASS(UsbTransportTest)
POS_TEST_CLASS(BluetoothTransportTest)
#include "tst_transports.moc"
