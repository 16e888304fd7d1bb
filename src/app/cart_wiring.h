#pragma once

#include "view/cart/cart_deps.h"

namespace app {

class MyApp;

// What the cart panels and CartHelper's dialogs are built on, from the root's state objects.
// The voucher, points and phone-order buttons run the state objects' operations; "Split Payment"
// and the split banner's "Open" open the split screen.
view::CartDeps cartDeps(MyApp& root);

} // namespace app
