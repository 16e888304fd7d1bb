#pragma once

#include "model/item_model.h"
#include "model/load_cart_details_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"

#include <QList>
#include <QString>

#include <functional>

// The sums and checks of a kiosk order, apart from its screens.
namespace kiosk {

// "discounted_price" x "qty" plus each add-on's "addon_qty" x "addon_price" (a text that does not
// read as a number counts 0), rounded to cents.
double lineTotal(const model::OnlineCartItem& line);

// The catalogue's item in the order category switched to; item id "" when it has none. Lines
// with add-ons need the item's details (their add-on prices) set on it.
using TargetItemLookup = std::function<model::ItemModel(const QString& itemId)>;

// True when every line costs the same in the other order category: the price of the line's size
// (within 0.001 of its "normal_price") and the price of each of its add-ons. A missing item,
// size or add-on, or a price that does not read as a number, is a difference.
bool pricesMatchForTarget(const QList<model::OnlineCartItem>& lines,
                          const TargetItemLookup& lookup);

// The placed order counts as paid: its "status_raw" (else the record's "status") is "paid" in
// any case.
bool isPaid(const model::OrderDataModel& order);

// What the confirmation shows. heldNumber and cartTotal are read before the order is placed, so
// a cleared cart cannot turn them into "" and 0.
QString confirmationOrderNumber(const model::OrderDataModel& order, const QString& heldNumber);
// The order's "total" text with its character references decoded ("&#36;12.50" is "$12.50"), or
// the cart's currency and total with two decimals.
QString confirmationTotal(const model::OrderDataModel& order,
                          const model::OnlineCartTotal& cartTotal);

// The price line of a menu card, from the item's first price.
struct MenuCardPrice {
    bool shown = false;      // the item has a price at all
    bool discounted = false; // "discount_price" present and not 0
    QString price;           // "formatted_price", decoded; "0.0" when absent
    QString discountPrice;   // "formatted_discount_price", decoded; "0.0" when absent
};
MenuCardPrice menuCardPrice(const model::ItemModel& item);

} // namespace kiosk
