#pragma once

#include "model/user_details_model.h"
#include "platform/device_info.h"

#include <QString>

namespace cart {

// "device_id" and "device_uiid" of the calls that name the POS user: the computer name, "_" and
// the user's POS user id.
inline QString deviceIdForUser(const model::UserDetailsModel& user) {
    return platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
}

} // namespace cart
