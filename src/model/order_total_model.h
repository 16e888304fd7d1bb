#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// A cart's totals as the back end returns them, read strictly: every amount must be there.
struct OnlineCartTotal {
    double subtotal = 0.0;
    double taxableTotal = 0.0;
    double deliveryCharges = 0.0;
    double total = 0.0;
    QString tax;
    QString taxLabel;
    QString taxAmt;
    QString curr;
    QString mid;
    double discountedAmount = 0.0;
    double merchantDiscountAmount = 0.0;
    double merchantPackagingCharge = 0.0;
    double lessVoucher = 0.0;
    QString voucherType;
    QString tips;
    QString tipsPercent;
    QString cartTipPercentage;
    double ptsRedeemAmt = 0.0;
    QString voucherValue;
    QString voucherTypes;
    qint64 calculationMethod = 0;
    double ptsRedeemAmtOrig = 0.0;
    double lessVoucherOrig = 0.0;
    double serviceFee = 0.0;

    static OnlineCartTotal fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const OnlineCartTotal&, const OnlineCartTotal&) = default;
};

// The same 24 keys read leniently: missing amounts give 0.0. The cart engine recomputes a local
// cart's totals into this record and stores its JSON form in the saved cart's payload, so the key
// order of toJson() is part of the stored format. A default-constructed record (every field none)
// is the value before any load.
struct OrderTotalModel {
    std::optional<double> subtotal;
    std::optional<double> taxableTotal;
    std::optional<double> deliveryCharges;
    std::optional<double> total;
    std::optional<QString> tax;
    std::optional<QString> taxLabel;
    std::optional<QString> taxAmt;
    std::optional<QString> curr;
    std::optional<QString> mid;
    std::optional<double> discountedAmount;
    std::optional<double> merchantDiscountAmount;
    std::optional<double> merchantPackagingCharge;
    std::optional<double> lessVoucher;
    std::optional<QString> voucherType;
    std::optional<QString> tips;
    std::optional<QString> tipsPercent;
    std::optional<QString> cartTipPercentage;
    std::optional<double> ptsRedeemAmt;
    std::optional<QString> voucherValue;
    std::optional<QString> voucherTypes;
    std::optional<qint64> calculationMethod;
    std::optional<double> ptsRedeemAmtOrig;
    std::optional<double> lessVoucherOrig;
    std::optional<double> serviceFee;

    static OrderTotalModel fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const OrderTotalModel&, const OrderTotalModel&) = default;
};

} // namespace model
