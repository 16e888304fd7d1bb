#pragma once

#include "api/api_client.h"
#include "model/json_read.h"
#include "model/pending_cart/cart_header_snapshot.h"
#include "model/user_details_model.h"

#include <QString>

#include <vector>

namespace db {
struct CartItemData;
}

namespace offline_sync {

// The eight identity values that every cart of one phone-order upload carries, in its payload and
// in the query, in this order.
struct PhoneOrderIdentity {
    QString deviceId;
    QString deviceUiid;
    QString devicePlatform;
    QString codeVersion;
    QString lang;
    QString posKeys;
    QString merchantId;
    QString posUserId;

    // Each stored value of the newest cart's payload whose text is not empty, else the fallback
    // from the signed-in user and the computer name.
    static PhoneOrderIdentity resolve(const model::Json& newestCartPayload,
                                      const model::UserDetailsModel& user,
                                      const QString& computerName);
    // All eight keys, empty values included.
    api::Params query() const;
    void writeInto(model::Json& payload) const;
};

// The upload form of one saved phone-order cart and its lines.
model::Json phoneOrderPayload(const model::CartHeaderSnapshot& header,
                              const std::vector<db::CartItemData>& lines,
                              const PhoneOrderIdentity& identity);

} // namespace offline_sync
