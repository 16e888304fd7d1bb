#pragma once

#include <QString>

namespace platform {

// What the platform says about the host. The computer name is the device identity sent to the
// back end: alone on "/login", "/getSettings" and "/inventorychk", and as the computer name, "_"
// and the POS user id on the other calls that send "device_id" and "device_uiid".
struct DeviceInfo {
    QString computerName;
};

DeviceInfo getDeviceInfo();

} // namespace platform
