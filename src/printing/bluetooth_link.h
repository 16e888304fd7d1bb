#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QIODevice;

namespace printing {

// What an RFCOMM link reports while it lives; an unset hook stays silent.
struct BluetoothLinkEvents {
    std::function<void()> connected;
    std::function<void()> failed;
    std::function<void()> disconnected;
};

// One RFCOMM link to a device's serial port service. Deleting it closes the link at once and
// reports nothing more.
class BluetoothSerialLink {
public:
    virtual ~BluetoothSerialLink() = default;

    // The link's bytes: write to it, follow bytesWritten and bytesToWrite.
    virtual QIODevice& device() = 0;
    virtual QString errorString() const = 0;
    virtual bool isUnconnected() const = 0;
    virtual void disconnectFromService() = 0;
    virtual void abort() = 0;
};

// Qt's Bluetooth support. It is not needed before a Bluetooth printer prints, so it lives in a
// module of its own that the till loads then; this is that module's entry point.
class BluetoothLinks {
public:
    virtual ~BluetoothLinks() = default;

    virtual bool isDeviceAddress(const QString& address) const = 0;
    virtual bool hasAdapter() const = 0;
    // A link that starts connecting to the serial port service of the device at `address` (one
    // isDeviceAddress accepts); it reports the outcome through `events`, maybe before it returns.
    virtual std::unique_ptr<BluetoothSerialLink>
    connectToSerialPort(const QString& address, BluetoothLinkEvents events) = 0;
};

// The Bluetooth support of the module at path (the build's own when empty), loaded on first use
// and kept for the rest of the process. Throws, naming why, when the module cannot be loaded.
BluetoothLinks& bluetoothLinks(const QString& modulePath = {});

} // namespace printing

#define POS_BLUETOOTH_LINKS_IID "mirtavo.pos.BluetoothLinks/1"
Q_DECLARE_INTERFACE(printing::BluetoothLinks, POS_BLUETOOTH_LINKS_IID)
