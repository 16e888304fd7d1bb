#include "model/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace model {

namespace {

// The decimal digits of |value| to `precision` places after the point, correctly rounded by the
// standard library (ties to even there, which only matters at the place we never keep).
std::string fixedDigits(double magnitude, int precision) {
    // A double below 2^1024 has at most 309 integer digits; precision is bounded by the caller.
    std::string buf(static_cast<std::size_t>(330 + precision), '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::fixed, precision);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    return buf;
}

// Rounds the exact value of |value| to `decimals` places, half away from zero, as digits with a
// "." (unless decimals is 0).
std::string roundedMagnitude(double magnitude, int decimals) {
    // Twenty-five places past the kept ones tell the next digit apart from a tie for every double
    // of a size money takes; only a text that looks exactly like a tie ("5" then zeros) is checked
    // against the full binary expansion (at most 1074 places), since the shorter print may have
    // rounded a ...4999 up to it.
    int precision = decimals + 25;
    std::string text = fixedDigits(magnitude, precision);
    auto looksLikeTie = [&](const std::string& t) {
        const std::size_t next = t.size() - static_cast<std::size_t>(precision - decimals);
        if (t[next] != '5')
            return false;
        return t.find_first_not_of('0', next + 1) == std::string::npos;
    };
    if (looksLikeTie(text)) {
        precision = 1100;
        text = fixedDigits(magnitude, precision);
    }

    const std::size_t cut = text.size() - static_cast<std::size_t>(precision - decimals);
    const bool roundUp = text[cut] >= '5';
    std::string kept = text.substr(0, decimals == 0 ? cut - 1 : cut); // drop "." when no decimals
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '.')
                continue;
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    return kept;
}

bool allZero(const std::string& digits) {
    return digits.find_first_not_of("0.") == std::string::npos;
}

} // namespace

QString fixedDecimals(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 17);
    if (!std::isfinite(value))
        value = 0.0;
    std::string text = roundedMagnitude(std::fabs(value), decimals);
    if (std::signbit(value) && !allZero(text))
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double roundMoney(double value) {
    if (!std::isfinite(value))
        return value;
    const std::string text = roundedMagnitude(std::fabs(value), 2);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    if (result == 0)
        return 0.0;
    return std::signbit(value) ? -result : result;
}

QString moneyText(std::optional<double> amount) {
    if (!amount || !std::isfinite(*amount))
        return QStringLiteral("0");
    QString text = fixedDecimals(*amount, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace model
