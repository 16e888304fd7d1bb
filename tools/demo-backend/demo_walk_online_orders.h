#pragma once

#include "demo_backend.h"
#include "demo_printer_peer.h"

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

// The day's orders, once signed in and after the printing walk has saved its printers: it opens
// "All orders" from the drawer at 1280 and 438 px and pictures, at each width, both tabs
// ("all-orders-online", "all-orders-pos"), an order's details ("order-details") and the accept,
// decline, delay and complete dialogs ("accept-order", "decline-order", "delay-order",
// "complete-order"), each as "<name>-desktop.png" and "<name>-phone.png". Then it accepts the
// waiting order with "20 minutes" and saves the two jobs printed after the acceptance as
// "print-accepted-receipt.txt" and "print-accepted-docket.txt". The back end's day is put back
// as it was. `done` gets true when all of it worked.
void runOnlineOrdersWalk(app::Home* home, DemoBackend& backend, DemoPrinterPeer& printer,
                         const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
