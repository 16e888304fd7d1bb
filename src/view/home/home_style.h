#pragma once

#include <QColor>
#include <QString>

// Small helpers the home's widgets share for their style sheets.
namespace view::homestyle {

inline QString css(quint32 argb) {
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace view::homestyle
