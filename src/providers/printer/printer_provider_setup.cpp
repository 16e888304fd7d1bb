// Finding, saving and removing the POS user's printers, and the test ticket.
#include "data/local_database.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "utils/text_helpers.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>

// Finds printers, keeps the lists of found and saved ones, records the user's choice and prints a
// test ticket. A scan empties the found list and starts runScan, which adds devices as long as its
// number still equals m_scans. Choosing a printer sets m_selectedPrinter first and then saves it
// under the POS user's id. Database and discovery work may outlast the provider, so each coroutine
// checks a QPointer after waiting.
Q_DECLARE_LOGGING_CATEGORY(lcPrinterProvider)

namespace {

printing::TransportKind transportKindOf(model::MyPrinterType type) {
    switch (type) {
    case model::MyPrinterType::usb:
        return printing::TransportKind::Usb;
    case model::MyPrinterType::bluetooth:
        return printing::TransportKind::Bluetooth;
    case model::MyPrinterType::network:
        break;
    }
    // Reached for network printers and for a value outside the enumerators.
    return printing::TransportKind::Network;
}

} // namespace

void PrinterProvider::scan() {
    m_devices.clear();
    // The new number outdates a running scan: if that one holds 4 and m_scans becomes 5, it stops
    // adding devices.
    const quint64 scan = ++m_scans;
    if (!m_discovery)
        m_discovery = std::make_shared<printing::InstalledPrinterDiscovery>();
    qCDebug(lcPrinterProvider) << "printers are: ";
    // Kind and BLE flag are passed by value, so devices are labelled with what was asked for when
    // the scan began.
    runScan(scan, m_defaultPrinterType, m_isBle);
}

void PrinterProvider::stopScan() {
    // The discovery itself is not cancelled; its number no longer matches, so its remaining names
    // are dropped. Devices already listed stay.
    ++m_scans;
}

QCoro::Task<void> PrinterProvider::runScan(quint64 scan, model::MyPrinterType kind, bool isBle) {
    QPointer<PrinterProvider> self(this);
    // This shared copy keeps the discovery object alive until discover() ends, even if the
    // provider goes first.
    std::shared_ptr<printing::PrinterDiscovery> discovery = m_discovery;
    const printing::TransportKind transportKind = transportKindOf(kind);
    const QStringList names = co_await discovery->discover(transportKind);
    for (const QString& name : names) {
        // A later scan or the page's closing ended this discovery: its devices belong to no list.
        if (!self || scan != m_scans)
            co_return;
        // Only name, kind and BLE flag are known from a scan; the other fields keep the model's
        // defaults.
        model::PrinterDataModel device;
        device.deviceName = name;
        device.typePrinter = kind;
        device.isBle = isBle;
        m_devices.append(device);
        emit changed();
        for (const model::PrinterDataModel& v : m_devices)
            qCDebug(lcPrinterProvider).noquote()
                << "v.toJson(): " + QString::fromStdString(v.toJson().dump());
    }
}

void PrinterProvider::changePrinterType(model::MyPrinterType type) {
    m_defaultPrinterType = type;
    m_selectedPrinter.reset();
    m_isBle = false;
    // Must follow the assignments above, because scan() reads the kind and the BLE flag from the
    // members.
    scan();
    emit changed();
}

QCoro::Task<bool> PrinterProvider::selectDevice(model::PrinterDataModel printer) {
    // Every job opens a connection of its own, so a change of printer leaves none to close.
    m_selectedPrinter = printer;
    QPointer<PrinterProvider> self(this);
    std::exception_ptr failure;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        LocalDatabase::savePrinterForASpecificUser(user.posUserId, printer);
    } catch (...) {
        // Held back until the provider is known to exist, since reporting needs its members.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    const QString shown = QString::fromStdString(printer.toJson().dump());
    qCDebug(lcPrinterProvider).noquote() << "device in selectedDevice = " + shown;
    qCDebug(lcPrinterProvider).noquote()
        << "device in selectedDevice = " + model::myPrinterTypeFullText(printer.typePrinter);
    if (failure) {
        qCWarning(lcPrinterProvider).noquote()
            << "printer not saved: " + describeException(failure);
        m_feedback.showMsg(kSaveFailedMessage);
    }
    emit changed();
    co_return !failure;
}

QCoro::Task<bool> PrinterProvider::addEnteredPrinter(model::PrinterDataModel printer) {
    // The entered printer replaces a found one of the same name and kind.
    m_devices.removeIf([&](const model::PrinterDataModel& device) {
        return device.deviceName == printer.deviceName && device.typePrinter == printer.typePrinter;
    });
    // Matching by name and kind is looser than isSamePrinter: a network printer entered with a new
    // address replaces the found one of that name.
    m_devices.append(printer);
    // selectDevice emits the changed() that also announces the new list entry.
    co_return co_await selectDevice(std::move(printer));
}

QCoro::Task<void> PrinterProvider::getAllSavedPrinters() {
    m_savedPrinters.clear();
    QPointer<PrinterProvider> self(this);
    QList<model::PrinterDataModel> printers;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        printers = LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
    } catch (...) {
        // After a failed read the local list is empty, so the saved list ends up empty too.
        qCWarning(lcPrinterProvider).noquote()
            << "saved printers not read: " + describeException(std::current_exception());
    }
    if (!self)
        co_return;
    // Assigned whole, not appended, so two overlapping calls do not list printers twice.
    m_savedPrinters = printers;
    emit changed();
}

void PrinterProvider::deleteAPrinter(const model::PrinterDataModel& printer) {
    // Works on the list in memory and drops every entry that matches, duplicates included.
    m_savedPrinters.removeIf(
        [&](const model::PrinterDataModel& entry) { return isSamePrinter(entry, printer); });
    emit changed();
}

void PrinterProvider::restoreSavedPrinter(int index, const model::PrinterDataModel& printer) {
    // Clamping keeps the insert in range: with three entries, index 5 becomes 3 and appends, and
    // -1 becomes 0.
    m_savedPrinters.insert(std::clamp(index, 0, int(m_savedPrinters.size())), printer);
    emit changed();
}

bool PrinterProvider::isSamePrinter(const model::PrinterDataModel& a,
                                    const model::PrinterDataModel& b) {
    if (a.typePrinter != b.typePrinter || a.deviceName != b.deviceName)
        return false;
    // USB printers are told apart by vendor and product id, the other kinds by address.
    if (a.typePrinter == model::MyPrinterType::usb)
        return a.vendorId == b.vendorId && a.productId == b.productId;
    return a.address == b.address;
}

printing::EscPosGenerator PrinterProvider::testTicket(int globalPaperSize) {
    printing::EscPosGenerator job(printing::PaperSize::mm80, QStringLiteral("XP-N160I"));
    job.codeTable(QStringLiteral("CP1252"));
    job.text(QStringLiteral("Test Print"), printing::TextStyle{.align = printing::Align::Center});
    job.text(QStringLiteral("Product 1"));
    job.text(QStringLiteral("Product 2"));
    // The generator is set to 80 mm paper either way; the global size changes only this first
    // rule, 42 dashes for 80 and the default rule otherwise.
    if (globalPaperSize == 80)
        job.rule(u'-', 42);
    else
        job.rule();
    job.rule();
    job.drawerPulse();
    return job;
}

QCoro::Task<void> PrinterProvider::printReceiveTest(PrinterSettingsProvider& settings) {
    QPointer<PrinterProvider> self(this);
    // The settings object belongs to the caller and may be destroyed during the load, so it is
    // guarded as well.
    QPointer<PrinterSettingsProvider> settingsGuard(&settings);
    try {
        co_await settings.load();
    } catch (...) {
        // The ticket then uses the paper size read before, 80 until anything was read.
    }
    if (!self || !settingsGuard)
        co_return;
    const printing::EscPosGenerator job = testTicket(settings.paperSize());
    const QByteArray bytes = job.bytes();
    // The job stays in this coroutine's frame until the print ends.
    co_await printEscPos(bytes, job);
}
