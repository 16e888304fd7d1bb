#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

class DemoBackend;

// The headless demo's walk from the signed-in home to the login page: it queues three orders as
// a till without a connection would have, saves the drawer at desktop and phone widths
// ("drawer-desktop.png", "drawer-phone.png"), tries to log out while the back end refuses the
// upload ("logout-refused.png"), then logs out for real ("logged-out.png"). `done` gets 0 when
// every step was seen.
void runLogoutWalk(DemoBackend& backend, app::Home* home, const QString& screenshotDir,
                   std::function<void(int)> done);

} // namespace demobackend
