#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// Card sales through "Pay Now", the card method and Confirm, on the demo back end's card page:
// "card-window.png" (the card window), "card-paid-desktop.png" (approved: the success dialog),
// "card-declined-desktop.png" and "card-declined-phone.png" (declined: the payment error
// dialog). The declined sale is paid again for the same order and approved, so the walk leaves
// no unpaid order and an empty cart. `done` gets true when all of it worked.
void runCardWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

} // namespace demobackend
