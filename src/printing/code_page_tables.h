#pragma once

#include <array>

namespace printing::detail {

// Byte 0x80 + i of each set shows the character at index i.
extern const std::array<char16_t, 128> kCp437;
extern const std::array<char16_t, 128> kCp850;
extern const std::array<char16_t, 128> kCp858;
extern const std::array<char16_t, 128> kCp1252;
extern const std::array<char16_t, 128> kIso8859_15;

} // namespace printing::detail
