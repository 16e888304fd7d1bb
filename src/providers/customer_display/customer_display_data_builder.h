#pragma once

#include "model/load_cart_details_model.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/customer_display/customer_display_cart_data.h"

#include <QList>
#include <QString>

class OrderProvider;

// What the customer display shows of the cart, as the cart engine holds it: the lines in the
// order they were added, and the values of the cart's totals block.
struct CustomerDisplaySource {
    QList<model::OnlineCartItem> items;
    cartpanel::TotalsInput totals;
};

CustomerDisplaySource customerDisplaySourceOf(const OrderProvider& order);

// The finished texts of the display: the lines newest first, the breakdown in display order and
// the total. Discounts show their amounts in parentheses; nothing is negated.
CustomerDisplayCartData buildCustomerDisplayData(const CustomerDisplaySource& source);
