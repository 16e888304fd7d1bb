#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// The signed-in POS user. UserDetailsModel{} (six empty texts) stands for "nobody signed in".
// posKey is a credential: this record has no debug output, and its JSON form is for storage only
// (never for a log line).
struct UserDetailsModel {
    QString merchantId;
    QString name;
    QString type; // "cashier" or "waiter", in any case
    QString posKey;
    QString contactEmail;
    QString posUserId;

    // Strict: each of the six keys must be present and a text, else TypeError.
    static UserDetailsModel fromJson(const Json& json);
    // merchant_id, name, type, pos_key, contact_email, pos_user_id.
    Json toJson() const;

    // The user type compared in lower case, as every reader does.
    bool isCashier() const;
    bool isWaiter() const;

    bool operator==(const UserDetailsModel&) const = default;
};

} // namespace model
