/*
 * Builds SQLite files as past schema versions would have left them, opens them through
 * db::AppDatabase and checks what the upgrade made of them. Today's table definitions are edited
 * backwards by the history table, and version-gated SQL then fills in rows. One shared check
 * compares the schema with that of a freshly created database and the rows with values that depend
 * on the starting version. The migrations are installed once before the first test, and raw
 * connections are closed before AppDatabase opens the same file. Further tests cover repeated,
 * interrupted, failing and refused upgrades.
 */
#include "database/app_database.h"
#include "database/migrations/migrations.h"
#include "database/schema/schema.h"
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
#include "test_registry.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// ---- Files as earlier versions wrote them
//
// Each earlier schema is today's definition with the changes that later versions made taken
// back: columns that a step added are left out, keys and defaults that a rebuild changed are put
// back as they were.

struct Change {
    // Compared with TableSchema::name as a whole, so a misspelled name matches no table and the
    // change is silently not applied.
    const char* table;
    int from;  // the change applies to files at versions from <= v < until
    int until; // the version that brought today's form
    // Absent leaves the whole table out of the file, DropPart removes each matching part, and
    // ReplacePart puts the text of `with` in its place.
    enum Kind { Absent, DropPart, ReplacePart } kind;
    const char* part = ""; // a column definition is matched by its quoted name
    // Read for ReplacePart only. It stands in for the complete part, so it has to be a full column
    // or key definition, not just the piece that differs.
    const char* with = "";
};

// A new schema step needs its entry here with `until` set to the step's version; otherwise older
// files are built with the new form already in place and the step has nothing to do. Ranges for
// one part must not overlap. For example, order_category in orders is missing below 14, has the
// default 'dine_in' at 14 and 15, and takes today's form from 16 on.
const Change kHistory[] = {
    {"pos_settings_table", 0, 2, Change::Absent},
    {"pos_settings_table", 0, 10, Change::DropPart, "\"currency_code\""},
    {"pos_settings_table", 0, 17, Change::DropPart, "\"points_enabled\""},
    {"pos_settings_table", 0, 17, Change::DropPart, "\"points_base_amount\""},
    {"pos_settings_table", 0, 17, Change::DropPart, "\"points_min_spend\""},
    {"pos_settings_table", 0, 17, Change::DropPart, "\"points_rate\""},
    {"pos_settings_table", 0, 20, Change::DropPart, "\"pos_unattended_minutes\""},
    {"pos_settings_table", 0, 20, Change::DropPart, "\"pos_number_of_alert\""},
    {"pos_settings_table", 0, 21, Change::DropPart, "\"is_merchant_offer_active\""},
    {"pos_settings_table", 0, 21, Change::DropPart, "\"merchant_offer_valid_from\""},
    {"pos_settings_table", 0, 21, Change::DropPart, "\"merchant_offer_valid_to\""},
    {"pos_settings_table", 0, 21, Change::DropPart, "\"merchant_offer_percentage\""},
    {"pos_settings_table", 0, 21, Change::DropPart, "\"merchant_offer_threshold\""},
    {"pos_settings_table", 0, 22, Change::DropPart, "\"apply_tax\""},
    {"orders", 0, 3, Change::DropPart, "\"local_order_id\""},
    {"orders", 0, 3, Change::DropPart, "\"local_cart_id\""},
    {"orders", 0, 3, Change::DropPart, "\"synced\""},
    {"orders", 0, 3, Change::DropPart, "\"sync_attempted_at\""},
    {"orders", 0, 3, Change::DropPart, "\"synced_at\""},
    {"orders", 0, 7, Change::DropPart, "UNIQUE (\"local_order_id\")"},
    {"orders", 0, 14, Change::DropPart, "\"order_category\""},
    {"orders", 14, 16, Change::ReplacePart, "\"order_category\"",
     "\"order_category\" TEXT NOT NULL DEFAULT 'dine_in'"},
    {"cart_items", 0, 3, Change::DropPart, "\"local_cart_id\""},
    {"cart_items", 0, 4, Change::DropPart, "\"price_descriptor\""},
    {"cart_items", 0, 4, Change::DropPart, "\"cooking_ref\""},
    {"cart_items", 0, 4, Change::DropPart, "\"non_taxable\""},
    {"cart_items", 0, 4, Change::DropPart, "\"payload_json\""},
    {"cart_items", 0, 5, Change::DropPart, "\"local_line_id\""},
    {"cart_headers", 0, 5, Change::Absent},
    {"cart_headers", 0, 11, Change::DropPart, "\"customer_email\""},
    {"cart_headers", 0, 11, Change::DropPart, "\"customer_address\""},
    {"cart_headers", 14, 16, Change::ReplacePart, "\"order_category\"",
     "\"order_category\" TEXT NOT NULL DEFAULT 'dine_jn'"},
    {"customers", 0, 8, Change::DropPart, "\"author_url\""},
    {"customers", 0, 8, Change::DropPart, "\"available_points\""},
    {"customers", 0, 8, Change::DropPart, "\"available_points_label\""},
    {"customers", 0, 23, Change::ReplacePart, "UNIQUE (\"client_id\")",
     "UNIQUE (\"email_address\")"},
    {"payment_options", 0, 9, Change::DropPart, "\"is_enabled_offline\""},
    {"printers", 0, 19, Change::DropPart, "\"display_name\""},
};

// The parts of a CREATE TABLE body, split at the commas outside parentheses.
QStringList splitParts(const QString& body) {
    // A body such as "a" INTEGER CHECK ("a" IN (0, 1)), "b" TEXT gives two parts: the comma
    // between 0 and 1 is met at depth 2 and stays in the text, while the one before "b" is met at
    // depth 0 and splits.
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    QString current;
    for (QChar c : body) {
        // A quote doubled inside an SQL literal flips the flag twice, so the scan is rightly still
        // inside the literal after it.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Parentheses inside a literal are plain text; counting them would leave the depth off and
        // later commas would be taken for nested ones.
        if (!quoted && c == QLatin1Char('('))
            ++depth;
        if (!quoted && c == QLatin1Char(')'))
            --depth;
        // The separating comma itself is dropped here; ddlAt puts commas back when it joins the
        // parts.
        if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // No comma follows the last part, so it is added after the loop. An empty body therefore gives
    // one empty part, not an empty list.
    parts << current.trimmed();
    return parts;
}

bool matches(const QString& part, const char* what) {
    // A text that starts with a double quote is a column name and matches the definition that
    // begins with it, whatever type and constraints follow. Any other text, such as a UNIQUE key,
    // must equal the whole part, spacing included. A key that merely mentions a column is thus
    // never taken for the column.
    const QString w = QString::fromLatin1(what);
    return w.startsWith(QLatin1Char('"')) ? part.startsWith(w + QLatin1Char(' ')) : part == w;
}

// The table's CREATE statement at version `v`; none when the table did not exist yet.
std::optional<QString> ddlAt(const db::TableSchema& table, int v) {
    const QString& create = table.createStatement;
    // The body lies between the first opening and the last closing parenthesis, so nested CHECK
    // and UNIQUE parentheses stay inside it. Whatever follows the last one is not carried over;
    // the rebuilt statement ends in a plain closing parenthesis and semicolon.
    const int open = create.indexOf(QLatin1Char('('));
    const QString head = create.left(open);
    QStringList parts =
        splitParts(create.mid(open + 1, create.lastIndexOf(QLatin1Char(')')) - open - 1));
    for (const Change& change : kHistory) {
        // The range is half open: a change with until 14 still applies to a file at version 13 and
        // no longer at 14, because 14 is the version that brought the new form.
        if (table.name != QLatin1String(change.table) || v < change.from || v >= change.until)
            continue;
        if (change.kind == Change::Absent)
            return std::nullopt;
        // Walking backwards keeps the indexes of the parts not yet visited valid when one is
        // removed.
        for (int i = parts.size() - 1; i >= 0; --i) {
            if (!matches(parts[i], change.part))
                continue;
            if (change.kind == Change::DropPart)
                parts.removeAt(i);
            else
                parts[i] = QString::fromLatin1(change.with);
        }
    }
    return head + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// Rows that every version could hold, then the values of columns that later versions added.
struct Fill {
    const char* table;
    int from; // runs on files at versions from <= v < until
    // Executed as it stands, so it may name only columns that exist at all versions in its range.
    const char* sql;
    // Open-ended by default. It comes last so that entries without an upper limit can leave it out
    // of their initializer.
    int until = 1000;
};

// The entries run from top to bottom, so a table's INSERT must stand before its UPDATEs, and a
// later UPDATE overrides an earlier one: at version 11 only the first update of the cart_headers
// contact fields runs, at 13 the second replaces its values. The two cart_items INSERTs exclude
// each other, the first serving versions up to 4 and the second those from 5. The values are
// repeated as expectations in verifyUpgraded, so the two must change together.
const Fill kRows[] = {
    {"settings", 0, "INSERT INTO settings (key, value) VALUES ('baseUrl', 'pos.example.test')"},
    {"payment_options", 0,
     "INSERT INTO payment_options (payment_code, payment_name) VALUES ('cash', 'Cash')"},
    {"payment_options", 9, "UPDATE payment_options SET is_enabled_offline = 1"},
    {"reviews", 0, "INSERT INTO reviews (review_id, rating) VALUES ('r1', 4.5)"},
    {"categories", 0,
     "INSERT INTO categories (cat_id, order_cat_type, category_name) "
     "VALUES ('7', 'dinein', 'Mains')"},
    {"items", 0,
     "INSERT INTO items (item_id, cat_id, order_cat_type, packaging_fee, packaging_incremental, "
     "item_name) VALUES ('42', '7', 'dinein', '0', '0', 'Laksa')"},
    {"item_details", 0,
     "INSERT INTO item_details (merchant_id, cat_id, order_cat_type, item_id, item_name, "
     "packaging_fee, packaging_incremental) VALUES ('m1', '', 'dinein', '42', 'Laksa', '0', '0')"},
    {"tables", 0,
     "INSERT INTO tables (table_id, merchant_id, pos_user_id, name) VALUES ('5', 'm1', 'u1', "
     "'T5')"},
    {"printers", 0,
     "INSERT INTO printers (user_id, device_name, type_printer) VALUES ('u1', 'EPSON', 'network')"},
    {"printers", 19, "UPDATE printers SET display_name = 'Bar'"},
    // Two rows of one client id: the later one is the one to keep.
    {"customers", 0,
     "INSERT INTO customers (client_id, merchant_id, first_name, last_name, email_address, "
     "contact_phone, updated_at) VALUES ('c1', 'm1', 'Ann', 'Old', 'ann.old@example.test', '1', "
     "100), ('c1', 'm1', 'Ann', 'New', 'ann@example.test', '1', 200), ('c2', 'm1', 'Bo', 'B', "
     "'bo@example.test', '2', 150)"},
    {"customers", 8, "UPDATE customers SET available_points = 12.5 WHERE client_id = 'c2'"},
    {"orders", 0,
     "INSERT INTO orders (id, order_id, order_number, order_type, total_w_tax) VALUES "
     "(1, 'srv-1', '1001', 'pickup', '12.50'), (2, '', 'offline-7', 'pickup', '8.00')"},
    {"orders", 3, "UPDATE orders SET local_order_id = 'loc-1', synced = 1 WHERE id = 1"},
    {"orders", 7, "UPDATE orders SET local_order_id = 'loc-2' WHERE id = 2"},
    {"orders", 14, "UPDATE orders SET order_category = 'takeaway' WHERE id = 1"},
    {"orders", 14, "UPDATE orders SET order_category = 'phone' WHERE id = 2"},
    {"cart_items", 0,
     "INSERT INTO cart_items (id, category_id, item_id, item_name, price, qty, total_price) "
     "VALUES (1, '7', '42', 'Laksa', 12.5, 2, 25.0), (2, '7', '43', 'Roti', 3.0, 1, 3.0)",
     5},
    {"cart_items", 5,
     "INSERT INTO cart_items (id, category_id, item_id, item_name, price, qty, total_price, "
     "local_line_id) VALUES (1, '7', '42', 'Laksa', 12.5, 2, 25.0, 'line-1'), "
     "(2, '7', '43', 'Roti', 3.0, 1, 3.0, 'line-2')"},
    {"cart_items", 3, "UPDATE cart_items SET local_cart_id = 'cart-A'"},
    {"cart_items", 4, "UPDATE cart_items SET price_descriptor = '12.50|Large|3' WHERE id = 1"},
    {"cart_headers", 0,
     "INSERT INTO cart_headers (local_cart_id, customer_name, grand_total) "
     "VALUES ('cart-A', 'Ann', 28.0)"},
    {"cart_headers", 11, "UPDATE cart_headers SET customer_email = '', customer_address = ''"},
    {"cart_headers", 13,
     "UPDATE cart_headers SET customer_email = 'ann@example.test', customer_address = NULL"},
    {"cart_headers", 14, "UPDATE cart_headers SET order_category = 'takeaway'"},
    {"pos_settings_table", 0,
     "INSERT INTO pos_settings_table (identifier, tax, google_api_key) "
     "VALUES ('pos_settings', 15.0, 'k-1')"},
    {"pos_settings_table", 10, "UPDATE pos_settings_table SET currency_code = 'NZD'"},
    {"pos_settings_table", 17,
     "UPDATE pos_settings_table SET points_enabled = 1, points_base_amount = 5.0"},
    {"pos_settings_table", 20, "UPDATE pos_settings_table SET pos_unattended_minutes = 7"},
    {"pos_settings_table", 21, "UPDATE pos_settings_table SET merchant_offer_percentage = 10.0"},
    {"pos_settings_table", 22, "UPDATE pos_settings_table SET apply_tax = 1"},
};

// Creates the file at `path` with each table in its form at `version`. The connection closes when
// the function returns, so the caller can open the file straight away. With `withRows` false the
// tables stay empty, for tests that insert their own data.
void writeFile(const QString& path, int version, bool withRows = true) {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const db::TableSchema& table : db::allTables())
        if (const auto ddl = ddlAt(table, version))
            raw.exec(ddl->toStdString());
    // Tables that the version did not have yet were not created above, so their rows are skipped;
    // without the tableExists test, the pos_settings_table INSERT would fail on a version 1 file.
    if (withRows)
        for (const Fill& fill : kRows)
            if (version >= fill.from && version < fill.until && raw.tableExists(fill.table))
                raw.exec(fill.sql);
    // This number is what marks the file as old. A file without it would report version 0,
    // whatever its tables look like.
    raw.exec("PRAGMA user_version = " + std::to_string(version) + ";");
}

// ---- Reading files back

int userVersion(SQLite::Database& db) {
    SQLite::Statement st(db, "PRAGMA user_version");
    st.executeStep();
    return st.getColumn(0).getInt();
}

QStringList column(SQLite::Database& db, const std::string& sql) {
    // Reads the first column of each row only; queries that need several values join them into one
    // text. NULL becomes "<null>" so that it can't be mistaken for an empty text in a comparison.
    SQLite::Statement st(db, sql);
    QStringList values;
    while (st.executeStep())
        values << (st.getColumn(0).isNull() ? QStringLiteral("<null>")
                                            : QString::fromStdString(st.getColumn(0).getString()));
    return values;
}

QString value(SQLite::Database& db, const std::string& sql) {
    // "<no row>" keeps a missing row apart from a row that holds NULL, so a failed comparison
    // shows which of the two happened.
    const QStringList values = column(db, sql);
    return values.isEmpty() ? QStringLiteral("<no row>") : values.first();
}

// What a table is, as far as the code that uses it can tell: each column's type, NOT NULL,
// default and primary-key place (in name order: a column that ALTER added sits at the end, where
// no query looks), its unique keys, its 0-or-1 checks and whether its id is AUTOINCREMENT.
QMap<QString, QStringList> schemaShape(SQLite::Database& db) {
    // Each table maps to a list of text lines, for example "tax REAL notnull=1 default=0 pk=0" for
    // a column of that kind. Comparing lines of text lets a failed check name the exact column,
    // key or check that differs.
    QMap<QString, QStringList> shape;
    for (const QString& table :
         column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%'")) {
        // The table name is pasted into the SQL that follows, which works because the names come
        // from the schema itself and contain no single quotes.
        const std::string name = table.toStdString();
        QStringList lines =
            column(db, "SELECT name || ' ' || type || ' notnull=' || \"notnull\" || ' default=' || "
                       "ifnull(dflt_value, '-') || ' pk=' || pk FROM pragma_table_info('" +
                           name + "')");
        lines.sort();
        // Keys are described by their columns in key order and not by index name, since SQLite
        // makes up the names of the indexes behind UNIQUE constraints.
        QStringList keys;
        for (const QString& index :
             column(db, "SELECT name FROM pragma_index_list('" + name + "') WHERE \"unique\" = 1"))
            keys << QStringLiteral("unique (") +
                        column(db, "SELECT name FROM pragma_index_info('" + index.toStdString() +
                                       "') ORDER BY seqno")
                            .join(QStringLiteral(", ")) +
                        QLatin1Char(')');
        keys.sort();
        const QString sql = value(
            db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + name + "'");
        QStringList checks;
        // Quotes around the column and the space after the comma are optional, so CHECK ("synced"
        // IN (0, 1)) and CHECK (synced IN (0,1)) give the same line. A check of another form is
        // not recorded.
        static const QRegularExpression check(
            QStringLiteral("CHECK \\(\"?(\\w+)\"? IN \\(0, ?1\\)\\)"));
        for (auto it = check.globalMatch(sql); it.hasNext();)
            checks << QStringLiteral("check ") + it.next().captured(1);
        checks.sort();
        if (sql.contains(QLatin1String("AUTOINCREMENT")))
            checks << QStringLiteral("autoincrement");
        shape[table] = lines + keys + checks;
    }
    return shape;
}

QMap<QString, QStringList> freshShape() {
    // Built on the first call and kept for the whole run, since today's schema is the same for
    // each test row.
    static QMap<QString, QStringList> shape;
    if (shape.isEmpty()) {
        // The database is declared after the directory and so is destroyed first, which closes the
        // file before its directory is removed. The cached shape holds copies and needs neither.
        QTemporaryDir dir;
        db::AppDatabase fresh(QDir(dir.path()).filePath(QStringLiteral("fresh.db")));
        shape = schemaShape(fresh.executor().sqlite());
    }
    return shape;
}

bool isRandomId(const QString& text) {
    // Exactly 32 lowercase hex digits; uppercase letters, dashes or a shorter text are not
    // accepted. This tells a generated id from "loc-1", "srv-1" or a NULL read back as "<null>".
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(text).hasMatch();
}

// Everything a file written at version `v` (see kRows) holds once it is upgraded.
void verifyUpgraded(db::AppDatabase& database, int v) {
    // The expectations below follow the ranges in kHistory and kRows: a value written at the
    // file's own version must survive, and a column added later must hold what the upgrade gives
    // it. A failing check returns from this function only, so the test that called it goes on with
    // its next statement.
    SQLite::Database& sql = database.executor().sqlite();
    QCOMPARE(userVersion(sql), db::kSchemaVersion);

    const QMap<QString, QStringList> fresh = freshShape();
    const QMap<QString, QStringList> upgraded = schemaShape(sql);
    QCOMPARE(upgraded.keys(), fresh.keys()); // every table, and no "_old" left
    // Compared in both directions, so a leftover column or key is reported as well as a missing
    // one, and all differences of a table appear in one message.
    for (const QString& table : fresh.keys()) {
        QStringList differences;
        for (const QString& line : fresh.value(table))
            if (!upgraded.value(table).contains(line))
                differences << QStringLiteral("missing: ") + line;
        for (const QString& line : upgraded.value(table))
            if (!fresh.value(table).contains(line))
                differences << QStringLiteral("extra: ") + line;
        QVERIFY2(differences.isEmpty(),
                 qPrintable(table + QStringLiteral(": ") + differences.join(QStringLiteral("; "))));
    }

    // Every row reads through the tables' own mapping (NOT NULL columns filled, values of the
    // right kind).
    QCOMPARE(database.settings().select("").size(), size_t(1));
    QCOMPARE(database.reviews().select("").size(), size_t(1));
    QCOMPARE(database.categories().select("").size(), size_t(1));
    QCOMPARE(database.items().select("").size(), size_t(1));
    QCOMPARE(database.itemDetails().select("").size(), size_t(1));
    QCOMPARE(database.tables().select("").size(), size_t(1));
    QCOMPARE(database.paymentOptions().select("").size(), size_t(1));
    QCOMPARE(database.printers().select("").size(), size_t(1));
    // Three customer rows were written. The two of client c1 become one, and the one kept is the
    // row with updated_at 200, not 100, as its email address shows further down.
    QCOMPARE(database.customers().select("").size(), size_t(2));
    QCOMPARE(database.orders().select("").size(), size_t(2));
    QCOMPARE(database.cartItems().select("").size(), size_t(2));
    // The table exists from version 5 on. An older file had no header row to bring along, so the
    // upgraded table is empty.
    QCOMPARE(database.cartHeaders().select("").size(), size_t(v >= 5 ? 1 : 0));
    QCOMPARE(database.posSettingsTable().select("").size(), size_t(v >= 2 ? 1 : 0));

    QCOMPARE(value(sql, "SELECT value FROM settings WHERE key = 'baseUrl'"),
             QStringLiteral("pos.example.test"));
    QCOMPARE(value(sql, "SELECT is_enabled_offline FROM payment_options"),
             QString::number(v >= 9 ? 1 : 0));
    QCOMPARE(value(sql, "SELECT display_name FROM printers"),
             v >= 19 ? QStringLiteral("Bar") : QStringLiteral("<null>"));

    // In SQL, joining with NULL gives NULL, so a single unfilled column turns the whole line into
    // "<null>" and fails the comparison. The points read as "0.0" and "12.5" because the column
    // holds real numbers.
    QCOMPARE(column(sql, "SELECT client_id || ':' || email_address || ':' || available_points FROM "
                         "customers ORDER BY client_id"),
             QStringList({QStringLiteral("c1:ann@example.test:0.0"),
                          v >= 8 ? QStringLiteral("c2:bo@example.test:12.5")
                                 : QStringLiteral("c2:bo@example.test:0.0")}));

    // Orders keep their ids, numbers and totals; local ids come from the order id or are made.
    QCOMPARE(
        column(sql, "SELECT id || ':' || order_id || ':' || order_number || ':' || total_w_tax "
                    "|| ':' || order_category || ':' || synced FROM orders ORDER BY id"),
        QStringList({QStringLiteral("1:srv-1:1001:12.50:%1:%2")
                         .arg(v >= 14 ? "takeaway" : "dinein")
                         .arg(v >= 3 ? 1 : 0),
                     QStringLiteral("2::offline-7:8.00:%1:0").arg(v >= 14 ? "phone" : "dinein")}));
    // Order 1 has its own local id from version 3 on; before that it takes over its order id,
    // srv-1. Order 2 is given loc-2 only from version 7, so in an older file the upgrade has to
    // generate one. Since the generated value differs on each run, only its form can be checked.
    const QString local1 = value(sql, "SELECT local_order_id FROM orders WHERE id = 1");
    const QString local2 = value(sql, "SELECT local_order_id FROM orders WHERE id = 2");
    QCOMPARE(local1, v >= 3 ? QStringLiteral("loc-1") : QStringLiteral("srv-1"));
    if (v >= 7)
        QCOMPARE(local2, QStringLiteral("loc-2"));
    else
        QVERIFY2(isRandomId(local2), qPrintable(local2));

    QCOMPARE(column(sql, "SELECT id || ':' || item_name || ':' || qty || ':' || local_cart_id || "
                         "':' || price_descriptor FROM cart_items ORDER BY id"),
             QStringList({QStringLiteral("1:Laksa:2:%1:%2")
                              .arg(v >= 3 ? "cart-A" : "active_cart")
                              .arg(v >= 4 ? "12.50|Large|3" : ""),
                          QStringLiteral("2:Roti:1:%1:").arg(v >= 3 ? "cart-A" : "active_cart")}));
    // The row count checked above ensures that there are two entries to index here.
    const QStringList lineIds = column(sql, "SELECT local_line_id FROM cart_items ORDER BY id");
    if (v >= 5) {
        QCOMPARE(lineIds, QStringList({QStringLiteral("line-1"), QStringLiteral("line-2")}));
    } else {
        QVERIFY2(isRandomId(lineIds[0]) && isRandomId(lineIds[1]), qPrintable(lineIds.join(' ')));
        // Two separate ids are required: one generated value applied to both rows would pass the
        // check of the form.
        QVERIFY(lineIds[0] != lineIds[1]);
    }

    // Below version 5 there is no header row to read. The ifnull calls are needed because NULL is
    // the expected value for some contact fields, and without them it would swallow the rest of
    // the line.
    if (v >= 5)
        QCOMPARE(value(sql, "SELECT local_cart_id || ':' || customer_name || ':' || grand_total || "
                            "':' || order_category || ':' || ifnull(customer_email, '<null>') || "
                            "':' || ifnull(customer_address, '<null>') FROM cart_headers"),
                 QStringLiteral("cart-A:Ann:28.0:%1:%2:<null>")
                     .arg(v >= 14 ? "takeaway" : "dinein")
                     .arg(v >= 13 ? "ann@example.test" : "<null>"));

    // For a version 16 file the expected text is 15.0:k-1:NZD:0:1.0:0.0:0.0:2:3:0.0:0. The
    // currency was stored at that version, while the points, alert, offer and tax columns came
    // later and show their defaults. Points_min_spend, points_rate and pos_number_of_alert are
    // never filled by kRows, so their expected values are the same for each version.
    if (v >= 2)
        QCOMPARE(value(sql,
                       "SELECT tax || ':' || google_api_key || ':' || currency_code || ':' || "
                       "points_enabled || ':' || points_base_amount || ':' || points_min_spend "
                       "|| ':' || points_rate || ':' || pos_unattended_minutes || ':' || "
                       "pos_number_of_alert || ':' || merchant_offer_percentage || ':' || "
                       "apply_tax FROM pos_settings_table"),
                 QStringLiteral("15.0:k-1:%1:%2:%3:0.0:0.0:%4:3:%5:%6")
                     .arg(v >= 10 ? "NZD" : "")
                     .arg(v >= 17 ? "1" : "0")
                     .arg(v >= 17 ? "5.0" : "1.0")
                     .arg(v >= 20 ? "7" : "2")
                     .arg(v >= 21 ? "10.0" : "0.0")
                     .arg(v >= 22 ? "1" : "0"));
}

QByteArray readAll(const QString& path) {
    // Gives an empty array when the file can't be opened.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test works in its own temporary directory, so no file passes from one test row to the next.
// The directory is declared before the database and therefore outlives it.
class TestMigrations : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other tests. They all depend on it, because opening an
    // older file needs the steps it installs.
    void initTestCase() { db::installMigrations(); }

    // A file of each earlier shape opens at the current version with the current tables and
    // every row it held.
    void upgradesEarlierFiles_data() {
        QTest::addColumn<int>("version");
        // The versions lie around the changes in kHistory: 1 has no pos_settings_table and 2 has
        // it, 6 and 7 stand on either side of the unique key on local_order_id, 14 has the earlier
        // order_category default and 16 today's. Versions from 23 on would need other customer
        // rows, because the key on client_id refuses the two rows of c1.
        for (int v : {1, 2, 6, 7, 11, 14, 16, 18, 21, 22})
            QTest::addRow("version %d", v) << v;
    }
    void upgradesEarlierFiles() {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        writeFile(path, version);
        db::AppDatabase database(path);
        verifyUpgraded(database, version);
    }

    // A pass stopped after its steps committed but before the version was written runs again
    // from the old version and changes nothing more.
    void secondPassOverUpgradedFileChangesNothing_data() {
        QTest::addColumn<int>("version");
        QTest::addRow("version 1") << 1;
        QTest::addRow("version 14") << 14;
    }
    void secondPassOverUpgradedFileChangesNothing() {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        writeFile(path, version);
        // Holds the ids after the first pass. Checking their form again would not be enough, since
        // newly generated ids would look just as good.
        QStringList localIds;
        {
            // The first pass completes normally, and only then is the old number put back. This
            // leaves upgraded tables under an old version, the state the second pass has to cope
            // with. The block closes the database before it is opened again.
            db::AppDatabase first(path);
            first.executor().sqlite().exec("PRAGMA user_version = " + std::to_string(version));
            // The query pairs each order with each cart line, so two orders and two lines give
            // four texts that cover all the local ids at once.
            localIds = column(first.executor().sqlite(),
                              "SELECT local_order_id || local_line_id FROM orders, cart_items "
                              "ORDER BY orders.id, cart_items.id");
        }
        db::AppDatabase second(path);
        verifyUpgraded(second, version);
        QCOMPARE(column(second.executor().sqlite(),
                        "SELECT local_order_id || local_line_id FROM orders, cart_items "
                        "ORDER BY orders.id, cart_items.id"),
                 localIds);
    }

    // Earlier versions stored the order category in whatever spelling the screen had.
    void orderCategoriesTakeTheirCanonicalNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dinein") << "dinein"
                                << "dinein";
        QTest::newRow("takeaway") << "takeaway"
                                  << "takeaway";
        QTest::newRow("phone") << "phone"
                               << "phone";
        QTest::newRow("Takeaway") << "Takeaway"
                                  << "takeaway";
        QTest::newRow("TAKEAWAY, padded") << " TAKEAWAY "
                                          << "takeaway";
        QTest::newRow("Phone") << "Phone"
                               << "phone";
        QTest::newRow("Phone Order") << "Phone Order"
                                     << "phone";
        QTest::newRow("dine_in") << "dine_in"
                                 << "dinein";
        QTest::newRow("dineIn") << "dineIn"
                                << "dinein";
        QTest::newRow("DINEIN") << "DINEIN"
                                << "dinein";
        QTest::newRow("dineln") << "dineln"
                                << "dinein";
        QTest::newRow("Dine-in") << "Dine-in"
                                 << "dinein";
        QTest::newRow("unknown") << "delivery"
                                 << "dinein";
        QTest::newRow("empty") << ""
                               << "dinein";
    }
    void orderCategoriesTakeTheirCanonicalNames() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        // Version 14 is the first with an order_category column, so the stored spelling goes
        // through the later steps. No sample rows are written, which leaves the row inserted below
        // as the only order to read back.
        writeFile(path, 14, false);
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement insert(raw, "INSERT INTO orders (order_id, local_order_id, "
                                          "order_number, order_type, order_category) VALUES ('o1', "
                                          "'l1', '1', 'pickup', ?)");
            // Bound as a parameter, so the spelling reaches the column exactly as given, spaces
            // and capitals included.
            insert.bind(1, stored.toStdString());
            insert.exec();
        }
        db::AppDatabase database(path);
        QCOMPARE(value(database.executor().sqlite(), "SELECT order_category FROM orders"),
                 expected);
    }

    // Earlier versions rebuilt tables without a transaction; one stopped between its rename and
    // its drop left "<table>_old". The next start finishes or undoes it and upgrades as usual.
    void leftoverOfInterruptedRebuildIsResolved_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("table");
        // The stages build on each other: 1 has the rows in the "_old" table only, 2 adds an empty
        // new table beside it, and 3 has the rows in both. The expected result is the same for
        // all, which rules out both lost and doubled rows.
        QTest::addColumn<int>("stage"); // 1 renamed, 2 new table created, 3 rows copied
        QTest::newRow("orders renamed") << 15 << "orders" << 1;
        QTest::newRow("orders created") << 15 << "orders" << 2;
        QTest::newRow("orders copied") << 15 << "orders" << 3;
        QTest::newRow("cart_headers created") << 12 << "cart_headers" << 2;
        QTest::newRow("pos_settings_table copied") << 17 << "pos_settings_table" << 3;
        QTest::newRow("pos_settings_table renamed") << 16 << "pos_settings_table" << 1;
    }
    void leftoverOfInterruptedRebuildIsResolved() {
        QFETCH(int, version);
        QFETCH(QString, table);
        QFETCH(int, stage);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        writeFile(path, version);
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            const std::string t = table.toStdString();
            // Read before the rename, while the table can still be found under its own name.
            const QStringList oldColumns =
                column(raw, "SELECT name FROM pragma_table_info('" + t + "')");
            raw.exec("ALTER TABLE " + t + " RENAME TO " + t + "_old");
            if (stage >= 2) {
                // The new table gets today's definition, not the one of the file's version, so
                // columns of later steps may already be there when the upgrade starts.
                for (const db::TableSchema& schema : db::allTables())
                    if (schema.name == table)
                        raw.exec(schema.createStatement.toStdString());
            }
            if (stage >= 3) {
                // Only columns known to both tables can be copied. For pos_settings_table at
                // version 17 this leaves out apply_tax and the alert and offer columns, which take
                // their defaults in the new table.
                QStringList common;
                for (const QString& c :
                     column(raw, "SELECT name FROM pragma_table_info('" + t + "')"))
                    if (oldColumns.contains(c))
                        common << c;
                const std::string list = common.join(QStringLiteral(", ")).toStdString();
                raw.exec("INSERT INTO " + t + " (" + list + ") SELECT " + list + " FROM " + t +
                         "_old");
            }
        }
        db::AppDatabase database(path);
        verifyUpgraded(database, version);
    }

    // A step that fails is undone whole: no half-rebuilt table, and the version stays, so the
    // file is as the step found it.
    void failingStepLeavesItsTableAsItWas() {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        // Version 6 is the last without the unique key, so the step to 7 is the first to run and
        // the expected version is still 6 after it fails.
        writeFile(path, 6);
        {
            // Before version 7 nothing kept local order ids apart; the rebuild's key refuses these.
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("UPDATE orders SET local_order_id = 'same'");
        }
        {
            // The exception is expected from executor(), not from the constructor. The block
            // closes the database so that the file can be inspected on its own afterwards.
            db::AppDatabase database(path);
            QVERIFY_THROWS_EXCEPTION(std::exception, database.executor());
        }
        // SQLiteCpp opens read-only unless told otherwise, so the inspection can't alter what it
        // checks.
        SQLite::Database raw(path.toStdString());
        QCOMPARE(userVersion(raw), 6);
        // The underscore in a LIKE pattern stands for any one character, so this finds
        // "orders_old" and would also report other names ending in "old".
        QCOMPARE(column(raw, "SELECT name FROM sqlite_master WHERE name LIKE '%_old'"),
                 QStringList());
        QCOMPARE(column(raw, "SELECT order_id || ':' || local_order_id FROM orders ORDER BY id"),
                 QStringList({QStringLiteral("srv-1:same"), QStringLiteral(":same")}));
    }

    // A file from a newer version is refused before anything is written, upgrades installed or not.
    void newerFileIsRefusedUntouched() {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vesk_pos.db"));
        writeFile(path, 22);
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            // One above the current version is the smallest number that counts as newer, which
            // puts the test right at the boundary.
            raw.exec("PRAGMA user_version = " + std::to_string(db::kSchemaVersion + 1));
        }
        // Taken after the raw connection has closed, so that its own change of the version is part
        // of the bytes compared.
        const QByteArray before = readAll(path);
        {
            db::AppDatabase database(path);
            QVERIFY_THROWS_EXCEPTION(db::StorageError, database.executor());
        }
        QCOMPARE(readAll(path), before);
        // A "-wal" file would show that the database had been switched to write-ahead logging or
        // written to, even with the main file's bytes unchanged.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }
};

POS_TEST_CLASS(TestMigrations)
#include "tst_migrations.moc"
