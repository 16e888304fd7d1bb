/*
 * Reads one address suggestion into three optional texts and writes it back, keeping a missing
 * text apart from an empty one; a key that was absent returns as null.
 */
#include "model/google_places_model.h"

namespace model {

GooglePlacesModel GooglePlacesModel::fromJson(const Json& json) {
    requireObject(json, "prediction");
    return {readNullableText(json, "description"), readNullableText(json, "place_id"),
            readNullableText(json, "reference")};
}

Json GooglePlacesModel::toJson() const {
    Json out = Json::object();
    out["description"] = jsonNullableText(description);
    out["place_id"] = jsonNullableText(placeId);
    out["reference"] = jsonNullableText(reference);
    return out;
}

} // namespace model
