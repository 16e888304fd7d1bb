/*
 * Maps the signed-in user to and from a JSON object of six texts and answers which role the user
 * has. A key added to toJson must also be read in fromJson, or it is lost on reload.
 */
#include "model/user_details_model.h"

namespace model {

UserDetailsModel UserDetailsModel::fromJson(const Json& json) {
    requireObject(json, "user details");
    UserDetailsModel out;
    out.merchantId = readText(json, "merchant_id");
    out.name = readText(json, "name");
    out.type = readText(json, "type");
    out.posKey = readText(json, "pos_key");
    out.contactEmail = readText(json, "contact_email");
    out.posUserId = readText(json, "pos_user_id");
    return out;
}

Json UserDetailsModel::toJson() const {
    Json out = Json::object();
    out["merchant_id"] = jsonText(merchantId);
    out["name"] = jsonText(name);
    out["type"] = jsonText(type);
    out["pos_key"] = jsonText(posKey);
    out["contact_email"] = jsonText(contactEmail);
    out["pos_user_id"] = jsonText(posUserId);
    return out;
}

bool UserDetailsModel::isCashier() const {
    // "Cashier" and "CASHIER" both match, "cashier " with a blank does not; an empty type is
    // neither role.
    return type.toLower() == QLatin1String("cashier");
}

bool UserDetailsModel::isWaiter() const {
    return type.toLower() == QLatin1String("waiter");
}

} // namespace model
