#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

class DemoBackend;

// The settings page of a signed-in cashier, opened from the drawer at 1280x800 and 420x800:
// "settings-desktop.png" and "settings-phone.png". Leaves the window at 1280 on the home.
void runSettingsWalk(app::Home* home, const QString& outputFolder, std::function<void(bool)> done);

// From the login page: signs the cashier in again while the back end's category request fails,
// so that the first download after the sign-in runs ("initial-sync-progress-desktop.png" and
// "-phone.png") and locks ("initial-sync-locked-phone.png" and "-desktop.png"); then the back end
// recovers and "Retry Sync" opens the home.
void runInitialSyncWalk(DemoBackend& backend, app::Home* home, const QString& outputFolder,
                        std::function<void(bool)> done);

} // namespace demobackend
