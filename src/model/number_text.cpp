/*
 * Converts doubles and 64-bit whole numbers to text and back with fixed ASCII grammars, whatever
 * the locale. numberText takes its digits from std::to_chars and only lays them out;
 * readRealNumber checks the grammar by hand and then leaves the conversion to std::from_chars, so
 * a finite double written by the one is read back unchanged by the other. readWholeNumber checks
 * for overflow digit by digit, and truncTowardZero guards the cast from double to integer. The
 * functions share no state, and refused input comes back as an empty optional.
 */
#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace model {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e-07"; then lay them out.
    char buf[64];
    // Without a precision argument to_chars gives the fewest digits that read back to the same
    // value. The longest such text, like "-1.7976931348623157e+308", has 24 characters, so buf
    // cannot run out.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    const auto ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    // stoi accepts the sign and the leading zero of the exponent. For 1234.5 the text is
    // "1.2345e+03": digits is "12345", exponent 3, k 5 and n 4, which lays out as "1234" + "." +
    // "5".
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1; // position of the decimal point after the first n digits

    std::string out = negative ? "-" : "";
    // 1e-6 has n = -5 and stays fixed as "0.000001", while 1e-7 has n = -6 and becomes "1e-7". At
    // the other end 1e20 has n = 21 and stays fixed, 1e21 has n = 22 and does not.
    if (n > -6 && n <= 21) {
        if (k <= n) {
            out += digits;
            out.append(static_cast<std::size_t>(n - k), '0');
            out += ".0";
        } else if (n > 0) {
            out += digits.substr(0, static_cast<std::size_t>(n));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(n));
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-n), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exponent >= 0 ? '+' : '-';
        out += std::to_string(std::abs(exponent));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString wholeText(qint64 value) {
    return QString::number(value);
}

std::optional<qint64> readWholeNumber(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == QLatin1Char('0') &&
        (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches the empty text, a lone sign and a bare "0x", which would otherwise read as 0.
    if (i >= text.size())
        return std::nullopt;

    // Accumulate the magnitude; the negative range reaches one further than the positive one.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexValue(text[i])
                                     : (isAsciiDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, because the product itself could wrap. For a positive decimal
        // text, after 922337203685477580 a digit 7 passes, as (limit - 7) / 10 is that same
        // number; a digit 8 makes the quotient one smaller and is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<unsigned>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    // 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return magnitude == (std::uint64_t(1) << 63) ? std::numeric_limits<qint64>::min()
                                                     : -static_cast<qint64>(magnitude);
    return static_cast<qint64>(magnitude);
}

std::optional<double> readRealNumber(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const QStringView rest = text.mid(i);
    if (rest == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (rest == QLatin1String("Infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    // digits [ "." digits? ] | "." digits, then [ (e|E) [sign] digits ]
    std::string ascii;
    // ascii collects the checked characters without the leading sign, since from_chars takes no
    // "+" there. The sign is applied at the return, which also turns "-0.0" into a negative zero.
    ascii.reserve(static_cast<std::size_t>(rest.size()));
    qsizetype j = 0;
    qsizetype intDigits = 0, fracDigits = 0;
    qsizetype leadingZeros = 0; // zeros before the first significant digit
    bool seenSignificant = false;
    while (j < rest.size() && isAsciiDigit(rest[j])) {
        if (rest[j] != QLatin1Char('0'))
            seenSignificant = true;
        if (seenSignificant)
            ++intDigits;
        ascii += static_cast<char>(rest[j].unicode());
        ++j;
    }
    const bool hadIntPart = j > 0;
    if (j < rest.size() && rest[j] == QLatin1Char('.')) {
        ascii += '.';
        ++j;
        while (j < rest.size() && isAsciiDigit(rest[j])) {
            // Counts zeros after the point only, and only until a nonzero digit comes: "0.001"
            // gives 2.
            if (!seenSignificant) {
                if (rest[j] == QLatin1Char('0'))
                    ++leadingZeros;
                else
                    seenSignificant = true;
            }
            ++fracDigits;
            ascii += static_cast<char>(rest[j].unicode());
            ++j;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass and "." does not.
    if (!hadIntPart && fracDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (j < rest.size() && (rest[j] == QLatin1Char('e') || rest[j] == QLatin1Char('E'))) {
        ascii += 'e';
        ++j;
        bool expNegative = false;
        if (j < rest.size() && (rest[j] == QLatin1Char('+') || rest[j] == QLatin1Char('-'))) {
            expNegative = rest[j] == QLatin1Char('-');
            ascii += static_cast<char>(rest[j].unicode());
            ++j;
        }
        const qsizetype expStart = j;
        while (j < rest.size() && isAsciiDigit(rest[j])) {
            // Stops growing at ten digits, so a very long exponent cannot overflow; ascii still
            // receives every digit.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (rest[j].unicode() - u'0');
            ascii += static_cast<char>(rest[j].unicode());
            ++j;
        }
        if (j == expStart)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (j != rest.size())
        return std::nullopt;

    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: the nearest double is an infinity or a zero. The decimal
        // exponent of the first significant digit tells which.
        if (!seenSignificant) {
            value = 0;
        } else {
            // "1e400" gives 400 + 1 - 1 = 400, hence infinity; "0.001e-400" gives -400 - 2 - 1 =
            // -403, hence zero.
            const long long position =
                intDigits > 0 ? exponent + intDigits - 1 : exponent - leadingZeros - 1;
            value = position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    } else if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint64> truncTowardZero(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // 2^63 is exact as a double; every double below it in magnitude converts safely.
    constexpr double twoPow63 = 9223372036854775808.0;
    // The two tests differ because -2^63 fits in a qint64 and +2^63 does not. Beyond these bounds
    // the cast would be undefined.
    if (whole >= twoPow63 || whole < -twoPow63)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

} // namespace model
