#pragma once

#include "view/cart/cart_item_widget.h"

namespace view {

// One line of an occupied table's bill on the table orders pages: the restaurant cart line, with
// the table cart's busy state, its removal naming the opened table, and no price edit.
class ActiveOrdersCartItemWidget : public CartItemWidget {
    Q_OBJECT
public:
    ActiveOrdersCartItemWidget(model::OnlineCartItem line, QWidget* homeContext, int index,
                               double lineTotal, double fullLineTotal, CartDeps deps, bool phone,
                               QWidget* parent = nullptr)
        : CartItemWidget(TableBill{}, std::move(line), homeContext, index, lineTotal, fullLineTotal,
                         std::move(deps), phone, parent) {}
};

} // namespace view
