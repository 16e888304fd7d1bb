#pragma once

#include <QtGlobal>

// Colours as 0xAARRGGBB values, so that non-widget code can name them too; the screens turn them
// into QColor through ui::color().
namespace constants {

// The application palette. Every screen reads its colours from here.
struct ConstantColors {
    static constexpr quint32 primaryOrange = 0xFFFF5722; // primary buttons, drawer, badges, focus
    static constexpr quint32 lightOrange = 0xFFFF8D29;   // tints
    static constexpr quint32 cardGrey = 0xFFF4F4F5;      // card backgrounds
    static constexpr quint32 successGreen = 0xFF67C23A;  // success icons, texts and amounts
    static constexpr quint32 warningAmber = 0xFFFFC300;
    static constexpr quint32 dividerGrey = 0xFFEAECF0;
    static constexpr quint32 errorRed = 0xFFF05454;     // outline of an invalid input
    static constexpr quint32 headingBlack = 0xFF101828; // headings, page titles, top-bar icons
    static constexpr quint32 inputFill = 0xFFF0F1F4;
    static constexpr quint32 paragraphGrey = 0xFF667085; // paragraphs, row labels, drawer titles
    static constexpr quint32 labelDarkGrey = 0xFF344054; // field labels
    static constexpr quint32 valueGrey = 0xFF475467;     // row values
    static constexpr quint32 borderGrey = 0xFFD0D5DD;    // borders and secondary buttons
    static constexpr quint32 thinDividerGrey = 0xFFF0F0F0;
    static constexpr quint32 refusalRed = 0xFFCF0A0A;   // refusal and decline texts and icons
    static constexpr quint32 selectedBlue = 0xFFC3DAF8; // selected items
};

// Colours outside the palette that the shared helpers use.
inline constexpr quint32 kWhite = 0xFFFFFFFF;
inline constexpr quint32 kBlack = 0xFF000000;
// The toolkit grey that plain titles default to.
inline constexpr quint32 kToolkitGrey = 0xFF9E9E9E;
// Version footer text.
inline constexpr quint32 kVersionGrey = 0xFF757575;
// Barrier of the loading popup and the blocking overlay: black at 54 % opacity.
inline constexpr quint32 kBarrierBlack = 0x8A000000;
// Image placeholder and its spinner or broken-image icon.
inline constexpr quint32 kPlaceholderGrey = 0xFFEEEEEE;
inline constexpr quint32 kPlaceholderIconGrey = 0xFFBDBDBD;

// The customer display: light texts on a dark background.
struct CustomerDisplayColors {
    static constexpr quint32 background = 0xFF1A1A1A;
    static constexpr quint32 text = 0xFFFFFFFF;
    static constexpr quint32 dimText = 0xB3FFFFFF;   // add-ons and notes
    static constexpr quint32 breakdown = 0xFFE0E0E0; // breakdown rows
    static constexpr quint32 divider = 0x3DFFFFFF;
    static constexpr quint32 faintDivider = 0x1FFFFFFF; // between the lines
};

} // namespace constants
