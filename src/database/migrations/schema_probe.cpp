/*
 * Answers questions about a database's structure by querying SQLite's own catalogue over the
 * executor's connection. Each call prepares its own statement and caches nothing, so an upgrade
 * step that asks again after changing a table sees the new structure. A missing table simply
 * yields no rows, except in isEmpty, which has to name the table in its SQL.
 */
#include "database/migrations/schema_probe.h"

#include "database/schema/column.h"
#include "database/schema/executor.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace db {

namespace {

QString text(const SQLite::Column& column) {
    return column.isNull() ? QString() : QString::fromStdString(column.getString());
}

} // namespace

// Views do not count, and the name must match the stored spelling exactly, since this comparison
// is case-sensitive.
bool SchemaProbe::tableExists(const QString& table) const {
    SQLite::Statement st(m_executor.sqlite(),
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, table.toStdString());
    return st.executeStep();
}

bool SchemaProbe::columnExists(const QString& table, const QString& column) const {
    return columns(table).contains(column);
}

QStringList SchemaProbe::columns(const QString& table) const {
    SQLite::Statement st(m_executor.sqlite(), "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    st.bind(1, table.toStdString());
    QStringList names;
    while (st.executeStep())
        names << text(st.getColumn(0));
    return names;
}

QString SchemaProbe::declaredDefault(const QString& table, const QString& column) const {
    SQLite::Statement st(m_executor.sqlite(),
                         "SELECT dflt_value FROM pragma_table_info(?) WHERE name = ?");
    st.bind(1, table.toStdString());
    st.bind(2, column.toStdString());
    // No row and a NULL default both come back as a null string; columnExists tells the two cases
    // apart.
    return st.executeStep() ? text(st.getColumn(0)) : QString();
}

// Works from indexes, so a lone INTEGER PRIMARY KEY, which is the rowid itself, has no entry here.
std::vector<QStringList> SchemaProbe::uniqueKeys(const QString& table) const {
    SQLite::Statement indexes(m_executor.sqlite(),
                              "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1");
    indexes.bind(1, table.toStdString());
    std::vector<QStringList> keys;
    while (indexes.executeStep()) {
        SQLite::Statement parts(m_executor.sqlite(),
                                "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        parts.bind(1, indexes.getColumn(0).getString());
        QStringList key;
        while (parts.executeStep())
            key << text(parts.getColumn(0));
        keys.push_back(key);
    }
    return keys;
}

bool SchemaProbe::isEmpty(const QString& table) const {
    // Our own table names only (callers pass the schema's names), quoted all the same.
    SQLite::Statement st(m_executor.sqlite(),
                         ("SELECT 1 FROM " + quoted(table) + " LIMIT 1").toStdString());
    // One row settles the answer, so the table's size hardly matters.
    return !st.executeStep();
}

} // namespace db
