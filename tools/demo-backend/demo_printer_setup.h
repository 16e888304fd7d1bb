#pragma once

#include "demo_printer_peer.h"

#include "app/app_main.h"

#include <QString>

namespace demobackend {

// Starts the demo's network printer on 127.0.0.1 (port 9100 when it is free) and tells the
// person where it is. The till always prints to port 9100; when the printer had to take another
// port, the till's print jobs for 127.0.0.1:9100 are sent there instead. Jobs are written as text
// into `outputFolder` when it is not empty, and onto the terminal when that is interactive.
// Returns false when no port could be bound.
bool startDemoPrinter(DemoPrinterPeer& printer, const QString& outputFolder,
                      app::StartupOptions& options);

} // namespace demobackend
