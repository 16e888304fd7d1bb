#pragma once

#include <QString>

#include <vector>

namespace db {

class Executor;

// The schema version of a database this code writes. 23 keys customers on client_id; a file at
// an older version is brought here by the migrations.
inline constexpr int kSchemaVersion = 23;

// One table of the schema: its SQL name and its CREATE TABLE IF NOT EXISTS statement.
struct TableSchema {
    QString name;
    QString createStatement;
};

// The 13 tables in the order the database object lists them, which is also the order in which a
// fresh file gets them: settings, pos_settings_table, payment_options, reviews, categories, items,
// cart_headers, cart_items, customers, tables, orders, item_details, printers.
const std::vector<TableSchema>& allTables();

// Creates every table that does not exist yet, in list order, then the indexes (createIndexes),
// all or none; existing tables are untouched.
void createAllTables(Executor& executor);

// Creates the indexes beside the tables' keys that do not exist yet. They serve the catalogue's
// reads by order category and category, which would otherwise read the whole items table; they
// change no result, so a file of any version may have them or not.
void createIndexes(Executor& executor);

} // namespace db
