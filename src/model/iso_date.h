#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace model {

// A date-time with microsecond precision. QDateTime keeps milliseconds only, so the full fraction
// of the second travels beside it:
// - `dateTime` holds the instant truncated to the millisecond (its msec() == micros / 1000);
//   Qt::LocalTime when the text had no zone, Qt::UTC when it had "Z" or an offset (converted to
//   UTC, as the records compare and write UTC instants).
// - `micros` is the whole fraction of the second in microseconds, 0..999999.
struct IsoDateTime {
    QDateTime dateTime;
    int micros = 0;

    // From a QDateTime: micros comes from its milliseconds.
    static IsoDateTime fromDateTime(const QDateTime& dt);
    bool isUtc() const { return dateTime.timeSpec() == Qt::UTC; }
    friend bool operator==(const IsoDateTime& a, const IsoDateTime& b) {
        return a.dateTime == b.dateTime && a.micros == b.micros &&
               a.dateTime.timeSpec() == b.dateTime.timeSpec();
    }
};

// Reads an ISO-8601 date or date-time, compact or extended:
//   "2024-01-05", "20240105", "2024-01-05T10:11", "2024-01-05 10:11:12.123456",
//   "20240105T101112", "2024-01-05T10:11:12Z", "...+02:00", "...+0200", "...-05".
// Date: a four-digit year (an optional sign and up to six digits allowed), month and day, each
// "-" optional; then optionally "T" or one blank and a time: hours, then optionally minutes and
// seconds, each ":" optional, and an optional fraction of the seconds ("." or ","; digits beyond
// the sixth are dropped, not rounded); then optionally a blank and "Z"/"z" or a "+"/"-" offset of
// hours with optional minutes, ":" optional. Blanks around the whole text are ignored. An
// impossible date or time (month 13, 25:00, 30 February, 24:00) or any other text gives none.
std::optional<IsoDateTime> parseIsoDateTime(QStringView text);

// The extended form: "YYYY-MM-DDTHH:MM:SS.mmm", then three more digits when the microseconds
// beyond the millisecond are not zero, then "Z" for a UTC time. A time with an offset zone is
// written in UTC with "Z". An invalid date-time gives "".
QString formatIsoDateTime(const IsoDateTime& value);
QString formatIsoDateTime(const QDateTime& value);

// The date part only: the year's digits unpadded, "-", two-digit month, "-", two-digit day, from
// the value's own calendar fields (a UTC value keeps its UTC day). Invalid gives "".
QString formatDateOnly(const QDateTime& value);

} // namespace model
