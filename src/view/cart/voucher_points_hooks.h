#pragma once

#include "view/cart/cart_deps.h"

namespace view {

// Binds the cart panels' voucher and points hooks of `deps` to its order state's operations.
void bindVoucherPoints(CartDeps& deps);

} // namespace view
