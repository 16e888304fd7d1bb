#pragma once

#include "model/cart_item_model.h"

namespace synctest {

// The one line of the carts the upload tests keep: two flat whites at 4.50.
inline model::CartItem flatWhiteLine() {
    model::CartItem line;
    line.categoryId = QStringLiteral("7");
    line.itemId = QStringLiteral("42");
    line.itemName = QStringLiteral("Flat white");
    line.price = QStringLiteral("4.5|Regular|1");
    line.qty = QStringLiteral("2");
    line.totalPrice = QStringLiteral("9.00");
    return line;
}

} // namespace synctest
