#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// Points redeemed on a server cart ("/applyRedeemPoints"). A record whose pointsApply is none
// stands for no redemption.
struct RedeemPointsModel {
    std::optional<QString> pointsApply;
    std::optional<double> pointsAmount;
    std::optional<QString> prettyPointsAmount;

    static RedeemPointsModel fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const RedeemPointsModel&, const RedeemPointsModel&) = default;
};

// Points redeemed on a cashier's local cart ("/applyRedeemPoints_posoffline"). Reading never fails
// on a value: what does not read becomes none.
struct RedeemPointsModelOfflineCashierOnly {
    std::optional<bool> canApply;
    std::optional<double> discountAmount;
    std::optional<double> redeemValueOnePoint;
    std::optional<QString> pointsApply;

    static RedeemPointsModelOfflineCashierOnly fromJson(const Json& json);
    Json toJson() const;

    // The same record with the points the cashier typed.
    RedeemPointsModelOfflineCashierOnly copyWith(const QString& pointsApply) const;

    friend bool operator==(const RedeemPointsModelOfflineCashierOnly&,
                           const RedeemPointsModelOfflineCashierOnly&) = default;
};

} // namespace model
