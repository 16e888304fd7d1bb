#pragma once

#include "api/api_client.h"
#include "api/api_response.h"
#include "providers/order/request_identity.h"

#include <optional>

namespace customers {

// How a customer or merchant request ended, as the messages tell them apart.
enum class Outcome {
    Ok,        // status 200, "code" 1
    Refused,   // status 200, another whole "code": the back end's "msg" is shown
    BadStatus, // any status but 200
    Network,   // the server could not be reached: logged, never shown by the downloads
    Failed,    // anything else: a broken answer, a "code" or "msg" of the wrong kind, TLS
};

inline Outcome outcomeOf(const api::ApiResponse& reply) {
    if (!reply.hasAnswer())
        return reply.isConnectionFailure() ? Outcome::Network : Outcome::Failed;
    if (reply.status != 200)
        return Outcome::BadStatus;
    const bool msgReadable = !reply.json.is_object() || !reply.json.contains("msg") ||
                             reply.json["msg"].is_string() || reply.json["msg"].is_null();
    if (!reply.code || !msgReadable)
        return Outcome::Failed;
    return *reply.code == 1 ? Outcome::Ok : Outcome::Refused;
}

// The query of the customer lists ("/ListCustomers"; "/ListCustomersbyname" with the name).
inline api::Params listQuery(const model::UserDetailsModel& user,
                             const std::optional<QString>& name = std::nullopt) {
    const QString device = cart::deviceIdForUser(user);
    api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                      {QStringLiteral("merchant_id"), user.merchantId},
                      {QStringLiteral("pos_user_id"), user.posUserId},
                      {QStringLiteral("device_id"), device},
                      {QStringLiteral("device_uiid"), device},
                      {QStringLiteral("device_platform"), QStringLiteral("windows")}};
    if (name)
        query.append({QStringLiteral("name"), *name});
    query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
    return query;
}

} // namespace customers
