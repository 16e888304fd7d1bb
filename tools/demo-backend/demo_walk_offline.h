#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

struct DemoMerchant;

// Seeds what a till keeps after an offline lunchtime (see seedOfflineSamples), then opens, from
// the side drawer at 1280x800 and at 412x800, the offline orders page, the details of the order
// whose upload was refused, and the pending carts page with its first cart open. Saves
// "offline-orders", "offline-order-details" and "pending-carts", each as "-desktop.png" and
// "-phone.png", ends the seeded split bill and leaves the home at desktop width. `done` gets true
// when all of it worked.
void runOfflineWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                    std::function<void(bool)> done);

} // namespace demobackend
