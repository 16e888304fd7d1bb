/*
 * Holds the declared tables against a real SQLite database, so a changed column, key or default
 * has to be changed here as well. The data functions supply table names, and withTable turns a
 * name into the matching table object and hands it to a generic lambda. Cases that look at
 * declared text alone pass nullptr as executor; cases that write pass the executor of a
 * TempDatabase made for that run, so no rows carry over. Creation order, a failed creation and
 * savepoints are checked through sqlite_master and SQLite's autocommit flag.
 */
#include "database_fixture.h"
#include "test_registry.h"

#include <QTest>

#include <sqlite3.h>

using namespace dbtest;

// The declared tables against what SQLite makes of them: the exact CREATE TABLE texts, keys,
// defaults and required columns.
class TestSchemaDefinition : public QObject {
    Q_OBJECT

private slots:
    void storedDefinitionEqualsDeclared_data() {
        QTest::addColumn<QString>("table");
        // The rows come from the declared list itself, so a table added there is compared without
        // a change here.
        for (const db::TableSchema& t : db::allTables())
            QTest::newRow(qPrintable(t.name)) << t.name;
    }

    // SQLite keeps the statement it ran (without IF NOT EXISTS and ";"): a declaration that SQLite
    // read differently, or a table created by something else, shows up here.
    void storedDefinitionEqualsDeclared() {
        QFETCH(QString, table);
        TempDatabase db;
        QString expected;
        // The table types differ, so the lambda takes auto and hands its result out through the
        // captured string. No executor is needed because the text comes from the declaration.
        withTable(table, nullptr, [&](auto t) { expected = t.storedDefinition(); });
        SQLite::Statement st(db.ex().sqlite(),
                             "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        st.bind(1, table.toStdString());
        // Reading a column needs a current row; a table that was not created fails here and not in
        // getColumn.
        QVERIFY(st.executeStep());
        QCOMPARE(QString::fromStdString(st.getColumn(0).getString()), expected);
    }

    void freshFileGetsTheThirteenTablesInOrder() {
        TempDatabase db;
        // In a new file sqlite_master gains its rows as the objects are created, so rowid order is
        // creation order. SQLite adds sqlite_sequence by itself for AUTOINCREMENT keys, which is
        // why it is left out.
        SQLite::Statement st(db.ex().sqlite(),
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> "
                             "'sqlite_sequence' ORDER BY rowid");
        QStringList names;
        while (st.executeStep())
            names << QString::fromStdString(st.getColumn(0).getString());
        QCOMPARE(names, (QStringList{"settings", "pos_settings_table", "payment_options", "reviews",
                                     "categories", "items", "cart_headers", "cart_items",
                                     "customers", "tables", "orders", "item_details", "printers"}));
        // A new schema version has to be entered here too, next to the table list it belongs to.
        QCOMPARE(db::kSchemaVersion, 23);
    }

    void creatingAgainLeavesExistingTablesAndRows() {
        TempDatabase db;
        db::SettingsTable settings(&db.ex());
        settings.insert(db::SettingsCompanion::insert({.key = "baseUrl", .value = "pos.example"}));
        // TempDatabase has already created the tables, so this is the second creation. IF NOT
        // EXISTS makes it pass over them, and the one settings row must still hold its value.
        db::createAllTables(db.ex());
        QCOMPARE(settings.count(""), qint64(1));
        QCOMPARE(db.quoted("SELECT quote(value) FROM settings"), QStringLiteral("'pos.example'"));
    }

    // A creation that fails part-way leaves no table and no open transaction behind.
    void failedCreationLeavesNothing() {
        TempDatabase db(false);
        // Tables and indexes share one set of names in SQLite, and IF NOT EXISTS skips an existing
        // table but not an index of that name. The index called orders therefore makes the
        // eleventh of the thirteen tables fail, after ten have been created.
        db.exec(QStringLiteral("CREATE TABLE other (a); CREATE INDEX orders ON other (a);"));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db::createAllTables(db.ex()));
        // settings is the first table created, so its absence shows that the earlier statements
        // were rolled back too.
        QCOMPARE(db.integer(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                           "'table' AND name = 'settings'")),
                 qint64(0));
        // SQLite reports 1 when no transaction is open; a creation that threw without ending its
        // transaction would give 0 here.
        QCOMPARE(sqlite3_get_autocommit(db.ex().sqlite().getHandle()), 1);
        // With the name free again the same connection must manage the whole creation. The count
        // leaves out the table other, which was made before the failure and stays.
        db.exec(QStringLiteral("DROP INDEX orders"));
        db::createAllTables(db.ex());
        QCOMPARE(db.integer(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                           "'table' AND name <> 'other' AND name <> "
                                           "'sqlite_sequence'")),
                 qint64(13));
    }

    void savepointRollsBackAndCloses() {
        TempDatabase db;
        db::SettingsTable settings(&db.ex());
        {
            // Opened outside a transaction, the outermost savepoint starts one, and releasing it
            // commits.
            db::ScopedSavepoint outer(db.ex(), QStringLiteral("outer"));
            settings.insert(db::SettingsCompanion::insert({.key = "kept", .value = "1"}));
            {
                // Not released, so the end of this block undoes the second insert while the first
                // stays pending in outer.
                db::ScopedSavepoint inner(db.ex(), QStringLiteral("inner"));
                settings.insert(db::SettingsCompanion::insert({.key = "dropped", .value = "1"}));
            }
            // Comes after the inner block has ended: releasing a savepoint in SQLite also releases
            // those opened after it, which would keep the row that has to go.
            outer.release();
        }
        {
            db::ScopedSavepoint failed(db.ex(), QStringLiteral("failed"));
            settings.insert(db::SettingsCompanion::insert({.key = "dropped too", .value = "1"}));
        }
        // ROLLBACK TO alone leaves a savepoint, and with it the transaction, open. The value 1
        // shows that the unreleased savepoint was closed as well as rolled back.
        QCOMPARE(sqlite3_get_autocommit(db.ex().sqlite().getHandle()), 1);
        // Three rows were inserted, and the one written directly under the released savepoint is
        // left.
        QCOMPARE(settings.count(""), qint64(1));
        QCOMPARE(settings.selectOne("")->key, QStringLiteral("kept"));
    }

    // The full text of one table, as its declaration must produce it.
    void cartItemsCreateStatement() {
        // Compared as one string, so column order, NULL or NOT NULL and the spelling of defaults
        // all count. The time defaults stand in parentheses because SQLite requires that for an
        // expression, and the CAST turns the text from strftime into an integer.
        const QString expected = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"cart_items\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"category_id\" TEXT NOT NULL, \"item_id\" TEXT NOT NULL, "
            "\"item_name\" TEXT NOT NULL, \"item_image\" TEXT NULL, \"price\" REAL NOT NULL, "
            "\"price_descriptor\" TEXT NOT NULL DEFAULT '', \"qty\" INTEGER NOT NULL, \"row\" TEXT "
            "NULL, \"local_cart_id\" TEXT NOT NULL DEFAULT 'active_cart', \"local_line_id\" TEXT "
            "NOT NULL, \"table_number\" TEXT NULL, \"notes\" TEXT NULL, \"cooking_ref\" TEXT NOT "
            "NULL DEFAULT '', \"non_taxable\" TEXT NOT NULL DEFAULT '0', \"total_price\" REAL NOT "
            "NULL, \"discount\" REAL NULL, \"variable_price\" TEXT NULL, \"sub_item_json\" TEXT "
            "NULL, \"addon_qty_json\" TEXT NULL, \"payload_json\" TEXT NOT NULL DEFAULT '{}', "
            "\"added_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS "
            "INTEGER)), \"updated_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
            "CURRENT_TIMESTAMP) AS INTEGER)));");
        QCOMPARE(db::CartItemsTable::createTableStatement(), expected);
    }

    // Each ending runs to the closing bracket and semicolon, so a constraint added after the
    // listed ones fails the row. Columns ahead of the quoted part are not looked at here.
    void tableConstraints_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("ending");
        QTest::newRow("settings: text key at table level")
            << "settings"
            << "\"updated_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
               "CURRENT_TIMESTAMP) AS INTEGER)), PRIMARY KEY (\"key\"));";
        QTest::newRow("cart_headers: text key, checks on every boolean")
            << "cart_headers"
            << "\"synced\" INTEGER NOT NULL DEFAULT 0 CHECK (\"synced\" IN (0, 1)), "
               "\"linked_local_order_id\" TEXT NULL, \"last_error\" TEXT NULL, "
               "\"sync_attempted_at\" INTEGER NULL, \"synced_at\" INTEGER NULL, \"created_at\" "
               "INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
               "\"updated_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) "
               "AS INTEGER)), PRIMARY KEY (\"local_cart_id\"));";
        // Two separate constraints: either id alone must be unique. One constraint over both
        // columns would accept a repeated order_id with a different local_order_id.
        QTest::newRow("orders: two unique keys in order")
            << "orders"
            << "UNIQUE (\"order_id\"), UNIQUE (\"local_order_id\"));";
        // Starts inside the time default of the last column, which shows that the client id key is
        // the sole constraint at table level.
        QTest::newRow("customers: keyed on the customer id")
            << "customers"
            << "AS INTEGER)), UNIQUE (\"client_id\"));";
        // The three columns are unique together, so item 42 may appear in two categories, or twice
        // in one category under different order types.
        QTest::newRow("items: three-column key")
            << "items"
            << "UNIQUE (\"item_id\", \"cat_id\", \"order_cat_type\"));";
        QTest::newRow("item_details: key with merchant")
            << "item_details"
            << "UNIQUE (\"item_id\", \"merchant_id\", \"order_cat_type\"));";
        QTest::newRow("tables") << "tables"
                                << "UNIQUE (\"table_id\", \"merchant_id\"));";
        QTest::newRow("printers") << "printers"
                                  << "UNIQUE (\"user_id\", \"device_name\"));";
        QTest::newRow("pos_settings_table: ends in the alert count, then its key")
            << "pos_settings_table"
            << "\"pos_unattended_minutes\" INTEGER NOT NULL DEFAULT 2, \"pos_number_of_alert\" "
               "INTEGER NOT NULL DEFAULT 3, PRIMARY KEY (\"identifier\"));";
        QTest::newRow("reviews") << "reviews"
                                 << "UNIQUE (\"review_id\"));";
        QTest::newRow("payment_options") << "payment_options"
                                         << "UNIQUE (\"payment_code\"));";
        QTest::newRow("categories") << "categories"
                                    << "UNIQUE (\"cat_id\", \"order_cat_type\"));";
    }

    void tableConstraints() {
        QFETCH(QString, table);
        QFETCH(QString, ending);
        QString statement;
        withTable(table, nullptr, [&](auto t) { statement = t.createTableStatement(); });
        QVERIFY2(statement.endsWith(ending), qPrintable(statement));
        // Checked for every row of the data, though it matters for customers, where several people
        // may share an address or have none.
        QVERIFY(!statement.contains(QStringLiteral("UNIQUE (\"email_address\")")));
    }

    // The lists are compared in order, so field names must follow the column order of the table.
    // requiredOnInsert comes from the column descriptions and reported from the check of an empty
    // companion.
    void columnsAndRequiredFields_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<QStringList>("requiredOnInsert");
        QTest::addColumn<QStringList>("reported"); // by the integrity check of an empty insert
        QTest::newRow("settings") << "settings" << 5 << QStringList{"key", "value"}
                                  << QStringList{"key", "value"};
        // No field is required, so an empty insert is valid and the part that expects a refusal is
        // skipped.
        QTest::newRow("pos_settings_table")
            << "pos_settings_table" << 27 << QStringList{} << QStringList{};
        QTest::newRow("payment_options")
            << "payment_options" << 7 << QStringList{"paymentCode", "paymentName"}
            << QStringList{"paymentCode", "paymentName"};
        QTest::newRow("reviews") << "reviews" << 14 << QStringList{"reviewId", "rating"}
                                 << QStringList{};
        QTest::newRow("categories")
            << "categories" << 15 << QStringList{"catId", "orderCatType", "categoryName"}
            << QStringList{"catId", "orderCatType", "categoryName"};
        const QStringList items{
            "itemId", "catId", "orderCatType", "packagingFee", "packagingIncremental", "itemName"};
        QTest::newRow("items") << "items" << 21 << items << items;
        QTest::newRow("cart_headers")
            << "cart_headers" << 29 << QStringList{"localCartId"} << QStringList{"localCartId"};
        const QStringList lines{"categoryId", "itemId", "itemName", "price", "qty", "totalPrice"};
        QTest::newRow("cart_items") << "cart_items" << 23 << lines << lines;
        const QStringList customers{"clientId", "merchantId",   "firstName",
                                    "lastName", "emailAddress", "contactPhone"};
        QTest::newRow("customers") << "customers" << 44 << customers << customers;
        const QStringList tables{"tableId", "merchantId", "posUserId", "name"};
        QTest::newRow("tables") << "tables" << 9 << tables << tables;
        const QStringList orders{"orderId", "orderNumber", "orderType"};
        QTest::newRow("orders") << "orders" << 19 << orders << orders;
        const QStringList details{"merchantId",           "catId",  "orderCatType", "packagingFee",
                                  "packagingIncremental", "itemId", "itemName"};
        // merchantId leads here although items starts with itemId, because the declared column
        // order differs.
        QTest::newRow("item_details") << "item_details" << 31 << details << details;
        // The converted kind is left to SQLite's NOT NULL, like every converted column.
        QTest::newRow("printers") << "printers" << 13
                                  << QStringList{"userId", "deviceName", "typePrinter"}
                                  << QStringList{"userId", "deviceName"};
    }

    // An empty insert names exactly the missing required fields and writes nothing; with them
    // given, the same insert succeeds; an update needs none of them.
    void columnsAndRequiredFields() {
        QFETCH(QString, table);
        QFETCH(int, columnCount);
        QFETCH(QStringList, requiredOnInsert);
        QFETCH(QStringList, reported);
        TempDatabase db;
        withTable(table, &db.ex(), [&](auto t) {
            QCOMPARE(int(t.columns().size()), columnCount);
            QStringList required;
            for (const db::ColumnInfo& c : t.columns())
                if (c.requiredOnInsert)
                    required << c.field;
            // A failing QCOMPARE returns from the lambda and not from the test function, so the
            // checks that depend on one another stay together inside it.
            QCOMPARE(required, requiredOnInsert);
            using T = decltype(t);
            // Has to be if constexpr: T::Companion is not looked up for a table without that type,
            // where a plain if would not compile.
            if constexpr (T::hasCompanion) {
                using C = typename T::Companion;
                QStringList fields;
                for (const db::IntegrityFailure& f : t.validateIntegrity(C{}, true))
                    fields << f.field;
                QCOMPARE(fields, reported);
                // With false the companion is checked as an update, where an absent field means
                // that the column is left alone.
                QVERIFY(t.validateIntegrity(C{}, false).empty());
                if (!reported.isEmpty()) {
                    try {
                        t.insert(C{});
                        QFAIL("an insert without its required fields was written");
                    } catch (const db::InvalidDataError& e) {
                        // The exception must name the same fields in the same order as the direct
                        // check above.
                        QCOMPARE(e.fields(), reported);
                    }
                    QCOMPARE(t.count(""), qint64(0));
                }
                t.insert(withRequiredValues<C>());
                QCOMPARE(t.count(""), qint64(1));
            }
        });
    }

    void aliasQualifiesColumns() {
        // Names and aliases need no database, so the executor can be null.
        db::CartItemsTable items(nullptr);
        // excluded is the name under which SQLite's ON CONFLICT DO UPDATE offers the row that
        // could not be inserted, so columns qualified with it refer to the new values.
        const db::CartItemsTable excluded = items.createAlias(QStringLiteral("excluded"));
        QCOMPARE(excluded.aliasedName(), QStringLiteral("excluded"));
        QCOMPARE(excluded.actualTableName(), QStringLiteral("cart_items"));
        QCOMPARE(excluded.localLineId().qualifiedName(),
                 QStringLiteral("\"excluded\".\"local_line_id\""));
        // Making the alias must leave the original object and its columns under the real table
        // name.
        QCOMPARE(items.localLineId().tableName, QStringLiteral("cart_items"));
        // Equality takes the alias into account: the same table under another name is different,
        // while two separately made aliases of one name are equal.
        QVERIFY(!(excluded == items));
        QVERIFY(items.createAlias(QStringLiteral("excluded")) == excluded);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included below, after the full class
// definition.
POS_TEST_CLASS(TestSchemaDefinition)
#include "tst_schema_definition.moc"
