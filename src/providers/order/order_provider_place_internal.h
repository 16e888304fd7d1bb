#pragma once

#include "database/tables/orders_table.h"
#include "model/json_read.h"
#include "model/user_details_model.h"
#include "providers/order/order_provider.h"
#include "providers/order/order_record.h"

#include <QString>

#include <optional>

// One cart's order as a placement builds and records it.
struct OrderProvider::CartOrder {
    model::UserDetailsModel user;
    QString localCartId;
    QString localOrderId;
    model::Json payload; // the sent form: every value a text
    model::Json items;   // the order line maps
    model::Json written; // the stored copy as the orders row holds it
    QString currency;
    QString customerName;
    // The cart's linked order had reached the back end for this very sale: nothing is sent or
    // written again, the sale finishes from the stored answer.
    std::optional<db::Order> placedBefore;
};

namespace placement {

// The method ("payment_provider") a request went with.
QString sentMethod(const model::Json& payload);

// The back end's answer kept with a synced order, or null.
model::Json storedAnswer(const db::Order& row);

// The method ("payment_type_raw") of the order under an answer's "order_detail", when it names one.
std::optional<QString> answeredMethod(const model::Json& details);

// The "total_w_tax" of the order under an answer's "order_detail", when it has a readable one.
std::optional<double> answeredTotal(const model::Json& details);

} // namespace placement
