/*
 * Names this computer by the host name QSysInfo reports.
 */
#include "platform/device_info.h"

#include <QSysInfo>

namespace platform {

DeviceInfo getDeviceInfo() {
    return {QSysInfo::machineHostName()};
}

} // namespace platform
