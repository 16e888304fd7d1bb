/*
 * Converts the phone order's customer between JSON and optional fields. Reading is forgiving for
 * the numbers and the client id but strict for the other texts, while writing puts out all eight
 * keys, so a saved record has the same shape however little is known.
 */
#include "model/phone_customer_offline_model.h"

namespace model {

namespace {

// A missing key and an unreadable value both end as none, so callers cannot tell them apart.
std::optional<double> readLenientAmount(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    return value ? parseDoubleLenient(*value) : std::nullopt;
}

// A fee of 0 is a set value and is written as 0; only an unset one becomes null.
Json nullableNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

PhoneCustomerOfflineModel PhoneCustomerOfflineModel::fromJson(const Json& json) {
    requireObject(json, "phone customer");
    PhoneCustomerOfflineModel out;
    out.deliveryFee = readLenientAmount(json, "delivery_fee");
    out.lat = readLenientAmount(json, "lat");
    out.lng = readLenientAmount(json, "lng");
    out.name = readNullableText(json, "name");
    // An id that arrives as a number is accepted, but it is held as text and toJson writes it as
    // text.
    out.clientId = readNullableTextForm(json, "client_id");
    out.email = readNullableText(json, "email");
    out.address = readNullableText(json, "address");
    out.phone = readNullableText(json, "phone");
    return out;
}

Json PhoneCustomerOfflineModel::toJson() const {
    Json out = Json::object();
    out["delivery_fee"] = nullableNumber(deliveryFee);
    out["lat"] = nullableNumber(lat);
    out["lng"] = nullableNumber(lng);
    out["name"] = jsonNullableText(name);
    out["client_id"] = jsonNullableText(clientId);
    out["email"] = jsonNullableText(email);
    out["address"] = jsonNullableText(address);
    out["phone"] = jsonNullableText(phone);
    return out;
}

} // namespace model
