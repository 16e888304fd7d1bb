/*
 * Turns one entry of the polled order list into a record, reading each field as text so that a
 * number and a string come out alike; a non-object entry throws first.
 */
#include "providers/online_orders/non_pos_order_notification_model.h"

#include "model/json_read.h"

NonPosOrderNotificationModel
NonPosOrderNotificationModel::fromJson(const nlohmann::ordered_json& json) {
    model::requireObject(json, "online order");
    const auto text = [&json](std::string_view key) {
        return model::readTextForm(json, key, QString(), QString());
    };
    NonPosOrderNotificationModel out;
    out.orderId = text("order_id");
    out.orderNumber = text("order_number");
    out.viewed = text("viewed");
    out.total = text("total");
    out.transactionType = text("transaction_type");
    return out;
}
