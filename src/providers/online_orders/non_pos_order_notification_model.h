#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One of the day's online orders as the new-order poll lists it. Every field is the text form of
// its value; an absent or null value reads as "".
struct NonPosOrderNotificationModel {
    QString orderId;
    QString orderNumber;
    QString viewed; // "0": not yet viewed
    QString total;  // as the back end formats it, maybe with an HTML character reference
    QString transactionType;

    bool isUnviewed() const { return viewed == QLatin1String("0"); }

    // Throws model::TypeError when the entry is not an object.
    static NonPosOrderNotificationModel fromJson(const nlohmann::ordered_json& json);

    bool operator==(const NonPosOrderNotificationModel&) const = default;
};
