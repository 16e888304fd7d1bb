#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The customer part of the headless walk, signed in as the cashier, at 1280x800 and 438x800:
// the cart's customer picker with its menu open on "ar" ("customer-picker-desktop.png",
// "customer-picker-phone.png") and the add-customer page ("add-customer-desktop.png",
// "add-customer-phone.png"). Leaves the cart empty and no customer chosen. `done` gets true when
// all of it worked.
void runCustomersWalk(app::MyApp& root, const QString& outputFolder,
                      std::function<void(bool)> done);

} // namespace demobackend
