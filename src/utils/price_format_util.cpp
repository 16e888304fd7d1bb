/*
 * Filters a price down to digits and dots, then converts it: "-$1,234.50" becomes "1234.50" and
 * then -1234.5.
 */
#include "utils/price_format_util.h"

#include <cmath>

double parsePrettyPriceValue(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    bool negative = false;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            digits.append(c);
        else if (c == QLatin1Char('-') && digits.isEmpty())
            negative = true;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // Text without digits or with two dots fails to convert; returning zero here keeps "-0.00"
    // from becoming negative zero.
    if (!ok || !std::isfinite(value) || value == 0)
        return 0;
    return negative ? -value : value;
}
