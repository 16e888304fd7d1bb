/*
 * Pins down how a cart line is read from stored JSON, written back, and rebuilt from row columns.
 * Most tests start from the smallest payload that reads, change one thing, and look at what toJson
 * then gives. Reading is uneven by design of the table: absent, null and wrongly typed values are
 * handled differently from key to key. The rebuild tests go through fromRowColumns instead, and
 * check that numbers become the text the payload uses.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/cart_item_model.h"

#include <QTest>

using model::CartItem;
using model::CartItemRowColumns;
using namespace records1;

namespace {

// The smallest payload these tests read: the other keys may be left out and get defaults. Adding a
// key here would weaken the tests of defaults and of absent keys.
Json strictOnly() {
    return J(R"({"category_id":"c1","item_id":"i1","price":"12.50|Large|3"})");
}

} // namespace

class TstRecords1CartLine : public QObject {
    Q_OBJECT

private slots:
    // One key of a stored line payload, and what the line then writes under it.
    void readRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");    // JSON; "-" leaves the key out
        QTest::addColumn<QString>("expected"); // JSON written back under `key`, or "TypeError"

        // Absent and null both end as the four-letter text "null", not as JSON null, so code that
        // parses qty must expect that text.
        QTest::newRow("qty absent") << "qty"
                                    << "-"
                                    << R"("null")";
        QTest::newRow("qty 2") << "qty"
                               << "2"
                               << R"("2")";
        // A number is turned into text with its fraction kept: 2.0 gives "2.0" while 2 gives "2".
        QTest::newRow("qty 2.0") << "qty"
                                 << "2.0"
                                 << R"("2.0")";
        QTest::newRow("qty text") << "qty"
                                  << R"("3")"
                                  << R"("3")";
        QTest::newRow("qty null") << "qty"
                                  << "null"
                                  << R"("null")";
        // Unlike qty, absent and null differ here: a missing key gives "0", an explicit null gives
        // the text "null".
        QTest::newRow("two_flavors absent") << "two_flavors"
                                            << "-"
                                            << R"("0")";
        QTest::newRow("two_flavors null") << "two_flavors"
                                          << "null"
                                          << R"("null")";
        // Null is taken as empty text, but a number is refused rather than converted.
        QTest::newRow("notes null") << "notes"
                                    << "null"
                                    << R"("")";
        QTest::newRow("notes number") << "notes"
                                      << "5"
                                      << "TypeError";
        QTest::newRow("variable_price null") << "variable_price"
                                             << "null"
                                             << R"("")";
        QTest::newRow("variable_price real") << "variable_price"
                                             << "1.5"
                                             << "TypeError";
        // The reverse of what one might expect: leaving the key out is fine, while an explicit
        // null is an error.
        QTest::newRow("item_name absent") << "item_name"
                                          << "-"
                                          << R"("")";
        QTest::newRow("item_name null") << "item_name"
                                        << "null"
                                        << "TypeError";
        QTest::newRow("row number") << "row"
                                    << "4"
                                    << "TypeError";
        QTest::newRow("discount null") << "discount"
                                       << "null"
                                       << "TypeError";
        // This key accepts a number and stores its text, so 7 becomes "7"; null becomes empty
        // text, not "null" as it does for qty.
        QTest::newRow("cooking_ref number") << "cooking_ref"
                                            << "7"
                                            << R"("7")";
        QTest::newRow("cooking_ref null") << "cooking_ref"
                                          << "null"
                                          << R"("")";
        // A boolean is stored as the word "true", not as "1".
        QTest::newRow("non_taxable true") << "non_taxable"
                                          << "true"
                                          << R"("true")";
        QTest::newRow("local_line_id null") << "local_line_id"
                                            << "null"
                                            << R"("")";
        // Anything here that is not an object is dropped for an empty one without an error, even
        // text that itself spells an object. Only a real object is carried through.
        QTest::newRow("sub_item list") << "sub_item"
                                       << R"(["a"])"
                                       << "{}";
        QTest::newRow("sub_item text") << "sub_item"
                                       << R"("{}")"
                                       << "{}";
        QTest::newRow("sub_item object") << "sub_item"
                                         << R"({"7":["1|2.00|Cheese"]})"
                                         << R"({"7":["1|2.00|Cheese"]})";
        QTest::newRow("addon_qty null") << "addon_qty"
                                        << "null"
                                        << "{}";
        // The remaining rows cover the keys of strictOnly, where a missing, null or numeric value
        // is refused instead of being replaced by a default.
        QTest::newRow("category_id absent") << "category_id"
                                            << "-"
                                            << "TypeError";
        QTest::newRow("category_id number") << "category_id"
                                            << "5"
                                            << "TypeError";
        QTest::newRow("item_id null") << "item_id"
                                      << "null"
                                      << "TypeError";
        QTest::newRow("price number") << "price"
                                      << "12.5"
                                      << "TypeError";
    }
    void readRules() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // withKey replaces the key when strictOnly already has it, as for price, and adds it
        // otherwise.
        const Json input = withKey(strictOnly(), key, value);
        // The lookup sits inside the lambda so that an exception from any of the three steps
        // becomes an outcome instead of ending the test.
        const QString got =
            outcome([&] { return CartItem::fromJson(input).toJson().at(key.toStdString()); });
        // "TypeError" is a bare word and not JSON, so it is compared as it stands; other
        // expectations go through canonical so that spacing in the table does not matter.
        QCOMPARE(got, expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    void strictKeysAloneGiveDefaults() {
        const CartItem line = CartItem::fromJson(strictOnly());
        QCOMPARE(line.qty, QStringLiteral("null"));
        QCOMPARE(line.twoFlavors, QStringLiteral("0"));
        QCOMPARE(line.itemName, QString());
        QCOMPARE(line.nonTaxable, QString());
        QCOMPARE(line.localLineId, QString());
        QVERIFY(line.subItem == Json::object());
        QVERIFY(line.addonQty == Json::object());
        // Holds only if the field is set to empty text; an unset optional does not equal an empty
        // QString.
        QVERIFY(line.variablePrice == QString());
    }

    // The payload is stored and later compared key by key by the upload; the order is the format.
    void writeOrder() {
        // Three keys go in and nineteen come out, so defaults are written too. Price was third in
        // the input but is fifth here: the order comes from toJson, not from the input.
        const Json out = CartItem::fromJson(strictOnly()).toJson();
        QCOMPARE(keysOf(out),
                 QStringList({"category_id", "item_id", "item_name", "photo", "price", "qty",
                              "total_price", "discount", "row", "table_number", "two_flavors",
                              "notes", "cooking_ref", "non_taxable", "sub_item", "addon_qty",
                              "variable_price", "local_cart_id", "local_line_id"}));
    }

    // Unset fields do not survive a round trip: they are written as null, and null reads back as
    // empty text for variable_price and as an empty object for sub_item.
    void nullsWriteAsNullAndReadBackEmpty() {
        CartItem line = CartItem::fromJson(strictOnly());
        line.variablePrice.reset();
        line.subItem.reset();
        const Json out = line.toJson();
        QVERIFY(out.at("variable_price").is_null());
        QVERIFY(out.at("sub_item").is_null());
        const CartItem back = CartItem::fromJson(out);
        QVERIFY(back.variablePrice == QString());
        QVERIFY(back.subItem == Json::object());
    }

    void copyThroughJsonKeepsEveryText() {
        CartItem line;
        line.categoryId = "c";
        line.itemId = "i";
        line.itemName = "Margherita";
        line.price = "12.50|Large|3";
        line.qty = "2";
        line.totalPrice = "26.00";
        line.discount = "2.00";
        line.subItem = J(R"({"7":["1|3.00|Cheese"]})");
        line.addonQty = J(R"({"7":["1"]})");
        // Set on purpose: left unset, it would be written as null and come back as empty text, so
        // the copy would differ from the original.
        line.variablePrice = "";
        line.localCartId = "cart";
        line.localLineId = "line";
        QCOMPARE(CartItem::fromJson(line.toJson()), line);
    }

    // A payload that no longer reads: the row's columns hold the rest of the line.
    void rebuildFromColumns_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // The row holds both 12.5 and the descriptor; the descriptor wins and is copied whole.
        QTest::newRow("price from descriptor") << "price"
                                               << "12.50|Large|3";
        // The count is written without decimals, while the amounts below get two: 23.0 becomes
        // "23.00" and 2.0 becomes "2.00".
        QTest::newRow("qty") << "qty"
                             << "2";
        QTest::newRow("total") << "total_price"
                               << "23.00";
        QTest::newRow("discount") << "discount"
                                  << "2.00";
        // The columns set below give no value for this key, and the result is empty text rather
        // than null.
        QTest::newRow("row none") << "row"
                                  << "";
        QTest::newRow("notes") << "notes"
                               << "no onions";
        QTest::newRow("non_taxable") << "non_taxable"
                                     << "0";
        QTest::newRow("variable_price none") << "variable_price"
                                             << "";
        QTest::newRow("photo") << "photo"
                               << "pizza.png";
        QTest::newRow("ids") << "local_line_id"
                             << "line-1";
    }
    void rebuildFromColumns() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        CartItemRowColumns row;
        row.categoryId = "c";
        row.itemId = "i";
        row.itemName = "Pizza";
        row.itemImage = "pizza.png";
        row.price = 12.5;
        row.priceDescriptor = "12.50|Large|3";
        row.qty = 2;
        row.localCartId = "cart";
        row.localLineId = "line-1";
        row.notes = "no onions";
        row.nonTaxable = "0";
        row.totalPrice = 23.0;
        row.discount = 2.0;
        row.subItemJson = J(R"({"7":["1|3.00|Cheese"]})");
        // An empty object stands for the payload that could not be read, so the expected values
        // have to come from the other columns.
        row.payloadJson = Json::object();
        const Json out = CartItem::fromRowColumns(row).toJson();
        // get<std::string>() throws on anything but a JSON string, so this also proves that the
        // numeric columns were turned into text and that empty fields are not null.
        QCOMPARE(QString::fromStdString(out.at(field.toStdString()).get<std::string>()), expected);
        QCOMPARE(out.at("sub_item"), J(R"({"7":["1|3.00|Cheese"]})"));
        QCOMPARE(out.at("addon_qty"), Json::object());
    }

    // With no descriptor the unit price is formatted to two decimals, so 7.5 becomes "7.50" with
    // no '|' parts after it.
    void rebuildWithoutDescriptorUsesUnitPrice() {
        CartItemRowColumns row;
        row.categoryId = "c";
        row.itemId = "i";
        row.price = 7.5;
        row.qty = 1;
        row.totalPrice = 7.5;
        const CartItem line = CartItem::fromRowColumns(row);
        QCOMPARE(line.price, QStringLiteral("7.50"));
        // No discount was set on the row, and that gives empty text, not "0.00".
        QCOMPARE(line.discount, QString());
        // The rebuilt line is itself a readable payload again.
        QCOMPARE(CartItem::fromJson(line.toJson()), line);
    }
};

POS_TEST_CLASS(TstRecords1CartLine)
#include "tst_local_records_cart_line.moc"
