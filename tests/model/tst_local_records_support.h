#pragma once

// Small helpers for the record tests of carts, orders, shares and the upload form.

#include "model/json_read.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace records1 {

using model::Json;

inline Json J(const QString& text) {
    return Json::parse(text.toStdString());
}

// `base` with `key` set to the JSON text `value`, or removed when `value` is "-".
inline Json withKey(Json base, const QString& key, const QString& value) {
    if (value == QLatin1String("-"))
        base.erase(key.toStdString());
    else
        base[key.toStdString()] = J(value);
    return base;
}

// What a read gives, as text a table can compare: the compact JSON of `produce()`, "TypeError" when
// it throws model::TypeError, and "OTHER: ..." for any other exception (a fault in a record).
inline QString outcome(const std::function<Json()>& produce) {
    try {
        return QString::fromStdString(produce().dump());
    } catch (const model::TypeError&) {
        return QStringLiteral("TypeError");
    } catch (const std::exception& e) {
        return QStringLiteral("OTHER: ") + QString::fromUtf8(e.what());
    }
}

inline QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// The compact text of a JSON value given as text, so table rows can be written loosely.
inline QString canonical(const QString& jsonText) {
    return QString::fromStdString(J(jsonText).dump());
}

} // namespace records1
