#pragma once

#include "model/json_read.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace model {

// How a printer is reached. The positions are stored and must not move.
enum class MyPrinterType {
    bluetooth = 0,
    usb = 1,
    network = 2,
};

// The stored name: "bluetooth", "usb" or "network".
QString myPrinterTypeName(MyPrinterType type);

// The diagnostic form, "MyPrinterType." and the name ("MyPrinterType.usb").
QString myPrinterTypeFullText(MyPrinterType type);

// The kind whose name is exactly `name` (lower case, as stored); none for any other text. Callers
// that need a lenient read (case, unknown names) apply their own fallback on top.
std::optional<MyPrinterType> myPrinterTypeFromName(const QString& name);

// One printer, as discovery finds it or as it is saved for a POS user. A plain value: it is never
// parsed back from JSON.
struct PrinterDataModel {
    QString deviceName;                 // with the POS user id, identifies a saved printer
    std::optional<QString> displayName; // the user's name for it; wins over deviceName when set
    std::optional<QString> address;     // host of a network printer, device address over Bluetooth
    std::optional<QString> port;        // carried for the printers row only
    std::optional<QString> vendorId;    // USB
    std::optional<QString> productId;   // USB
    bool isBle = false;
    MyPrinterType typePrinter = MyPrinterType::bluetooth;
    std::optional<bool> state; // the printers row's flag, carried unchanged

    // The name a person sees: displayName when it is not empty, else deviceName.
    QString shownName() const;

    // Diagnostic form with nine keys: deviceName, displayName, address, port, state, vendorId,
    // productId, typePrinter (full text form), isBle; unset values as null.
    Json toJson() const;
};

} // namespace model

Q_DECLARE_METATYPE(model::MyPrinterType)
