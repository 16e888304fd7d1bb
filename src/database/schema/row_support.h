/*
 * Derives column metadata, write lists, JSON, text, equality and hashes for rows and companions
 * without naming a concrete field. Each walker hands a generic lambda to the visitor, which calls
 * back with a kind tag, a mode tag, the names and the value. The kind tag matters only for its
 * type: decltype(k) selects the static functions that convert, describe, compare or hash the
 * value. Row walkers reduce plain and optional fields to a pointer through fieldPtr, while
 * companion walkers tell absent, null and present values apart. Nothing is kept between calls.
 */
#pragma once

// The generic halves of the generated row and companion members (table_macros.h): they walk the
// fields through visitFields/visitPairs and treat each by its column kind.

#include "database/schema/column.h"
#include "database/schema/column_kinds.h"
#include "database/schema/errors.h"
#include "database/schema/value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db::detail {

// K supplies the storage type and M the nullability and insert rules, both fixed at compile time;
// only the names, the index and the defaults arrive at run time. tableName stays empty here, since
// the function is not told the table.
template <class K, class M>
ColumnInfo makeColumn(int index, const char* field, const char* sqlName, const DefaultSpec& defaults) {
    static_assert(!(M::nullable && M::required), "a required column is NOT NULL");
    ColumnInfo c;
    c.index = index;
    c.field = QString::fromLatin1(field);
    c.sqlName = QString::fromLatin1(sqlName);
    c.tableName = QString();
    c.type = K::sqlType;
    c.nullable = M::nullable;
    c.defaultExpression = defaults.expression;
    c.clientDefault = defaults.client;
    c.autoIncrement = M::autoIncrement;
    c.requiredOnInsert = M::required;
    c.converted = K::converted;
    // One constraint text at most is set: auto-increment is tested first, then Boolean, whose
    // CHECK limits the INTEGER column to 0 and 1. Other columns leave it untouched.
    if (M::autoIncrement)
        c.constraintText = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    else if (K::sqlType == SqlType::Boolean)
        c.constraintText = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoted(c.sqlName));
    return c;
}

// With Has false the body is discarded at compile time, so C needs no rowid member. With Has true
// the rowid is visited like a nullable integer field whose field name and SQL name are the same.
template <bool Has, class C, class F> void visitRowId(C& c, F& f) {
    if constexpr (Has)
        f(kind::Integer{}, mode::Nullable{}, "rowid", "rowid", c.rowid);
}

// A plain field cannot be null, so the flag is ignored; it is there so that callers can use one
// call form for both overloads.
template <class T> Value<T> toValue(const T& v, bool) {
    return Value<T>(v);
}
// An empty optional becomes absent (the column is left out of the write) or an explicit null (NULL
// is written), depending on nullToAbsent.
template <class T> Value<T> toValue(const std::optional<T>& v, bool nullToAbsent) {
    if (v)
        return Value<T>(*v);
    return nullToAbsent ? Value<T>() : Value<T>(std::nullopt);
}

// Row field access that treats plain and optional fields alike: nullptr for null.
template <class T> const T* fieldPtr(const T& v) {
    return &v;
}
template <class T> const T* fieldPtr(const std::optional<T>& v) {
    return v ? &*v : nullptr;
}

// Lists the columns in visiting order under their SQL names. For a row with a = 3 and b = null,
// nullToAbsent gives only a, and otherwise the list is a = 3, b = NULL.
template <class Row> ColumnValues rowToColumns(const Row& row, bool nullToAbsent) {
    ColumnValues out;
    row.visitFields([&](auto k, auto, const char*, const char* sql, const auto& v) {
        using K = decltype(k);
        const auto* p = fieldPtr(v);
        if (!p) {
            if (!nullToAbsent)
                out.emplace_back(QString::fromLatin1(sql), SqlValue());
            return;
        }
        SqlValue value = K::toSql(*p);
        // A nullable converter may store a value as NULL (an empty map); null-to-absent leaves
        // that out as well.
        if (value.isNull() && nullToAbsent)
            return;
        out.emplace_back(QString::fromLatin1(sql), std::move(value));
    });
    return out;
}

// Keys are the field names, not the SQL names, and a null field is written as JSON null rather
// than left out. The ordered JSON type keeps the visiting order.
template <class Row> Json rowToJson(const Row& row) {
    Json out = Json::object();
    row.visitFields([&](auto k, auto, const char* field, const char*, const auto& v) {
        using K = decltype(k);
        const auto* p = fieldPtr(v);
        out[field] = p ? K::toJson(*p) : Json(nullptr);
    });
    return out;
}

template <class Row> QString rowToString(const Row& row) {
    QStringList parts;
    row.visitFields([&](auto k, auto, const char* field, const char*, const auto& v) {
        using K = decltype(k);
        const auto* p = fieldPtr(v);
        parts << QLatin1String(field) + QStringLiteral(": ") +
                     (p ? K::describe(*p) : QStringLiteral("null"));
    });
    return QLatin1String(Row::className()) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Two nulls are equal, and a null never equals a value. The visitor offers no early exit, so after
// the first difference the remaining callbacks return at once.
template <class Row> bool rowsEqual(const Row& a, const Row& b) {
    bool equal = true;
    Row::visitPairs(a, b, [&](auto k, auto, const char*, const auto& x, const auto& y) {
        using K = decltype(k);
        if (!equal)
            return;
        const auto* px = fieldPtr(x);
        const auto* py = fieldPtr(y);
        if (!px || !py)
            equal = !px && !py;
        else
            equal = K::equal(*px, *py);
    });
    return equal;
}

// Each value is hashed with seed 0 and then mixed into the running h. A null adds a fixed constant
// instead of being skipped, so it still takes part in the result. For equal rows to hash alike,
// K::hash must agree with K::equal.
template <class Row> size_t rowHash(const Row& row, size_t seed) {
    size_t h = seed;
    row.visitFields([&](auto k, auto, const char*, const char*, const auto& v) {
        using K = decltype(k);
        const auto* p = fieldPtr(v);
        h = hashMix(h, p ? K::hash(*p, 0) : 0x51ed27u);
    });
    return h;
}

template <class Companion> ColumnValues companionToColumns(const Companion& c) {
    ColumnValues out;
    c.visitFields([&](auto k, auto, const char*, const char* sql, const auto& v) {
        using K = decltype(k);
        // Absent must be tested before null: an absent column is left out of the write, while a
        // null one is listed and writes NULL.
        if (v.isAbsent())
            return;
        out.emplace_back(QString::fromLatin1(sql), v.isNull() ? SqlValue() : K::toSql(v.value()));
    });
    return out;
}

// Shows all three states, so a log tells a column that is left alone, Value.absent(), from one set
// to NULL, Value(null).
template <class Companion> QString companionToString(const Companion& c) {
    QStringList parts;
    c.visitFields([&](auto k, auto, const char* field, const char*, const auto& v) {
        using K = decltype(k);
        QString shown;
        if (v.isAbsent())
            shown = QStringLiteral("Value.absent()");
        else if (v.isNull())
            shown = QStringLiteral("Value(null)");
        else
            shown = QStringLiteral("Value(") + K::describe(v.value()) + QLatin1Char(')');
        parts << QLatin1String(field) + QStringLiteral(": ") + shown;
    });
    return QLatin1String(Companion::className()) + QLatin1Char('(') +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A value that its converter stores as NULL therefore equals an explicit null, though
// companionToString shows them differently.
template <class Companion> bool companionsEqual(const Companion& a, const Companion& b) {
    // Companions are compared by what they would write: the present columns and their values.
    return companionToColumns(a) == companionToColumns(b);
}

} // namespace db::detail
