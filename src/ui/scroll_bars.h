#pragma once

#include <QColor>

class QAbstractScrollArea;

namespace ui {

// Gives the area's scroll bars the look of a thin grey indicator, without arrows or a groove: a
// till scrolls by touch and wheel, and the style's full scroll bar only takes room. A bar stays
// hidden while there is nothing to scroll. `handle` is the indicator's colour (light on a dark
// background).
void useThinScrollBars(QAbstractScrollArea* area, const QColor& handle = QColor(0, 0, 0, 60));

} // namespace ui
