#pragma once

#include "printing/print_transport.h"

#include <optional>

namespace printing {

// A raw TCP connection to a network receipt printer (port 9100 as a rule), one per job.
class NetworkPrintTransport : public PrintTransport {
public:
    // connectTimeout bounds the host lookup and the connection; stallTimeout bounds every wait for
    // the printer to take more bytes (the connect time-out when none is given).
    NetworkPrintTransport(QString host, quint16 port, std::chrono::milliseconds connectTimeout,
                          std::optional<std::chrono::milliseconds> stallTimeout = std::nullopt);

    QCoro::Task<PrintResult> send(QByteArray bytes) override;

private:
    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_stallTimeout;
};

} // namespace printing
