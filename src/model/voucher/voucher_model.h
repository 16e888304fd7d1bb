#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// A voucher applied to the cart ("/applyVoucher_offline"). Its JSON form is stored in the saved
// cart's adjustments and payload.
struct VoucherModel {
    std::optional<qint64> voucherId;
    std::optional<qint64> merchantId;
    std::optional<QString> voucherName;
    std::optional<QString> voucherType;
    std::optional<double> amount;
    std::optional<double> minOrder;

    // Fails only when "voucher_name" or "voucher_type" is neither a text nor null.
    static VoucherModel fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const VoucherModel&, const VoucherModel&) = default;
};

} // namespace model
