#pragma once

class QWidget;

namespace ui {

// Window classes by the width of the context's window, in logical pixels: phone size below 650,
// tablet from 650 up to 1100. Screens choose between their desktop and phone-size forms with
// isMobile.
struct Responsive {
    static bool isMobile(const QWidget* context);
    static bool isTablet(const QWidget* context);
    static bool isMobileWidth(double width);
    static bool isTabletWidth(double width);
};

// The width and height of the context's window (0 without a context).
double screenWidth(const QWidget* context);
double screenHeight(const QWidget* context);

// Empty boxes n logical pixels high (ph) or wide (pw).
struct EmptyPadding {
    static QWidget* ph(int n);
    static QWidget* pw(int n);
};

// Takes the focus off every field of the context's window, which also closes an on-screen
// keyboard.
void hideKeyboard(QWidget* context);

} // namespace ui
