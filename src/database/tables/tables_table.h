/*
 * Models the dining tables with one column list shared by the row, the companion, the definition
 * and the getters. In these names the leading "Tables" means dining tables and the trailing
 * "Table" the database table.
 */
#pragma once

#include "database/schema/table.h"

// The merchant's dining tables as the back end last listed them; is_active marks a table with an
// open order.
#define POS_DB_TABLES_COLUMNS(COL)                                                                 \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(tableId, "table_id", Text, Required, none())                                               \
    COL(merchantId, "merchant_id", Text, Required, none())                                         \
    COL(posUserId, "pos_user_id", Text, Required, none())                                          \
    COL(name, "name", Text, Required, none())                                                      \
    COL(dateCreated, "date_created", Text, NotNull, text(""))                                      \
    COL(isActive, "is_active", Boolean, NotNull, boolean(true))                                    \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class TablesTable;

struct TableData {
    // isActive defaults to true, so a writer that leaves it out stores the table as active; pass
    // false explicitly for a free one.
    POS_DB_TABLES_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(TableData, POS_DB_TABLES_COLUMNS)
};

struct TablesCompanion {
    POS_DB_TABLES_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(TablesCompanion, TableData, POS_DB_TABLES_COLUMNS, false)
    POS_DB_COMPANION_INSERT(TablesCompanion, POS_DB_TABLES_COLUMNS)
};

struct TablesDef {
    POS_DB_TABLE_DEF(TablesTable, TableData, TablesCompanion, "tables", POS_DB_TABLES_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // posUserId isn't part of the key, so table "4" of merchant "9" has one row whichever user it
    // was listed for, and the row holds a single user id.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_tableId, idx_merchantId}}; }
};

class TablesTable : public Table<TablesDef> {
public:
    using Table::Table;
    POS_DB_TABLES_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
