/*
 * Reads and writes two records of redeemed points, one for a server cart and one for a cashier's
 * local cart. They differ in strictness: the first uses the plain nullable readers, the second
 * turns values that do not read into none. Both writers put out every key, with null for none, so
 * a missing value stays distinct from 0 or an empty text.
 */
#include "model/voucher/redeem_points_model.h"

namespace model {

namespace {

Json nullablePointsNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// An absent key and a value that does not parse both end as none, so callers cannot tell them
// apart.
std::optional<double> lenientAmount(const Json& json, std::string_view key) {
    const Json* value = findKey(json, key);
    return value ? parseDoubleLenient(*value) : std::nullopt;
}

// "can_apply": a boolean, 1 or another number, or the texts "1"/"true"/"0"/"false" in any case.
std::optional<bool> readCanApply(const Json& json) {
    const Json* value = findKey(json, "can_apply");
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    // Only exactly 1 counts as true; 0, 2 and 0.5 are all false, not none.
    if (value->is_number())
        return value->get<double>() == 1.0;
    // Lower-cased first, so "TRUE" gives true; a text such as "yes" matches neither pair and gives
    // none.
    const QString text = textForm(*value).toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

} // namespace

RedeemPointsModel RedeemPointsModel::fromJson(const Json& json) {
    requireObject(json, "redeem_points");
    RedeemPointsModel points;
    points.pointsApply = readNullableText(json, "points_apply");
    points.pointsAmount = readNullableReal(json, "points_amount");
    points.prettyPointsAmount = readNullableText(json, "pretty_points_amount");
    return points;
}

Json RedeemPointsModel::toJson() const {
    Json out = Json::object();
    out["points_apply"] = jsonNullableText(pointsApply);
    out["points_amount"] = nullablePointsNumber(pointsAmount);
    out["pretty_points_amount"] = jsonNullableText(prettyPointsAmount);
    return out;
}

RedeemPointsModelOfflineCashierOnly
RedeemPointsModelOfflineCashierOnly::fromJson(const Json& json) {
    requireObject(json, "redeem_points_offline");
    RedeemPointsModelOfflineCashierOnly points;
    points.canApply = readCanApply(json);
    points.discountAmount = lenientAmount(json, "discount_amount");
    points.redeemValueOnePoint = lenientAmount(json, "redeem_value_one_point");
    // Goes through the text form, unlike the server record's "points_apply", in keeping with a
    // reader that must not fail on a value.
    points.pointsApply = readNullableTextForm(json, "points_apply");
    return points;
}

Json RedeemPointsModelOfflineCashierOnly::toJson() const {
    Json out = Json::object();
    // None becomes null, which readCanApply reads back as none rather than as a refusal.
    out["can_apply"] = canApply ? flagText10(*canApply) : Json(nullptr);
    out["discount_amount"] = nullablePointsNumber(discountAmount);
    out["redeem_value_one_point"] = nullablePointsNumber(redeemValueOnePoint);
    out["points_apply"] = jsonNullableText(pointsApply);
    return out;
}

RedeemPointsModelOfflineCashierOnly
RedeemPointsModelOfflineCashierOnly::copyWith(const QString& newPointsApply) const {
    RedeemPointsModelOfflineCashierOnly copy = *this;
    // Replaces whatever was there; an empty text is stored as an empty text, not as none.
    copy.pointsApply = newPointsApply;
    return copy;
}

} // namespace model
