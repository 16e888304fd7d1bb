#pragma once

#include <QString>

// Reads the amount back out of a formatted price ("$1,234.50", "&#36;12.00" decoded, "-$3.20"):
// currency signs, separators and blanks are dropped. A minus sign before the first digit makes
// the amount negative, so refunds are not counted as sales. Unreadable texts give 0.
double parsePrettyPriceValue(const QString& text);
