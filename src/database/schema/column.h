#pragma once

#include "database/schema/sql_value.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace db {

// How a column is declared; the last token of every column line in a table declaration.
namespace mode {
// INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, assigned by SQLite.
struct AutoId {
    static constexpr bool nullable = false;
    static constexpr bool autoIncrement = true;
    static constexpr bool required = false;
};
// NOT NULL without any default: an insert must carry it.
struct Required {
    static constexpr bool nullable = false;
    static constexpr bool autoIncrement = false;
    static constexpr bool required = true;
};
// NOT NULL with an SQL or client default.
struct NotNull {
    static constexpr bool nullable = false;
    static constexpr bool autoIncrement = false;
    static constexpr bool required = false;
};
// NULL allowed.
struct Nullable {
    static constexpr bool nullable = true;
    static constexpr bool autoIncrement = false;
    static constexpr bool required = false;
};
} // namespace mode

// A value the program makes when an insert leaves the column out.
using ClientDefault = SqlValue (*)();

// The default of a column as declared.
struct DefaultSpec {
    QString expression; // written after DEFAULT; empty when none
    ClientDefault client = nullptr;
};

namespace def {
DefaultSpec none();
// 'text', single quotes doubled.
DefaultSpec text(const char* value);
DefaultSpec integer(qint64 value);
// Always with its decimal part: 0.0, 1.0.
DefaultSpec real(double value);
DefaultSpec boolean(bool value);
// The insert time in whole seconds since 1970 (UTC).
DefaultSpec now();
// A new random UUID version 4, made by the program.
DefaultSpec uuid();
} // namespace def

// The description of one column, built by the table from its declaration.
struct ColumnInfo {
    int index = 0;     // position in declared order
    QString field;     // camelCase field name of row and companion
    QString sqlName;   // e.g. local_line_id
    QString tableName; // the table's alias when it has one, else its SQL name
    SqlType type = SqlType::Text;
    bool nullable = false;
    QString defaultExpression; // empty when none
    ClientDefault clientDefault = nullptr;
    QString constraintText; // PRIMARY KEY AUTOINCREMENT, or the 0-or-1 CHECK of a BOOLEAN
    bool requiredOnInsert = false;
    bool autoIncrement = false;
    bool converted = false; // a column converter turns the stored text into the field value

    bool hasDefault() const { return !defaultExpression.isEmpty() || clientDefault != nullptr; }
    // As in CREATE TABLE and ALTER TABLE ... ADD COLUMN: "name" TYPE NOT NULL DEFAULT x CHECK (...)
    QString definitionText() const;
    // "table"."column", qualified with the alias when the table object has one.
    QString qualifiedName() const;
};

// Refers to a column of a table by its position; made implicitly from a column getter:
//     items.upsert(c, {items.itemId(), items.catId(), items.orderCatType()});
class ColumnRef {
public:
    ColumnRef(const ColumnInfo& column)
        : m_index(column.index) {}
    explicit ColumnRef(int index)
        : m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// A set of columns of one table, as a bit per column position.
class ColumnSet {
public:
    ColumnSet() = default;
    ColumnSet(std::initializer_list<ColumnRef> columns) {
        for (const ColumnRef& c : columns)
            m_bits |= std::uint64_t(1) << c.index();
    }
    static ColumnSet fromBits(std::uint64_t bits) {
        ColumnSet s;
        s.m_bits = bits;
        return s;
    }
    std::uint64_t bits() const { return m_bits; }
    bool contains(int index) const { return (m_bits >> index) & 1u; }
    bool isEmpty() const { return m_bits == 0; }

private:
    std::uint64_t m_bits = 0;
};

// Double quotes around an identifier, inner quotes doubled.
QString quoted(const QString& identifier);

} // namespace db
