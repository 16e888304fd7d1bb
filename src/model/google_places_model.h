#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// One suggestion of the address lookup: an element of the service's "predictions".
struct GooglePlacesModel {
    std::optional<QString> description;
    std::optional<QString> placeId;
    std::optional<QString> reference;

    // The three texts may be absent or null; any other kind of value fails (TypeError). The
    // prediction's other keys are not read.
    static GooglePlacesModel fromJson(const Json& json);
    // description, place_id, reference; absent as null.
    Json toJson() const;

    bool operator==(const GooglePlacesModel&) const = default;
};

} // namespace model
