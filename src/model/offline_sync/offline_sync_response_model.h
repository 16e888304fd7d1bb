#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// The answer of both upload endpoints ("/sync_offline_request" and its phone-order twin).
struct OfflineSyncResponseModel {
    // An integral JSON number as it is; anything else is read as text and parsed as a whole
    // decimal number, 0 when it does not parse (so a missing code, 1.0 or "abc" give 0).
    qint64 code = 0;
    QString msg;
    Json details;
    std::optional<Json> get; // an object, or none when missing or null
    Json post = Json::array();

    // Throws TypeError when `json` is not an object, "get" is not an object or "post" not a list.
    static OfflineSyncResponseModel fromJson(const Json& json);
    // {"code", "msg", "details", "get", "post"} in this order.
    Json toJson() const;

    friend bool operator==(const OfflineSyncResponseModel&,
                           const OfflineSyncResponseModel&) = default;
};

} // namespace model
