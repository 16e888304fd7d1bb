/*
 * Converts between stored SQLite values and the field types of the column kinds. The read
 * functions go by the storage class found in the cell, not the declared type, because SQLite
 * columns can usually hold other classes too. What cannot be converted raises an error naming the
 * table and column. Booleans and date-times build on the numeric readers and inherit their rules,
 * while the JSON kinds pass the raw text to their converters. The detail helpers do the binding
 * for all of them.
 */
#include "database/schema/column_kinds.h"

#include "database/converters/json_converters.h"
#include "database/schema/errors.h"
#include "model/number_text.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <limits>

namespace db {

namespace {

// Quotes a stored text for an error message. The cut is at 40 bytes, not characters, so a
// multi-byte character at the edge may show as a replacement character.
QString shown(std::string_view text) {
    constexpr size_t kMax = 40;
    QString s = QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), kMax)));
    if (text.size() > kMax)
        s += QStringLiteral("...");
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Being noreturn, it lets a switch case below end with this call without falling into the next
// case.
[[noreturn]] void fail(const ColumnInfo& column, const QString& problem) {
    throw FormatError(column.tableName, column.sqlName, problem);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal whole number with an optional sign and blanks around it; none when the text is
// anything else or does not fit in 64 bits.
std::optional<qint64> parseDecimalWhole(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Empty text, blanks alone and a bare sign all end here.
    if (begin == end)
        return std::nullopt;
    // Accumulate negatively so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before multiplying. Division truncates toward zero, so the bound is
        // exact: after -922337203685477580 a digit 8 gives the minimum and passes, while for 9 the
        // bound is -922337203685477579 and the text is refused.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign
        // does not fit.
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// The whole part of a double toward zero, when it fits.
std::optional<qint64> truncated(double value) {
    // NaN and the infinities must go first, as casting them to an integer is undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; every double below it in magnitude fits.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

} // namespace

namespace read {

// NULL gives a null QString here, whereas the numeric readers throw NullValueError. Blobs are
// decoded as UTF-8 like text.
QString text(const RawValue& raw) {
    switch (raw.kind) {
    case RawValue::Kind::Integer:
        return QString::number(raw.integer);
    case RawValue::Kind::Real: {
        // SQLite's own text form of a REAL keeps a decimal point: 3.0 reads as "3.0".
        QString s = QString::number(raw.real, 'g', 15);
        // 1e+20 already reads as a REAL and stays as it is; the finite check keeps "inf" from
        // becoming "inf.0".
        if (std::isfinite(raw.real) && !s.contains(QLatin1Char('.')) &&
            !s.contains(QLatin1Char('e')))
            s += QStringLiteral(".0");
        return s;
    }
    case RawValue::Kind::Text:
    case RawValue::Kind::Blob:
        return QString::fromUtf8(raw.text.data(), qsizetype(raw.text.size()));
    case RawValue::Kind::Null:
        break;
    }
    return QString();
}

// A REAL 3.7 gives 3, but the text "3.7" is refused, because the text parser accepts digits only.
// Only NULL reaches the throw at the end.
qint64 integer(const RawValue& raw, const ColumnInfo& column) {
    switch (raw.kind) {
    case RawValue::Kind::Integer:
        return raw.integer;
    case RawValue::Kind::Real:
        if (auto v = truncated(raw.real))
            return *v;
        fail(column, QStringLiteral("%1 does not fit a whole number").arg(raw.real));
    case RawValue::Kind::Text:
        if (auto v = parseDecimalWhole(raw.text))
            return *v;
        fail(column, QStringLiteral("%1 is not a whole number").arg(shown(raw.text)));
    case RawValue::Kind::Blob:
        fail(column, QStringLiteral("a blob is not a whole number"));
    case RawValue::Kind::Null:
        break;
    }
    throw NullValueError(column.tableName, column.sqlName);
}

double real(const RawValue& raw, const ColumnInfo& column) {
    switch (raw.kind) {
    case RawValue::Kind::Integer:
        // Whole numbers beyond 2^53 may be rounded here.
        return double(raw.integer);
    case RawValue::Kind::Real:
        return raw.real;
    case RawValue::Kind::Text: {
        const QString s = QString::fromUtf8(raw.text.data(), qsizetype(raw.text.size()));
        if (auto v = model::readRealNumber(s))
            return *v;
        fail(column, QStringLiteral("%1 is not a number").arg(shown(raw.text)));
    }
    case RawValue::Kind::Blob:
        fail(column, QStringLiteral("a blob is not a number"));
    case RawValue::Kind::Null:
        break;
    }
    throw NullValueError(column.tableName, column.sqlName);
}

bool boolean(const RawValue& raw, const ColumnInfo& column) {
    // Tested before integer() could truncate it: 0.5 is true, yet would become 0 and read as
    // false.
    if (raw.kind == RawValue::Kind::Real)
        return raw.real != 0.0;
    if (raw.kind == RawValue::Kind::Text) {
        // Text is tried as a whole number first, then as a real, so "0" is false and "0.5" is
        // true. Text that is no number fails inside real().
        if (auto v = parseDecimalWhole(raw.text))
            return *v != 0;
        return real(raw, column) != 0.0;
    }
    return integer(raw, column) != 0;
}

QDateTime dateTime(const RawValue& raw, const ColumnInfo& column) {
    // Through integer(), digits stored as text and REAL seconds are accepted too, and NULL throws.
    const qint64 seconds = integer(raw, column);
    // Beyond this the milliseconds overflow; far beyond any date QDateTime can hold anyway.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1000;
    if (seconds > kLimit || seconds < -kLimit)
        fail(column, QStringLiteral("%1 seconds is not a date").arg(seconds));
    QDateTime value = QDateTime::fromSecsSinceEpoch(seconds);
    if (!value.isValid())
        fail(column, QStringLiteral("%1 seconds is not a date").arg(seconds));
    return value;
}

// The view points either into the raw value or into `scratch`, so both must outlive its use. NULL
// gives an empty view, which callers cannot tell from empty text.
std::string_view textBytes(const RawValue& raw, std::string& scratch) {
    switch (raw.kind) {
    case RawValue::Kind::Text:
    case RawValue::Kind::Blob:
        return raw.text;
    case RawValue::Kind::Integer:
    case RawValue::Kind::Real:
        scratch = text(raw).toStdString();
        return scratch;
    case RawValue::Kind::Null:
        break;
    }
    return {};
}

} // namespace read

namespace detail {

void bindText(SQLite::Statement& st, int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // The explicit size keeps embedded zero characters, which a plain C string would cut off.
    st.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

void bindUtf8(SQLite::Statement& st, int index, const std::string& value) {
    st.bind(index, value);
}

void bindInteger(SQLite::Statement& st, int index, qint64 value) {
    // qint64 and int64_t are different types on some platforms; the cast selects the 64-bit
    // overload without ambiguity.
    st.bind(index, static_cast<int64_t>(value));
}

void bindReal(SQLite::Statement& st, int index, double value) {
    st.bind(index, value);
}

void bindNull(SQLite::Statement& st, int index) {
    // SQLiteCpp's bind with an index alone binds NULL.
    st.bind(index);
}

// Order matters: the seed goes in both plain and shifted, so the same values mixed in another
// order generally give another hash.
size_t hashMix(size_t seed, size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

QString jsonText(const Json& value) {
    // Invalid UTF-8 inside a string becomes a replacement character; the default handler would
    // throw instead. The -1 keeps the text on one line.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace detail

namespace kind {

void JsonMap::bind(SQLite::Statement& st, int i, const Json& v) {
    detail::bindUtf8(st, i, JsonMapConverter::toSql(v));
}

Json JsonMap::read(const RawValue& raw, const ColumnInfo&) {
    // Must stay alive until fromSql returns, since the view may point into it.
    std::string scratch;
    return JsonMapConverter::fromSql(read::textBytes(raw, scratch));
}

// Uses the same converter as bind, so the value given here carries the text that bind would store.
SqlValue JsonMap::toSql(const Json& v) {
    return QString::fromStdString(JsonMapConverter::toSql(v));
}

void JsonList::bind(SQLite::Statement& st, int i, const Json& v) {
    detail::bindUtf8(st, i, JsonListConverter::toSql(v));
}

Json JsonList::read(const RawValue& raw, const ColumnInfo&) {
    std::string scratch;
    return JsonListConverter::fromSql(read::textBytes(raw, scratch));
}

SqlValue JsonList::toSql(const Json& v) {
    return QString::fromStdString(JsonListConverter::toSql(v));
}

void NullableJsonMap::bind(SQLite::Statement& st, int i, const Json& v) {
    // The converter decides whether there is a text at all; without one the column gets NULL.
    if (auto text = NullableJsonMapConverter::toSql(v))
        detail::bindUtf8(st, i, *text);
    else
        detail::bindNull(st, i);
}

std::optional<Json> NullableJsonMap::readNullable(const RawValue& raw, const ColumnInfo&) {
    // NULL is passed on as nullopt, because textBytes would turn it into empty text and hide the
    // difference.
    if (raw.isNull())
        return NullableJsonMapConverter::fromSql(std::nullopt);
    std::string scratch;
    return NullableJsonMapConverter::fromSql(read::textBytes(raw, scratch));
}

Json NullableJsonMap::read(const RawValue& raw, const ColumnInfo& c) {
    // For callers that need a value, whatever reads as null becomes an empty object.
    return readNullable(raw, c).value_or(Json::object());
}

SqlValue NullableJsonMap::toSql(const Json& v) {
    if (auto text = NullableJsonMapConverter::toSql(v))
        return QString::fromStdString(*text);
    // An empty SqlValue stands for the NULL that bind stores in the same case.
    return SqlValue();
}

} // namespace kind

} // namespace db
