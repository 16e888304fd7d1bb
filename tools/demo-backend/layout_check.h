#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace demolayout {

// What a person looking at the picture of `window` would see cut or out of place:
// - a visible label, button or line edit whose text does not fit it: one line wider than the
//   room inside its frame and padding (or taller than it), or a word-wrapped text taller at the
//   widget's width than the widget, or a single word wider than it;
// - a visible widget reaching past the window's edge (what a scroll area shows is its own);
// - a window other than the size asked (an empty `asked`: any size);
// - a window drawn over it (a dialog, a menu) larger than the window;
// - a widget its screen marked as one that must stay in view (ui::markMustStayInView) with any
//   part of it outside the visible area of its scroll area, of a parent or of the window, or
//   squeezed to nothing;
// - a scroll container of any kind (a scroll area, a list, table or tree view, a text view)
//   whose rows are in sight but none of them whole, or squeezed to nothing while it has rows:
//   an item view's rows, a text view's lines, the widgets a scroll area's content marks as its
//   rows (ui::markListRow).
// What a scroll container's viewport shows is its own: a widget reaching past it is not cut.
// A text the code cut on purpose with an ellipsis counts by what it shows; it must keep a few
// characters before the ellipsis, or the cut left nothing to read. A text drawn shrunk to its
// width (ui::FitLabel) counts at the size it is drawn. Each entry names the widget (its class,
// object name, text and place in its window) and what breaks.
QStringList layoutBreaks(QWidget* window, QSize asked = QSize(),
                         const QList<QWidget*>& drawnOver = {});

// How many characters an elided text must keep before its ellipsis.
inline constexpr int kLeastKeptBeforeEllipsis = 3;

} // namespace demolayout
