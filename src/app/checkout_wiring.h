#pragma once

#include "view/checkout/checkout_dialogs.h"

#include <memory>

namespace app {

class MyApp;

// The checkout dialogs' context, its order operations bound to the root's OrderProvider.
std::shared_ptr<const view::CheckoutContext> checkoutContext(MyApp& root);

// Gives the root's OrderProvider its screens: the success dialog and the success notice a sale
// ends with. Called once, when the root is built.
void installPlacementScreens(MyApp& root);

} // namespace app
