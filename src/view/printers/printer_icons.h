#pragma once

#include <QColor>
#include <QPixmap>

namespace view::printer_icons {

// Small icons of the printer pages, drawn in one colour at a square size in logical pixels.
QPixmap printer(const QColor& color, int size);
QPixmap gear(const QColor& color, int size);
// A hand's pointing finger: "tap here".
QPixmap pointer(const QColor& color, int size);
QPixmap check(const QColor& color, int size);
// A filled disc with a white check: stored on this till.
QPixmap saved(const QColor& color, int size);

} // namespace view::printer_icons
