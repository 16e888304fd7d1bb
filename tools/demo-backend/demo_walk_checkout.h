#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The checkout part of the headless walk, over a cart the till builds itself (Garlic Bread and a
// Homemade Lemonade, 12.50 at the table) and paid through its own "Pay Now": the payment dialog
// (online with change, with the card method, queued), the success dialog of the placed order and
// its e-mail receipt dialog with its error line, each pictured at 1280x800 and 400x800
// ("payment-*", "success-*", "email-*"; the phone-order customer form is pictured on the phone
// order's own road, by the phone-orders walk). Leaves the cart empty. `done` gets true when every
// picture was saved.
void runCheckoutWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
