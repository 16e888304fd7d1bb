/*
 * Checks printer setup from typed host text to saved printer. Two table-driven classes cover the
 * pure rules: which host strings are accepted, and when two printer records count as one. The
 * other two classes drive the provider held by a PrinterFixture, built anew in each test that uses
 * it, so stored rows, selection and feedback messages start fresh. Discovery tests swap in a fake
 * whose answers can be held back, which lets a test place a kind change or a stop between question
 * and answer. One discovery test instead asks a sandboxed print scheduler and is skipped if that
 * cannot start.
 */
#include "cups_sandbox.h"
#include "printer_fixture.h"
#include "test_registry.h"

#include "printing/printer_discovery.h"
#include "printing/printer_host.h"

#include <QCoroSignal>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using model::MyPrinterType;
using model::PrinterDataModel;
using printertest::await;
using printertest::PrinterFixture;


namespace {

// Stands in for the operating system's printer list: answers each kind with its names once the
// test releases that kind.
class HeldDiscovery : public QObject, public printing::PrinterDiscovery {
    Q_OBJECT
public:
    // A kind without an entry answers with an empty list, as QHash::value() returns a default
    // QStringList.
    QHash<printing::TransportKind, QStringList> names;
    // Must be filled before the scan starts: discover() suspends only if it finds its kind in
    // here.
    QSet<printing::TransportKind> held;
    // Counted on entry, before any waiting, so a held call is included.
    int asked = 0;

    // The kind is removed before the signal goes out. In the other order a waiter resumed by the
    // emit would still find its kind held and wait again, with no further signal to wake it.
    void release(printing::TransportKind kind) {
        held.remove(kind);
        emit released();
    }

    // The wait is a loop because released() does not say which kind was freed: freeing Usb also
    // wakes a waiter for a held Network, which has to check again and go back to waiting. The
    // names are looked up after the wait, so changes made while the call was held are part of the
    // answer.
    QCoro::Task<QStringList> discover(printing::TransportKind kind) override {
        ++asked;
        while (held.contains(kind))
            co_await qCoro(this, &HeldDiscovery::released);
        co_return names.value(kind);
    }

signals:
    void released();
};

// Keeps absent and empty apart: opt(nullptr) is nullopt, while opt("") is an optional that holds
// an empty string.
std::optional<QString> opt(const char* text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

class PrinterHostTest : public QObject {
    Q_OBJECT
private slots:
    // Refusal is marked by a null QString rather than an empty one, since host() branches on
    // isNull(). A row whose stored value was written as "" would be taken for an accepted, empty
    // host.
    void host_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // null: refused
        QTest::newRow("IPv4") << "192.168.1.50"
                              << "192.168.1.50";
        QTest::newRow("host name") << "printer.local"
                                   << "printer.local";
        QTest::newRow("IPv6") << "fe80::1"
                              << "fe80::1";
        QTest::newRow("blanks around") << " 10.0.0.5 "
                                       << "10.0.0.5";
        QTest::newRow("single label") << "kitchen-printer"
                                      << "kitchen-printer";
        QTest::newRow("scheme") << "http://10.0.0.5" << QString();
        QTest::newRow("port") << "10.0.0.5:9100" << QString();
        QTest::newRow("blank inside") << "bad host" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("blanks only") << "   " << QString();
        QTest::newRow("path") << "printer.local/ipp" << QString();
        QTest::newRow("bracketed IPv6") << "[fe80::1]" << QString();
        // Digits and dots are also legal host name characters, so this row makes sure that a
        // broken IPv4 address does not slip through as a name.
        QTest::newRow("number out of range") << "999.1.1.1" << QString();
        QTest::newRow("shorthand IPv4") << "10.1" << QString();
        QTest::newRow("empty label") << "printer..local" << QString();
        QTest::newRow("leading dash") << "-printer" << QString();
    }
    void host() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const printing::PrinterHostCheck check = printing::checkPrinterHost(typed);
        if (stored.isNull()) {
            QVERIFY(!check.host.has_value());
            // Only the start of the message is fixed, so the wording of the reason can change
            // without breaking the rows.
            QVERIFY2(check.error.startsWith(QStringLiteral("Host or IP address")),
                     qPrintable(check.error));
        } else {
            QCOMPARE(check.host, std::optional<QString>(stored));
            QCOMPARE(check.error, QString());
        }
    }
};

class SamePrinterTest : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order of the addColumn calls and must have exactly the column's
    // type, which is why optional columns go through opt(). In most rows a single field decides
    // the result.
    void same_data() {
        QTest::addColumn<MyPrinterType>("kindA");
        QTest::addColumn<MyPrinterType>("kindB");
        QTest::addColumn<QString>("nameB");
        QTest::addColumn<std::optional<QString>>("addressA");
        QTest::addColumn<std::optional<QString>>("addressB");
        QTest::addColumn<std::optional<QString>>("vendorB");
        QTest::addColumn<std::optional<QString>>("productB");
        QTest::addColumn<bool>("same");
        const auto n = MyPrinterType::network;
        const auto u = MyPrinterType::usb;
        const auto b = MyPrinterType::bluetooth;
        // A's vendor and product ids are "v1" and "p1"; its name is "Bar".
        QTest::newRow("network, same address") << n << n << "Bar" << opt("10.0.0.5")
                                               << opt("10.0.0.5") << opt("v9") << opt("p9") << true;
        // The ids match A's here, so the address alone has to make the two differ.
        QTest::newRow("network, other address")
            << n << n << "Bar" << opt("10.0.0.5") << opt("10.0.0.6") << opt("v1") << opt("p1")
            << false;
        // Two absent addresses count as equal.
        QTest::newRow("network, both without address")
            << n << n << "Bar" << opt(nullptr) << opt(nullptr) << opt("v1") << opt("p1") << true;
        QTest::newRow("network, empty against absent")
            << n << n << "Bar" << opt("") << opt(nullptr) << opt("v1") << opt("p1") << false;
        // Bluetooth follows the address just as network does: v2 and p2 differ from A's ids
        // without effect.
        QTest::newRow("bluetooth, same address")
            << b << b << "Bar" << opt("AA:BB") << opt("AA:BB") << opt("v2") << opt("p2") << true;
        // For usb the ids decide, and the addresses "x" and "y" are ignored.
        QTest::newRow("usb, same ids, other address")
            << u << u << "Bar" << opt("x") << opt("y") << opt("v1") << opt("p1") << true;
        QTest::newRow("usb, other product")
            << u << u << "Bar" << opt(nullptr) << opt(nullptr) << opt("v1") << opt("p2") << false;
        QTest::newRow("usb, vendor absent on one")
            << u << u << "Bar" << opt(nullptr) << opt(nullptr) << opt(nullptr) << opt("p1")
            << false;
        // The trailing blank is deliberate: names are compared exactly, without trimming.
        QTest::newRow("other name") << n << n << "Bar " << opt("10.0.0.5") << opt("10.0.0.5")
                                    << opt("v1") << opt("p1") << false;
        // Both kinds are matched by address and all else is equal, so only the kind can separate
        // them.
        QTest::newRow("other kind") << n << b << "Bar" << opt("10.0.0.5") << opt("10.0.0.5")
                                    << opt("v1") << opt("p1") << false;
    }
    void same() {
        QFETCH(MyPrinterType, kindA);
        QFETCH(MyPrinterType, kindB);
        QFETCH(QString, nameB);
        QFETCH(std::optional<QString>, addressA);
        QFETCH(std::optional<QString>, addressB);
        QFETCH(std::optional<QString>, vendorB);
        QFETCH(std::optional<QString>, productB);
        QFETCH(bool, same);
        PrinterDataModel a;
        a.deviceName = QStringLiteral("Bar");
        a.typePrinter = kindA;
        a.address = addressA;
        a.vendorId = QStringLiteral("v1");
        a.productId = QStringLiteral("p1");
        PrinterDataModel b;
        b.deviceName = nameB;
        b.typePrinter = kindB;
        b.address = addressB;
        b.vendorId = vendorB;
        b.productId = productB;
        QCOMPARE(PrinterProvider::isSamePrinter(a, b), same);
        // The relation has to be symmetric. Swapping the arguments also puts the absent address or
        // vendor on the other side.
        QCOMPARE(PrinterProvider::isSamePrinter(b, a), same);
    }
};

class PrinterDiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    // The kind choice empties the list and the selection and looks again.
    void kindChangeClearsListAndSelection() {
        PrinterFixture f;
        // Shared ownership lets the test go on changing and reading the fake after handing it to
        // the provider.
        auto discovery = std::make_shared<HeldDiscovery>();
        discovery->names[printing::TransportKind::Usb] = {QStringLiteral("Front desk"),
                                                          QStringLiteral("Kitchen USB")};
        f.printers->setDiscovery(discovery);
        f.printers->changePrinterType(MyPrinterType::usb);
        // The scan may finish after changePrinterType() returns, so this polls while events run.
        QTRY_COMPARE(f.printers->devices().size(), 2);
        QCOMPARE(f.printers->devices().at(1).deviceName, QStringLiteral("Kitchen USB"));
        QCOMPARE(f.printers->devices().at(1).typePrinter, MyPrinterType::usb);
        // Flag and selection are set first so that the clearing checked below is a visible change.
        f.printers->setIsBle(true);
        f.printers->setSelectedPrinter(f.printers->devices().first());

        f.printers->changePrinterType(MyPrinterType::network);
        // Checked without waiting: the clearing must be done by the time changePrinterType()
        // returns.
        QVERIFY(f.printers->devices().isEmpty());
        QVERIFY(!f.printers->selectedPrinter().has_value());
        QVERIFY(!f.printers->isBle());
        QCOMPARE(f.printers->defaultPrinterType(), MyPrinterType::network);
        // One question per kind change; setDiscovery() must not start a scan of its own.
        QCOMPARE(discovery->asked, 2);
    }

    // A discovery that answers after a newer one started (or after the page closed) adds
    // nothing.
    void lateDevicesOfAnEarlierScanAreDropped_data() {
        QTest::addColumn<bool>("stopInsteadOfRescan");
        QTest::newRow("kind changed") << false;
        QTest::newRow("page closed") << true;
    }
    void lateDevicesOfAnEarlierScanAreDropped() {
        QFETCH(bool, stopInsteadOfRescan);
        PrinterFixture f;
        auto discovery = std::make_shared<HeldDiscovery>();
        discovery->names[printing::TransportKind::Usb] = {QStringLiteral("Old USB")};
        // Held before the scan starts, otherwise the fake would answer at once and nothing would
        // be late.
        discovery->held.insert(printing::TransportKind::Usb);
        f.printers->setDiscovery(discovery);
        f.printers->changePrinterType(MyPrinterType::usb);
        if (stopInsteadOfRescan)
            f.printers->stopScan();
        else
            f.printers->changePrinterType(MyPrinterType::network);

        // Resumes the usb scan, which by now has been replaced or stopped, and lets it deliver
        // "Old USB".
        discovery->release(printing::TransportKind::Usb);
        // Something that must not happen cannot be polled for: a retrying check would pass at
        // once, before the late answer had its chance to arrive.
        QTest::qWait(50);
        QVERIFY(f.printers->devices().isEmpty());
    }

    // The installed printers are the scheduler's queues, found by name.
    void usbListsTheInstalledPrinters() {
        CupsSandbox cups;
        if (!cups.start())
            QSKIP(qPrintable(cups.whyNot()));
        printing::InstalledPrinterDiscovery discovery;
        // The whole list is compared, so a queue from outside the sandbox would fail the test too.
        QCOMPARE(await(discovery.discover(printing::TransportKind::Usb)),
                 QStringList{CupsSandbox::queueName()});
        // Network printers are entered by address; nothing is searched for them.
        QCOMPARE(await(discovery.discover(printing::TransportKind::Network)), QStringList{});
    }
};

class SelectDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void savesForTheSignedInUserAndKeepsTheTag() {
        PrinterFixture f;
        const PrinterDataModel printer =
            printertest::networkPrinter(QStringLiteral("Counter 1"), QStringLiteral("10.0.0.5"));
        QVERIFY(await(f.printers->selectDevice(printer)));
        QVERIFY(f.printers->selectedPrinter().has_value());
        QCOMPARE(f.stored().size(), 1);
        QCOMPARE(f.stored().first().address, std::optional<QString>(QStringLiteral("10.0.0.5")));

        // The tag is written straight to the store, so the printer object passed again below knows
        // nothing of "Kitchen". The second save must therefore keep the stored tag and reuse the
        // row instead of adding another.
        LocalDatabase::updatePrinterDisplayName(
            printertest::kPosUserId, QStringLiteral("Counter 1"), QStringLiteral("Kitchen"));
        QVERIFY(await(f.printers->selectDevice(printer)));
        QCOMPARE(f.stored().size(), 1);
        QCOMPARE(f.stored().first().displayName, std::optional<QString>(QStringLiteral("Kitchen")));
        QVERIFY(f.feedback.messages.isEmpty());
    }

    // A save the store refuses is told, and the printer is not counted as saved.
    void failedSaveIsReported() {
        PrinterFixture f;
        // Aborts inserts into printers while leaving the table readable, so stored() can still
        // show that nothing was written.
        f.sqlite().exec("CREATE TRIGGER refuse BEFORE INSERT ON printers BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
        const PrinterDataModel printer =
            printertest::networkPrinter(QStringLiteral("Bar"), QStringLiteral("10.0.0.9"));
        QSignalSpy changed(f.printers.get(), &PrinterProvider::changed);
        QVERIFY(!await(f.printers->selectDevice(printer)));
        QCOMPARE(f.feedback.lastMessage(), PrinterProvider::kSaveFailedMessage);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        QVERIFY(f.stored().isEmpty());
        QVERIFY(!LocalDatabase::checkIfADeviceIsSaved(printertest::kPosUserId, printer));
        // Selected for this run all the same.
        QCOMPARE(f.printers->selectedPrinter()->deviceName, QStringLiteral("Bar"));
        // The selection changed although the save failed, so listeners are told, and exactly once.
        QCOMPARE(changed.size(), 1);
    }

    void savedPrintersAndRemoval() {
        PrinterFixture f;
        QVERIFY(await(f.printers->selectDevice(
            printertest::networkPrinter(QStringLiteral("A"), QStringLiteral("10.0.0.1")))));
        QVERIFY(await(f.printers->selectDevice(
            printertest::networkPrinter(QStringLiteral("B"), QStringLiteral("10.0.0.2")))));
        await(f.printers->getAllSavedPrinters());
        QCOMPARE(f.printers->savedPrinters().size(), 2);

        // Only the entry that is the same printer goes; the store is untouched.
        f.printers->deleteAPrinter(
            printertest::networkPrinter(QStringLiteral("A"), QStringLiteral("10.0.0.9")));
        QCOMPARE(f.printers->savedPrinters().size(), 2);
        f.printers->deleteAPrinter(f.printers->savedPrinters().first());
        QCOMPARE(f.printers->savedPrinters().size(), 1);
        QCOMPARE(f.printers->savedPrinters().first().deviceName, QStringLiteral("B"));
        QCOMPARE(f.stored().size(), 2);
    }
};

// The .moc include below is needed because the Q_OBJECT classes are defined in this source file
// rather than in a header.
POS_TEST_CLASS(PrinterHostTest)
POS_TEST_CLASS(SamePrinterTest)
POS_TEST_CLASS(PrinterDiscoveryTest)
POS_TEST_CLASS(SelectDeviceTest)
#include "tst_printer_setup.moc"
