#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

class DemoBackend;

// The headless demo's walk from the signed-in home to the login page: it queues three orders as
// a till without a connection would have, one with a voucher that expired meanwhile, and saves
// the drawer at desktop and phone widths ("drawer-desktop.png", "drawer-phone.png"). It sends the
// queue from Offline Orders: the back end refuses the order with the expired voucher and makes
// the others, and the list shows it refused with its reason ("logout-refused.png"). The refused
// order, kept for the cashier, does not hold the logout back ("logged-out.png"). `done` gets 0
// when every step was seen.
void runLogoutWalk(DemoBackend& backend, app::Home* home, const QString& screenshotDir,
                   std::function<void(int)> done);

} // namespace demobackend
