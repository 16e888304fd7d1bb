/*
 * Moves values between Qt types and SQLite. Reading goes through RawValue::fromColumn, which
 * records the storage class and leaves conversion to the caller. Writing either binds directly
 * through bindSqlValue and the bindArg overloads, or in two steps: toBound prepares a value
 * without needing a statement, and bindBound attaches it later. Text travels as UTF-8 with an
 * explicit length on both paths for QString values.
 */
#include "database/schema/sql_value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace db {

// Boolean and DateTime share INTEGER because SQLite has no storage class of its own for them. The
// final return covers a value outside the enumerators.
const char* sqlTypeName(SqlType type) {
    switch (type) {
    case SqlType::Text:
        return "TEXT";
    case SqlType::Real:
        return "REAL";
    case SqlType::Integer:
    case SqlType::Boolean:
    case SqlType::DateTime:
        return "INTEGER";
    }
    return "TEXT";
}

QString SqlValue::toString() const {
    if (isNull())
        return QStringLiteral("NULL");
    if (isInteger())
        return QString::number(integer());
    // 17 significant digits identify any double exactly, so 0.1 shows as 0.10000000000000001.
    if (isReal())
        return QString::number(real(), 'g', 17);
    return QLatin1Char('\'') + text() + QLatin1Char('\'');
}

// Text and blob bytes are not copied; the view borrows the statement's memory. NULL reaches the
// default branch and keeps the initial Kind::Null.
RawValue RawValue::fromColumn(const SQLite::Column& column) {
    RawValue raw;
    switch (column.getType()) {
    case SQLITE_INTEGER:
        raw.kind = Kind::Integer;
        raw.integer = column.getInt64();
        break;
    case SQLITE_FLOAT:
        raw.kind = Kind::Real;
        raw.real = column.getDouble();
        break;
    case SQLITE_TEXT: {
        raw.kind = Kind::Text;
        // The text is fetched before its size, because fetching may convert it to UTF-8 and change
        // the byte count. Using the count rather than a terminator keeps embedded zero bytes.
        const char* data = column.getText();
        raw.text = std::string_view(data, size_t(column.getBytes()));
        break;
    }
    case SQLITE_BLOB: {
        raw.kind = Kind::Blob;
        const char* data = static_cast<const char*>(column.getBlob());
        // SQLite returns a null pointer for a zero-length blob; it becomes an empty view over a
        // valid address.
        raw.text = std::string_view(data ? data : "", data ? size_t(column.getBytes()) : 0);
        break;
    }
    default:
        break;
    }
    return raw;
}

// bind() with only an index binds NULL. The cast to int64_t selects one overload: where that type
// is long, a qint64 (long long) would be ambiguous.
void bindSqlValue(SQLite::Statement& st, int index, const SqlValue& value) {
    if (value.isNull())
        st.bind(index);
    else if (value.isInteger())
        st.bind(index, static_cast<int64_t>(value.integer()));
    else if (value.isReal())
        st.bind(index, value.real());
    else
        bindArg(st, index, value.text());
}

BoundValue toBound(const SqlValue& value) {
    if (value.isNull())
        return BoundValue();
    if (value.isInteger())
        return value.integer();
    if (value.isReal())
        return value.real();
    const QByteArray utf8 = value.text().toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// For text the statement keeps a pointer into value, so a temporary must not be passed. Numbers
// are copied.
void bindBound(SQLite::Statement& st, int index, const BoundValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        st.bindNoCopy(index, *text);
    else if (const auto* integer = std::get_if<qint64>(&value))
        st.bind(index, static_cast<int64_t>(*integer));
    else if (const auto* real = std::get_if<double>(&value))
        st.bind(index, *real);
    else
        st.bind(index);
}

void bindArg(SQLite::Statement& st, int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // This bind overload makes SQLite copy the bytes, so the local buffers may go out of scope
    // before the step.
    st.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

// A null pointer binds NULL, while an empty string binds an empty text.
void bindArg(SQLite::Statement& st, int index, const char* value) {
    if (value)
        st.bind(index, value);
    else
        st.bind(index);
}

void bindArg(SQLite::Statement& st, int index, const std::string& value) {
    st.bind(index, value);
}

void bindArg(SQLite::Statement& st, int index, qint64 value) {
    st.bind(index, static_cast<int64_t>(value));
}

void bindArg(SQLite::Statement& st, int index, int value) {
    st.bind(index, value);
}

void bindArg(SQLite::Statement& st, int index, double value) {
    st.bind(index, value);
}

// Stored as 0 or 1, the two values that the CHECK on Boolean columns admits.
void bindArg(SQLite::Statement& st, int index, bool value) {
    st.bind(index, value ? 1 : 0);
}

void bindArg(SQLite::Statement& st, int index, const QDateTime& value) {
    st.bind(index, static_cast<int64_t>(dateTimeToSeconds(value)));
}

void bindArg(SQLite::Statement& st, int index, std::nullptr_t) {
    st.bind(index);
}

void bindArg(SQLite::Statement& st, int index, const SqlValue& value) {
    bindSqlValue(st, index, value);
}

// 1999 ms after the epoch gives 1, so two times within the same second are stored alike.
qint64 dateTimeToSeconds(const QDateTime& value) {
    // Integer division drops the fraction of the second, as the stored form requires.
    return value.toMSecsSinceEpoch() / 1000;
}

} // namespace db
