#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// Vouchers and loyalty points on the cashier's cart, with the demo back end's loyal customer
// chosen: "SAVE10" typed and applied ("voucher-applied-desktop.png", "-phone.png"), 100 points
// redeemed ("points-redeemed-desktop.png", "-phone.png"), both undone, and "EXPIRED" refused.
// Leaves the cart empty and no customer chosen. `done` gets true when all of it worked.
void runVoucherWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
