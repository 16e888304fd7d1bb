#pragma once

#include "database/schema/column.h"
#include "database/schema/sql_value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace SQLite {
class Statement;
}

// The column kinds of a table declaration. Each kind fixes the field type of rows and companions,
// the SQL type, and how a value is bound, read back and shown. The record kinds (price lists,
// add-on lists, printer kinds) live beside their converters.
namespace db {

// The reading rules of the SQL types, shared by every kind. `column` names the column in errors.
namespace read {
// The stored value's text form (an integer gives its digits).
QString text(const RawValue& raw);
// An integer as is; a REAL truncated toward zero; a text holding a decimal whole number.
// Anything else fails with FormatError.
qint64 integer(const RawValue& raw, const ColumnInfo& column);
// Any stored number as a double; a text holding a real number.
double real(const RawValue& raw, const ColumnInfo& column);
// 0 is false, any other number is true.
bool boolean(const RawValue& raw, const ColumnInfo& column);
// Whole seconds since 1970, as a local date-time at that second.
QDateTime dateTime(const RawValue& raw, const ColumnInfo& column);
// The raw text of a converted column (a number gives its text form).
std::string_view textBytes(const RawValue& raw, std::string& scratch);
} // namespace read

namespace detail {
void bindText(SQLite::Statement& st, int index, const QString& value);
void bindUtf8(SQLite::Statement& st, int index, const std::string& value);
void bindInteger(SQLite::Statement& st, int index, qint64 value);
void bindReal(SQLite::Statement& st, int index, double value);
void bindNull(SQLite::Statement& st, int index);
size_t hashMix(size_t seed, size_t value);
QString jsonText(const Json& value);
} // namespace detail

namespace kind {

// What every kind shares; `Derived` supplies read() and may override the rest.
template <class Derived, class T> struct KindBase {
    using Type = T;
    static constexpr bool converted = false;
    // A nullable column: NULL is null; anything else reads by the kind's rule. Converters of
    // nullable columns override this (they may turn a stored text into null too).
    static std::optional<T> readNullable(const RawValue& raw, const ColumnInfo& column) {
        if (raw.isNull())
            return std::nullopt;
        return Derived::read(raw, column);
    }
    static bool equal(const T& a, const T& b) { return a == b; }
    // Why a value cannot be stored as it is; nullptr when it can.
    static const char* problem(const T&) { return nullptr; }
};

struct Text : KindBase<Text, QString> {
    static constexpr SqlType sqlType = SqlType::Text;
    static void bind(SQLite::Statement& st, int i, const QString& v) { detail::bindText(st, i, v); }
    static QString read(const RawValue& raw, const ColumnInfo&) { return read::text(raw); }
    static SqlValue toSql(const QString& v) { return v; }
    static Json toJson(const QString& v) { return v.toStdString(); }
    static QString describe(const QString& v) { return v; }
    static size_t hash(const QString& v, size_t seed) { return qHash(v, seed); }
};

struct Integer : KindBase<Integer, qint64> {
    static constexpr SqlType sqlType = SqlType::Integer;
    static void bind(SQLite::Statement& st, int i, qint64 v) { detail::bindInteger(st, i, v); }
    static qint64 read(const RawValue& raw, const ColumnInfo& c) { return read::integer(raw, c); }
    static SqlValue toSql(qint64 v) { return v; }
    static Json toJson(qint64 v) { return v; }
    static QString describe(qint64 v) { return QString::number(v); }
    static size_t hash(qint64 v, size_t seed) { return qHash(v, seed); }
};

struct Real : KindBase<Real, double> {
    static constexpr SqlType sqlType = SqlType::Real;
    static void bind(SQLite::Statement& st, int i, double v) { detail::bindReal(st, i, v); }
    static double read(const RawValue& raw, const ColumnInfo& c) { return read::real(raw, c); }
    static SqlValue toSql(double v) { return v; }
    static Json toJson(double v) { return v; }
    static QString describe(double v) { return QString::number(v, 'g', 17); }
    static size_t hash(double v, size_t seed) { return qHash(v, seed); }
    // SQLite stores NaN as NULL: a NOT NULL column would fail and a nullable one would silently
    // lose the value.
    static const char* problem(double v) { return v != v ? "not a number" : nullptr; }
};

struct Boolean : KindBase<Boolean, bool> {
    static constexpr SqlType sqlType = SqlType::Boolean;
    static void bind(SQLite::Statement& st, int i, bool v) {
        detail::bindInteger(st, i, v ? 1 : 0);
    }
    static bool read(const RawValue& raw, const ColumnInfo& c) { return read::boolean(raw, c); }
    static SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
    static Json toJson(bool v) { return v; }
    static QString describe(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static size_t hash(bool v, size_t seed) { return qHash(v, seed); }
};

struct DateTime : KindBase<DateTime, QDateTime> {
    static constexpr SqlType sqlType = SqlType::DateTime;
    static void bind(SQLite::Statement& st, int i, const QDateTime& v) {
        detail::bindInteger(st, i, dateTimeToSeconds(v));
    }
    static QDateTime read(const RawValue& raw, const ColumnInfo& c) {
        return read::dateTime(raw, c);
    }
    static SqlValue toSql(const QDateTime& v) { return dateTimeToSeconds(v); }
    // Milliseconds since 1970 (UTC).
    static Json toJson(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
    static QString describe(const QDateTime& v) { return v.toString(Qt::ISODateWithMs); }
    static size_t hash(const QDateTime& v, size_t seed) {
        return qHash(v.toMSecsSinceEpoch(), seed);
    }
    static const char* problem(const QDateTime& v) {
        return v.isValid() ? nullptr : "not a valid date-time";
    }
};

// TEXT holding a JSON object (JsonMapConverter); never null.
struct JsonMap : KindBase<JsonMap, Json> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, const Json& v);
    static Json read(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(const Json& v);
    static Json toJson(const Json& v) { return v; }
    static QString describe(const Json& v) { return detail::jsonText(v); }
    static size_t hash(const Json& v, size_t seed) {
        return detail::hashMix(seed, std::hash<Json>{}(v));
    }
    // JSON null is stored as the empty value; any other kind would not read back.
    static const char* problem(const Json& v) {
        return v.is_object() || v.is_null() ? nullptr : "not a JSON object";
    }
};

// TEXT holding a JSON array (JsonListConverter); never null.
struct JsonList : KindBase<JsonList, Json> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, const Json& v);
    static Json read(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(const Json& v);
    static Json toJson(const Json& v) { return v; }
    static QString describe(const Json& v) { return detail::jsonText(v); }
    static size_t hash(const Json& v, size_t seed) {
        return detail::hashMix(seed, std::hash<Json>{}(v));
    }
    static const char* problem(const Json& v) {
        return v.is_array() || v.is_null() ? nullptr : "not a JSON list";
    }
};

// TEXT holding a JSON object or NULL (NullableJsonMapConverter): an empty object is stored as
// NULL and unreadable text reads as null.
struct NullableJsonMap : KindBase<NullableJsonMap, Json> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, const Json& v);
    static Json read(const RawValue& raw, const ColumnInfo& c);
    static std::optional<Json> readNullable(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(const Json& v);
    static Json toJson(const Json& v) { return v; }
    static QString describe(const Json& v) { return detail::jsonText(v); }
    static size_t hash(const Json& v, size_t seed) {
        return detail::hashMix(seed, std::hash<Json>{}(v));
    }
    // JSON null is stored as the empty value; any other kind would not read back.
    static const char* problem(const Json& v) {
        return v.is_object() || v.is_null() ? nullptr : "not a JSON object";
    }
};

} // namespace kind

} // namespace db
