#pragma once

#include "view/cart/cart_deps.h"

namespace app {

class MyApp;

// What the cart panels and CartHelper's dialogs are built on, from the root's state objects.
// The voucher and points buttons run the order state's operations; the phone-order, customer and
// split services are not bound here yet: their buttons do their own checks and then nothing.
view::CartDeps cartDeps(MyApp& root);

} // namespace app
