/*
 * Sends rows through the table objects and back, and checks them mostly against what SQLite itself
 * reports. A companion is the partial row that goes in: a field in it is absent, null or a value,
 * and validation runs before the statement does. Rows come back through map, which reads the
 * columns of a statement by name, with or without an alias in front. The two helper lists at the
 * top supply a valid line to insert and a valid result row to read, so a case has to change just
 * the column it is about.
 */
#include "database_fixture.h"
#include "model/uuid.h"
#include "test_registry.h"

#include <SQLiteCpp/Transaction.h>

#include <QTest>

#include <cmath>
#include <limits>

using namespace dbtest;

namespace {

// Two at 4.50 make the total of 9.00. The id, the times and the optional columns stay absent and
// are left to the table.
db::CartItemsCompanion line(const QString& cart, const QString& lineId = QString()) {
    db::CartItemsCompanion c = db::CartItemsCompanion::insert({.categoryId = "7",
                                                               .itemId = "42",
                                                               .itemName = "Soup",
                                                               .price = 4.5,
                                                               .qty = 2,
                                                               .totalPrice = 9.0});
    c.localCartId = cart;
    // An empty id is not written as empty text: the field stays absent, and the table then makes
    // up an id of its own.
    if (!lineId.isEmpty())
        c.localLineId = lineId;
    return c;
}

// A Value<QString> from a test cell: "<absent>", "<null>" or the text itself.
db::Value<QString> cell(const QString& text) {
    // The markers are needed because a test cell holds plain text and could not tell no value from
    // NULL. Empty text falls through to the last line and stays a value.
    if (text == QLatin1String("<absent>"))
        return {};
    if (text == QLatin1String("<null>"))
        return std::nullopt;
    return text;
}

// Result columns that read as a valid row of each table, for queries that replace one of them.
QStringList rowColumns(const QString& table) {
    // Every column of the table is listed under its real name, because map reads the whole row and
    // would fail on a column other than the one under test.
    if (table == QLatin1String("reviews"))
        return {"1 AS id",
                "'r' AS review_id",
                "NULL AS merchant_id",
                "NULL AS client_id",
                "NULL AS review",
                "4.5 AS rating",
                "NULL AS as_anonymous",
                "NULL AS date_created",
                "NULL AS customer_name",
                "NULL AS avatar",
                "NULL AS date_posted",
                "'[]' AS reply_json",
                "0 AS created_at",
                "0 AS updated_at"};
    // Any name other than reviews ends up here with the columns of tables, so a case for a third
    // table needs a list of its own.
    return {"1 AS id",        "'t' AS table_id",    "'m' AS merchant_id", "'u' AS pos_user_id",
            "'n' AS name",    "'' AS date_created", "1 AS is_active",     "0 AS created_at",
            "0 AS updated_at"};
}

} // namespace

// Writing and reading rows through the table objects: defaults, absent and null values, the
// integrity check, the reading rules of each SQL type, upserts and the statement cache.
class TestTableRows : public QObject {
    Q_OBJECT

private slots:
    void defaultsOfAMinimalRow_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // SQLite's quote() of the stored value
        // Names the row after table and column, so a failure reads as orders.synced, for example.
        auto row = [](const char* t, const char* c, const char* v) {
            QTest::addRow("%s.%s", t, c)
                << QString::fromLatin1(t) << QString::fromLatin1(c) << QString::fromLatin1(v);
        };
        row("cart_headers", "status", "'active'");
        row("cart_headers", "order_type", "'pickup'");
        row("cart_headers", "order_category", "'dinein'");
        row("cart_headers", "is_phone_order", "0");
        // quote() shows the storage type as well: 0.0 is a REAL, 0 an INTEGER and '0' a text. A
        // default declared with the wrong type fails although the number is the same.
        row("cart_headers", "grand_total", "0.0");
        row("cart_headers", "adjustments_json", "'{}'");
        row("cart_headers", "customer_email", "NULL");
        row("cart_items", "local_cart_id", "'active_cart'");
        row("cart_items", "non_taxable", "'0'");
        row("cart_items", "payload_json", "'{}'");
        row("cart_items", "sub_item_json", "NULL");
        row("orders", "order_category", "'dinein'");
        row("orders", "status", "'pending'");
        row("orders", "total_w_tax", "'0'");
        row("orders", "synced", "0");
        row("orders", "order_data_json", "'{}'");
        row("orders", "local_order_id", "NULL");
        // The key itself has a default, so an empty insert makes the row pos_settings, and a
        // second one would collide with it on the primary key.
        row("pos_settings_table", "identifier", "'pos_settings'");
        row("pos_settings_table", "points_base_amount", "1.0");
        row("pos_settings_table", "tax", "0.0");
        row("pos_settings_table", "pos_unattended_minutes", "2");
        row("pos_settings_table", "pos_number_of_alert", "3");
        row("pos_settings_table", "merchant_offer_valid_from", "NULL");
        row("item_details", "single_item", "1");
        row("item_details", "discount", "''");
        row("item_details", "multiple_price", "0");
        // A text '1', unlike single_item above, which is the integer 1.
        row("item_details", "is_variable_price", "'1'");
        row("item_details", "prices_json", "'[]'");
        row("item_details", "gallery_json", "'[]'");
        row("item_details", "addon_item_json", "NULL");
        row("items", "single_item", "1");
        row("items", "prices_json", "'[]'");
        row("printers", "is_ble", "0");
        // The column is required on insert, so this value comes from withRequiredValues; the row
        // shows that the kind is stored as text.
        row("printers", "type_printer", "'usb'");
        row("customers", "available_points", "0.0");
        row("customers", "author_url", "''");
        row("tables", "is_active", "1");
        row("payment_options", "is_enabled_offline", "0");
        row("settings", "type", "'string'");
        row("categories", "category_order", "0");
        row("reviews", "reply_json", "'[]'");
    }

    void defaultsOfAMinimalRow() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TempDatabase db;
        if (table == QLatin1String("reviews")) {
            // Gives the two required columns in plain SQL and leaves the other twelve to SQLite.
            db.exec(QStringLiteral("INSERT INTO reviews (review_id, rating) VALUES ('r', 4.5)"));
        } else {
            withTable(table, &db.ex(), [&](auto t) {
                if constexpr (decltype(t)::hasCompanion)
                    t.insert(withRequiredValues<typename decltype(t)::Companion>());
            });
        }
        // The column goes in first and the table second, the other way round from the data row.
        QCOMPARE(db.quoted(QStringLiteral("SELECT quote(%1) FROM %2").arg(column, table)), stored);
    }

    void timesAreWholeSeconds() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        // The default time is set by SQLite, so the clock is read before and after the insert and
        // the stored second has to lie between the two.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        items.insert(line("c1", "a"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // Three quarters of a second past noon. The stored time must be 12:00:00, so the fraction
        // is cut off and not rounded up to 12:00:01.
        const QDateTime at(QDate(2024, 5, 1), QTime(12, 0, 0, 750));
        db::CartItemsCompanion stamped = line("c1", "b");
        stamped.addedAt = at;
        items.insert(stamped);

        const db::CartItemData first = *items.findLine("c1", "a");
        QVERIFY(first.addedAt.toSecsSinceEpoch() >= before &&
                first.addedAt.toSecsSinceEpoch() <= after);
        // Both defaults are evaluated in one statement, and SQLite keeps the current time fixed
        // while a statement runs, so they cannot fall into different seconds.
        QCOMPARE(first.updatedAt, first.addedAt);
        const db::CartItemData second = *items.findLine("c1", "b");
        QCOMPARE(second.addedAt, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 0)));
        // Equal moments compare equal in any time zone, so the local time spec needs a check of
        // its own.
        QCOMPARE(second.addedAt.timeSpec(), Qt::LocalTime);
    }

    // inserted and updated use the markers of cell(); stored is the quote() text after both
    // writes.
    void absentAndNullValues_data() {
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("updated");
        QTest::addColumn<QString>("stored");
        QTest::newRow("absent on insert stores NULL") << "<absent>"
                                                      << "<absent>"
                                                      << "NULL";
        QTest::newRow("null on insert stores NULL") << "<null>"
                                                    << "<absent>"
                                                    << "NULL";
        // The difference from the next row is the point of having three states: absent keeps the
        // old text, null removes it.
        QTest::newRow("absent on update keeps") << "kept"
                                                << "<absent>"
                                                << "'kept'";
        QTest::newRow("null on update clears") << "old"
                                               << "<null>"
                                               << "NULL";
        QTest::newRow("value on update replaces") << "old"
                                                  << "new"
                                                  << "'new'";
        QTest::newRow("empty text is not NULL") << "old"
                                                << ""
                                                << "''";
    }

    void absentAndNullValues() {
        QFETCH(QString, inserted);
        QFETCH(QString, updated);
        QFETCH(QString, stored);
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        db::CartItemsCompanion c = line("c1", "a");
        c.notes = cell(inserted);
        const qint64 id = items.insert(c);
        // notes is the sole field, so with an absent value there is nothing to set and the row
        // stays as inserted.
        items.update(db::CartItemsCompanion{.notes = cell(updated)}, "\"id\" = ?", id);
        QCOMPARE(db.quoted(QStringLiteral("SELECT quote(notes) FROM cart_items")), stored);
    }

    void nullRefusedInNotNullColumn() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        db::CartItemsCompanion c = line("c1", "a");
        // The column has the default active_cart, but that is for an absent field; an explicit
        // null is refused and does not fall back to it.
        c.localCartId = std::nullopt;
        QVERIFY_THROWS_EXCEPTION(db::InvalidDataError, items.insert(c));
        const qint64 id = items.insert(line("c1", "a"));
        try {
            items.update(db::CartItemsCompanion{.qty = std::nullopt}, "\"id\" = ?", id);
            QFAIL("NULL was written to qty");
        } catch (const db::InvalidDataError& e) {
            // InvalidDataError comes from the check of the companion, not from SQLite, and names
            // the field by its companion name.
            QCOMPARE(e.fields(), QStringList{"qty"});
        }
        QCOMPARE(db.quoted(QStringLiteral("SELECT quote(qty) FROM cart_items")),
                 QStringLiteral("2"));
    }

    // The cell is the field to spoil and also the one name that the error must report.
    void valuesThatCannotBeStoredAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("NaN price (SQLite would store NULL)") << "price";
        QTest::newRow("invalid date-time") << "updatedAt";
        QTest::newRow("a list where the payload object goes") << "payloadJson";
        QTest::newRow("a text where the nullable map goes") << "subItemJson";
    }

    void valuesThatCannotBeStoredAreRefused() {
        QFETCH(QString, field);
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        db::CartItemsCompanion c = line("c1", "a");
        // Spoils one field of an otherwise valid line. 30 February 2024 does not exist, so that
        // date-time is invalid; the list and the text are readable JSON but not the objects that
        // these columns take.
        if (field == QLatin1String("price"))
            c.price = std::numeric_limits<double>::quiet_NaN();
        else if (field == QLatin1String("updatedAt"))
            c.updatedAt = QDateTime(QDate(2024, 2, 30), QTime(1, 0));
        else if (field == QLatin1String("payloadJson"))
            c.payloadJson = db::Json::array({1, 2});
        else
            c.subItemJson = db::Json("text");
        try {
            items.insert(c);
            QFAIL("the value was written");
        } catch (const db::InvalidDataError& e) {
            // Exactly one field may be listed: a second name would mean that the valid part of the
            // line was refused too.
            QCOMPARE(e.fields(), QStringList{field});
            QVERIFY(
                QString::fromStdString(e.what()).contains(QStringLiteral("CartItemsCompanion(")));
        }
        QCOMPARE(items.count(""), qint64(0));
    }

    void updateTouchesOnlyPresentColumns() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        const qint64 id = items.insert(line("c1", "a"));
        const db::CartItemData before = *items.findLine("c1", "a");
        // A minute later than the stored time, so the change cannot be missed within the same
        // second.
        const QDateTime later = before.updatedAt.addSecs(60);
        QCOMPARE(items.update(db::CartItemsCompanion{.id = id, .qty = 5, .updatedAt = later},
                              "\"id\" = ?", id),
                 1);
        // Starts from the row as read before and changes two fields. Comparing whole rows then
        // finds any other column that the update touched.
        db::CartItemData expected = before;
        expected.qty = 5;
        expected.updatedAt = later;
        QCOMPARE(*items.findLine("c1", "a"), expected);
        // With no field present there is nothing to set; the result is 0 although the row exists.
        QCOMPARE(items.update(db::CartItemsCompanion{}, "\"id\" = ?", id), 0);
    }

    void newLineGetsARandomLineId() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        // Two lines without an id in one cart, then one given id in two carts.
        items.insert(line("c1"));
        items.insert(line("c1"));
        items.insert(line("c2", "given-id"));
        items.insert(line("c3", "given-id"));
        const std::vector<db::CartItemData> c1 = items.select("WHERE \"local_cart_id\" = ?", "c1");
        QCOMPARE(int(c1.size()), 2);
        // Checks the form of a random UUID: 36 characters, made of 32 hex digits and 4 hyphens.
        QVERIFY(model::isUuidV4(c1[0].localLineId));
        QCOMPARE(c1[0].localLineId.size(), 36);
        QVERIFY(c1[0].localLineId != c1[1].localLineId);
        // The given id is kept as it is and may occur in two carts.
        QCOMPARE(items.count("\"local_line_id\" = ?", "given-id"), qint64(2));
    }

    void readingRules_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expression"); // stands in for the column; "<omit>" leaves it out
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("read"); // the field's JSON text, or the error's class
        auto row = [](const char* name, const char* t, const char* c, const char* e, const char* f,
                      const char* r) {
            QTest::newRow(name) << QString::fromLatin1(t) << QString::fromLatin1(c)
                                << QString::fromLatin1(e) << QString::fromLatin1(f)
                                << QString::fromLatin1(r);
        };
        // INTEGER columns take what can be read as a whole number and report the rest as
        // FormatError, never as 0.
        row("INTEGER as is", "reviews", "id", "7", "id", "7");
        row("INTEGER from REAL toward zero", "reviews", "id", "2.9", "id", "2");
        // Cutting toward zero gives -2, where rounding down would give -3.
        row("INTEGER from negative REAL", "reviews", "id", "-2.9", "id", "-2");
        row("INTEGER from digits", "reviews", "id", "' 42 '", "id", "42");
        row("INTEGER from a word", "reviews", "id", "'abc'", "id", "FormatError");
        // 1e300 is far beyond the 64-bit range, so it is refused and not cut to the nearest limit.
        row("INTEGER from too large a REAL", "reviews", "id", "1e300", "id", "FormatError");
        row("NOT NULL read as NULL", "reviews", "id", "NULL", "id", "NullValueError");
        // A column that the query did not select counts as NULL, which a NOT NULL field does not
        // accept.
        row("NOT NULL missing from the result", "reviews", "rating", "<omit>", "rating",
            "NullValueError");
        // The expected text has quotes because the field's JSON is compared: 42 became a string.
        row("TEXT from an integer", "reviews", "review_id", "42", "reviewId", "\"42\"");
        row("REAL from an integer", "reviews", "rating", "4", "rating", "4.0");
        row("REAL from a word", "reviews", "rating", "'good'", "rating", "FormatError");
        row("nullable DATETIME NULL", "reviews", "date_created", "NULL", "dateCreated", "null");
        // The column holds seconds and the JSON milliseconds: 90 becomes 90000.
        row("DATETIME seconds", "reviews", "date_created", "90", "dateCreated", "90000");
        // The fraction goes before the conversion, so 90.9 seconds give 90000 and not 90900.
        row("DATETIME from REAL", "reviews", "created_at", "90.9", "createdAt", "90000");
        // The largest 64-bit number of seconds cannot be turned into milliseconds without
        // overflow, so it has to be refused.
        row("DATETIME beyond any date", "reviews", "created_at", "9223372036854775807", "createdAt",
            "FormatError");
        // Converted columns are lenient: text that cannot be parsed, or a value of another kind,
        // reads as an empty list. NULL in the NOT NULL column is still an error, as the third of
        // these rows shows.
        row("converted list, unreadable text", "reviews", "reply_json", "'nope'", "replyJson",
            "[]");
        row("converted list, a number", "reviews", "reply_json", "5", "replyJson", "[]");
        row("converted NOT NULL column, NULL", "reviews", "reply_json", "NULL", "replyJson",
            "NullValueError");
        row("BOOLEAN 0", "tables", "is_active", "0", "isActive", "false");
        row("BOOLEAN 1", "tables", "is_active", "1", "isActive", "true");
        // Anything but zero is true. A stored 0.5 is true as well, so the value must not be cut to
        // an integer first.
        row("BOOLEAN 2", "tables", "is_active", "2", "isActive", "true");
        row("BOOLEAN -1", "tables", "is_active", "-1", "isActive", "true");
        row("BOOLEAN 0.0", "tables", "is_active", "0.0", "isActive", "false");
        row("BOOLEAN 0.5", "tables", "is_active", "0.5", "isActive", "true");
        row("BOOLEAN text 0", "tables", "is_active", "'0'", "isActive", "false");
        row("BOOLEAN a word", "tables", "is_active", "'yes'", "isActive", "FormatError");
    }

    void readingRules() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, expression);
        QFETCH(QString, field);
        QFETCH(QString, read);
        TempDatabase db;
        QStringList columns;
        for (const QString& c : rowColumns(table)) {
            // The comparison includes the AS with its spaces, so the column id does not also match
            // review_id.
            if (!c.endsWith(QStringLiteral(" AS ") + column))
                columns << c;
            else if (expression != QLatin1String("<omit>"))
                columns << expression + QStringLiteral(" AS ") + column;
        }
        // A SELECT without FROM yields one row of these expressions. That brings in types which
        // the real columns would convert or refuse.
        SQLite::Statement st(db.ex().sqlite(),
                             ("SELECT " + columns.join(QStringLiteral(", "))).toStdString());
        QVERIFY(st.executeStep());
        QString got;
        withTable(table, nullptr, [&](auto t) {
            try {
                // map may throw before there is any JSON, so the error class is turned into text
                // and compared in the same column as a value.
                got = QString::fromStdString(t.map(st).toJson()[field.toStdString()].dump());
            } catch (const db::FormatError&) {
                got = QStringLiteral("FormatError");
            } catch (const db::NullValueError&) {
                got = QStringLiteral("NullValueError");
            }
        });
        QCOMPARE(got, read);
    }

    void joinedQueryReadsEachTableUnderItsAlias() {
        TempDatabase db;
        db::CartHeadersTable headers(&db.ex());
        db::CartItemsTable items(&db.ex());
        headers.insert(db::CartHeadersCompanion{.localCartId = "c1", .customerName = "Ann"});
        db::CartItemsCompanion c = line("c1", "a");
        c.notes = "no onions";
        items.insert(c);

        // The aliases must be the names that the SQL below gives the two tables, since map looks
        // for the columns under them.
        const auto h = headers.createAlias(QStringLiteral("h"));
        const auto i = items.createAlias(QStringLiteral("i"));
        // Both tables have columns such as local_cart_id and updated_at. The prefixed lists give
        // them distinct names in the result; a bare star would not.
        const QString sql =
            QStringLiteral("SELECT %1, %2 FROM cart_headers AS h JOIN cart_items AS "
                           "i ON i.local_cart_id = h.local_cart_id")
                .arg(h.prefixedSelectList(), i.prefixedSelectList());
        SQLite::Statement st(db.ex().sqlite(), sql.toStdString());
        QVERIFY(st.executeStep());
        QCOMPARE(h.map(st, h.aliasedName()), *headers.selectOne(""));
        QCOMPARE(i.map(st, i.aliasedName()), *items.findLine("c1", "a"));
        // An extra check on one value, so that the comparison above does not rest on equality of
        // rows alone.
        QCOMPARE(i.map(st, i.aliasedName()).notes, std::optional<QString>("no onions"));

        // Without an alias the plain column names of a SELECT * are enough.
        SQLite::Statement plain(db.ex().sqlite(), "SELECT * FROM cart_items");
        QVERIFY(plain.executeStep());
        QCOMPARE(items.map(plain), *items.findLine("c1", "a"));
    }

    void upsertWritesOnlyPresentColumns() {
        TempDatabase db;
        db::CategoriesTable categories(&db.ex());
        db::CategoriesCompanion first = db::CategoriesCompanion::insert(
            {.catId = "5", .orderCatType = "dinein", .categoryName = "Soups"});
        first.photo = "soup.png";
        first.createdAt = QDateTime::fromSecsSinceEpoch(1000);
        // The two columns together must be a unique key of the table, as they are for categories.
        const qint64 id = categories.upsert(first, {categories.catId(), categories.orderCatType()});
        // The same category under another order type is no conflict, so this makes a second row.
        categories.upsert(db::CategoriesCompanion::insert(
                              {.catId = "5", .orderCatType = "takeaway", .categoryName = "Soups"}),
                          {categories.catId(), categories.orderCatType()});
        // Meets the first row on both columns and updates it. Photo and creation time are absent
        // here and have to stay.
        categories.upsert(db::CategoriesCompanion::insert(
                              {.catId = "5", .orderCatType = "dinein", .categoryName = "Broths"}),
                          {categories.catId(), categories.orderCatType()});

        QCOMPARE(categories.count(""), qint64(2));
        const db::Category row = *categories.selectOne("WHERE \"order_cat_type\" = 'dinein'");
        QCOMPARE(row.id, id);
        QCOMPARE(row.categoryName, QStringLiteral("Broths"));
        QCOMPARE(row.photo, std::optional<QString>("soup.png"));
        // Still 1000: the default time belongs to new rows and must not replace the stored one on
        // update.
        QCOMPARE(row.createdAt.toSecsSinceEpoch(), qint64(1000));
    }

    void upsertWithItsOwnUpdateRow() {
        TempDatabase db;
        db::SettingsTable settings(&db.ex());
        const auto key = db::ColumnSet{settings.key()};
        settings.upsert(db::SettingsCompanion::insert({.key = "isOfflineMode", .value = "false"},
                                                      {.type = "bool"}),
                        key);
        // The third argument replaces the columns to update. The key exists, so ignored is not
        // written and the value becomes true.
        settings.upsert(db::SettingsCompanion::insert({.key = "isOfflineMode", .value = "ignored"}),
                        key, db::SettingsCompanion{.value = "true"});
        const db::Setting s = *settings.selectOne("WHERE \"key\" = ?", "isOfflineMode");
        QCOMPARE(s.value, QStringLiteral("true"));
        // type is absent from the update row and keeps bool; it does not go back to the default
        // string.
        QCOMPARE(s.type, QStringLiteral("bool"));
        QCOMPARE(settings.count(""), qint64(1));
    }

    // A statement that failed (or ran inside a rolled-back transaction) is reset on return, so
    // the cached statement serves the next write.
    void failedStatementDoesNotPoisonTheNextWrite() {
        TempDatabase db;
        db::PaymentOptionsTable options(&db.ex());
        auto option = [](const char* code) {
            return db::PaymentOptionsCompanion::insert({.paymentCode = code, .paymentName = code});
        };
        options.insert(option("cash"));
        // payment_code is unique, so the second cash fails in SQLite itself, after the values have
        // been bound.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, options.insert(option("cash")));
        // The same kind of insert as the one that just failed, so it uses the same cached
        // statement.
        options.insert(option("card"));
        {
            // There is no commit(), so the destructor rolls back: three rows inside the block, two
            // after it.
            SQLite::Transaction transaction(db.ex().sqlite());
            options.insert(option("voucher"));
            QCOMPARE(options.count(""), qint64(3));
        }
        QCOMPARE(options.count(""), qint64(2));
        // voucher can be inserted again because its first row is gone.
        options.insert(option("voucher"));
        QCOMPARE(options.count(""), qint64(3));
    }

    void rowIsAPartialRowOfItself() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        db::CartItemsCompanion c = line("c1", "a");
        // Sets the eighth nullable column, so that seven remain null in this line.
        c.subItemJson = db::Json{{"3", {"9|1.50|Cheese"}}};
        items.insert(c);
        const db::CartItemData row = *items.findLine("c1", "a");

        // Null fields are left out (null-to-absent), so NULL columns take their defaults again.
        const db::ColumnValues columns = row.toColumns();
        // Of 23 columns, 16 are handed over. sub_item_json is nullable too but has a value here,
        // so it is not among the seven.
        QCOMPARE(int(columns.size()),
                 23 - 7); // image, row, table, notes, discount, variable, qty map
        // The id is part of the row, so inserting it again restores the same id.
        QCOMPARE(columns.front().first, QStringLiteral("id"));

        // The row must go first, or its own id would collide on the primary key.
        QCOMPARE(items.deleteLine("c1", "a"), 1);
        items.insert(row);
        QCOMPARE(*items.findLine("c1", "a"), row);
        QCOMPARE(items.findLine("c1", "a")->hash(), row.hash());

        const db::Json json = row.toJson();
        // Unlike toColumns, the JSON keeps null fields, so all 23 are there under their field
        // names.
        QCOMPARE(int(json.size()), 23);
        QCOMPARE(json["localLineId"], db::Json("a"));
        // Times are written in milliseconds, though the column holds seconds.
        QCOMPARE(json["addedAt"], db::Json(row.addedAt.toMSecsSinceEpoch()));
        QCOMPARE(json["addonQtyJson"], db::Json(nullptr));
        QVERIFY(row.toString().startsWith(QStringLiteral("CartItemData(id: ")));
    }
};

// Moc output for a class in a .cpp file is included at the end, where the class is complete.
POS_TEST_CLASS(TestTableRows)
#include "tst_table_rows.moc"
