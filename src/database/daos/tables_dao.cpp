/*
 * Writes and clears the cached dining tables; nothing here reads them. Each method runs one
 * statement, then calls written, and returns the row id or the count of deleted rows.
 */
#include "database/daos/tables_dao.h"

namespace db {

namespace {
const QString kTablesTable = QStringLiteral("tables");
} // namespace

qint64 TablesDao::upsertTable(const TablesCompanion& table) {
    const TablesTable& t = m_db.tables();
    // The same table id under two merchants makes two rows.
    const qint64 id = t.upsert(table, {t.tableId(), t.merchantId()});
    written(kTablesTable);
    return id;
}

int TablesDao::deleteAllActiveTables() {
    const int n = m_db.tables().deleteWhere("\"is_active\" = 1");
    written(kTablesTable);
    return n;
}

int TablesDao::deleteAllInactiveTables() {
    const int n = m_db.tables().deleteWhere("\"is_active\" = 0");
    written(kTablesTable);
    return n;
}

int TablesDao::deleteTableByTableId(const QString& tableId) {
    // Tests only half of the upsert key, so an id stored for two merchants loses both rows and the
    // result is 2.
    const int n = m_db.tables().deleteWhere("\"table_id\" = ?", tableId);
    written(kTablesTable);
    return n;
}

int TablesDao::deleteAllTables() {
    const int n = m_db.tables().deleteAll();
    written(kTablesTable);
    return n;
}

} // namespace db
