#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Number texts of the records: locale-free in both directions, so that a till set to a language
// with a decimal comma reads and writes exactly what the back end and the stored payloads hold.
namespace model {

// The shortest decimal that reads back to the same double, with ".0" when it is whole:
// 3.0 -> "3.0", 2.5 -> "2.5", 0.1 -> "0.1", -0.0 -> "-0.0". Very large or very small magnitudes
// use an exponent (1e21 -> "1e+21", 1.5e-7 -> "1.5e-7"); fixed notation is used from 1e-6 up to
// below 1e21 (100000000000000000000.0), as the back end's own clients print doubles. NaN -> "NaN",
// infinities -> "Infinity" / "-Infinity".
QString numberText(double value);

// Decimal digits of a whole number, "-" when negative.
QString wholeText(qint64 value);

// Whole-number grammar: blanks around the text are ignored; an optional "+" or "-", then decimal
// digits, or "0x"/"0X" and hexadecimal digits; the value must fit in a signed 64-bit integer
// (hex included: "0x8000000000000000" does not fit, "-0x8000000000000000" does). Anything else
// (empty, "2.5", "1e3", "12abc", "0x") gives none.
std::optional<qint64> readWholeNumber(QStringView text);

// Real-number grammar: blanks around the text are ignored; an optional sign, then decimal digits
// with an optional fraction and an optional exponent (".5", "5.", "1e3", "-2.5E-3" read), or the
// words "NaN" and "Infinity" (with an optional sign). A decimal comma, a currency sign, a unit,
// hex, a lone "." or an empty text give none. Values beyond the double range read as infinity,
// tiny ones as zero (the nearest double). Never depends on the locale.
std::optional<double> readRealNumber(QStringView text);

// The whole part of a real number, taken toward zero (2.9 -> 2, -2.9 -> -2). None when the value is
// not finite or its whole part does not fit in a signed 64-bit integer.
std::optional<qint64> truncTowardZero(double value);

} // namespace model
