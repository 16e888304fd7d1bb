#pragma once

#include <QVariant>
#include <QWidget>

namespace ui {

// A widget a person must always see whole where its screen puts it (the amount due, the button
// that takes the payment): the screen marks it where it builds it, and the layout check of the
// demo's pictures fails it when any part of it lies outside what its scroll area or window shows.
inline constexpr char kMustStayInView[] = "mustStayInView";

inline void markMustStayInView(QWidget* widget) {
    widget->setProperty(kMustStayInView, true);
}

inline bool mustStayInView(const QWidget* widget) {
    return widget->property(kMustStayInView).toBool();
}

// One row of a list a screen builds of widgets inside a scroll area (a cart's line): the layout
// check fails a list whose rows are in sight but none of them whole, as an item view's rows or a
// text view's lines are. Item and text views need no mark.
inline constexpr char kListRow[] = "listRow";

inline void markListRow(QWidget* widget) {
    widget->setProperty(kListRow, true);
}

inline bool isListRow(const QWidget* widget) {
    return widget->property(kListRow).toBool();
}

} // namespace ui
