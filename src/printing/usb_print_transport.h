#pragma once

#include "printing/print_transport.h"

namespace printing {

// A raw job to a printer installed on this computer, addressed by its queue name: the CUPS
// scheduler on Linux and macOS, the print spooler on Windows. The bytes reach the printer
// unchanged.
class UsbPrintTransport : public PrintTransport {
public:
    // timeout bounds the whole hand-over to the spooler, which runs on a worker thread.
    explicit UsbPrintTransport(QString printerName,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QCoro::Task<PrintResult> send(QByteArray bytes) override;

private:
    QString m_printerName;
    std::chrono::milliseconds m_timeout;
};

} // namespace printing
