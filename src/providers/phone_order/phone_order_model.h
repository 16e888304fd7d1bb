#pragma once

#include "model/json_read.h"
#include "model/pending_cart/cart_header_snapshot.h"
#include "utils/enums.h"

#include <QList>
#include <QString>

#include <optional>


// One parked phone order, as either list shows it.
struct PhoneOrderModel {
    QString cartId;
    QString customerName;
    std::optional<QString> phone;
    QString merchantId;
    QString clientId;

    // An entry of "/ActivePhoneOrders"; absent or null texts read "", any other kind than a text
    // throws model::TypeError.
    static PhoneOrderModel fromJson(const model::Json& json);
    // For the log only.
    model::Json toJson() const;
    // The row of a phone order kept on this device.
    static PhoneOrderModel fromCartHeaderSnapshot(const model::CartHeaderSnapshot& header,
                                                  const QString& merchantId);

    friend bool operator==(const PhoneOrderModel&, const PhoneOrderModel&) = default;
};

// The rows of "details"."PhoneOrders", in order; throws model::TypeError when it is not a list or
// a row does not read.
QList<PhoneOrderModel> readPhoneOrderRows(const model::Json& details);
