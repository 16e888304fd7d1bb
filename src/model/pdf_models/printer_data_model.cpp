/*
 * Gives printer kinds their text names and turns a printer record into diagnostic JSON. The names
 * come from a single switch: the full text form puts a prefix before its result, and the reverse
 * lookup compares against it, so both directions agree.
 */
#include "model/pdf_models/printer_data_model.h"

namespace model {

QString myPrinterTypeName(MyPrinterType type) {
    switch (type) {
    case MyPrinterType::bluetooth:
        return QStringLiteral("bluetooth");
    case MyPrinterType::usb:
        return QStringLiteral("usb");
    case MyPrinterType::network:
        return QStringLiteral("network");
    }
    // Reached only by a value outside the enumerators, for instance from an integer cast.
    return QStringLiteral("bluetooth");
}

QString myPrinterTypeFullText(MyPrinterType type) {
    return QStringLiteral("MyPrinterType.") + myPrinterTypeName(type);
}

std::optional<MyPrinterType> myPrinterTypeFromName(const QString& name) {
    // A new kind must join this list as well as the switch, or its name could be written but not
    // read back.
    for (const auto type : {MyPrinterType::bluetooth, MyPrinterType::usb, MyPrinterType::network}) {
        if (name == myPrinterTypeName(type))
            return type;
    }
    return std::nullopt;
}

QString PrinterDataModel::shownName() const {
    return displayName && !displayName->isEmpty() ? *displayName : deviceName;
}

Json PrinterDataModel::toJson() const {
    Json out = Json::object();
    out["deviceName"] = jsonText(deviceName);
    out["displayName"] = jsonNullableText(displayName);
    out["address"] = jsonNullableText(address);
    out["port"] = jsonNullableText(port);
    out["state"] = state ? Json(*state) : Json(nullptr);
    out["vendorId"] = jsonNullableText(vendorId);
    out["productId"] = jsonNullableText(productId);
    out["typePrinter"] = jsonText(myPrinterTypeFullText(typePrinter));
    out["isBle"] = isBle;
    return out;
}

} // namespace model
