#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The checkout part of the headless walk: the payment dialog (online with change, queued, card),
// the success dialog and the e-mail receipt dialog with its error line, each pictured at 1280x800
// and 400x800 ("payment-*", "success-*", "email-*"; the phone-order customer form is pictured on
// the phone order's own road, by the phone-orders walk). logoHost: "https://" and the demo back
// end's address. `done` gets true when every picture was saved.
void runCheckoutWalk(app::MyApp& root, const QString& logoHost, const QString& outputFolder,
                     std::function<void(bool)> done);

} // namespace demobackend
