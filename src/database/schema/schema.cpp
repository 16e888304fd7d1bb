/*
 * Holds the list of tables and creates them, with their index, on a given connection. The table
 * classes supply their own names and CREATE statements; allTables() gathers these once and
 * createAllTables() runs them in list order inside a savepoint.
 */
#include "database/schema/schema.h"

#include "database/schema/executor.h"
#include "database/tables/cart_headers_table.h"
#include "database/tables/cart_items_table.h"
#include "database/tables/categories_table.h"
#include "database/tables/customers_table.h"
#include "database/tables/item_details_table.h"
#include "database/tables/items_table.h"
#include "database/tables/orders_table.h"
#include "database/tables/payment_options_table.h"
#include "database/tables/pos_settings_table.h"
#include "database/tables/printers_table.h"
#include "database/tables/reviews_table.h"
#include "database/tables/settings_table.h"
#include "database/tables/tables_table.h"

namespace db {

namespace {
// Any type with static actualTableName() and createTableStatement() fits, so adding a table takes
// one more line in the list below.
template <class T> TableSchema schemaOf() {
    return {T::actualTableName(), T::createTableStatement()};
}
} // namespace

const std::vector<TableSchema>& allTables() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<TableSchema> tables = {
        schemaOf<SettingsTable>(),       schemaOf<PosSettingsTableTable>(),
        schemaOf<PaymentOptionsTable>(), schemaOf<ReviewsTable>(),
        schemaOf<CategoriesTable>(),     schemaOf<ItemsTable>(),
        schemaOf<CartHeadersTable>(),    schemaOf<CartItemsTable>(),
        schemaOf<CustomersTable>(),      schemaOf<TablesTable>(),
        schemaOf<OrdersTable>(),         schemaOf<ItemDetailsTable>(),
        schemaOf<PrintersTable>(),
    };
    return tables;
}

void createAllTables(Executor& executor) {
    // One savepoint: a fresh file gets every table or none, and pays for one sync, not 13. It
    // nests inside a transaction the caller already holds.
    ScopedSavepoint savepoint(executor, QStringLiteral("create_schema"));
    for (const TableSchema& table : allTables())
        executor.execute(table.createStatement.toStdString());
    // Must follow the loop, because the index refers to the items table. An exception here or in
    // the loop skips release(), and the savepoint's destructor then undoes the tables already
    // created.
    createIndexes(executor);
    savepoint.release();
}

void createIndexes(Executor& executor) {
    // order_cat_type comes first, so the index serves lookups by that column alone or together
    // with cat_id. IF NOT EXISTS makes a repeated call harmless.
    executor.execute("CREATE INDEX IF NOT EXISTS \"items_by_type_and_category\" ON \"items\" "
                     "(\"order_cat_type\", \"cat_id\");");
}

} // namespace db
