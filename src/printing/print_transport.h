#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace printing {

enum class TransportKind { Usb, Bluetooth, Network };

enum class PrintFailure {
    None,
    NoAddress,       // a network or Bluetooth printer without an address
    NoAdapter,       // this computer has no Bluetooth adapter
    PrinterNotFound, // no installed printer of that name
    ConnectFailed,   // refused, unreachable, timed out, not paired
    SendFailed,      // connected, but the printer did not take every byte in time
    Unsupported,     // this build cannot reach such a printer
};

// Whether a job reached the printer. `detail` is for the log only: it may quote host names and
// system error texts, which are not shown to the person at the till.
struct PrintResult {
    PrintFailure failure = PrintFailure::None;
    QString detail;

    bool ok() const { return failure == PrintFailure::None; }
    static PrintResult success() { return {}; }
    static PrintResult failed(PrintFailure failure, QString detail) {
        return {failure, std::move(detail)};
    }
};

QString printFailureName(PrintFailure failure);

// Where one job goes.
struct PrintTarget {
    TransportKind kind = TransportKind::Network;
    QString printerName; // the installed printer's name (USB), the device's name otherwise
    QString address;     // host of a network printer, device address of a Bluetooth printer
    quint16 port = 9100;
    std::chrono::milliseconds connectTimeout{5000};
};

// One print job's road to a printer: connect, hand over every byte, disconnect. Every job makes
// its own connection, so two jobs never share or redirect each other's. A transport serves one
// job; send() never throws and always ends (each step has a time limit).
class PrintTransport {
public:
    virtual ~PrintTransport() = default;
    virtual QCoro::Task<PrintResult> send(QByteArray bytes) = 0;
};

using PrintTransportFactory = std::function<std::unique_ptr<PrintTransport>(const PrintTarget&)>;

// Network targets get a TCP transport, USB targets the system's print spooler, Bluetooth
// targets an RFCOMM serial link.
PrintTransportFactory defaultPrintTransportFactory();

} // namespace printing

Q_DECLARE_METATYPE(printing::PrintFailure)
