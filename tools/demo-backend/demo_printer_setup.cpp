/*
 * Starts the printer peer, chooses where its jobs are written and, if it landed on another port,
 * wraps the till's print transport so that the jobs still reach it.
 */
#include "demo_printer_setup.h"

#include <cstdio>
#include <unistd.h>

namespace demobackend {

bool startDemoPrinter(DemoPrinterPeer& printer, const QString& outputFolder,
                      app::StartupOptions& options) {
    const quint16 port = printer.listen();
    if (port == 0) {
        std::fprintf(stderr, "demo: the demo printer could not listen on 127.0.0.1\n");
        return false;
    }
    printer.setOutputFolder(outputFolder);
    printer.setEchoToTerminal(isatty(fileno(stdout)) != 0);
    std::printf("demo: network printer on %s:%u", qPrintable(DemoPrinterPeer::host()), port);
    if (printer.onOtherPort()) {
        std::printf(" (port %u was not free; the till's jobs for it are sent here)",
                    DemoPrinterPeer::kRawPrintingPort);
        const printing::PrintTransportFactory real = printing::defaultPrintTransportFactory();
        options.printTransportFactory = [real, port](const printing::PrintTarget& target) {
            printing::PrintTarget to = target;
            if (to.kind == printing::TransportKind::Network &&
                to.address == DemoPrinterPeer::host() &&
                to.port == DemoPrinterPeer::kRawPrintingPort)
                to.port = port;
            return real(to);
        };
    }
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

} // namespace demobackend
