#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {

class Executor;

// Questions the upgrade steps ask of the file before they change its structure, so that a step
// that already ran finds its work done. Every name is bound (SQLite's table-valued pragma
// functions), never written into the SQL text.
class SchemaProbe {
public:
    explicit SchemaProbe(Executor& executor)
        : m_executor(executor) {}

    bool tableExists(const QString& table) const;
    // False for a missing table.
    bool columnExists(const QString& table, const QString& column) const;
    // The column names in declared order; empty for a missing table.
    QStringList columns(const QString& table) const;
    // The declared default of `column` as SQLite keeps it ("'dinein'"); empty when it has none or
    // the column is missing.
    QString declaredDefault(const QString& table, const QString& column) const;
    // The column lists of the table's unique keys (UNIQUE and PRIMARY KEY constraints and unique
    // indexes), each in key order.
    std::vector<QStringList> uniqueKeys(const QString& table) const;
    bool isEmpty(const QString& table) const;

private:
    Executor& m_executor;
};

} // namespace db
