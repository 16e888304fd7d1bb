#pragma once

#include "view/cart/cart_deps.h"

namespace app {

class MyApp;

// What the cart panels and CartHelper's dialogs are built on, from the root's state objects.
// The phone-order, voucher, points, customer and split services are not
// bound here yet: their buttons do their own checks and then nothing.
view::CartDeps cartDeps(MyApp& root);

} // namespace app
