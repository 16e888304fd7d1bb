#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/tables_table.h"

#include <QString>

namespace db {

// Queries on the cached dining tables.
class TablesDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Upsert on (table_id, merchant_id); the row id.
    qint64 upsertTable(const TablesCompanion& table);
    int deleteAllActiveTables();
    int deleteAllInactiveTables();
    // Every row with that table id, of any merchant, active or not.
    int deleteTableByTableId(const QString& tableId);
    int deleteAllTables();
};

} // namespace db
