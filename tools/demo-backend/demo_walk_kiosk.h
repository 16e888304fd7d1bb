#pragma once

#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QString>

#include <chrono>
#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

class DemoPrinterPeer;

// The kiosk's idle timers on the event loop, of which the walk can run one out at once.
KioskTimerFactory hurriedKioskTimers();

// Kiosk mode, once signed in as the cashier: the setup page from the drawer with "Card (online)"
// and the demo printer chosen ("kiosk-setup-desktop.png"), Enter Kiosk Mode's staff
// gate ("kiosk-enter-gate-desktop.png"), the shell's "Still there?" warning raised through its
// idle timer ("kiosk-idle-warning-desktop.png", "kiosk-idle-warning-phone.png"), an order up to
// the cart ("kiosk-welcome", "kiosk-menu", "kiosk-product", "kiosk-cart", each "-desktop.png" and
// "-phone.png"), its checkout ("kiosk-checkout"), the other order type's question, cancelled
// ("kiosk-type-change-desktop.png"), the card window's wait ("kiosk-awaiting-payment"), a decline
// ("kiosk-card-declined-desktop.png"), an approval and its confirmation ("kiosk-confirmation"),
// with one receipt on the demo printer, then "Start New Order" to the first page; six taps on the
// lock ("kiosk-taps-left-desktop.png"), the seventh's exit gate ("kiosk-exit-gate-desktop.png",
// "kiosk-exit-gate-phone.png"), then out with the password and the home back.
void runKioskWalk(app::MyApp& root, DemoPrinterPeer& printer, QString username,
                  QString password, const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
