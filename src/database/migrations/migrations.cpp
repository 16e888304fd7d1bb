#include "database/migrations/migrations.h"

#include "database/app_database.h"
#include "database/migrations/schema_probe.h"
#include "database/schema/executor.h"
#include "database/schema/schema.h"
#include "database/tables/cart_headers_table.h"
#include "database/tables/cart_items_table.h"
#include "database/tables/customers_table.h"
#include "database/tables/orders_table.h"
#include "database/tables/payment_options_table.h"
#include "database/tables/pos_settings_table.h"
#include "database/tables/printers_table.h"

#include <QDebug>

#include <initializer_list>
#include <stdexcept>

namespace db {

namespace {

std::string utf8(const QString& sql) {
    return sql.toStdString();
}

// ---- The operations the steps are made of

// Adds each listed column of T that the file lacks, with its current definition. A missing table
// is left alone: it is created later in its current form, with every column.
template <class T> void addWhenMissing(Executor& ex, std::initializer_list<const char*> names) {
    SchemaProbe probe(ex);
    const QString table = T::actualTableName();
    if (!probe.tableExists(table))
        return;
    static const T description;
    for (const char* name : names) {
        if (probe.columnExists(table, QString::fromLatin1(name)))
            continue;
        const ColumnInfo* column = nullptr;
        for (const ColumnInfo& c : description.columns())
            if (c.sqlName == QLatin1String(name))
                column = &c;
        if (!column)
            throw std::logic_error("upgrade step names an unknown column");
        // SQLite adds a column to a table with rows only with a constant default, or none on a
        // nullable column; such columns are reached by a rebuild instead.
        if ((!column->nullable && column->defaultExpression.isEmpty()) ||
            column->defaultExpression.startsWith(QLatin1Char('(')))
            throw std::logic_error("upgrade step adds a column that needs a rebuild");
        ex.execute(utf8(T::addColumnStatement(*column)));
    }
}

template <class T> void createWhenMissing(Executor& ex) {
    ex.execute(utf8(T::createTableStatement()));
}

// An UPDATE that only makes sense when its table is there.
void updateWhenPresent(Executor& ex, const char* table, const char* sql) {
    if (SchemaProbe(ex).tableExists(QString::fromLatin1(table)))
        ex.execute(sql);
}

// One column of a rebuild's copy: the new table's column, the expression that fills it (the
// column of the same name when empty) and the old column it needs (none for a constant). A copy
// whose old column is missing is left out, so that column takes its default.
struct Copy {
    QString column;
    QString expression;
    QString source;
};

Copy same(const char* column) {
    const QString name = QString::fromLatin1(column);
    return {name, QString(), name};
}
Copy computed(const char* column, const char* expression, const char* source = "") {
    return {QString::fromLatin1(column), QString::fromLatin1(expression),
            QString::fromLatin1(source)};
}
std::vector<Copy> sameColumns(std::initializer_list<const char*> columns) {
    std::vector<Copy> copies;
    for (const char* c : columns)
        copies.push_back(same(c));
    return copies;
}

// Every column of T's current definition that the old table has, except `except`.
template <class T> std::vector<Copy> commonColumns(Executor& ex, const QString& except = {}) {
    const QStringList old = SchemaProbe(ex).columns(T::actualTableName());
    static const T description;
    std::vector<Copy> copies;
    for (const ColumnInfo& c : description.columns())
        if (c.sqlName != except && old.contains(c.sqlName))
            copies.push_back({c.sqlName, QString(), c.sqlName});
    return copies;
}

// Renames T to "<name>_old", creates T with its current definition, copies `copies` over with
// one INSERT ... SELECT FROM "<name>_old" AS o [tail], and drops the old table. Used where ALTER
// cannot reach: keys, NOT NULL without a default, declared defaults, non-constant defaults. Runs
// inside the step's transaction, so it never stops half way.
template <class T>
void rebuild(Executor& ex, const std::vector<Copy>& copies, const QString& tail = {}) {
    const QString table = T::actualTableName();
    const QString old = table + QStringLiteral("_old");
    const QStringList oldColumns = SchemaProbe(ex).columns(table);
    ex.execute(utf8(QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" RENAME TO ") +
                    quoted(old) + QLatin1Char(';')));
    ex.execute(utf8(T::createTableStatement()));
    QStringList targets, sources;
    for (const Copy& c : copies) {
        if (!c.source.isEmpty() && !oldColumns.contains(c.source))
            continue;
        targets << quoted(c.column);
        sources << (c.expression.isEmpty() ? quoted(c.column) : c.expression);
    }
    if (!targets.isEmpty())
        ex.execute(utf8(QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") +
                        targets.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                        sources.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        quoted(old) + QStringLiteral(" AS o ") + tail + QLatin1Char(';')));
    ex.execute(utf8(QStringLiteral("DROP TABLE ") + quoted(old) + QLatin1Char(';')));
}

bool declaresOldDineInDefault(Executor& ex, const QString& table) {
    const QString declared =
        SchemaProbe(ex).declaredDefault(table, QStringLiteral("order_category"));
    return declared.contains(QLatin1String("dine_in")) ||
           declared.contains(QLatin1String("dine_jn"));
}

// ---- Column lists of the rebuilds

// orders as of schema 7, without order_category (which then takes its default).
const std::vector<Copy>& ordersListA() {
    static const std::vector<Copy> list =
        sameColumns({"id", "order_id", "local_order_id", "order_number", "order_type",
                     "local_cart_id", "customer", "date_created", "merchant_name", "status",
                     "total_w_tax", "total_qty", "synced", "sync_attempted_at", "synced_at",
                     "order_data_json", "created_at", "updated_at"});
    return list;
}

std::vector<Copy> ordersListA2() {
    std::vector<Copy> list = ordersListA();
    list.insert(list.begin() + 5,
                computed("order_category", "COALESCE(order_category, 'dinein')", "order_category"));
    return list;
}

std::vector<Copy> cartHeadersListB() {
    return sameColumns({"local_cart_id",    "status",
                        "queue_reason",     "order_type",
                        "order_category",   "is_phone_order",
                        "table_number",     "customer_name",
                        "customer_phone",   "customer_email",
                        "customer_address", "notes",
                        "currency",         "item_count",
                        "item_subtotal",    "discount_total",
                        "tax_total",        "fee_total",
                        "grand_total",      "adjustments_json",
                        "payload_json",     "has_queued_order",
                        "synced",           "linked_local_order_id",
                        "last_error",       "sync_attempted_at",
                        "synced_at",        "created_at",
                        "updated_at"});
}

void replaceCopy(std::vector<Copy>& list, const Copy& replacement) {
    for (Copy& c : list)
        if (c.column == replacement.column)
            c = replacement;
}

// pos_settings_table: the first 15 columns, then the four points columns.
std::vector<Copy> posSettingsListC(bool withPoints) {
    std::vector<Copy> list =
        sameColumns({"identifier", "is_fast_order", "google_api_key", "tax", "tax_enabled",
                     "packaging_settings_source", "merchant_packaging_enabled",
                     "merchant_packaging_increment_description", "merchant_packaging_charges",
                     "merchant_packaging_increment", "merchant_delivery_charges",
                     "google_default_country", "country_code", "currency_code", "updated_at"});
    if (withPoints) {
        for (Copy c : sameColumns(
                 {"points_enabled", "points_base_amount", "points_min_spend", "points_rate"}))
            list.push_back(c);
    } else {
        list.push_back(computed("points_enabled", "0"));
        list.push_back(computed("points_base_amount", "1.0"));
        list.push_back(computed("points_min_spend", "0.0"));
        list.push_back(computed("points_rate", "0.0"));
    }
    return list;
}

constexpr const char* kRandomId = "lower(hex(randomblob(16)))";

// ---- The steps

void step2(Executor& ex) {
    createWhenMissing<PosSettingsTableTable>(ex);
}

void step3(Executor& ex) {
    addWhenMissing<OrdersTable>(
        ex, {"local_order_id", "local_cart_id", "synced", "sync_attempted_at", "synced_at"});
    addWhenMissing<CartItemsTable>(ex, {"local_cart_id"});
    updateWhenPresent(ex, "orders",
                      "UPDATE orders SET local_order_id = order_id "
                      "WHERE (local_order_id IS NULL OR local_order_id = '')");
}

void step4(Executor& ex) {
    addWhenMissing<CartItemsTable>(
        ex, {"price_descriptor", "cooking_ref", "non_taxable", "payload_json"});
}

void step5(Executor& ex) {
    createWhenMissing<CartHeadersTable>(ex);
    SchemaProbe probe(ex);
    if (!probe.tableExists(QStringLiteral("cart_items")))
        return;
    // The line id is NOT NULL without a default, which ALTER cannot add to a table with rows:
    // rebuild, giving every stored line a fresh id on the way.
    if (!probe.columnExists(QStringLiteral("cart_items"), QStringLiteral("local_line_id"))) {
        std::vector<Copy> copies =
            commonColumns<CartItemsTable>(ex, QStringLiteral("local_line_id"));
        copies.push_back(computed("local_line_id", kRandomId));
        rebuild<CartItemsTable>(ex, copies);
    }
    ex.execute("UPDATE cart_items SET local_line_id = lower(hex(randomblob(16))) "
               "WHERE local_line_id IS NULL OR local_line_id = ''");
}

void step7(Executor& ex) {
    if (!SchemaProbe(ex).tableExists(QStringLiteral("orders"))) {
        createWhenMissing<OrdersTable>(ex);
        return;
    }
    ex.execute("UPDATE orders SET local_order_id = lower(hex(randomblob(16))) "
               "WHERE local_order_id IS NULL OR local_order_id = ''");
    rebuild<OrdersTable>(ex, ordersListA());
}

void step8(Executor& ex) {
    addWhenMissing<CustomersTable>(ex,
                                   {"author_url", "available_points", "available_points_label"});
}

void step9(Executor& ex) {
    addWhenMissing<PaymentOptionsTable>(ex, {"is_enabled_offline"});
}

void step10(Executor& ex) {
    addWhenMissing<PosSettingsTableTable>(ex, {"currency_code"});
}

void step11(Executor& ex) {
    addWhenMissing<CartHeadersTable>(ex, {"customer_email"});
    updateWhenPresent(ex, "cart_headers",
                      "UPDATE cart_headers SET customer_email = NULL "
                      "WHERE customer_email = '' OR customer_email IS NULL");
    addWhenMissing<CartHeadersTable>(ex, {"customer_address"});
    updateWhenPresent(ex, "cart_headers",
                      "UPDATE cart_headers SET customer_address = NULL "
                      "WHERE customer_address = '' OR customer_address IS NULL");
}

void step12(Executor& ex) {
    updateWhenPresent(ex, "cart_headers",
                      "UPDATE cart_headers SET customer_email = NULL WHERE customer_email = ''");
    updateWhenPresent(
        ex, "cart_headers",
        "UPDATE cart_headers SET customer_address = NULL WHERE customer_address = ''");
}

void step13(Executor& ex) {
    if (!SchemaProbe(ex).tableExists(QStringLiteral("cart_headers"))) {
        createWhenMissing<CartHeadersTable>(ex);
        return;
    }
    std::vector<Copy> list = cartHeadersListB();
    replaceCopy(list, computed("customer_email", "NULLIF(customer_email, '')", "customer_email"));
    replaceCopy(list,
                computed("customer_address", "NULLIF(customer_address, '')", "customer_address"));
    rebuild<CartHeadersTable>(ex, list);
}

void step14(Executor& ex) {
    addWhenMissing<OrdersTable>(ex, {"order_category"});
    updateWhenPresent(ex, "orders",
                      "UPDATE orders SET order_category = 'dinein' "
                      "WHERE order_category = '' OR order_category IS NULL");
}

// Earlier versions stored the category in whatever case and spelling the screen had. Each known
// value goes to its canonical wire name; only dine-in spellings and values nobody knows become
// "dinein" (a takeaway must stay a takeaway, or its packaging charges and docket change).
void step15(Executor& ex) {
    updateWhenPresent(ex, "orders",
                      "UPDATE orders SET order_category = CASE "
                      "WHEN lower(trim(order_category)) = 'takeaway' THEN 'takeaway' "
                      "WHEN lower(trim(order_category)) IN ('phone', 'phone order') THEN 'phone' "
                      "ELSE 'dinein' END "
                      "WHERE order_category IS NULL "
                      "OR order_category NOT IN ('dinein', 'takeaway', 'phone')");
}

void step16(Executor& ex) {
    SchemaProbe probe(ex);
    if (probe.tableExists(QStringLiteral("orders")) &&
        declaresOldDineInDefault(ex, QStringLiteral("orders")))
        rebuild<OrdersTable>(ex, ordersListA2());
    if (probe.tableExists(QStringLiteral("cart_headers")) &&
        declaresOldDineInDefault(ex, QStringLiteral("cart_headers"))) {
        std::vector<Copy> list = cartHeadersListB();
        replaceCopy(list, computed("order_category", "COALESCE(order_category, 'dinein')",
                                   "order_category"));
        rebuild<CartHeadersTable>(ex, list);
    }
}

void step17(Executor& ex) {
    if (!SchemaProbe(ex).tableExists(QStringLiteral("pos_settings_table"))) {
        createWhenMissing<PosSettingsTableTable>(ex);
        return;
    }
    rebuild<PosSettingsTableTable>(ex, posSettingsListC(false));
}

void step18(Executor& ex) {
    if (SchemaProbe(ex).tableExists(QStringLiteral("pos_settings_table")))
        rebuild<PosSettingsTableTable>(ex, posSettingsListC(true));
}

void step19(Executor& ex) {
    addWhenMissing<PrintersTable>(ex, {"display_name"});
}

void step20(Executor& ex) {
    addWhenMissing<PosSettingsTableTable>(ex, {"pos_unattended_minutes", "pos_number_of_alert"});
}

void step21(Executor& ex) {
    addWhenMissing<PosSettingsTableTable>(
        ex, {"is_merchant_offer_active", "merchant_offer_valid_from", "merchant_offer_valid_to",
             "merchant_offer_percentage", "merchant_offer_threshold"});
}

void step22(Executor& ex) {
    addWhenMissing<PosSettingsTableTable>(ex, {"apply_tax"});
}

// Customers are keyed on the back end's client id instead of the e-mail address (every customer
// without an address shared one cached row). The table is a cache of the back end's list, so a
// client id held by several rows keeps only its most recently written row.
void step23(Executor& ex) {
    SchemaProbe probe(ex);
    const QString table = QStringLiteral("customers");
    if (!probe.tableExists(table)) {
        createWhenMissing<CustomersTable>(ex);
        return;
    }
    for (const QStringList& key : probe.uniqueKeys(table))
        if (key == QStringList{QStringLiteral("client_id")})
            return;
    const bool hasUpdatedAt = probe.columnExists(table, QStringLiteral("updated_at"));
    const QString newer =
        hasUpdatedAt ? QStringLiteral("COALESCE(n.updated_at, 0) > COALESCE(o.updated_at, 0) "
                                      "OR (COALESCE(n.updated_at, 0) = "
                                      "COALESCE(o.updated_at, 0) AND n.rowid > o.rowid)")
                     : QStringLiteral("n.rowid > o.rowid");
    rebuild<CustomersTable>(ex, commonColumns<CustomersTable>(ex),
                            QStringLiteral("WHERE o.client_id IS NOT NULL AND NOT EXISTS (SELECT 1 "
                                           "FROM \"customers_old\" AS n WHERE n.client_id = "
                                           "o.client_id AND (") +
                                newer + QStringLiteral("))"));
}

struct Step {
    int version;
    void (*run)(Executor&);
};

// There never was a step 6: a file at version 6 starts with step 7.
constexpr Step kSteps[] = {
    {2, step2},   {3, step3},   {4, step4},   {5, step5},   {7, step7},   {8, step8},
    {9, step9},   {10, step10}, {11, step11}, {12, step12}, {13, step13}, {14, step14},
    {15, step15}, {16, step16}, {17, step17}, {18, step18}, {19, step19}, {20, step20},
    {21, step21}, {22, step22}, {23, step23},
};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == 21);

// Earlier versions rebuilt tables statement by statement, without a transaction; one stopped
// between its rename and its drop left "<table>_old" behind, and the next rename onto that name
// failed at every later start. The copy itself was one statement: a new table with rows holds
// the whole copy and the old one can go; otherwise the old table is put back and the step that
// was interrupted runs again (the stored version never moved past it).
void recoverInterruptedRebuilds(Executor& ex) {
    SchemaProbe probe(ex);
    ScopedSavepoint savepoint(ex, QStringLiteral("migration_recover"));
    for (const TableSchema& schema : allTables()) {
        const QString old = schema.name + QStringLiteral("_old");
        if (!probe.tableExists(old))
            continue;
        if (probe.tableExists(schema.name) && !probe.isEmpty(schema.name)) {
            qWarning() << "storage: finishing an interrupted rebuild of" << schema.name;
            ex.execute(utf8(QStringLiteral("DROP TABLE ") + quoted(old) + QLatin1Char(';')));
            continue;
        }
        qWarning() << "storage: undoing an interrupted rebuild of" << schema.name;
        ex.execute(
            utf8(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(schema.name) + QLatin1Char(';')));
        ex.execute(utf8(QStringLiteral("ALTER TABLE ") + quoted(old) +
                        QStringLiteral(" RENAME TO ") + quoted(schema.name) + QLatin1Char(';')));
    }
    savepoint.release();
}

} // namespace

void migrate(Executor& executor, int storedVersion, int targetVersion) {
    if (storedVersion >= targetVersion)
        return;
    recoverInterruptedRebuilds(executor);
    for (const Step& step : kSteps) {
        if (step.version <= storedVersion || step.version > targetVersion)
            continue;
        try {
            ScopedSavepoint savepoint(executor,
                                      QStringLiteral("migration_step_%1").arg(step.version));
            step.run(executor);
            savepoint.release();
        } catch (const std::exception& e) {
            qWarning() << "storage: upgrade step" << step.version << "failed:" << e.what();
            throw;
        }
    }
    // A table that no step created (a file that never had it) is made in its current form, so
    // the data access code finds every table it knows.
    createAllTables(executor);
}

void installMigrations() {
    AppDatabase::setMigration(&migrate);
}

} // namespace db
