#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// The customer of the phone order in the current cart; kept inside the saved cart header's
// payload under "phone_customer_offline".
struct PhoneCustomerOfflineModel {
    std::optional<double> deliveryFee; // 0 for an order that is not a delivery
    std::optional<double> lat;
    std::optional<double> lng;
    std::optional<QString> name;
    std::optional<QString> clientId;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> phone;

    // The three numbers are read leniently (unreadable or not finite: none); "client_id" takes
    // any value in its text form; the four texts must be texts or null, else TypeError.
    static PhoneCustomerOfflineModel fromJson(const Json& json);
    // delivery_fee, lat, lng, name, client_id, email, address, phone; unset as null.
    Json toJson() const;

    bool operator==(const PhoneCustomerOfflineModel&) const = default;
};

} // namespace model
