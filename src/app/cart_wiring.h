#pragma once

#include "view/cart/cart_deps.h"

namespace app {

class MyApp;

// What the cart panels and CartHelper's dialogs are built on, from the root's state objects.
// The voucher, points and phone-order buttons run the state objects' operations; the split
// service is not bound here yet: its button does its own checks and then nothing.
view::CartDeps cartDeps(MyApp& root);

} // namespace app
