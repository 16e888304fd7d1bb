#pragma once

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace SQLite {
class Column;
class Statement;
} // namespace SQLite

namespace db {

// The same type as model::Json: key order is part of the stored payloads.
using Json = nlohmann::ordered_json;

// How a column is declared and stored. BOOLEAN and DATETIME are INTEGER in SQL.
enum class SqlType { Text, Integer, Real, Boolean, DateTime };

// The word used in CREATE TABLE.
const char* sqlTypeName(SqlType type);

// One value as written to SQLite: NULL, an integer, a double or a text.
class SqlValue {
public:
    SqlValue() = default; // NULL
    SqlValue(std::nullptr_t) {}
    SqlValue(qint64 v)
        : m_value(v) {}
    SqlValue(int v)
        : m_value(qint64(v)) {}
    SqlValue(double v)
        : m_value(v) {}
    SqlValue(QString v)
        : m_value(std::move(v)) {}
    SqlValue(const char* v)
        : m_value(QString::fromUtf8(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    qint64 integer() const { return std::get<qint64>(m_value); }
    double real() const { return std::get<double>(m_value); }
    const QString& text() const { return std::get<QString>(m_value); }

    // For logs: NULL, digits, the double, or the text in single quotes.
    QString toString() const;

    bool operator==(const SqlValue&) const = default;

private:
    std::variant<std::monostate, qint64, double, QString> m_value;
};

// One statement parameter made ready away from the connection: NULL, an integer, a double or the
// UTF-8 text as stored.
using BoundValue = std::variant<std::monostate, qint64, double, std::string>;
BoundValue toBound(const SqlValue& value);
// Binds without a copy: the value must outlive the statement's step.
void bindBound(SQLite::Statement& st, int index, const BoundValue& value);

// Column name to value, in declared column order.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;

// The value of one result column as SQLite holds it, before the column's reading rule applies.
// `text` points into the statement's row and is valid until the next step.
struct RawValue {
    enum class Kind : unsigned char { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    std::string_view text;

    bool isNull() const { return kind == Kind::Null; }
    static RawValue fromColumn(const SQLite::Column& column);
};

// Binding of plain values to statement parameters (1-based), for WHERE arguments.
void bindSqlValue(SQLite::Statement& st, int index, const SqlValue& value);
void bindArg(SQLite::Statement& st, int index, const QString& value);
void bindArg(SQLite::Statement& st, int index, const char* value);
void bindArg(SQLite::Statement& st, int index, const std::string& value);
void bindArg(SQLite::Statement& st, int index, qint64 value);
void bindArg(SQLite::Statement& st, int index, int value);
void bindArg(SQLite::Statement& st, int index, double value);
void bindArg(SQLite::Statement& st, int index, bool value);
void bindArg(SQLite::Statement& st, int index, const QDateTime& value); // whole seconds
void bindArg(SQLite::Statement& st, int index, std::nullptr_t);
void bindArg(SQLite::Statement& st, int index, const SqlValue& value);

// Binds each argument in turn from parameter `first` on; returns the next free parameter.
template <class... Args> int bindArgs(SQLite::Statement& st, int first, Args&&... args) {
    int index = first;
    (bindArg(st, index++, std::forward<Args>(args)), ...);
    return index;
}

// Stored form of a date-time: whole seconds since 1970 (UTC), the milliseconds' fraction dropped.
qint64 dateTimeToSeconds(const QDateTime& value);

} // namespace db
