/*
 * Reads and writes a voucher applied to the cart. Ids and amounts are read leniently and become
 * none when they do not parse, while the two name texts go through a stricter reader. toJson
 * writes all six keys, with null for none, so a stored voucher reads back with the same gaps.
 */
#include "model/voucher/voucher_model.h"

#include "model/number_text.h"

namespace model {

namespace {

// The voucher's ids: a whole number, a real number's whole part, or a text that reads as a whole
// number; anything else is none.
std::optional<qint64> readVoucherId(const Json& json, std::string_view key) {
    const Json* value = findKey(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    // By lenientWhole 12.9 gives 12; a number it cannot hold as a whole one gives none.
    if (value->is_number())
        return lenientWhole(*value);
    // The text "42" gives 42, which toJson then writes as a number, not as a text.
    return readWholeNumber(textForm(*value));
}

Json nullableAmount(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

VoucherModel VoucherModel::fromJson(const Json& json) {
    requireObject(json, "voucher");
    VoucherModel voucher;
    voucher.voucherId = readVoucherId(json, "voucher_id");
    voucher.merchantId = readVoucherId(json, "merchant_id");
    voucher.voucherName = readNullableText(json, "voucher_name");
    voucher.voucherType = readNullableText(json, "voucher_type");
    const Json* amount = findKey(json, "amount");
    // An amount that is absent or does not parse is none, not 0, so it is not mistaken for a
    // voucher worth nothing.
    voucher.amount = amount ? parseDoubleLenient(*amount) : std::nullopt;
    const Json* minOrder = findKey(json, "min_order");
    voucher.minOrder = minOrder ? parseDoubleLenient(*minOrder) : std::nullopt;
    return voucher;
}

Json VoucherModel::toJson() const {
    Json out = Json::object();
    out["voucher_id"] = voucherId ? Json(*voucherId) : Json(nullptr);
    out["merchant_id"] = merchantId ? Json(*merchantId) : Json(nullptr);
    out["voucher_name"] = jsonNullableText(voucherName);
    out["voucher_type"] = jsonNullableText(voucherType);
    out["amount"] = nullableAmount(amount);
    out["min_order"] = nullableAmount(minOrder);
    return out;
}

} // namespace model
