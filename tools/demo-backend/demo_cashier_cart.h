#pragma once

#include "model/cart_item_model.h"
#include "model/item_model.h"

#include <QList>

namespace demobackend {

// Three lines of the menu for a cashier's sample cart, priced as the till prices a line it adds:
// the first three items that have a price, in their first size, two of the first and a note on
// the second; a size on offer is charged its offer price, the difference being the line's
// discount.
QList<model::CartItem> demoCashierCartLines(const QList<model::ItemModel>& menu);

} // namespace demobackend
