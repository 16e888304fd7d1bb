/*
 * Checks the readers and writers of the item records: a price, a group of add-ons, the item
 * details, and the item that holds prices and may hold details. Table rows feed a small JSON text
 * to a reader and compare what toJson() writes, which shows defaults and conversions together,
 * while separate tables list inputs that must end in a TypeError. Other tests cover the unit
 * price, the empty records, copies with changes and reading on several threads. Several tests also
 * read the written form again and require an equal record.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/item_model.h"

#include <QTest>

#include <thread>

using model::AddonItem;
using model::ItemDetailsModel;
using model::ItemModel;
using model::Json;
using model::Price;
using model::TypeError;

namespace {

// The smallest details object the reader accepts: "addon_item" is the one required key.
Json detailsWith(const QString& extraKeys) {
    // The text must be a JSON object. An add-on value given by the row is kept; otherwise false is
    // added, which the reader takes as an empty list.
    Json out = parse(extraKeys);
    if (!out.contains("addon_item"))
        out["addon_item"] = false;
    return out;
}

// Returns a list rather than a set, so comparing it checks the order of the keys as well as their
// presence.
QStringList keysInOrder(const Json& object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

class TstItemModel : public QObject {
    Q_OBJECT

private slots:
    // ---- Price ------------------------------------------------------------------------------

    void priceRead_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // the record written back

        // The written form of a price read from an empty object. Unset fields are written as null
        // instead of being left out, except variableprice, which falls back to "0". The rows below
        // replace one part of this text.
        const QString nothing = QStringLiteral(
            "{'price':null,'formatted_price':null,'discount':null,'discount_price':null,"
            "'formatted_discount_price':null,'size':null,'size_id':null,'size_trans':null,"
            "'variableprice':'0'}");
        QTest::newRow("empty object") << "{}" << nothing;
        // Null counts as absent here: even variableprice comes back as "0", not as null.
        QTest::newRow("nulls") << "{'price':null,'variableprice':null,'size_id':null}" << nothing;
        // The quote that opens the search text matters: 'price':null does not match inside
        // 'formatted_price':null or 'discount_price':null, so one field is changed.
        QTest::newRow("price 12 becomes text 12")
            << "{'price':12}" << QString(nothing).replace("'price':null", "'price':'12'");
        // The price is held as text and keeps the form of the number: 12 becomes "12" but 12.0
        // becomes "12.0". The two are equal as amounts yet different as records.
        QTest::newRow("price 12.0 keeps .0")
            << "{'price':12.0}" << QString(nothing).replace("'price':null", "'price':'12.0'");
        QTest::newRow("price 12.5")
            << "{'price':12.5}" << QString(nothing).replace("'price':null", "'price':'12.5'");
        QTest::newRow("price text 12.00 unchanged")
            << "{'price':'12.00'}" << QString(nothing).replace("'price':null", "'price':'12.00'");
        QTest::newRow("variableprice number 100")
            << "{'variableprice':100}"
            << QString(nothing).replace("'variableprice':'0'", "'variableprice':'100'");
        // Unlike price, the offer price stays a number and is held as a real, so a whole 5 is
        // written as 5.0. The same amount sent as text is refused, as priceReadFails() shows.
        QTest::newRow("discount_price 5 is a real")
            << "{'discount_price':5}"
            << QString(nothing).replace("'discount_price':null", "'discount_price':5.0");
        // A size with its fields filled in passes through unchanged: the entity &#36; is not
        // decoded, and the non-ASCII letter in the translated size is neither lost nor escaped.
        QTest::newRow("full size")
            << "{'price':'10.00','formatted_price':'&#36;10.00','discount':'1',"
               "'discount_price':9.5,'formatted_discount_price':'&#36;9.50','size':'Large',"
               "'size_id':3,'size_trans':'Groß','variableprice':'0'}"
            << "{'price':'10.00','formatted_price':'&#36;10.00','discount':'1',"
               "'discount_price':9.5,'formatted_discount_price':'&#36;9.50','size':'Large',"
               "'size_id':3,'size_trans':'Groß','variableprice':'0'}";
    }
    void priceRead() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Price price = Price::fromJson(parse(input));
        QCOMPARE(dumped(price.toJson()), expected);
        // The written form is what the price-list column stores: it must read back equal.
        QCOMPARE(Price::fromJson(price.toJson()), price);
    }

    void priceReadFails_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("discount_price as text") << "{'discount_price':'5.00'}";
        // size_id must be a whole JSON number. Neither the text "3" nor 3.5 is converted, although
        // price and variableprice accept both numbers and texts.
        QTest::newRow("size_id as text") << "{'size_id':'3'}";
        QTest::newRow("size_id with fraction") << "{'size_id':3.5}";
        QTest::newRow("formatted_price as number") << "{'formatted_price':5}";
        QTest::newRow("size as boolean") << "{'size':true}";
        QTest::newRow("not an object") << "[1,2]";
    }
    void priceReadFails() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TypeError, Price::fromJson(parse(input)));
    }

    // The rule behind the rows: variableprice read as a number is the reference quantity, and a
    // price is variable when that quantity is above zero. The unit price is then the offer price,
    // or the normal price when there is no offer, divided by the quantity; for a price that is not
    // variable it is 0.
    void priceVariablePrice_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("referenceQty");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<double>("unitPrice");

        QTest::newRow("fixed \"0\"") << "{'price':'10','variableprice':'0'}" << 0.0 << false << 0.0;
        // The back end sends "0.0" for fixed-price items: it must never count as variable.
        QTest::newRow("fixed \"0.0\"")
            << "{'price':'10','variableprice':'0.0'}" << 0.0 << false << 0.0;
        QTest::newRow("fixed number 0.0")
            << "{'price':'10','variableprice':0.0}" << 0.0 << false << 0.0;
        QTest::newRow("fixed empty") << "{'price':'10','variableprice':''}" << 0.0 << false << 0.0;
        QTest::newRow("absent") << "{'price':'10'}" << 0.0 << false << 0.0;
        // Text that is no number gives a quantity of 0, so the price counts as fixed and reading
        // it raises no error.
        QTest::newRow("not a number")
            << "{'price':'10','variableprice':'kg'}" << 0.0 << false << 0.0;
        // NaN and Infinity are names that number parsers may accept, so they have rows of their
        // own: both must give a quantity of 0. An infinite quantity let through would be above
        // zero and make the price variable.
        QTest::newRow("NaN") << "{'price':'10','variableprice':'NaN'}" << 0.0 << false << 0.0;
        QTest::newRow("Infinity") << "{'price':'10','variableprice':'Infinity'}" << 0.0 << false
                                  << 0.0;
        // The quantity is reported as it was sent, -100, but it is not above zero. The price is
        // therefore fixed and the unit price is 0, not -0.1.
        QTest::newRow("negative") << "{'price':'10','variableprice':'-100'}" << -100.0 << false
                                  << 0.0;
        // 10 / 100 = 0.1.
        QTest::newRow("per 100") << "{'price':'10','variableprice':'100'}" << 100.0 << true << 0.1;
        // Blanks around the number are ignored, giving the same result as the row above.
        QTest::newRow("per 100, blanks")
            << "{'price':'10','variableprice':' 100 '}" << 100.0 << true << 0.1;
        QTest::newRow("per 0.5") << "{'price':'10','variableprice':'0.5'}" << 0.5 << true << 20.0;
        // The offer price replaces the normal one: 5 / 100 = 0.05, where the normal price would
        // give 0.1.
        QTest::newRow("offer price wins")
            << "{'price':'10','discount_price':5,'variableprice':'100'}" << 100.0 << true << 0.05;
        // An offer of 0 is not a free item: the normal price is used, 10 / 100 = 0.1.
        QTest::newRow("offer price 0 means none")
            << "{'price':'10','discount_price':0,'variableprice':'100'}" << 100.0 << true << 0.1;
        // The quantity alone decides whether a price is variable. An unreadable price leaves it
        // variable with a unit price of 0 / 100 = 0.
        QTest::newRow("unreadable price counts 0")
            << "{'price':'ten','variableprice':'100'}" << 100.0 << true << 0.0;
    }
    void priceVariablePrice() {
        QFETCH(QString, input);
        QFETCH(double, referenceQty);
        QFETCH(bool, variable);
        QFETCH(double, unitPrice);
        const Price price = Price::fromJson(parse(input));
        QCOMPARE(price.referenceQty(), referenceQty);
        QCOMPARE(price.isVariablePrice(), variable);
        // QCOMPARE allows doubles a small relative difference, so 0.1 and 0.05 need not match to
        // the last bit. An expected 0 has no such margin.
        QCOMPARE(price.variableUnitPrice(), unitPrice);
        // Dividing by a quantity of 0 would give infinity, or NaN for a price of 0. The unit price
        // must stay an ordinary number for fixed prices too.
        QVERIFY(std::isfinite(price.variableUnitPrice()));
    }

    // The empty price is not the same as one read from an empty object: it holds empty texts and
    // zeros where that one holds nulls, and variableprice is "" instead of "0". Both count as
    // fixed.
    void priceEmpty() {
        const Price empty = Price::empty();
        QCOMPARE(dumped(empty.toJson()),
                 QStringLiteral("{'price':'','formatted_price':'','discount':'',"
                                "'discount_price':0.0,'formatted_discount_price':'','size':'',"
                                "'size_id':0,'size_trans':'','variableprice':''}"));
        QVERIFY(!empty.isVariablePrice());
        QCOMPARE(empty.variableUnitPrice(), 0.0);
    }

    // ---- Add-ons ----------------------------------------------------------------------------

    void addonRoundTrip() {
        // The keys are listed in the order toJson() writes them, since the dumped texts are
        // compared below.
        const Json input = parse(
            "{'subcat_id':'4','subcat_name':'Sauce','subcat_name_trans':'','multi_option':'custom',"
            "'multi_option_val':'2','two_flavor_position':'','require_addons':'2','sub_item':["
            "{'sub_item_id':'9','sub_item_name':'Garlic','item_description':'','price':'0.50',"
            "'photo':'','sub_item_name_trans':'','item_description_trans':'','pretty_price':'&#36;"
            "0.50'}]}");
        const AddonItem group = AddonItem::fromJson(input);
        // The size is checked first because a failed QCOMPARE leaves the test, so at(0) is not
        // reached on an empty list.
        QCOMPARE(group.subItem->size(), 1);
        QCOMPARE(group.subItem->at(0).price, QStringLiteral("0.50"));
        QCOMPARE(dumped(group.toJson()), dumped(input));
        QCOMPARE(AddonItem::fromJson(group.toJson()), group);

        // A group without sub_item is kept apart from one with an empty list: the field has no
        // value and is written as null.
        const AddonItem bare = AddonItem::fromJson(parse("{}"));
        QVERIFY(!bare.subItem.has_value());
        QVERIFY(bare.toJson()["sub_item"].is_null());
    }

    // ---- Item details -----------------------------------------------------------------------

    void detailsRead_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");      // the key written back by toJson
        QTest::addColumn<QString>("expected"); // its value, compact JSON

        // For cooking_ref, false and an empty list both mean no choices and become an empty
        // object.
        QTest::newRow("cooking_ref false") << "{'cooking_ref':false}"
                                           << "cooking_ref"
                                           << "{}";
        QTest::newRow("cooking_ref empty list") << "{'cooking_ref':[]}"
                                                << "cooking_ref"
                                                << "{}";
        // A list of names is the back end's form of an object keyed 0, 1, ...: the names stay.
        QTest::newRow("cooking_ref list of names")
            << "{'cooking_ref':['Rare','Medium','Well done']}"
            << "cooking_ref"
            << "{'0':'Rare','1':'Medium','2':'Well done'}";
        // 7 comes before 3 on purpose. A container that sorted its keys would swap them, so this
        // row fails if the order of the choices is lost.
        QTest::newRow("cooking_ref object kept in order")
            << "{'cooking_ref':{'7':'Rare','3':'Well done'}}"
            << "cooking_ref"
            << "{'7':'Rare','3':'Well done'}";
        // Null stays null and is not turned into the empty object that false gives.
        QTest::newRow("cooking_ref null") << "{'cooking_ref':null}"
                                          << "cooking_ref"
                                          << "null";
        QTest::newRow("addon_item false") << "{'addon_item':false}"
                                          << "addon_item"
                                          << "[]";
        // Either boolean stands for an empty add-on list; true does not mean that add-ons exist.
        // Null and a missing key are refused instead, as detailsReadFails() shows.
        QTest::newRow("addon_item true") << "{'addon_item':true}"
                                         << "addon_item"
                                         << "[]";
        QTest::newRow("ingredients true") << "{'ingredients':true}"
                                          << "ingredients"
                                          << "{}";
        // A missing key leaves the field unset and is written as null, whereas a boolean gives an
        // empty object.
        QTest::newRow("ingredients absent") << "{}"
                                            << "ingredients"
                                            << "null";
        QTest::newRow("dish_list empty text") << "{'dish_list':''}"
                                              << "dish_list"
                                              << "[]";
        // The text is accepted but not split: "1,2" gives an empty list, the same as the empty
        // text above.
        QTest::newRow("dish_list text") << "{'dish_list':'1,2'}"
                                        << "dish_list"
                                        << "[]";
        // A real list is kept element by element, so the number 1 and the text "2" keep their
        // different kinds.
        QTest::newRow("dish_list list") << "{'dish_list':[1,'2']}"
                                        << "dish_list"
                                        << "[1,'2']";
        QTest::newRow("gallery list") << "{'gallery':['a.jpg']}"
                                      << "gallery"
                                      << "['a.jpg']";
        // Absent and null differ for this key: a missing one is read as "1", while an explicit
        // null in the next row stays null.
        QTest::newRow("is_variable_price absent") << "{}"
                                                  << "is_variable_price"
                                                  << "'1'";
        QTest::newRow("is_variable_price null") << "{'is_variable_price':null}"
                                                << "is_variable_price"
                                                << "null";
        QTest::newRow("is_variable_price text") << "{'is_variable_price':'0'}"
                                                << "is_variable_price"
                                                << "'0'";
        QTest::newRow("single_item absent") << "{}"
                                            << "single_item"
                                            << "1";
        // Here null does count as absent and gives the default 1, unlike is_variable_price.
        QTest::newRow("single_item null") << "{'single_item':null}"
                                          << "single_item"
                                          << "1";
        QTest::newRow("single_item 0") << "{'single_item':0}"
                                       << "single_item"
                                       << "0";
        QTest::newRow("packaging_fee default") << "{}"
                                               << "packaging_fee"
                                               << "'0.0'";
        QTest::newRow("packaging_incremental default") << "{}"
                                                       << "packaging_incremental"
                                                       << "'0'";
        QTest::newRow("discount default") << "{}"
                                          << "discount"
                                          << "''";
        // Details keep missing prices as null, while an ItemModel without prices writes an empty
        // list.
        QTest::newRow("prices absent") << "{}"
                                       << "prices"
                                       << "null";
        QTest::newRow("multiple_price") << "{'multiple_price':true}"
                                        << "multiple_price"
                                        << "true";
    }
    void detailsRead() {
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // detailsWith() supplies the required add-on key, so a row names only the key it is about.
        const ItemDetailsModel details = ItemDetailsModel::fromJson(detailsWith(input));
        QCOMPARE(dumped(details.toJson()[key.toStdString()]), expected);
    }

    void detailsReadFails_data() {
        QTest::addColumn<QString>("input");
        // These texts are parsed as they stand, without detailsWith(). A row about another key
        // must carry "addon_item" itself, or it would be refused for the missing key and prove
        // nothing about its own.
        QTest::newRow("addon_item absent") << "{'item_id':'1'}";
        QTest::newRow("addon_item null") << "{'addon_item':null}";
        // The add-on value may be a list or a boolean; an object is refused even when empty.
        QTest::newRow("addon_item object") << "{'addon_item':{}}";
        QTest::newRow("addon_item element not an object") << "{'addon_item':[1]}";
        // The wrong value sits two lists down. It makes the whole details record fail; the bad
        // option is not skipped.
        QTest::newRow("add-on option price as number")
            << "{'addon_item':[{'subcat_id':'1','sub_item':[{'sub_item_id':'2','price':1.5}]}]}";
        QTest::newRow("sub_item object") << "{'addon_item':[{'sub_item':{}}]}";
        QTest::newRow("cooking_ref text") << "{'addon_item':false,'cooking_ref':'Rare'}";
        QTest::newRow("cooking_ref number") << "{'addon_item':false,'cooking_ref':3}";
        // A list is fine for cooking_ref but not for ingredients, even an empty one.
        QTest::newRow("ingredients list") << "{'addon_item':false,'ingredients':[]}";
        // Text is tolerated for dish_list and read as an empty list, but a number is an error.
        QTest::newRow("dish_list number") << "{'addon_item':false,'dish_list':5}";
        QTest::newRow("gallery text") << "{'addon_item':false,'gallery':'a.jpg'}";
        QTest::newRow("multiple_price text") << "{'addon_item':false,'multiple_price':'1'}";
        QTest::newRow("single_item text") << "{'addon_item':false,'single_item':'1'}";
        QTest::newRow("item_id number") << "{'addon_item':false,'item_id':5}";
        QTest::newRow("is_variable_price number") << "{'addon_item':false,'is_variable_price':1}";
        QTest::newRow("size_id text in a price")
            << "{'addon_item':false,'prices':[{'price':'1','size_id':'3'}]}";
        QTest::newRow("prices object") << "{'addon_item':false,'prices':{}}";
    }
    void detailsReadFails() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TypeError, ItemDetailsModel::fromJson(parse(input)));
    }

    void detailsWriteForm() {
        // Some values are chosen because their written form differs from the input: price 8 is
        // stored as the text "8", and the list ['Hot'] becomes an object with the key 0. The
        // record must still read back equal from that form.
        ItemDetailsModel details = ItemDetailsModel::fromJson(parse(
            "{'merchant_id':'3','item_id':'11','item_name':'Soup','addon_item':[{'subcat_id':'1',"
            "'sub_item':[{'sub_item_id':'2','price':'1.50'}]}],'prices':[{'price':8,'size':'Bowl'}]"
            ","
            "'cooking_ref':['Hot'],'gallery':['g.jpg'],'dish_list':[],'multiple_price':false}"));
        // The category is given a value so that its absence from the written form shows up in the
        // checks below.
        details.catId = QStringLiteral("7");
        const Json written = details.toJson();
        // The list holds the full set of written keys, including those the input did not have,
        // such as barcode. A new, removed or moved key must be changed here too.
        QCOMPARE(keysInOrder(written), QStringList({"merchant_id",
                                               "item_id",
                                               "single_item",
                                               "packaging_fee",
                                               "packaging_incremental",
                                               "item_name",
                                               "order_cat_type",
                                               "item_description",
                                               "item_name_trans",
                                               "item_description_trans",
                                               "discount",
                                               "photo",
                                               "prices",
                                               "cooking_ref",
                                               "cooking_ref_trans",
                                               "addon_item",
                                               "ingredients",
                                               "spicydish",
                                               "dish",
                                               "two_flavors",
                                               "gallery_photo",
                                               "not_available",
                                               "dish_list",
                                               "gallery",
                                               "multiple_price",
                                               "barcode",
                                               "is_variable_price"}));
        QVERIFY(!written.contains("cat_id"));

        // Read back, only the category is lost (it is never written).
        ItemDetailsModel again = ItemDetailsModel::fromJson(written);
        QCOMPARE(again.catId, QString());
        again.catId = details.catId;
        QCOMPARE(again, details);
    }

    void detailsWithoutAddonsDoNotReadBack() {
        // Details built in code with no add-on list write "addon_item": null, which the reader
        // refuses: such records are never stored in that form.
        const Json written = ItemDetailsModel{}.toJson();
        QVERIFY(written["addon_item"].is_null());
        QVERIFY_THROWS_EXCEPTION(TypeError, ItemDetailsModel::fromJson(written));
    }

    void detailsEmpty() {
        const ItemDetailsModel empty = ItemDetailsModel::empty();
        QCOMPARE(empty.itemId, QString());
        // An empty record holds an empty text here, while a missing key read from JSON gives "1",
        // so empty() is not the same as reading a minimal object.
        QCOMPARE(empty.isVariablePrice, QString());
        QCOMPARE(empty.singleItem, 1);
        QCOMPARE(empty.packagingFee, QStringLiteral("0.0"));
        QCOMPARE(empty.packagingIncremental, QStringLiteral("0"));
        QCOMPARE(empty.prices, QList<Price>());
        // These three fields hold real empty containers and may be dereferenced, unlike the two
        // unset fields checked at the end of this test.
        QCOMPARE(dumped(*empty.ingredients), QStringLiteral("{}"));
        QCOMPARE(dumped(*empty.dishList), QStringLiteral("[]"));
        QCOMPARE(dumped(*empty.gallery), QStringLiteral("[]"));
        QCOMPARE(empty.multiplePrice, std::optional<bool>(false));
        // The add-on list is unset, the state that the test above shows cannot be read back once
        // written.
        QVERIFY(!empty.cookingRef && !empty.addonItem);
    }

    // ---- Item -------------------------------------------------------------------------------

    void itemRead_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // the record written back

        // Missing texts of an item become empty texts, not nulls as in a price; only item_details
        // is written as null. The rows below replace parts of this text.
        const QString defaults = QStringLiteral(
            "{'item_id':'','cat_id':'','packaging_fee':'0.0','packaging_incremental':'0',"
            "'item_name':'','item_description':'','discount':'','dish':'','photo':'',"
            "'item_name_trans':'','item_description_trans':'','photo_url':'','prices':[],"
            "'icon_dish':'','barcode':'','single_item':1,'cooking_ref':'','item_details':null}");
        QTest::newRow("empty object") << "{}" << defaults;
        // A null gives the same default as a missing key, including defaults that are not empty:
        // packaging_fee goes back to "0.0" and single_item to 1.
        QTest::newRow("nulls") << "{'item_id':null,'photo_url':null,'prices':null,"
                                  "'single_item':null,'item_details':null,'packaging_fee':null}"
                               << defaults;
        QTest::newRow("single_item 0")
            << "{'single_item':0}"
            << QString(defaults).replace("'single_item':1", "'single_item':0");
        // The photo name and its address are separate fields: both are kept as sent and neither is
        // worked out from the other.
        QTest::newRow("photo_url kept as sent")
            << "{'photo':'a.jpg','photo_url':'https://img.example/a.jpg'}"
            << QString(defaults)
                   .replace("'photo':''", "'photo':'a.jpg'")
                   .replace("'photo_url':''", "'photo_url':'https://img.example/a.jpg'");
        // A list element goes through the same conversions as a price read on its own: 12 becomes
        // "12" and the missing fields become nulls. The "0.0" is stored as sent, although it means
        // a fixed price.
        QTest::newRow("prices read")
            << "{'prices':[{'price':12,'variableprice':'0.0'}]}"
            << QString(defaults).replace(
                   "'prices':[]",
                   "'prices':[{'price':'12','formatted_price':null,'discount':null,"
                   "'discount_price':null,'formatted_discount_price':null,'size':null,"
                   "'size_id':null,'size_trans':null,'variableprice':'0.0'}]");
    }
    void itemRead() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const ItemModel item = ItemModel::fromJson(parse(input));
        QCOMPARE(dumped(item.toJson()), expected);
        QCOMPARE(ItemModel::fromJson(item.toJson()), item);
    }

    void itemReadFails_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("single_item \"1\"") << "{'single_item':'1'}";
        // The number must be a JSON integer. Even 1.0, which has no fraction to lose, is refused.
        QTest::newRow("single_item 1.0") << "{'single_item':1.0}";
        QTest::newRow("item_id number") << "{'item_id':12}";
        QTest::newRow("cat_id number") << "{'cat_id':3}";
        QTest::newRow("photo_url boolean") << "{'photo_url':false}";
        // On the item cooking_ref is a text, unlike the object of choices under the same key in
        // the details.
        QTest::newRow("cooking_ref object") << "{'cooking_ref':{}}";
        QTest::newRow("prices object") << "{'prices':{'price':'1'}}";
        // One bad element refuses the whole list, although the price before it is good.
        QTest::newRow("prices element number") << "{'prices':[{'price':'1'},2]}";
        QTest::newRow("item_details text") << "{'item_details':'x'}";
        // The details may be null or missing, but an object given there has to meet the details
        // reader's own demands, so the missing add-on key refuses the whole item.
        QTest::newRow("item_details without addon_item") << "{'item_details':{'item_id':'1'}}";
        QTest::newRow("not an object") << "'item'";
    }
    void itemReadFails() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TypeError, ItemModel::fromJson(parse(input)));
    }

    void itemNullTextsWriteEmpty() {
        ItemModel item;
        // Both fields can be unset in code, but the written form has no null for them.
        item.photoUrl = std::nullopt;
        item.cookingRef = std::nullopt;
        const Json written = item.toJson();
        QCOMPARE(dumped(written["photo_url"]), QStringLiteral("''"));
        QCOMPARE(dumped(written["cooking_ref"]), QStringLiteral("''"));
        // The difference between unset and empty does not survive writing: what went out as unset
        // comes back as a present, empty text.
        QCOMPARE(ItemModel::fromJson(written).photoUrl, std::optional<QString>(QString()));
    }

    void itemWithDetails() {
        const ItemModel item = ItemModel::fromJson(parse(
            "{'item_id':'5','item_details':{'item_id':'5','addon_item':false,'cooking_ref':[]}}"));
        // A failed check leaves the test here, so the details are not dereferenced when they are
        // missing.
        QVERIFY(item.itemDetails.has_value());
        QCOMPARE(item.itemDetails->itemId, QStringLiteral("5"));
        QCOMPARE(ItemModel::fromJson(item.toJson()), item);
    }

    // For an item, empty() and reading an empty object must agree. This does not hold for Price,
    // where the two differ.
    void itemEmptyIsDefaults() { QCOMPARE(ItemModel::empty(), ItemModel::fromJson(parse("{}"))); }

    void itemCopyWith() {
        const ItemModel item = ItemModel::fromJson(
            parse("{'item_id':'5','cat_id':'','item_name':'Tea',"
                  "'prices':[{'price':'3'}],'item_details':{'addon_item':true}}"));
        // Without arguments the copy equals the original, nested details included.
        QCOMPARE(item.copyWith(), item);

        const ItemModel moved = item.copyWith(QStringLiteral("7"));
        QCOMPARE(moved.catId, QStringLiteral("7"));
        // The expected item is a full copy with one field changed, so the comparison also catches
        // a field that copyWith() forgets to carry over.
        ItemModel expected = item;
        expected.catId = QStringLiteral("7");
        QCOMPARE(moved, expected);

        // std::nullopt as the first argument means "keep the category", not "clear it". The given
        // prices replace the old list; they are not added to it.
        const ItemModel repriced = item.copyWith(std::nullopt, QList<Price>{Price::empty()});
        QCOMPARE(repriced.catId, item.catId);
        QCOMPARE(repriced.prices, QList<Price>{Price::empty()});
    }

    // The catalogue download reads items on several workers at once.
    void readersRunOnWorkers() {
        // The entry has prices, add-on options and a list of cooking choices, so the nested
        // readers and their conversions run on the workers too.
        const Json entry =
            parse("{'item_id':'1','prices':[{'price':2.5,'variableprice':'100'}],'item_details':"
                  "{'addon_item':[{'sub_item':[{'price':'1'}]}],'cooking_ref':['A','B']}}");
        const ItemModel expected = ItemModel::fromJson(entry);
        // Four threads may add to this counter, so it is atomic. The workers count instead of
        // calling QCOMPARE, which on failure would only return from the lambda and not end the
        // test.
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w) {
            // The lambda holds references to the entry, the expected item and the counter, so
            // these must outlive the threads. The first two are only read, which lets the workers
            // share them without a lock.
            workers.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    // Reading and copying are both done inside the loop, on both sides of the
                    // comparison, so 4 x 500 = 2000 comparisons run over the shared data.
                    if (ItemModel::fromJson(entry).copyWith(QStringLiteral("c")) !=
                        expected.copyWith(QStringLiteral("c")))
                        ++mismatches;
                }
            });
        }
        // Joining has to come before the counter is checked, so that the workers have finished. It
        // is also required before the vector goes away, because destroying a joinable std::thread
        // ends the program.
        for (auto& worker : workers)
            worker.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

POS_TEST_CLASS(TstItemModel)
#include "tst_item_model.moc"
