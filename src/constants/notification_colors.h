#pragma once

#include <QtGlobal>

namespace constants {

// Background of an online order not yet viewed, in the new-order panel.
inline constexpr quint32 kUnviewedRowBlue = 0xFFE3F2FD;

} // namespace constants
