#pragma once

// Generators for the row struct, the companion struct and the table description, all from one
// column list per table. A table header writes its list once:
//
//     #define POS_DB_CART_ITEMS_COLUMNS(COL)  (each line ends in a backslash)
//         COL(id, "id", Integer, AutoId, none())
//         COL(categoryId, "category_id", Text, Required, none())
//         COL(localCartId, "local_cart_id", Text, NotNull, text("active_cart"))
//         ...
//
// COL(field, sql name, kind, mode, default): `kind` is a db::kind type (Text, Integer, Real,
// Boolean, DateTime, JsonMap, JsonList, NullableJsonMap, PriceList, NullableAddonList,
// PrinterType); `mode` one of AutoId, Required, NotNull, Nullable (db::mode); `default` a
// db::def call. Required columns are exactly those an insert must carry.

#include "database/schema/column.h"
#include "database/schema/column_kinds.h"
#include "database/schema/value.h"

#include <optional>
#include <type_traits>

namespace db {

// The field type of a row: the kind's type, optional when the column is nullable.
template <class K, class M>
using FieldType =
    std::conditional_t<M::nullable, std::optional<typename K::Type>, typename K::Type>;

} // namespace db

#define POS_DB_ROW_FIELD(field, sql, K, M, D) ::db::FieldType<::db::kind::K, ::db::mode::M> field{};
#define POS_DB_COMPANION_FIELD(field, sql, K, M, D)                                                \
    ::db::Value<typename ::db::kind::K::Type> field{};
#define POS_DB_VISIT_FIELD(field, sql, K, M, D)                                                    \
    f(::db::kind::K{}, ::db::mode::M{}, #field, sql, field);
#define POS_DB_VISIT_PAIR(field, sql, K, M, D)                                                     \
    f(::db::kind::K{}, ::db::mode::M{}, #field, a.field, b.field);
#define POS_DB_COLUMN_INDEX(field, sql, K, M, D) idx_##field,
#define POS_DB_COLUMN_SPEC(field, sql, K, M, D)                                                    \
    ::db::detail::makeColumn<::db::kind::K, ::db::mode::M>(index++, #field, sql, ::db::def::D),
#define POS_DB_COLUMN_GETTER(field, sql, K, M, D)                                                  \
    const ::db::ColumnInfo& field() const {                                                        \
        return this->column(Definition::idx_##field);                                              \
    }
#define POS_DB_FROM_ROW(field, sql, K, M, D)                                                       \
    c.field = ::db::detail::toValue(source.field, nullToAbsent);

// The Required<T> members of an insert constructor's argument, one per Required column.
#define POS_DB_REQUIRED_ARG_AutoId(field, K)
#define POS_DB_REQUIRED_ARG_Required(field, K) ::db::Required<typename ::db::kind::K::Type> field;
#define POS_DB_REQUIRED_ARG_NotNull(field, K)
#define POS_DB_REQUIRED_ARG_Nullable(field, K)
#define POS_DB_REQUIRED_ARG(field, sql, K, M, D) POS_DB_REQUIRED_ARG_##M(field, K)
#define POS_DB_APPLY_REQUIRED_AutoId(field)
#define POS_DB_APPLY_REQUIRED_Required(field) c.field = std::move(required.field.value);
#define POS_DB_APPLY_REQUIRED_NotNull(field)
#define POS_DB_APPLY_REQUIRED_Nullable(field)
#define POS_DB_APPLY_REQUIRED(field, sql, K, M, D) POS_DB_APPLY_REQUIRED_##M(field)

// Members of a row struct: visiting, toColumns, toJson, toString, equality and hash.
#define POS_DB_ROW_MEMBERS(RowType, COLUMNS)                                                       \
    static constexpr const char* className() {                                                     \
        return #RowType;                                                                           \
    }                                                                                              \
    template <class F> void visitFields(F&& f) const {                                             \
        COLUMNS(POS_DB_VISIT_FIELD)                                                                \
    }                                                                                              \
    template <class F> void visitFields(F&& f) {                                                   \
        COLUMNS(POS_DB_VISIT_FIELD)                                                                \
    }                                                                                              \
    template <class F> static void visitPairs(const RowType& a, const RowType& b, F&& f) {         \
        COLUMNS(POS_DB_VISIT_PAIR)                                                                 \
    }                                                                                              \
    /* Every NOT NULL column; a nullable one only when not null, unless nullToAbsent is false. */  \
    ::db::ColumnValues toColumns(bool nullToAbsent = true) const {                                 \
        return ::db::detail::rowToColumns(*this, nullToAbsent);                                    \
    }                                                                                              \
    ::db::Json toJson() const {                                                                    \
        return ::db::detail::rowToJson(*this);                                                     \
    }                                                                                              \
    QString toString() const {                                                                     \
        return ::db::detail::rowToString(*this);                                                   \
    }                                                                                              \
    friend bool operator==(const RowType& a, const RowType& b) {                                   \
        return ::db::detail::rowsEqual(a, b);                                                      \
    }                                                                                              \
    size_t hash(size_t seed = 0) const {                                                           \
        return ::db::detail::rowHash(*this, seed);                                                 \
    }                                                                                              \
    friend size_t qHash(const RowType& r, size_t seed = 0) {                                       \
        return r.hash(seed);                                                                       \
    }

// Members of a companion struct. A companion of a table with a text primary key also carries
// `rowid` (declare it with POS_DB_COMPANION_ROWID before these members).
#define POS_DB_COMPANION_MEMBERS(CompanionType, RowType, COLUMNS, HAS_ROWID)                       \
    static constexpr const char* className() {                                                     \
        return #CompanionType;                                                                     \
    }                                                                                              \
    static constexpr bool hasRowId = HAS_ROWID;                                                    \
    template <class F> void visitFields(F&& f) const {                                             \
        COLUMNS(POS_DB_VISIT_FIELD)                                                                \
        ::db::detail::visitRowId<HAS_ROWID>(*this, f);                                             \
    }                                                                                              \
    template <class F> void visitFields(F&& f) {                                                   \
        COLUMNS(POS_DB_VISIT_FIELD)                                                                \
        ::db::detail::visitRowId<HAS_ROWID>(*this, f);                                             \
    }                                                                                              \
    /* The present fields, in declared order. */                                                   \
    ::db::ColumnValues toColumns() const {                                                         \
        return ::db::detail::companionToColumns(*this);                                            \
    }                                                                                              \
    QString toString() const {                                                                     \
        return ::db::detail::companionToString(*this);                                             \
    }                                                                                              \
    friend bool operator==(const CompanionType& a, const CompanionType& b) {                       \
        return ::db::detail::companionsEqual(a, b);                                                \
    }                                                                                              \
    /* A full row as a partial row: nulls become absent unless nullToAbsent is false. */           \
    static CompanionType fromRow(const RowType& source, bool nullToAbsent = true) {                \
        CompanionType c;                                                                           \
        COLUMNS(POS_DB_FROM_ROW)                                                                   \
        return c;                                                                                  \
    }

#define POS_DB_COMPANION_ROWID ::db::Value<qint64> rowid{};

// The `insert` constructor: every Required column in `required` (a compile error when one is
// left out), the other columns from `optional`, absent unless given there.
//     auto c = CartItemsCompanion::insert({.categoryId = "7", .itemId = "42", ...});
#define POS_DB_COMPANION_INSERT(CompanionType, COLUMNS)                                            \
    struct InsertRequired {                                                                        \
        COLUMNS(POS_DB_REQUIRED_ARG)                                                               \
    };                                                                                             \
    static CompanionType insert(InsertRequired required, CompanionType optional) {                 \
        CompanionType c = std::move(optional);                                                     \
        COLUMNS(POS_DB_APPLY_REQUIRED)                                                             \
        return c;                                                                                  \
    }                                                                                              \
    static CompanionType insert(InsertRequired required) {                                         \
        return insert(std::move(required), CompanionType());                                       \
    }

// The common part of a table description struct (the `Def` of db::Table).
#define POS_DB_TABLE_DEF(TableType, RowType, CompanionType, SQL_NAME, COLUMNS)                     \
    using TableClass = TableType;                                                                  \
    using Row = RowType;                                                                           \
    using Companion = CompanionType;                                                               \
    static constexpr const char* sqlName = SQL_NAME;                                               \
    enum ColumnIndex : int { COLUMNS(POS_DB_COLUMN_INDEX) columnCount };                           \
    static std::vector<::db::ColumnInfo> declareColumns() {                                        \
        int index = 0;                                                                             \
        return {COLUMNS(POS_DB_COLUMN_SPEC)};                                                      \
    }
