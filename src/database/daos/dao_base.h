#pragma once

#include "database/app_database.h"

#include <QString>

namespace db {

// What every DAO shares: the database object that built it, on whose one connection every
// statement runs. A DAO catches nothing; SQLite's errors reach the caller unchanged. After a
// statement that may change a table, the DAO announces the table, so that watched queries and
// caches follow.
class DaoBase {
public:
    explicit DaoBase(AppDatabase& db)
        : m_db(db) {}
    DaoBase(const DaoBase&) = delete;
    DaoBase& operator=(const DaoBase&) = delete;

    AppDatabase& attachedDatabase() const { return m_db; }

protected:
    void written(const QString& table) const { m_db.noteWrite(table); }

    AppDatabase& m_db;
};

} // namespace db
