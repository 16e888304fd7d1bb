#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// One payment method. PaymentOptionModel{} (every field unset) stands for "no method chosen".
struct PaymentOptionModel {
    std::optional<QString> paymentCode; // "cod", "cash", "windcave", ...
    std::optional<QString> paymentName;
    std::optional<QString> paymentLogo;
    std::optional<qint64> isEnabledOffline; // 1: usable in queued mode

    // Absent or null keys stay unset; a present value of the wrong kind throws TypeError.
    static PaymentOptionModel fromJson(const Json& json);
    // All four keys, unset ones as null.
    Json toJson() const;

    bool operator==(const PaymentOptionModel&) const = default;
};

} // namespace model
