#pragma once

#include <QColor>
#include <QString>

// The colours of the offline orders, order details and saved-carts pages (the toolkit's material
// shades they are drawn with).
namespace view::pagestyle {

inline constexpr quint32 kGreen = 0xFF4CAF50;
inline constexpr quint32 kGreen600 = 0xFF43A047;
inline constexpr quint32 kOrange = 0xFFFF9800;
inline constexpr quint32 kOrange600 = 0xFFFB8C00;
inline constexpr quint32 kRed = 0xFFF44336;
inline constexpr quint32 kBlueGrey600 = 0xFF546E7A;
inline constexpr quint32 kBlue = 0xFF2196F3;
inline constexpr quint32 kLightBlue = 0xFFE3F2FD;
inline constexpr quint32 kLightRed = 0xFFFFEBEE;
inline constexpr quint32 kLightGreen = 0xFFE8F5E9;
inline constexpr quint32 kLightOrange = 0xFFFFE0B2;
inline constexpr quint32 kLightGrey = 0xFFF5F5F5;
inline constexpr quint32 kGrey = 0xFF9E9E9E;
inline constexpr quint32 kDarkGrey = 0xFF616161;
inline constexpr quint32 kPageGrey = 0xFFF7F7F9;

inline QString css(quint32 argb) {
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace view::pagestyle
