#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The customer display, once signed in as the cashier: "Customer Display" switched on in the
// settings page starts the display process; a display screen of the walk's own at 1280x800, over
// the same hand-off file, is pictured before the first line
// ("customer-display-welcome-desktop.png") and after the second of two lines added from the menu
// ("customer-display-cart-desktop.png"). Ends the display process by its id, empties the cart and
// switches the automatic opening off again.
void runCustomerDisplayWalk(app::MyApp& root, const QString& outputFolder,
                            std::function<void(bool)> done);

} // namespace demobackend
