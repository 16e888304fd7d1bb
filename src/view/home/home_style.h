#pragma once

#include "model/html_entities.h"

#include <QColor>
#include <QString>

// Small helpers the home's widgets share for their style sheets.
namespace view::homestyle {

// A category name as a button shows it: references decoded and "&" kept as itself rather than
// read as a shortcut mark.
inline QString buttonText(const QString& name) {
    return model::decodeHtmlEntities(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

inline QString css(quint32 argb) {
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace view::homestyle
