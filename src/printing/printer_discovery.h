#pragma once

#include "printing/print_transport.h"

#include <QStringList>

#include <QCoroTask>

#include <memory>

namespace printing {

// Finds the printers of one kind that this computer already knows, by name. It never reaches
// out to the network: a network printer is entered by its address, so discovery of that kind
// finds nothing. USB lists the printers installed on this computer (the CUPS scheduler's
// destinations on Linux and macOS, the spooler's printers on Windows).
class PrinterDiscovery {
public:
    virtual ~PrinterDiscovery() = default;
    // The names found, in the order the system lists them. Never throws: a system that cannot
    // be asked lists nothing.
    virtual QCoro::Task<QStringList> discover(TransportKind kind) = 0;
};

class InstalledPrinterDiscovery : public PrinterDiscovery {
public:
    // timeout bounds the question to the scheduler, which runs on a worker thread.
    explicit InstalledPrinterDiscovery(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QCoro::Task<QStringList> discover(TransportKind kind) override;

private:
    std::chrono::milliseconds m_timeout;
};

// The installed printers' names; blocking. Empty when the scheduler cannot be reached.
QStringList installedPrinterNames();

} // namespace printing
