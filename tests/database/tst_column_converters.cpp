/*
 * Checks how column values travel between C++ and SQLite text, first through the converters alone
 * and finally through real tables. Reading is driven by rows of stored text, including broken ones
 * that must come out as an empty or null value; writing is compared with the exact text. Since a
 * data cell cannot hold SQL NULL, a marker string stands for it, and two small helpers translate
 * it on the way in and out.
 */
#include "database/converters/json_converters.h"
#include "database/converters/record_converters.h"
#include "database_fixture.h"
#include "test_registry.h"

#include <QTest>

using namespace dbtest;

namespace {
// SQL NULL in a test cell.
const QString kNull = QStringLiteral("<NULL>");

// The returned view points into buffer, so the caller must keep buffer alive and unchanged while
// using it. An empty cell gives an empty view and not null, which keeps the two cases apart.
std::optional<std::string_view> storedText(const QString& cell, std::string& buffer) {
    if (cell == kNull)
        return std::nullopt;
    buffer = cell.toStdString();
    return std::string_view(buffer);
}

// Turns null into the same marker the rows use, so one comparison covers both outcomes. A JSON
// null value would show as "null" and not match it.
QString shown(const std::optional<db::Json>& value) {
    return value ? QString::fromStdString(value->dump()) : kNull;
}
} // namespace

// The six column converters: what each stored text reads as (never failing) and what each value
// is stored as.
class TestColumnConverters : public QObject {
    Q_OBJECT

private slots:
    void readJsonValues_data() {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read"); // compact JSON, or <NULL> for null
        QTest::newRow("map: empty text") << "map"
                                         << ""
                                         << "{}";
        QTest::newRow("map: not JSON") << "map"
                                       << "{oops"
                                       << "{}";
        // Valid JSON of the wrong kind is treated like broken text: a list read as a map gives {},
        // and further down an object read as a list gives [].
        QTest::newRow("map: a list") << "map"
                                     << "[1]"
                                     << "{}";
        QTest::newRow("map: JSON null") << "map"
                                        << "null"
                                        << "{}";
        // Keys must come back in stored order, b before a, and 2.0 must not turn into 2, so that
        // reading and writing again leaves the text as it was.
        QTest::newRow("map: key order and 2.0 kept") << "map"
                                                     << "{\"b\":2.0,\"a\":1}"
                                                     << "{\"b\":2.0,\"a\":1}";
        QTest::newRow("list: empty text") << "list"
                                          << ""
                                          << "[]";
        QTest::newRow("list: an object") << "list"
                                         << "{}"
                                         << "[]";
        // A good list at the start is not enough; the whole text must parse, so the 1 is not kept.
        QTest::newRow("list: trailing junk") << "list"
                                             << "[1] x"
                                             << "[]";
        QTest::newRow("list: mixed values") << "list"
                                            << "[1,\"a\",{\"k\":null}]"
                                            << "[1,\"a\",{\"k\":null}]";
        QTest::newRow("nullable map: NULL") << "nullable map" << kNull << kNull;
        // Here the fallback is null and not {}, which is the difference from the plain map
        // converter.
        QTest::newRow("nullable map: empty text") << "nullable map"
                                                  << "" << kNull;
        QTest::newRow("nullable map: a list") << "nullable map"
                                              << "[]" << kNull;
        QTest::newRow("nullable map: not JSON") << "nullable map"
                                                << "nope" << kNull;
        QTest::newRow("nullable map: object") << "nullable map"
                                              << "{\"3\":[\"1\"]}"
                                              << "{\"3\":[\"1\"]}";
    }

    void readJsonValues() {
        QFETCH(QString, converter);
        QFETCH(QString, stored);
        QFETCH(QString, read);
        std::string buffer;
        // Only the nullable converter takes the optional itself. The other two dereference it, so
        // their rows must never use the NULL marker.
        const auto text = storedText(stored, buffer);
        std::optional<db::Json> got;
        if (converter == QLatin1String("map"))
            got = db::JsonMapConverter::fromSql(*text);
        else if (converter == QLatin1String("list"))
            got = db::JsonListConverter::fromSql(*text);
        else
            got = db::NullableJsonMapConverter::fromSql(text);
        QCOMPARE(shown(got), read);
    }

    void writeJsonValues() {
        QCOMPARE(db::JsonMapConverter::toSql(db::Json::object()), std::string("{}"));
        // Keys are written in the order given, z before a, and not sorted.
        QCOMPARE(db::JsonMapConverter::toSql(db::Json{{"z", 1}, {"a", 2.5}}),
                 std::string("{\"z\":1,\"a\":2.5}"));
        QCOMPARE(db::JsonListConverter::toSql(db::Json::array()), std::string("[]"));
        QCOMPARE(db::JsonListConverter::toSql(db::Json::array({1, "x"})), std::string("[1,\"x\"]"));
        // An empty map is stored as NULL here, while the plain converter above writes "{}". It
        // therefore reads back as null and not as an empty map.
        QVERIFY(!db::NullableJsonMapConverter::toSql(db::Json::object()));
        QVERIFY(!db::NullableJsonMapConverter::toSql(std::nullopt));
        QCOMPARE(*db::NullableJsonMapConverter::toSql(db::Json{{"k", "v"}}),
                 std::string("{\"k\":\"v\"}"));
        // Invalid UTF-8 cannot be encoded: the write fails rather than storing something else.
        QVERIFY_THROWS_EXCEPTION(db::Json::type_error,
                                 db::JsonMapConverter::toSql(db::Json{{"k", std::string("\xff")}}));
    }

    void readPriceLists_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("empty text") << "" << 0;
        QTest::newRow("empty list") << "[]" << 0;
        QTest::newRow("two prices") << "[{\"price\":\"4.50\",\"size\":\"Small\",\"size_id\":1},"
                                       "{\"price\":\"6.00\",\"size\":\"Large\",\"size_id\":2}]"
                                    << 2;
        // One bad element discards the whole list: the good first price does not survive, so the
        // count is 0 and not 1.
        QTest::newRow("second element a number") << "[{\"price\":\"4.50\"},5]" << 0;
        // The size is a number where the readable rows have text, so that element fails and takes
        // the list with it.
        QTest::newRow("an element that does not read") << "[{\"price\":\"1\"},{\"size\":7}]" << 0;
        QTest::newRow("an object") << "{\"price\":\"4.50\"}" << 0;
        QTest::newRow("not JSON") << "[{" << 0;
    }

    void readPriceLists() {
        QFETCH(QString, stored);
        QFETCH(int, count);
        const std::vector<model::Price> prices =
            db::PriceListConverter::fromSql(stored.toStdString());
        QCOMPARE(int(prices.size()), count);
        // Looks at the second element, which shows that the order is kept and that both text and
        // number fields are read.
        if (count == 2) {
            QCOMPARE(prices[1].size, std::optional<QString>("Large"));
            QCOMPARE(prices[1].sizeId, std::optional<qint64>(2));
        }
    }

    void writePriceLists() {
        QCOMPARE(db::PriceListConverter::toSql({}), std::string("[]"));
        model::Price p;
        p.price = QStringLiteral("4.50");
        p.size = QStringLiteral("Small");
        const std::string text = db::PriceListConverter::toSql({p, p});
        // The expected text comes from Price::toJson, so the stored form follows the model. Two
        // equal prices are used and must stay two.
        QCOMPARE(text, db::Json::array({p.toJson(), p.toJson()}).dump());
        QCOMPARE(db::PriceListConverter::fromSql(text), (std::vector<model::Price>{p, p}));
    }

    void readAddonLists_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count"); // -1: null
        QTest::newRow("NULL") << kNull << -1;
        QTest::newRow("empty text") << "" << -1;
        // An empty list reads as null, just like NULL and empty text, so a caller has one case for
        // "no add-ons".
        QTest::newRow("empty list") << "[]" << -1;
        QTest::newRow("one group") << "[{\"subcat_id\":\"3\",\"subcat_name\":\"Sauces\"}]" << 1;
        // The id is a number here and a string in the row above; that alone makes the whole value
        // null.
        QTest::newRow("a group that does not read") << "[{\"subcat_id\":3}]" << -1;
        QTest::newRow("an element that is a list") << "[[]]" << -1;
        QTest::newRow("not JSON") << "]" << -1;
    }

    void readAddonLists() {
        QFETCH(QString, stored);
        QFETCH(int, count);
        std::string buffer;
        const auto addons = db::NullableAddonListConverter::fromSql(storedText(stored, buffer));
        // -1 stands for null, so a non-null empty list would show as 0, which no row expects.
        QCOMPARE(addons ? int(addons->size()) : -1, count);
    }

    void writeAddonLists() {
        QVERIFY(!db::NullableAddonListConverter::toSql(std::nullopt));
        // An empty list is stored as NULL too, matching the read side, where "[]" gives null.
        QVERIFY(!db::NullableAddonListConverter::toSql(std::vector<model::AddonItem>{}));
        model::AddonItem group;
        group.subcatId = QStringLiteral("3");
        // The braces make a vector with one group in it, the smallest value that is stored as text
        // and not as NULL.
        const auto text = db::NullableAddonListConverter::toSql(std::vector{group});
        QVERIFY(text);
        QCOMPARE(*text, db::Json::array({group.toJson()}).dump());
    }

    void printerKinds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kind");
        QTest::newRow("usb") << "usb" << int(model::MyPrinterType::usb);
        QTest::newRow("capitals") << "USB" << int(model::MyPrinterType::usb);
        QTest::newRow("mixed case") << "Network" << int(model::MyPrinterType::network);
        QTest::newRow("bluetooth") << "bluetooth" << int(model::MyPrinterType::bluetooth);
        // An unrecognised name falls back to bluetooth instead of failing, and so does empty text
        // in the next row.
        QTest::newRow("unknown name") << "serial" << int(model::MyPrinterType::bluetooth);
        QTest::newRow("empty") << "" << int(model::MyPrinterType::bluetooth);
    }

    void printerKinds() {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        QCOMPARE(int(db::PrinterTypeConverter::fromSql(stored.toStdString())), kind);
        // Does not depend on the row: the name is written in lower case, whereas reading accepts
        // any mix of case.
        QCOMPARE(db::PrinterTypeConverter::toSql(model::MyPrinterType::network),
                 std::string("network"));
    }

    // Through a table: the stored forms and what a row reads back.
    void convertedColumnsInARow() {
        TempDatabase db;
        db::ItemDetailsTable details(&db.ex());
        // The plain values go in first and the converted columns are set afterwards, as the helper
        // would overwrite any of them that is required.
        db::ItemDetailsCompanion c = withRequiredValues<db::ItemDetailsCompanion>();
        c.addonItemJson = std::vector<model::AddonItem>{};
        c.cookingRefJson = db::Json::object();
        c.pricesJson = std::vector<model::Price>{};
        details.insert(c);
        // quote() is needed around each column: joining with a bare NULL would make the whole
        // result NULL. The expected text shows the two nullable columns stored as NULL and the
        // empty price list as '[]'.
        QCOMPARE(db.quoted(QStringLiteral("SELECT quote(addon_item_json) || ' ' || "
                                          "quote(cooking_ref_json) || ' ' || quote(prices_json) "
                                          "FROM item_details")),
                 QStringLiteral("NULL NULL '[]'"));
        // Written past the table class, because its converters would not produce such text.
        // Reading the row must still work, giving [] for 'x' and no prices for ''.
        db.exec(QStringLiteral("UPDATE item_details SET gallery_json = 'x', prices_json = ''"));
        const db::ItemDetail row = *details.selectOne("");
        QVERIFY(!row.addonItemJson);
        QVERIFY(!row.cookingRefJson);
        QVERIFY(row.pricesJson.empty());
        QCOMPARE(row.galleryJson, db::Json::array());

        db::PrintersTable printers(&db.ex());
        printers.insert(
            db::PrintersCompanion::insert({.userId = "u1",
                                           .deviceName = "Kitchen",
                                           .typePrinter = model::MyPrinterType::network}));
        QCOMPARE(db.quoted(QStringLiteral("SELECT quote(type_printer) FROM printers")),
                 QStringLiteral("'network'"));
        // Puts capitals in the column by hand, so the lookup that ignores case is also tested on a
        // row read through the table.
        db.exec(QStringLiteral("UPDATE printers SET type_printer = 'USB'"));
        QCOMPARE(int(printers.selectOne("")->typePrinter), int(model::MyPrinterType::usb));
    }
};

POS_TEST_CLASS(TestColumnConverters)
#include "tst_column_converters.moc"
