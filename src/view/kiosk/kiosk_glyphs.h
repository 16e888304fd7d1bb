#pragma once

#include <QColor>
#include <QPixmap>

namespace view {

// The kiosk's small pictures, drawn rather than taken from a font, so they show on every machine.
enum class KioskGlyph { DineIn, Takeaway, Card, Check, Spinner };

QPixmap kioskGlyph(KioskGlyph glyph, const QColor& colour, int size);

} // namespace view
