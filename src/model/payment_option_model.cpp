/*
 * Converts a payment method between JSON and four optional fields. The two directions use the same
 * keys, so an unset field goes out as null and reads back as unset.
 */
#include "model/payment_option_model.h"

namespace model {

PaymentOptionModel PaymentOptionModel::fromJson(const Json& json) {
    requireObject(json, "payment option");
    PaymentOptionModel out;
    out.paymentCode = readNullableText(json, "payment_code");
    out.paymentName = readNullableText(json, "payment_name");
    out.paymentLogo = readNullableText(json, "payment_logo");
    out.isEnabledOffline = readNullableWhole(json, "is_enabled_offline");
    return out;
}

Json PaymentOptionModel::toJson() const {
    Json out = Json::object();
    out["payment_code"] = jsonNullableText(paymentCode);
    out["payment_name"] = jsonNullableText(paymentName);
    out["payment_logo"] = jsonNullableText(paymentLogo);
    // The test is whether the flag is set, not its number, so 0 is written as 0 and not as null.
    out["is_enabled_offline"] = isEnabledOffline ? Json(*isEnabledOffline) : Json(nullptr);
    return out;
}

} // namespace model
