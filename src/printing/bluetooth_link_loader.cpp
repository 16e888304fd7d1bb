/*
 * Gets the BluetoothLinks from a plugin, handing the loader the caller's path and the build's
 * module name.
 */
#include "printing/bluetooth_link.h"

#include "platform/plugin_module.h"

namespace printing {

BluetoothLinks& bluetoothLinks(const QString& modulePath) {
    return platform::loadModule<BluetoothLinks>(
        platform::modulePaths(modulePath, QStringLiteral(POS_BLUETOOTH_LINK_MODULE)),
        QStringLiteral("Bluetooth"));
}

} // namespace printing
