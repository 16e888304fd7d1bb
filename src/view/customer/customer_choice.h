#pragma once

#include "model/customer_details_model.h"
#include "view/cart/cart_deps.h"

namespace view {

// The cart's customer, as every picker changes it. A choice stores the customer and, when the
// cart has lines, reloads the cart so that a server cart takes the customer's id and totals and
// points follow. While points are redeemed on the cart, neither another customer nor none may
// take it (the red points message shows): the points would stay booked to a customer the sale
// no longer names.
void chooseCartCustomer(const CartDeps& deps, const model::CustomerDetailsModel& customer);
void clearCartCustomer(const CartDeps& deps);

// Registering a customer needs the back end: refused while a locally kept cart is queued.
bool addCustomerAllowed(const CartDeps& deps);

} // namespace view
