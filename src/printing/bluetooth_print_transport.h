#pragma once

#include "printing/print_transport.h"

#include <optional>

namespace printing {

// An RFCOMM link to a paired Bluetooth receipt printer's serial port service, one per job.
class BluetoothPrintTransport : public PrintTransport {
public:
    // address: the device address ("00:11:22:AA:BB:CC"). connectTimeout bounds the connection,
    // stallTimeout every wait for the printer to take more bytes (the connect time-out when none
    // is given). modulePath: the Bluetooth module (printing/bluetooth_link.h) to load, the
    // build's own when empty; one that cannot be loaded fails the job as Unsupported.
    BluetoothPrintTransport(QString address, std::chrono::milliseconds connectTimeout,
                            std::optional<std::chrono::milliseconds> stallTimeout = std::nullopt,
                            QString modulePath = {});

    QCoro::Task<PrintResult> send(QByteArray bytes) override;

private:
    QString m_address;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_stallTimeout;
    QString m_modulePath;
};

} // namespace printing
