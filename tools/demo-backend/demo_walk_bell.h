#pragma once

#include "demo_backend.h"
#include "demo_printer_peer.h"

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

// The new-order bell, once signed in and after the printing walk has saved its printers: at 438
// and 1280 px it pictures the top bar with the bell and its badge ("bell-phone.png",
// "bell-desktop.png") and the open panel ("bell-panel-phone.png", "bell-panel-desktop.png").
// Then the back end takes a new order and the walk opens the panel, which polls at once: the
// order rings, shows ("bell-new-order-desktop.png") and prints on both printers
// ("print-new-order-receipt.txt", "print-new-order-docket.txt"). Last it opens that order from
// the panel, closes its details and picks "Viewed" ("bell-panel-viewed-desktop.png"). The back
// end's day is put back as it was. `done` gets true when all of it worked.
void runBellWalk(app::Home* home, DemoBackend& backend, DemoPrinterPeer& printer,
                 const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
