/*
 * Parses ISO-8601 text into a QDateTime plus the microseconds it cannot hold, and formats such
 * pairs back into text. The parser moves a Cursor from left to right over the date, the optional
 * time and the optional zone, and refuses the text if anything is left over. Text with a zone
 * becomes a UTC instant and text without one stays local time; the formatter looks at the same
 * distinction to decide on the closing "Z".
 */
#include "model/iso_date.h"

#include <QTimeZone>

namespace model {

namespace {

// A small cursor over the text; every reader leaves the position unchanged when it fails.
struct Cursor {
    // A view, not a copy: the characters must outlive the cursor.
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    // At the end this gives a null QChar, which equals none of the signs or digits the parser
    // looks for, so peeking needs no check first.
    QChar peek() const { return atEnd() ? QChar() : text[pos]; }
    bool accept(QChar c) {
        if (!atEnd() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count) {
        if (pos + count > text.size())
            return std::nullopt;
        // Callers ask for at most six digits, so the value stays far within an int.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = text[pos + i];
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        pos += count;
        return value;
    }
};

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString fourDigitYear(int year) {
    // The sign is added apart so that the padding counts digits only: -44 gives "-0044".
    if (year < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

IsoDateTime IsoDateTime::fromDateTime(const QDateTime& dt) {
    // A time of 12.345 seconds gives 345000. An invalid time reports its msec() as -1, which the
    // check keeps out of micros.
    return IsoDateTime{dt, dt.isValid() ? dt.time().msec() * 1000 : 0};
}

std::optional<IsoDateTime> parseIsoDateTime(QStringView input) {
    Cursor c{input.trimmed()};

    // Year: an optional sign and four to six digits.
    bool negativeYear = false;
    if (c.peek() == QLatin1Char('+') || c.peek() == QLatin1Char('-')) {
        negativeYear = c.peek() == QLatin1Char('-');
        ++c.pos;
    }
    // Counted without moving the cursor, because how many digits belong to the year depends on
    // what follows them.
    qsizetype yearDigits = 0;
    while (c.pos + yearDigits < c.text.size() && Cursor::isDigit(c.text[c.pos + yearDigits]))
        ++yearDigits;
    // Without separators the year is what is left of the date's eight (or more) digits.
    const bool compactDate =
        c.pos + yearDigits >= c.text.size() || c.text[c.pos + yearDigits] != QLatin1Char('-');
    // "20240105" is a run of eight digits, four of which are the year; in "2024-01-05" the run
    // ends at "-" and is all year. "202401" leaves only two and is refused.
    const qsizetype yearLength = compactDate ? yearDigits - 4 : yearDigits;
    if (yearLength < 4 || yearLength > 6)
        return std::nullopt;
    // These digits were counted above, so the read cannot fail and the result may be dereferenced.
    int year = *c.digits(static_cast<int>(yearLength));
    if (negativeYear)
        year = -year;
    c.accept(QLatin1Char('-'));
    const auto month = c.digits(2);
    if (!month)
        return std::nullopt;
    c.accept(QLatin1Char('-'));
    const auto day = c.digits(2);
    if (!day)
        return std::nullopt;
    // QDate also does the calendar check: month 13, 30 February and the year 0, which it does not
    // know, are invalid.
    const QDate date(year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, micros = 0;
    std::optional<int> offsetSeconds; // set when the text names a zone
    if (!c.atEnd()) {
        if (!c.accept(QLatin1Char('T')) && !c.accept(QLatin1Char(' ')))
            return std::nullopt;
        const auto h = c.digits(2);
        if (!h)
            return std::nullopt;
        hour = *h;
        const qsizetype beforeMinute = c.pos;
        // A colon commits the text to minutes: "10:" is refused, while "10" or "10Z" leaves them
        // at 0. Seconds follow the same pattern.
        const bool minuteColon = c.accept(QLatin1Char(':'));
        if (const auto m = c.digits(2)) {
            minute = *m;
            const qsizetype beforeSecond = c.pos;
            const bool secondColon = c.accept(QLatin1Char(':'));
            if (const auto s = c.digits(2)) {
                second = *s;
                // A fraction is accepted only after seconds; "10:11.5" stops at the point and
                // fails the check for leftovers.
                if (c.accept(QLatin1Char('.')) || c.accept(QLatin1Char(','))) {
                    int count = 0;
                    while (!c.atEnd() && Cursor::isDigit(c.peek())) {
                        // Digits beyond the sixth are still consumed, so that a zone can follow
                        // them.
                        if (count < 6) {
                            micros = micros * 10 + (c.peek().unicode() - u'0');
                            ++count;
                        }
                        ++c.pos;
                    }
                    if (count == 0)
                        return std::nullopt;
                    // Scales a short fraction to microseconds: ".5" has one digit, so 5 is
                    // multiplied by ten five times and gives 500000.
                    for (; count < 6; ++count)
                        micros *= 10;
                }
            } else if (secondColon) {
                return std::nullopt;
            } else {
                c.pos = beforeSecond;
            }
        } else if (minuteColon) {
            return std::nullopt;
        } else {
            c.pos = beforeMinute;
        }

        // Zone: an optional blank, then "Z" or a numeric offset.
        const qsizetype beforeZone = c.pos;
        // The blank counts only as part of a zone. If none follows, it is given back and the text
        // fails as leftover.
        c.accept(QLatin1Char(' '));
        if (c.accept(QLatin1Char('Z')) || c.accept(QLatin1Char('z'))) {
            offsetSeconds = 0;
        } else if (c.peek() == QLatin1Char('+') || c.peek() == QLatin1Char('-')) {
            const int sign = c.peek() == QLatin1Char('-') ? -1 : 1;
            ++c.pos;
            const auto offHours = c.digits(2);
            if (!offHours || *offHours > 23)
                return std::nullopt;
            int offMinutes = 0;
            const bool colon = c.accept(QLatin1Char(':'));
            if (const auto m = c.digits(2)) {
                offMinutes = *m;
            } else if (colon) {
                return std::nullopt;
            }
            if (offMinutes > 59)
                return std::nullopt;
            // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
            offsetSeconds = sign * (*offHours * 3600 + offMinutes * 60);
        } else {
            c.pos = beforeZone;
        }
        if (!c.atEnd())
            return std::nullopt;
    }

    // Only whole milliseconds fit here. QTime also checks the ranges, so hour 24 or second 60 is
    // refused.
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    QDateTime dt;
    if (offsetSeconds) {
        // The clock reading is taken as UTC and the offset is subtracted: 10:00 at +02:00 less
        // 7200 seconds is 08:00 UTC.
        dt = QDateTime(date, time, Qt::UTC).addSecs(-*offsetSeconds);
    } else {
        dt = QDateTime(date, time, Qt::LocalTime);
    }
    if (!dt.isValid())
        return std::nullopt;
    // The offset is a whole number of seconds, so the fraction still holds for the shifted
    // instant.
    return IsoDateTime{dt, micros};
}

QString formatIsoDateTime(const IsoDateTime& value) {
    if (!value.dateTime.isValid())
        return QString();
    QDateTime dt = value.dateTime;
    const bool utc = dt.timeSpec() != Qt::LocalTime;
    if (utc)
        dt = dt.toUTC();
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The fraction is written from micros alone, not from the milliseconds of dateTime; the bounds
    // keep it within six digits.
    const int micros = qBound(0, value.micros, 999'999);
    QString out = fourDigitYear(d.year()) + QLatin1Char('-') + twoDigits(d.month()) +
                  QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char('T') + twoDigits(t.hour()) +
                  QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') +
                  twoDigits(t.second()) + QLatin1Char('.') +
                  QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    // 123456 gives ".123" and then "456", 123004 ends in "004", and 123000 stops after ".123".
    if (micros % 1000 != 0)
        out += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    if (utc)
        out += QLatin1Char('Z');
    return out;
}

QString formatIsoDateTime(const QDateTime& value) {
    // A QDateTime carries only milliseconds, so this form has exactly three digits of fraction.
    return formatIsoDateTime(IsoDateTime::fromDateTime(value));
}

QString formatDateOnly(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') +
           twoDigits(d.day());
}

} // namespace model
