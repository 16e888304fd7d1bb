#pragma once

#include <chrono>

// Sizes in logical pixels and durations shared by the screens.
namespace constants {

using namespace std::chrono_literals;

// Window classes: phone size below 650, tablet from 650 up to 1100.
inline constexpr double kMobileBreakpoint = 650;
inline constexpr double kDesktopBreakpoint = 1100;

// Message bar: top right, 10 below the top inset and 12 from the right edge.
inline constexpr int kMessageBarTopGap = 10;
inline constexpr int kMessageBarRightGap = 12;
inline constexpr int kMessageBarMinWidth = 220;
inline constexpr int kMessageBarMaxWidth = 380;
inline constexpr int kMessageBarRadius = 8;
inline constexpr int kMessageBarPadding = 12;
inline constexpr int kMessageBarIconSize = 24;
inline constexpr int kMessageBarFontSize = 14;
inline constexpr int kMessageBarBodyFontSize = 12;
inline constexpr std::chrono::milliseconds kMessageBarDefaultTime = 2s;
inline constexpr std::chrono::milliseconds kTitledMessageBarTime = 1s;

// Loading animation and the blocking overlay.
inline constexpr int kLoadingAnimationSize = 100;
inline constexpr int kSmallSpinnerSize = 16;
inline constexpr double kSmallSpinnerStroke = 2.5;
inline constexpr std::chrono::milliseconds kOverlaySafetyTimeout = 45s;
inline constexpr std::chrono::milliseconds kLongPressTime = 500ms;

// Typing debounce of the searches.
inline constexpr std::chrono::milliseconds kDebounceDelay = 300ms;

// Buttons, inputs and the top bar.
inline constexpr int kCornerRadius = 8;
inline constexpr int kTextareaRadius = 9;
inline constexpr int kButtonFontSize = 18;
inline constexpr int kButtonPaddingVertical = 23;
inline constexpr int kButtonMobilePaddingVertical = 18;
inline constexpr int kButtonMobilePaddingHorizontal = 20;
inline constexpr int kInputFontSize = 18;
inline constexpr int kInputMarginBottom = 19;
inline constexpr int kInputPaddingHorizontal = 15;
inline constexpr int kInputPaddingVertical = 24;
inline constexpr int kLabelFontSize = 18;
inline constexpr int kLabelMarginBottom = 15;
inline constexpr int kAppBarHeight = 75;
inline constexpr int kAppBarTitleFontSize = 20;
inline constexpr int kAppBarTitleFontSizeMobile = 15;
inline constexpr int kAppBarIconSize = 24;
inline constexpr int kTextareaLines = 8;
inline constexpr int kTextareaLinesMobile = 4;
inline constexpr int kTextareaPadding = 18;

// Detail rows and paragraphs.
inline constexpr int kDetailsRowFontSize = 19;
inline constexpr int kDetailsRowMobileFontSize = 18;
inline constexpr int kParagraphFontSize = 17;

// Version footer.
inline constexpr int kVersionFontSize = 14;
inline constexpr int kVersionDateFontSize = 12;

} // namespace constants
