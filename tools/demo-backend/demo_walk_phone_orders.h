#pragma once

#include "demo_printer_peer.h"

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The phone orders at 1280 and 438 px: a new phone order from the menu whose Proceed opens the
// customer form (Delivery, "12 Qu" typed: "customer-form"), saved, uploaded and its ticket
// printed on the demo printer ("print-phone-ticket.txt", kept once); then the phone orders pages:
// the back end's open phone orders, the refusal of one open on another till, the delete question,
// an order opened into the cart (ready-to-pay switch), and in offline mode the list waiting on
// this till with Sync enabled. The user gets the demo printers when none is saved.
void runPhoneOrdersWalk(app::MyApp& root, DemoPrinterPeer& printer, const QString& outputFolder,
                        std::function<void(bool)> done);

} // namespace demobackend
