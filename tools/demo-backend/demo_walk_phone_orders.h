#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The phone orders pages at 1280 and 438 px: the back end's open phone orders, the refusal of
// one open on another till, the delete question, an order opened into the cart (ready-to-pay
// switch), and in offline mode the list waiting on this till with Sync enabled.
void runPhoneOrdersWalk(app::MyApp& root, const QString& outputFolder,
                        std::function<void(bool)> done);

} // namespace demobackend
