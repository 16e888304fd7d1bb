#include "model/whole_cents.h"

#include "model/number_text.h"

#include <QString>

#include <cmath>

namespace model {

namespace {

constexpr qint64 kMaxCents = 1'000'000'000'000'000; // 10^15
constexpr int kMaxDigits = 16;

} // namespace

std::optional<qint64> wholeCents(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // The grammar (and the refusal of words other than NaN and Infinity) is the reader's own.
    const std::optional<double> value = readRealNumber(trimmed);
    if (!value || !std::isfinite(*value))
        return std::nullopt;

    // Digits and a decimal exponent of the text itself, so that the rounding sees what was typed.
    int at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) {
        negative = trimmed[at] == u'-';
        ++at;
    }
    QString digits;
    qint64 exponent = 0;
    bool afterPoint = false;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        if (c == u'.') {
            afterPoint = true;
        } else if (c.isDigit()) {
            if (digits.isEmpty() && c == u'0') {
                if (afterPoint)
                    --exponent; // a leading zero after the point only moves the point
                continue;
            }
            digits.append(c);
            if (afterPoint)
                --exponent;
        } else {
            break; // the exponent part
        }
    }
    if (at < trimmed.size()) {
        const std::optional<qint64> written = readWholeNumber(trimmed.mid(at + 1));
        if (!written || *written > 1000 || *written < -1000) {
            // Far out of any till's range either way: tiny amounts round to 0, huge ones are none.
            if (written && *written < 0)
                return 0;
            return std::nullopt;
        }
        exponent += *written;
    }
    if (digits.isEmpty())
        return 0;

    // value = digits * 10^exponent; cents = digits * 10^(exponent + 2).
    const qint64 shift = exponent + 2;
    qint64 cents = 0;
    if (shift >= 0) {
        if (digits.size() + shift > kMaxDigits)
            return std::nullopt;
        digits.append(QString(static_cast<int>(shift), u'0'));
        cents = digits.toLongLong();
    } else {
        const qint64 dropped = -shift;
        if (dropped > digits.size()) {
            cents = 0; // below half a cent: every dropped digit lies past the first one
        } else {
            const QString kept = digits.left(digits.size() - static_cast<int>(dropped));
            if (kept.size() > kMaxDigits)
                return std::nullopt;
            cents = kept.isEmpty() ? 0 : kept.toLongLong();
            if (digits.at(kept.size()) >= u'5')
                ++cents; // half away from zero: the magnitude goes up, the sign comes after
        }
    }
    if (cents > kMaxCents)
        return std::nullopt;
    return negative ? -cents : cents;
}

std::optional<qint64> wholeCents(double amount) {
    if (!std::isfinite(amount))
        return std::nullopt;
    return wholeCents(numberText(amount));
}

} // namespace model
