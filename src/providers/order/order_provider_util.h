#pragma once

#include "model/item_model.h"
#include "model/number_text.h"

#include <QList>
#include <QString>

#include <cmath>
#include <optional>
#include <utility>

namespace cart {

// A price, quantity or discount text as a number: 0 when it is none or not a finite number.
inline double numberOr0(const QString& text) {
    const std::optional<double> value = model::readRealNumber(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

// The first value of `key` among ordered pairs; a null text when absent.
inline QString pairValue(const QList<std::pair<QString, QString>>& pairs, const QString& key) {
    for (const auto& [k, v] : pairs) {
        if (k == key)
            return v;
    }
    return QString();
}

// A line's price descriptor as the back end and the stored lines carry it: "price|size|sizeId".
inline QString priceDescriptor(const QString& price, const model::Price& size) {
    return price + QLatin1Char('|') + size.size.value_or(QString()) + QLatin1Char('|') +
           model::wholeText(size.sizeId.value_or(0));
}

} // namespace cart
