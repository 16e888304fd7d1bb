/*
 * Reads the merchant profile from JSON and writes it back. MerchantInfo::fromJson reads the flat
 * texts itself and passes the nested objects to their own fromJson, through readRequiredRecord for
 * single records and readOpeningHours for the list. Failures surface as TypeError and are not
 * caught here, so a caller gets a complete profile or none.
 */
#include "model/merchant_info/merchant_info.h"

namespace model {

namespace {

// An absent key throws here, since there is no value to pass on; a present one goes to
// readRecordAt. The key text is built with its length because a string_view need not end in a null
// character.
template <class T>
T readRequiredRecord(const Json& object, std::string_view key, T (*fromJson)(const Json&)) {
    const Json* value = findKey(object, key);
    if (!value)
        throw TypeError(QString::fromUtf8(key.data(), qsizetype(key.size())),
                        QStringLiteral("object"), kindName(value));
    return readRecordAt<T>(*value, key, fromJson);
}

// "opening_hours": the back end sends a text (of any content) when there are none.
QList<OpeningHour> readOpeningHours(const Json& object) {
    // A text, even "", means no hours and gives an empty list. An absent key is an error, not an
    // empty list.
    const Json* value = findKey(object, "opening_hours");
    if (value && value->is_string())
        return {};
    if (!value)
        throw TypeError(QStringLiteral("opening_hours"), QStringLiteral("list or text"),
                        kindName(value));
    return readRecordList<OpeningHour>(*value, "opening_hours", &OpeningHour::fromJson);
}

} // namespace

// The braces fill the members in declaration order. All three are texts, so reordering the struct
// or these reads would still compile but swap the values.
OpeningHour OpeningHour::fromJson(const Json& json) {
    requireObject(json, "opening hour");
    return {readText(json, "day"), readText(json, "hours"), readText(json, "open_text")};
}

Json OpeningHour::toJson() const {
    Json out = Json::object();
    out["day"] = jsonText(day);
    out["hours"] = jsonText(hours);
    out["open_text"] = jsonText(openText);
    return out;
}

// Filled by position as well: keep the reads in the order of the struct's members.
PaymentList PaymentList::fromJson(const Json& json) {
    requireObject(json, "payment list");
    return {readTextIfPresent(json, "cod"), readTextIfPresent(json, "poli"),
            readTextIfPresent(json, "pyr")};
}

Json PaymentList::toJson() const {
    Json out = Json::object();
    out["cod"] = jsonText(cod);
    out["poli"] = jsonText(poli);
    out["pyr"] = jsonText(pyr);
    return out;
}

// The key "ratings" occurs at two levels: in the profile it holds this object, in this object it
// holds a text.
Ratings Ratings::fromJson(const Json& json) {
    requireObject(json, "ratings");
    return {readText(json, "ratings"), readText(json, "votes")};
}

Json Ratings::toJson() const {
    Json out = Json::object();
    out["ratings"] = jsonText(ratings);
    out["votes"] = jsonText(votes);
    return out;
}

// After a successful read, ratings and paymentList are always set; they are empty only in a
// profile built without this function.
MerchantInfo MerchantInfo::fromJson(const Json& json) {
    requireObject(json, "merchant info");
    MerchantInfo out;
    out.merchantName = readText(json, "merchant_name");
    out.contactPhone = readText(json, "contact_phone");
    out.address = readText(json, "address");
    out.cuisine = readText(json, "cuisine");
    out.freeDelivery = readText(json, "free_delivery");
    out.ratings = readRequiredRecord<Ratings>(json, "ratings", &Ratings::fromJson);
    out.ratingText = readText(json, "rating_text");
    out.backgroundImage = readText(json, "background_image");
    out.latitude = readText(json, "latitude");
    out.longitude = readText(json, "lontitude");
    out.merchantTaxNumber = readText(json, "merchant_tax_number");
    out.openingHours = readOpeningHours(json);
    out.paymentList = readRequiredRecord<PaymentList>(json, "payment_list", &PaymentList::fromJson);
    out.information = readText(json, "information");
    return out;
}

Json MerchantInfo::toJson() const {
    Json out = Json::object();
    out["merchant_name"] = jsonText(merchantName);
    out["contact_phone"] = jsonText(contactPhone);
    out["address"] = jsonText(address);
    out["cuisine"] = jsonText(cuisine);
    out["free_delivery"] = jsonText(freeDelivery);
    out["ratings"] = ratings ? ratings->toJson() : Json(nullptr);
    out["rating_text"] = jsonText(ratingText);
    out["background_image"] = jsonText(backgroundImage);
    out["latitude"] = jsonText(latitude);
    out["lontitude"] = jsonText(longitude);
    out["merchant_tax_number"] = jsonText(merchantTaxNumber);
    // Starts as an array so that a profile without hours writes []. Hours that arrived as a text
    // therefore go out as an empty list, and that text is not kept.
    Json hours = Json::array();
    for (const OpeningHour& hour : openingHours)
        hours.push_back(hour.toJson());
    out["opening_hours"] = std::move(hours);
    out["payment_list"] = paymentList ? paymentList->toJson() : Json(nullptr);
    out["information"] = jsonText(information);
    return out;
}

} // namespace model
