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

} // namespace ui
