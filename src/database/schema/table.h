#pragma once

#include "database/schema/column.h"
#include "database/schema/column_kinds.h"
#include "database/schema/errors.h"
#include "database/schema/executor.h"
#include "database/schema/row_support.h"
#include "database/schema/table_macros.h"
#include "database/schema/value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <QStringList>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace db {

namespace detail {

struct NoCompanion {
    QString toString() const { return QString(); }
};

enum class Op : unsigned char { Insert = 1, Upsert, Update, Delete, Select, Count };

// Cache keys of the table operations: a NUL byte (no SQL text starts with one), the operation,
// the table, then the column sets and any caller text. Built in the executor's buffer.
inline void beginKey(std::string& key, const void* table, Op op) {
    key.clear();
    key.push_back('\0');
    key.push_back(char(op));
    key.append(reinterpret_cast<const char*>(&table), sizeof table);
}
inline void addKey(std::string& key, std::uint64_t bits) {
    key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

inline std::uint64_t bit(int index) {
    return std::uint64_t(1) << index;
}

std::string toUtf8(const QString& text);

} // namespace detail

// A partial row made ready for its statement: checked as a write checks it, each converted column
// written as the text it is stored as, the client defaults filled in. Making one needs no
// connection, so a bulk write can make its rows on another thread and leave the connection's
// thread only binding and stepping.
struct PreparedRow {
    std::uint64_t present = 0; // the row's present columns, a bit each
    std::uint64_t mask = 0;    // those and the client defaults: the parameters, in column order
    std::vector<BoundValue> values;
};

// The description of one table and the statements on it, generated from the table's declaration
// (`Def`, see table_macros.h). A table object is made with the executor it runs on and an
// optional alias; the database object keeps one per table. Writes check the partial row first
// (validateIntegrity) and refuse it with InvalidDataError before any SQL runs. Every value is
// bound; each distinct statement shape is prepared once per executor.
//
//     db::CartItemsTable items(&executor);
//     items.insert(db::CartItemsCompanion::insert({.categoryId = "7", ..., .totalPrice = 9.0}));
//     categories.upsert(c, {categories.catId(), categories.orderCatType()}); // conflict target
//     items.update(db::CartItemsCompanion{.qty = 2}, "\"id\" = ?", id);    // present columns only
//     items.deleteWhere("\"local_cart_id\" = ?", cartId);
//     std::vector<db::CartItemData> rows = items.select("WHERE \"local_cart_id\" = ?", cartId);
template <class Def> class Table {
public:
    using Definition = Def;
    using Row = typename Def::Row;
    using Companion = typename Def::Companion;
    static constexpr bool hasCompanion = !std::is_void_v<Companion>;
    using CompanionArg = std::conditional_t<hasCompanion, Companion, detail::NoCompanion>;
    static constexpr int columnCount = Def::columnCount;
    static_assert(columnCount < 63, "column sets are 64-bit masks");

    explicit Table(Executor* executor = nullptr, QString alias = QString())
        : m_executor(executor)
        , m_alias(std::move(alias)) {}

    // ---- Description

    // Every column in declared order, qualified with the alias when there is one.
    const std::vector<ColumnInfo>& columns() const {
        if (m_alias.isEmpty())
            return info().columns;
        if (!m_aliasedColumns) {
            auto columns = std::make_shared<std::vector<ColumnInfo>>(info().columns);
            for (ColumnInfo& c : *columns)
                c.tableName = m_alias;
            m_aliasedColumns = std::move(columns);
        }
        return *m_aliasedColumns;
    }
    const ColumnInfo& column(int index) const { return columns().at(size_t(index)); }

    std::vector<const ColumnInfo*> primaryKey() const { return resolve(Def::primaryKey()); }
    std::vector<std::vector<const ColumnInfo*>> uniqueKeys() const {
        std::vector<std::vector<const ColumnInfo*>> keys;
        for (const auto& key : Def::uniqueKeys())
            keys.push_back(resolve(key));
        return keys;
    }

    static QString actualTableName() { return QString::fromLatin1(Def::sqlName); }
    QString aliasedName() const { return m_alias.isEmpty() ? actualTableName() : m_alias; }
    // The same table under another name, e.g. "excluded" for the incoming row of an upsert.
    typename Def::TableClass createAlias(const QString& alias) const {
        return typename Def::TableClass(m_executor, alias);
    }
    Executor* executor() const { return m_executor; }

    friend bool operator==(const Table& a, const Table& b) {
        return a.aliasedName() == b.aliasedName() && a.m_executor == b.m_executor;
    }

    // CREATE TABLE IF NOT EXISTS "name" (columns[, PRIMARY KEY (...)][, UNIQUE (...)]...);
    static const QString& createTableStatement() { return info().createStatement; }
    // The definition as SQLite keeps it in sqlite_master.sql.
    static QString storedDefinition() {
        QString s = createTableStatement();
        s.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
        s.chop(1); // ';'
        return s;
    }
    // ALTER TABLE "name" ADD COLUMN <definition>;
    static QString addColumnStatement(const ColumnInfo& column) {
        return QStringLiteral("ALTER TABLE ") + quoted(actualTableName()) +
               QStringLiteral(" ADD COLUMN ") + column.definitionText() + QLatin1Char(';');
    }
    // The quoted column names in declared order, for SELECTs of whole rows.
    static const std::string& selectList() { return info().selectList; }
    // "alias"."column" AS "alias.column", ...: a joined query whose rows map() reads with the
    // alias as prefix.
    QString prefixedSelectList() const {
        QStringList parts;
        for (const ColumnInfo& c : columns())
            parts << c.qualifiedName() + QStringLiteral(" AS ") +
                         quoted(aliasedName() + QLatin1Char('.') + c.sqlName);
        return parts.join(QStringLiteral(", "));
    }

    // ---- Checking and mapping

    // The failures of a partial row, one per failing column, keyed by field name; empty when it
    // may be written. Inserting, every required column must be present; a present null is
    // refused in a NOT NULL column; a value that cannot be stored faithfully (NaN, an invalid
    // date-time, a JSON value of the wrong kind for its converter) is refused.
    IntegrityFailures validateIntegrity(const CompanionArg& c,
                                        bool isInserting = false) const requires hasCompanion {
        IntegrityFailures failures;
        scan(c, isInserting, &failures);
        return failures;
    }

    // The row object of the current result row of `st`, each column found by its name
    // (`tablePrefix` "." name for joined queries). A NOT NULL column that is NULL or missing
    // fails the read with NullValueError; a value its type cannot read with FormatError.
    Row map(const SQLite::Statement& st, const QString& tablePrefix = QString()) const {
        std::vector<int> indexes(size_t(columnCount), -1);
        const std::vector<ColumnInfo>& cols = info().columns;
        for (int i = 0; i < columnCount; ++i) {
            const QString name = tablePrefix.isEmpty()
                                     ? cols[size_t(i)].sqlName
                                     : tablePrefix + QLatin1Char('.') + cols[size_t(i)].sqlName;
            const std::string utf8 = detail::toUtf8(name);
            for (int k = 0; k < st.getColumnCount(); ++k) {
                if (utf8 == st.getColumnName(k)) {
                    indexes[size_t(i)] = k;
                    break;
                }
            }
        }
        return readRow(st, indexes.data());
    }

    // ---- Writes

    // INSERT of the present columns (client defaults filled in); returns the new row id.
    qint64 insert(const CompanionArg& c) const requires hasCompanion {
        const std::uint64_t present = checked(c, true);
        const std::uint64_t mask = present | info().clientDefaults;
        Executor& ex = exec();
        std::string& key = ex.keyBuffer();
        detail::beginKey(key, &info(), detail::Op::Insert);
        detail::addKey(key, mask);
        auto st = ex.prepare(key, [&] { return insertSql(mask); });
        bindCompanion(*st, 1, c, mask, present);
        st->exec();
        return ex.lastInsertRowId();
    }
    // A full row written as a partial row (its null fields left out).
    qint64 insert(const Row& row) const requires hasCompanion {
        return insert(Companion::fromRow(row));
    }

    // INSERT ... ON CONFLICT (target) DO UPDATE SET every present column to the incoming value;
    // absent columns keep their stored values. Returns SQLite's last insert row id.
    qint64 upsert(const CompanionArg& c, ColumnSet target) const requires hasCompanion {
        return upsertImpl(c, target, nullptr);
    }
    // The upsert of a prepared row, as upsert(c, target) of the companion it was made from.
    qint64 upsert(const PreparedRow& row, ColumnSet target) const requires hasCompanion {
        Executor& ex = exec();
        auto st = prepareUpsert(ex, row.mask, row.present, target, false);
        int param = 1;
        for (const BoundValue& value : row.values)
            bindBound(*st, param++, value);
        st->exec();
        return ex.lastInsertRowId();
    }
    // The row as a write binds it; refused with InvalidDataError as an insert or upsert would.
    // Touches no connection: safe on any thread.
    static PreparedRow prepare(const CompanionArg& c) requires hasCompanion {
        PreparedRow row;
        row.present = checked(c, true);
        row.mask = row.present | info().clientDefaults;
        row.values.reserve(size_t(std::popcount(row.mask)));
        const std::vector<ColumnInfo>& cols = info().writeColumns;
        int i = 0;
        c.visitFields([&](auto k, auto, const char*, const char*, const auto& v) {
            using K = decltype(k);
            const int index = i++;
            if (!(row.mask & detail::bit(index)))
                return;
            if (!(row.present & detail::bit(index)))
                row.values.push_back(toBound(cols[size_t(index)].clientDefault()));
            else if (v.isNull())
                row.values.emplace_back();
            else
                row.values.push_back(toBound(K::toSql(v.value())));
        });
        return row;
    }
    // The same, but a clash writes the present columns of `onConflict` instead.
    qint64 upsert(const CompanionArg& c, ColumnSet target,
                  const CompanionArg& onConflict) const requires hasCompanion {
        return upsertImpl(c, target, &onConflict);
    }

    // UPDATE of the present columns on the rows matching `where` (SQL with ? placeholders,
    // bound from `args`; empty: every row). No present column: nothing runs, 0 is returned.
    template <class... Args>
    int update(const CompanionArg& c, std::string_view where,
               Args&&... args) const requires hasCompanion {
        const std::uint64_t present = checked(c, false);
        if (present == 0)
            return 0;
        Executor& ex = exec();
        std::string& key = ex.keyBuffer();
        detail::beginKey(key, &info(), detail::Op::Update);
        detail::addKey(key, present);
        key.append(where);
        auto st = ex.prepare(key, [&] { return updateSql(present, where); });
        const int next = bindCompanion(*st, 1, c, present, present);
        bindArgs(*st, next, std::forward<Args>(args)...);
        return st->exec();
    }

    // DELETE of the rows matching `where` (empty: every row); returns their number.
    template <class... Args> int deleteWhere(std::string_view where, Args&&... args) const {
        auto st = prepareWithText(detail::Op::Delete, where, [&] {
            std::string sql = "DELETE FROM " + info().quotedName;
            if (!where.empty())
                sql.append(" WHERE ").append(where);
            return sql;
        });
        bindArgs(*st, 1, std::forward<Args>(args)...);
        return st->exec();
    }
    int deleteAll() const { return deleteWhere(std::string_view()); }

    // ---- Reads

    // SELECT of whole rows; `tail` follows FROM (e.g. "WHERE \"cat_id\" = ? ORDER BY ...").
    template <class... Args> std::vector<Row> select(std::string_view tail, Args&&... args) const {
        auto st = prepareWithText(detail::Op::Select, tail, [&] { return selectSql(tail); });
        bindArgs(*st, 1, std::forward<Args>(args)...);
        std::vector<Row> rows;
        while (st->executeStep())
            rows.push_back(readRow(*st, nullptr));
        return rows;
    }
    // The first row of such a SELECT, or none.
    template <class... Args>
    std::optional<Row> selectOne(std::string_view tail, Args&&... args) const {
        auto st = prepareWithText(detail::Op::Select, tail, [&] { return selectSql(tail); });
        bindArgs(*st, 1, std::forward<Args>(args)...);
        if (!st->executeStep())
            return std::nullopt;
        return readRow(*st, nullptr);
    }
    // The number of rows matching `where` (empty: all).
    template <class... Args> qint64 count(std::string_view where, Args&&... args) const {
        auto st = prepareWithText(detail::Op::Count, where, [&] {
            std::string sql = "SELECT COUNT(*) FROM " + info().quotedName;
            if (!where.empty())
                sql.append(" WHERE ").append(where);
            return sql;
        });
        bindArgs(*st, 1, std::forward<Args>(args)...);
        st->executeStep();
        return st->getColumn(0).getInt64();
    }

protected:
    Executor& exec() const {
        if (!m_executor)
            throw SchemaError(QStringLiteral("table %1 has no database").arg(actualTableName()));
        return *m_executor;
    }

    // Columns a companion writes: the declared ones, then `rowid` when the companion has one.
    struct Info {
        std::vector<ColumnInfo> columns;
        std::vector<ColumnInfo> writeColumns;
        std::vector<std::string> quotedWriteNames;
        std::string quotedName;
        std::string selectList;
        QString createStatement;
        std::uint64_t clientDefaults = 0;
    };

    static const Info& info() {
        static const Info s = buildInfo();
        return s;
    }

    template <class Make>
    Executor::Lease prepareWithText(detail::Op op, std::string_view text, Make&& make) const {
        Executor& ex = exec();
        std::string& key = ex.keyBuffer();
        detail::beginKey(key, &info(), op);
        key.append(text);
        return ex.prepare(key, std::forward<Make>(make));
    }

    // The present columns of `c` (a bit each); failures go to `failures`.
    static std::uint64_t scan(const CompanionArg& c, bool inserting, IntegrityFailures* failures) {
        std::uint64_t present = 0;
        int i = 0;
        c.visitFields([&](auto k, auto m, const char* field, const char*, const auto& v) {
            using K = decltype(k);
            using M = decltype(m);
            const int index = i++;
            if (v.isPresent()) {
                present |= detail::bit(index);
                if (v.isNull()) {
                    if (!M::nullable && !K::converted)
                        failures->push_back(
                            {QLatin1String(field),
                             QStringLiteral("this column is not nullable and has no default "
                                            "value, so null cannot be written")});
                } else if (const char* why = K::problem(v.value())) {
                    failures->push_back({QLatin1String(field), QLatin1String(why)});
                }
            } else if (inserting && M::required && !K::converted) {
                failures->push_back(
                    {QLatin1String(field), QStringLiteral("required, but not present")});
            }
        });
        return present;
    }

    static std::uint64_t checked(const CompanionArg& c, bool inserting) {
        IntegrityFailures failures;
        const std::uint64_t present = scan(c, inserting, &failures);
        if (!failures.empty())
            throw InvalidDataError(c.toString(), std::move(failures));
        return present;
    }

    // Binds the columns in `mask` from parameter `first` on: present values as given, the other
    // columns of the mask (client defaults) with a freshly made value. Returns the next index.
    static int bindCompanion(SQLite::Statement& st, int first, const CompanionArg& c,
                             std::uint64_t mask, std::uint64_t present) {
        int param = first;
        int i = 0;
        const std::vector<ColumnInfo>& cols = info().writeColumns;
        c.visitFields([&](auto k, auto, const char*, const char*, const auto& v) {
            using K = decltype(k);
            const int index = i++;
            if (!(mask & detail::bit(index)))
                return;
            if (present & detail::bit(index)) {
                if (v.isNull())
                    detail::bindNull(st, param++);
                else
                    K::bind(st, param++, v.value());
            } else {
                bindSqlValue(st, param++, cols[size_t(index)].clientDefault());
            }
        });
        return param;
    }

    static Row readRow(const SQLite::Statement& st, const int* indexes) {
        Row row;
        int i = 0;
        const std::vector<ColumnInfo>& cols = info().columns;
        row.visitFields([&](auto k, auto m, const char*, const char*, auto& out) {
            using K = decltype(k);
            using M = decltype(m);
            const int index = i++;
            const ColumnInfo& col = cols[size_t(index)];
            const int source = indexes ? indexes[index] : index;
            const RawValue raw =
                source >= 0 ? RawValue::fromColumn(st.getColumn(source)) : RawValue{};
            if constexpr (M::nullable) {
                out = K::readNullable(raw, col);
            } else {
                if (raw.isNull())
                    throw NullValueError(col.tableName, col.sqlName);
                out = K::read(raw, col);
            }
        });
        return row;
    }

private:
    qint64 upsertImpl(const CompanionArg& c, ColumnSet target,
                      const CompanionArg* onConflict) const {
        const std::uint64_t present = checked(c, true);
        const std::uint64_t updates = onConflict ? checked(*onConflict, false) : present;
        const std::uint64_t mask = present | info().clientDefaults;
        Executor& ex = exec();
        auto st = prepareUpsert(ex, mask, updates, target, onConflict != nullptr);
        const int next = bindCompanion(*st, 1, c, mask, present);
        if (onConflict && updates != 0)
            bindCompanion(*st, next, *onConflict, updates, updates);
        st->exec();
        return ex.lastInsertRowId();
    }

    Executor::Lease prepareUpsert(Executor& ex, std::uint64_t mask, std::uint64_t updates,
                                  ColumnSet target, bool bindUpdates) const {
        if (target.isEmpty())
            throw SchemaError(
                QStringLiteral("an upsert into %1 needs a conflict target").arg(actualTableName()));
        std::string& key = ex.keyBuffer();
        detail::beginKey(key, &info(), detail::Op::Upsert);
        detail::addKey(key, mask);
        detail::addKey(key, updates);
        detail::addKey(key, target.bits());
        detail::addKey(key, bindUpdates ? 1 : 0);
        return ex.prepare(key,
                          [&] { return upsertSql(mask, target.bits(), updates, bindUpdates); });
    }

    std::vector<const ColumnInfo*> resolve(const std::vector<int>& indexes) const {
        std::vector<const ColumnInfo*> out;
        for (int index : indexes)
            out.push_back(&column(index));
        return out;
    }

    static std::string namesOf(std::uint64_t mask, const char* separator, const char* suffix = "") {
        std::string out;
        const Info& s = info();
        for (size_t i = 0; i < s.quotedWriteNames.size(); ++i) {
            if (!(mask & detail::bit(int(i))))
                continue;
            if (!out.empty())
                out += separator;
            out += s.quotedWriteNames[i];
            out += suffix;
        }
        return out;
    }

    static std::string insertSql(std::uint64_t mask) {
        std::string sql = "INSERT INTO " + info().quotedName;
        if (mask == 0)
            return sql + " DEFAULT VALUES";
        std::string params;
        for (std::uint64_t m = mask; m; m &= m - 1)
            params += params.empty() ? "?" : ", ?";
        return sql + " (" + namesOf(mask, ", ") + ") VALUES (" + params + ")";
    }

    static std::string upsertSql(std::uint64_t mask, std::uint64_t target, std::uint64_t updates,
                                 bool bindUpdates) {
        // SQLite has no upsert clause after DEFAULT VALUES; a clash then fails on the key.
        if (mask == 0)
            return insertSql(mask);
        std::string sql = insertSql(mask) + " ON CONFLICT (" + namesOf(target, ", ") + ")";
        if (updates == 0)
            return sql + " DO NOTHING";
        sql += " DO UPDATE SET ";
        const Info& s = info();
        bool first = true;
        for (size_t i = 0; i < s.quotedWriteNames.size(); ++i) {
            if (!(updates & detail::bit(int(i))))
                continue;
            if (!first)
                sql += ", ";
            first = false;
            const std::string& name = s.quotedWriteNames[i];
            std::string incoming = bindUpdates ? std::string("?") : "excluded." + name;
            // A table may guard columns that a clash must not overwrite blindly.
            if constexpr (requires { Def::upsertUpdateValue(0, incoming); }) {
                if (auto guarded = Def::upsertUpdateValue(int(i), incoming))
                    incoming = std::move(*guarded);
            }
            sql += name + " = " + incoming;
        }
        return sql;
    }

    static std::string updateSql(std::uint64_t mask, std::string_view where) {
        std::string sql = "UPDATE " + info().quotedName + " SET " + namesOf(mask, ", ", " = ?");
        if (!where.empty())
            sql.append(" WHERE ").append(where);
        return sql;
    }

    static std::string selectSql(std::string_view tail) {
        std::string sql = "SELECT " + info().selectList + " FROM " + info().quotedName;
        if (!tail.empty())
            sql.append(" ").append(tail);
        return sql;
    }

    static Info buildInfo() {
        Info s;
        s.columns = Def::declareColumns();
        for (ColumnInfo& c : s.columns)
            c.tableName = actualTableName();
        s.writeColumns = s.columns;
        if constexpr (hasCompanion) {
            if constexpr (Companion::hasRowId) {
                ColumnInfo rowid;
                rowid.index = columnCount;
                rowid.field = rowid.sqlName = QStringLiteral("rowid");
                rowid.tableName = actualTableName();
                rowid.type = SqlType::Integer;
                rowid.nullable = true;
                s.writeColumns.push_back(rowid);
            }
        }
        for (const ColumnInfo& c : s.writeColumns) {
            s.quotedWriteNames.push_back(detail::toUtf8(quoted(c.sqlName)));
            if (c.clientDefault)
                s.clientDefaults |= detail::bit(c.index);
        }
        s.quotedName = detail::toUtf8(quoted(actualTableName()));
        QStringList names, definitions;
        bool autoIncrement = false;
        for (const ColumnInfo& c : s.columns) {
            names << quoted(c.sqlName);
            definitions << c.definitionText();
            autoIncrement = autoIncrement || c.autoIncrement;
        }
        s.selectList = detail::toUtf8(names.join(QStringLiteral(", ")));
        QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(actualTableName()) +
                         QStringLiteral(" (") + definitions.join(QStringLiteral(", "));
        auto keyText = [&](const std::vector<int>& key) {
            QStringList parts;
            for (int index : key)
                parts << quoted(s.columns.at(size_t(index)).sqlName);
            return parts.join(QStringLiteral(", "));
        };
        if (!autoIncrement)
            create +=
                QStringLiteral(", PRIMARY KEY (") + keyText(Def::primaryKey()) + QLatin1Char(')');
        for (const auto& key : Def::uniqueKeys())
            create += QStringLiteral(", UNIQUE (") + keyText(key) + QLatin1Char(')');
        create += QStringLiteral(");");
        s.createStatement = create;
        return s;
    }

    Executor* m_executor = nullptr;
    QString m_alias;
    mutable std::shared_ptr<const std::vector<ColumnInfo>> m_aliasedColumns;
};

} // namespace db
