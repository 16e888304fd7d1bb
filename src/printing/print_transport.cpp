/*
 * Picks the carrier for a print job by the kind of its target, and gives each failure code a short
 * English text. The factory it returns captures nothing, so a call builds a fresh transport from
 * the target alone and hands ownership to the caller.
 */
#include "printing/print_transport.h"

#include "printing/bluetooth_print_transport.h"
#include "printing/network_print_transport.h"
#include "printing/usb_print_transport.h"

namespace printing {

QString printFailureName(PrintFailure failure) {
    switch (failure) {
    case PrintFailure::None:
        return QStringLiteral("none");
    case PrintFailure::NoAddress:
        return QStringLiteral("no address");
    case PrintFailure::NoAdapter:
        return QStringLiteral("no Bluetooth adapter");
    case PrintFailure::PrinterNotFound:
        return QStringLiteral("printer not found");
    case PrintFailure::ConnectFailed:
        return QStringLiteral("connection failed");
    case PrintFailure::SendFailed:
        return QStringLiteral("send failed");
    case PrintFailure::Unsupported:
        return QStringLiteral("unsupported");
    }
    // Reached by a value outside the enum; with no default case, compilers can warn when a new
    // failure lacks a name.
    return QStringLiteral("unknown");
}

PrintTransportFactory defaultPrintTransportFactory() {
    return [](const PrintTarget& target) -> std::unique_ptr<PrintTransport> {
        switch (target.kind) {
        case TransportKind::Network:
            return std::make_unique<NetworkPrintTransport>(target.address, target.port,
                                                           target.connectTimeout);
        case TransportKind::Usb:
            // connectTimeout is not passed on here, so the transport's own default of 30 seconds
            // applies.
            return std::make_unique<UsbPrintTransport>(target.printerName);
        case TransportKind::Bluetooth:
            return std::make_unique<BluetoothPrintTransport>(target.address, target.connectTimeout);
        }
        return nullptr;
    };
}

} // namespace printing
