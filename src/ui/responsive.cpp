/*
 * Sorts windows into size classes, makes fixed spacers and drops keyboard focus, working from the
 * top-level window of the given widget.
 */
#include "ui/responsive.h"

#include "constants/constant_sizes.h"

#include <QApplication>
#include <QWidget>

namespace ui {

bool Responsive::isMobileWidth(double width) {
    return width < constants::kMobileBreakpoint;
}

bool Responsive::isTabletWidth(double width) {
    // The lower bound is included and the upper one is not: 650 is tablet, 1100 is neither class.
    return width >= constants::kMobileBreakpoint && width < constants::kDesktopBreakpoint;
}

bool Responsive::isMobile(const QWidget* context) {
    // Without the null test a missing context would have width 0 and count as mobile.
    return context && isMobileWidth(screenWidth(context));
}

bool Responsive::isTablet(const QWidget* context) {
    return context && isTabletWidth(screenWidth(context));
}

double screenWidth(const QWidget* context) {
    return context ? context->window()->width() : 0;
}

double screenHeight(const QWidget* context) {
    return context ? context->window()->height() : 0;
}

QWidget* EmptyPadding::ph(int n) {
    auto* box = new QWidget;
    // A negative n gives an empty box of height 0.
    box->setFixedHeight(std::max(0, n));
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

QWidget* EmptyPadding::pw(int n) {
    auto* box = new QWidget;
    box->setFixedWidth(std::max(0, n));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return box;
}

void hideKeyboard(QWidget* context) {
    QWidget* focused = QApplication::focusWidget();
    // A null context clears the focus whichever window holds it.
    if (focused && (!context || focused->window() == context->window()))
        focused->clearFocus();
}

} // namespace ui
