/*
 * Checks how order records are read from JSON and written back: a full order with its header,
 * lines, totals and raw record, and the row of the order list. The sample builders give input that
 * the readers accept; a table-driven test then changes one key through withKey, reads the record,
 * and compares the field written back or checks that a TypeError was thrown. In the tables for
 * withKey, "-" takes the key out and other text is the key's new value as JSON. Expected values
 * are JSON text too, except the bare word TypeError, which is compared as it stands.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/order_data_model.h"
#include "model/orders_model.h"

#include <QTest>

using namespace model;
using records1::canonical;
using records1::J;
using records1::keysOf;
using records1::outcome;
using records1::withKey;

namespace {

// The 38 keys of an order header, the number writeOrders counts in the written form. Taking a key
// out can make the sample order unreadable, as orderReads shows with dinein_table_number.
const char* const kOrderDataKeys[] = {"order_id",
                                      "order_number",
                                      "merchant_name",
                                      "merchant_contact_phone",
                                      "merchant_address",
                                      "request_cancel",
                                      "customer_name",
                                      "date_created",
                                      "payment_type_raw",
                                      "payment_type",
                                      "trans_type",
                                      "trans_type_raw",
                                      "status",
                                      "status_raw",
                                      "estimated_time",
                                      "estimated_date_time",
                                      "car_park_enable",
                                      "number_plate",
                                      "sub_total",
                                      "total",
                                      "delivery_address",
                                      "location_lat",
                                      "location_lng",
                                      "contact_phone",
                                      "delivery_date",
                                      "delivery_time",
                                      "pre_order",
                                      "pre_order_msg",
                                      "delivery_asap",
                                      "delivery_instruction",
                                      "location_name",
                                      "order_change_raw",
                                      "order_change",
                                      "payment_gateway_ref",
                                      "dinein_number_of_guest",
                                      "dinein_special_instruction",
                                      "dinein_table_number",
                                      "opt_contact_delivery"};

// Gives each header key an empty text rather than null or a number. Empty texts are enough for a
// readable order, whereas a number such as 12 in "total" is refused.
Json sampleOrderData() {
    Json header = Json::object();
    for (const char* key : kOrderDataKeys)
        header[key] = "";
    return header;
}

// Starts from the written form of a default record, so the required keys come along without being
// listed here. A key added to the record's writer reaches this sample by itself.
Json sampleRawData() {
    // Every key of the raw record that must be a text, plus the lenient ones left out.
    Json data = Data{}.toJson();
    // With these keys gone, a plain read of the sample already depends on their being optional.
    // rawReads shows what some of them turn into, for example "0" for is_retail and "null" for
    // sub_total.
    for (const char* key :
         {"is_phone_order", "client_names", "email", "phones", "address", "is_retail", "sub_total",
          "packaging", "discounted_amount", "discount_percentage"})
        data.erase(key);
    // A default record writes json_details as a list, which the reader refuses. An empty text is
    // accepted and means no lines, so without this step the sample could not be read.
    data["json_details"] = "";
    return data;
}

// Leaves out variable_price, cooking_ref and order_notes, which the reader does without and the
// writer still puts out. Prices carry the dollar sign as the HTML reference &#36;, the same form
// the totals use.
Json sampleLine() {
    return J(R"({"name":"Soup","qty":"1","price":"&#36;5.00","discount":"",)"
             R"("price_after_discount":"&#36;5.00","item_total_price":"&#36;6.00",)"
             R"("ingredients":[],"promo_id":"","sub_item":[]})");
}

// Builds one add-on group with a single item in it. Only the category differs between groups, and
// that is what addOnGroups compares to tell them apart and to check their order.
Json group(const char* category) {
    Json g = {{"addon_category", category}, {"item", Json::array()}};
    // g["item"] is already an array, so the four pairs are appended as one object.
    g["item"].push_back(
        {{"name", "Bread"}, {"qty", "1"}, {"price", "&#36;1.00"}, {"sub_item_total", "&#36;1.00"}});
    return g;
}

// Puts the other samples together into an order that the reader accepts. orderReads spoils one
// part of it at a time, and writeOrders reads it unchanged, so it has to stay readable as a whole.
Json sampleOrder() {
    Json order = Json::object();
    order["order_data"] = sampleOrderData();
    // One category with one line, which writeOrders reaches as orderDetails[0].item[0].
    order["order_details"] = Json::array({{{"category_name", "Soups"}, {"item", {sampleLine()}}}});
    // Only two of the totals are given; the other keys are absent and get their defaults, which
    // writeOrders relies on when it expects twelve keys in the output.
    order["total_details"] = J(R"({"subtotal":"&#36;5.00","total":"&#36;6.00"})");
    order["data"] = sampleRawData();
    order["timezone"] = "Pacific/Auckland";
    return order;
}

// Gives 8 keys, while a written row has 17, so the remaining ones are read as absent. total_qty is
// a real number here because a text is refused for it.
Json sampleRow() {
    return J(R"({"order_id":"1","order_number":"A1","customer":"Ann","date_created":"today",)"
             R"("merchant_name":"M","status":"paid","total_w_tax":"&#36;10","total_qty":2})");
}

} // namespace

// Qt Test calls each private slot as a test, except that a slot ending in _data only fills the
// table for the slot it is named after. A helper placed among the private slots would therefore be
// run as a test too, which is why the helpers stand outside the class.
class TstRecords1Orders : public QObject {
    Q_OBJECT

private slots:
    // The add-on groups of an ordered line, by the kind of "sub_item".
    void addOnGroups_data() {
        QTest::addColumn<QString>("subItem"); // JSON; "-" leaves the key out
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<bool>("fails");

        // The table holds the JSON as text, so the groups are dumped and then glued between
        // brackets or braces in the rows below.
        const QString g1 = QString::fromStdString(group("Sides").dump());
        const QString g2 = QString::fromStdString(group("Sauces").dump());
        QTest::newRow("empty list") << "[]" << QStringList() << false;
        QTest::newRow("list of groups")
            << "[" + g1 + "," + g2 + "]" << QStringList({"Sides", "Sauces"}) << false;
        // The keys run 4, 2 and the expected categories follow that order, so groups come out as
        // written in the object and are not sorted by key.
        QTest::newRow("object of groups")
            << R"({"4":)" + g1 + R"(,"2":)" + g2 + "}" << QStringList({"Sides", "Sauces"}) << false;
        QTest::newRow("list with a number") << "[1]" << QStringList() << true;
        QTest::newRow("object with a text") << R"({"4":"x"})" << QStringList() << true;
        // A group must have its item list; a category alone makes the whole line unreadable.
        QTest::newRow("group without item")
            << R"([{"addon_category":"A"}])" << QStringList() << true;
        // No add-ons has to be said with an empty list or object. A missing key or a null is
        // refused.
        QTest::newRow("absent") << "-" << QStringList() << true;
        QTest::newRow("null") << "null" << QStringList() << true;
        // A JSON text holding "[]" is not unpacked here, unlike json_details of the raw record,
        // where the lines come as a text.
        QTest::newRow("text") << R"("[]")" << QStringList() << true;
    }
    // A row passes in one of two ways: the read succeeds and the categories match, or it throws
    // TypeError and the row expects that. Other exception types are not caught here, so they show
    // up as test errors.
    void addOnGroups() {
        QFETCH(QString, subItem);
        QFETCH(QStringList, categories);
        QFETCH(bool, fails);
        const Json input = withKey(sampleLine(), "sub_item", subItem);
        try {
            const OrderDetailItem line = OrderDetailItem::fromJson(input);
            // Reports a read that went through although the row expects a failure; without it such
            // a row would go on to compare categories.
            QVERIFY(!fails);
            // Has to come before the loop, which dereferences the optional.
            QVERIFY(line.subItem.has_value());
            QStringList got;
            for (const auto& g : *line.subItem)
                got << g.addonCategory;
            QCOMPARE(got, categories);
        } catch (const TypeError&) {
            QVERIFY(fails);
        }
    }

    // Shows how lenient the line's text fields are: numbers and booleans become their text, null
    // becomes an empty text. ingredients is strict and must be a list.
    void lineReads_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // The default is the text "0", not an empty text as for a null name.
        QTest::newRow("variable_price absent") << "variable_price"
                                               << "-"
                                               << R"("0")";
        QTest::newRow("variable_price 4") << "variable_price"
                                          << "4"
                                          << R"("4")";
        QTest::newRow("qty 2") << "qty"
                               << "2"
                               << R"("2")";
        // The number keeps its decimals when turned into text: 2.5 gives "2.5".
        QTest::newRow("price 2.5") << "price"
                                   << "2.5"
                                   << R"("2.5")";
        QTest::newRow("name null") << "name"
                                   << "null"
                                   << R"("")";
        QTest::newRow("order_notes true") << "order_notes"
                                          << "true"
                                          << R"("true")";
        QTest::newRow("ingredients absent") << "ingredients"
                                            << "-"
                                            << "TypeError";
        // The elements are not checked or converted: a number, a text and a null pass through in
        // the same order.
        QTest::newRow("ingredients kept") << "ingredients"
                                          << R"([1,"a",null])"
                                          << R"([1,"a",null])";
        QTest::newRow("ingredients object") << "ingredients"
                                            << "{}"
                                            << "TypeError";
    }
    // Reads the line, writes it again and picks the key from the output, so one row covers both
    // directions.
    void lineReads() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(sampleLine(), key, value);
        // outcome gives either the result as text or the name of the error. The word TypeError is
        // not JSON, so it must skip canonical, which brings the expected JSON into the form that
        // outcome returns.
        QCOMPARE(outcome([&] {
                     return OrderDetailItem::fromJson(input).toJson().at(key.toStdString());
                 }),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // Each row: the totals object given, one field read from it.
    void totals_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("field"); // key of TotalDetails::toJson
        QTest::addColumn<QString>("expected");

        // A missing tax is written as an object with two empty texts, never as null. A null tax
        // gives the same, but a plain text such as "10" is refused.
        QTest::newRow("tax absent") << "{}"
                                    << "tax"
                                    << R"({"taxable_total":"","tax_label":""})";
        QTest::newRow("tax null") << R"({"tax":null})"
                                  << "tax"
                                  << R"({"taxable_total":"","tax_label":""})";
        QTest::newRow("tax text") << R"({"tax":"10"})"
                                  << "tax"
                                  << "TypeError";
        // The plain total falls back to "0.0" without a currency sign, while the escaped one falls
        // back to "&#36;0.0". The two defaults are therefore not the decoded and raw forms of one
        // text.
        QTest::newRow("total absent") << "{}"
                                      << "total"
                                      << R"("0.0")";
        QTest::newRow("escaped total absent") << "{}"
                                              << "escaped_total"
                                              << R"("&#36;0.0")";
        // One input key feeds two output fields. From "&#163;12.00", total gets the decoded
        // "£12.00", as 163 is the code of the pound sign, and escaped_total keeps the reference as
        // received.
        QTest::newRow("pound decoded") << R"({"total":"&#163;12.00"})"
                                       << "total"
                                       << R"("£12.00")";
        QTest::newRow("pound kept raw") << R"({"total":"&#163;12.00"})"
                                        << "escaped_total"
                                        << R"("&#163;12.00")";
        // Named references are decoded as well as numeric ones: "&euro;3" becomes "€3".
        QTest::newRow("named reference") << R"({"subtotal":"&euro;3"})"
                                         << "subtotal"
                                         << R"("€3")";
        // Absent and null mean different things here: without the key the charge is an empty text,
        // with a null it is "0.0".
        QTest::newRow("delivery absent") << "{}"
                                         << "delivery_charges"
                                         << R"("")";
        QTest::newRow("delivery null") << R"({"delivery_charges":null})"
                                       << "delivery_charges"
                                       << R"("0.0")";
        // The same split applies to the escaped field: a null gives "&#36;0.0" and a missing key
        // gives an empty text.
        QTest::newRow("points null raw") << R"({"pts_redeem_amt":null})"
                                         << "escaped_pts_redeem_amt"
                                         << R"("&#36;0.0")";
        QTest::newRow("points absent raw") << "{}"
                                           << "escaped_pts_redeem_amt"
                                           << R"("")";
        QTest::newRow("packaging null") << R"({"packaging_charge":null})"
                                        << "packaging_charge"
                                        << R"("0.0")";
        QTest::newRow("apply_food_tax null") << R"({"apply_food_tax":null})"
                                             << "apply_food_tax"
                                             << R"("0.0")";
        // Totals must be texts. The number 12 is refused, although a line's price accepts a
        // number.
        QTest::newRow("total number") << R"({"total":12})"
                                      << "total"
                                      << "TypeError";
    }
    void totals() {
        QFETCH(QString, input);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Parsed outside the lambda, so a mistake in the row's JSON cannot be counted as a
        // TypeError from the reader.
        const Json in = J(input);
        QCOMPARE(
            outcome([&] { return TotalDetails::fromJson(in).toJson().at(field.toStdString()); }),
            expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    void orderReads_data() {
        QTest::addColumn<QString>("path"); // key of the order, or "order_data.<key>"
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fails");

        // The control row: it swaps one valid timezone for another, which shows that the sample
        // order reads without error and that the failures below come from the changed key.
        QTest::newRow("complete") << "timezone"
                                  << R"("UTC")" << false;
        QTest::newRow("timezone null") << "timezone"
                                       << "null" << true;
        QTest::newRow("order_data null") << "order_data"
                                         << "null" << true;
        QTest::newRow("order_details object") << "order_details"
                                              << "{}" << true;
        // The dot selects a key one level down, here in the header; "data.cc_id" below does the
        // same in the raw record.
        QTest::newRow("header key absent") << "order_data.dinein_table_number"
                                           << "-" << true;
        QTest::newRow("header key number") << "order_data.total"
                                           << "12" << true;
        QTest::newRow("raw key absent") << "data.cc_id"
                                        << "-" << true;
    }
    void orderReads() {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(bool, fails);
        Json order = sampleOrder();
        const QStringList parts = path.split('.');
        // With "order_data.total" the parts are "order_data" and "total": the inner object is
        // changed and put back into the order. A path without a dot, such as "timezone", changes
        // the order itself. Only one level of nesting is handled.
        if (parts.size() == 2)
            order[parts[0].toStdString()] = withKey(order[parts[0].toStdString()], parts[1], value);
        else
            order = withKey(order, path, value);
        // Compares just whether a TypeError came out, not the order that was read. Writing is part
        // of the lambda, so an order that reads but fails to write with that error would count as
        // failing too.
        QCOMPARE(outcome([&] { return OrderDataModel::fromJson(order).toJson(); }) ==
                     QLatin1String("TypeError"),
                 fails);
    }

    // An empty order still writes its five keys in a fixed order. Its missing header is written as
    // null, which the reader refuses, so this output cannot be read back as an order.
    void emptyOrderWritesDefaults() {
        const Json out = OrderDataModel{}.toJson();
        QCOMPARE(keysOf(out),
                 QStringList({"order_data", "order_details", "total_details", "data", "timezone"}));
        QVERIFY(out.at("order_data").is_null());
        QCOMPARE(out.at("order_details"), Json::array());
        QVERIFY(out.at("total_details").is_null());
        // The raw record is never null: an order without one writes the record's own defaults.
        QCOMPARE(out.at("data"), Data{}.toJson());
        QCOMPARE(out.at("timezone"), Json(""));
    }

    // QStringList compares element by element, so these checks fix the order of the keys as well
    // as their names. The optional parts are dereferenced without a check because sampleOrder
    // supplies them.
    void writeOrders() {
        const OrderDataModel order = OrderDataModel::fromJson(sampleOrder());
        QCOMPARE(keysOf(order.orderData->toJson()).size(), 38);
        QCOMPARE(keysOf(order.orderData->toJson()).last(), QStringLiteral("opt_contact_delivery"));
        // The escaped amounts are written as keys of their own beside the decoded ones, although
        // the sample gives only subtotal and total.
        QCOMPARE(
            keysOf(order.totalDetails->toJson()),
            QStringList({"apply_food_tax", "subtotal", "total", "escaped_subtotal", "escaped_total",
                         "escaped_less_voucher", "escaped_pts_redeem_amt", "less_voucher",
                         "delivery_charges", "packaging_charge", "tax", "pts_redeem_amt"}));
        // The sample line has 9 keys and 12 are expected: the three optional ones it leaves out
        // appear in their fixed places, between item_total_price and ingredients.
        QCOMPARE(keysOf(order.orderDetails[0].item[0].toJson()),
                 QStringList({"name", "qty", "price", "discount", "price_after_discount",
                              "item_total_price", "variable_price", "cooking_ref", "order_notes",
                              "ingredients", "promo_id", "sub_item"}));
    }

    // ---- the raw order record

    void jsonDetails_data() {
        QTest::addColumn<QString>("details"); // the JSON value of "json_details"
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("fails");

        // The item ids A and B are what the test compares, so they show both which lines were read
        // and in what order.
        const QString a = R"({"category_id":"c","item_id":"A","price":"1"})";
        const QString b = R"({"category_id":"c","item_id":"B","price":"2"})";
        // Wraps JSON in a JSON text, because json_details holds its lines as a text that is itself
        // JSON. For example [] becomes "[]" with the quotes, and quotes inside a line are escaped
        // by dump.
        auto text = [](const QString& json) {
            return QString::fromStdString(Json(json.toStdString()).dump());
        };
        QTest::newRow("empty text") << text("") << QStringList() << false;
        QTest::newRow("empty list") << text("[]") << QStringList() << false;
        QTest::newRow("empty object") << text("{}") << QStringList() << false;
        QTest::newRow("list") << text("[" + a + "," + b + "]") << QStringList({"A", "B"}) << false;
        // Key 9 stands before key 1 and the lines are expected as B, A, so the order in the text
        // counts and the keys are not sorted.
        QTest::newRow("object, in order")
            << text(R"({"9":)" + b + R"(,"1":)" + a + "}") << QStringList({"B", "A"}) << false;
        // One wrong element makes the whole record unreadable; the good line after it is not kept.
        QTest::newRow("first element a number") << text("[1," + a + "]") << QStringList() << true;
        // The text "null" is refused, although an empty text is read as no lines.
        QTest::newRow("JSON null") << text("null") << QStringList() << true;
        QTest::newRow("not JSON") << text("[{") << QStringList() << true;
        // This line has no category_id and no price. The failure is not limited to the line but
        // ends the read of the record.
        QTest::newRow("a bad line") << text(R"([{"item_id":"A"}])") << QStringList() << true;
        // The lines given directly, without the wrapping text, are refused even though each line
        // is valid.
        QTest::newRow("a list, not a text") << "[" + a + "]" << QStringList() << true;
        QTest::newRow("absent") << "-" << QStringList() << true;
    }
    // Works like addOnGroups, with the item ids in itemsDetailsList as the value compared.
    void jsonDetails() {
        QFETCH(QString, details);
        QFETCH(QStringList, items);
        QFETCH(bool, fails);
        const Json input = withKey(sampleRawData(), "json_details", details);
        try {
            const Data data = Data::fromJson(input);
            QVERIFY(!fails);
            QStringList got;
            for (const CartItem& line : data.itemsDetailsList)
                got << line.itemId;
            QCOMPARE(got, items);
        } catch (const TypeError&) {
            QVERIFY(fails);
        }
    }

    // Contrasts keys of the raw record that look alike but have different rules for absent, null
    // and number. A key that moves from one rule to another changes one of these rows.
    void rawReads_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("is_retail 1") << "is_retail"
                                     << R"("1")"
                                     << R"("1")";
        QTest::newRow("is_retail 0") << "is_retail"
                                     << R"("0")"
                                     << R"("0")";
        QTest::newRow("is_retail absent") << "is_retail"
                                          << "-"
                                          << R"("0")";
        // Only the text "1" sets the flag here: the number 1 is not an error but is read as "0".
        // In the list row the number 1 does set is_phone_order.
        QTest::newRow("is_retail number 1") << "is_retail"
                                            << "1"
                                            << R"("0")";
        // A missing sub_total becomes the four-letter text "null", while a missing
        // discounted_amount becomes an empty text.
        QTest::newRow("sub_total absent") << "sub_total"
                                          << "-"
                                          << R"("null")";
        QTest::newRow("sub_total 20") << "sub_total"
                                      << "20"
                                      << R"("20")";
        // The decimal point is kept, so 2.0 is written as "2.0" and not as "2".
        QTest::newRow("packaging 2.0") << "packaging"
                                       << "2.0"
                                       << R"("2.0")";
        QTest::newRow("discounted_amount 2.5") << "discounted_amount"
                                               << "2.5"
                                               << R"("2.5")";
        QTest::newRow("discounted_amount absent") << "discounted_amount"
                                                  << "-"
                                                  << R"("")";
        QTest::newRow("is_phone_order absent") << "is_phone_order"
                                               << "-"
                                               << R"("0")";
        QTest::newRow("email null") << "email"
                                    << "null"
                                    << R"("")";
        // email may be null but not a number, unlike the amounts above, which take numbers and
        // turn them into text.
        QTest::newRow("email number") << "email"
                                      << "1"
                                      << "TypeError";
        // A required key: sampleRawData contains it through the default record, and taking it out
        // ends the read.
        QTest::newRow("cc_id absent") << "cc_id"
                                      << "-"
                                      << "TypeError";
        QTest::newRow("tax number") << "tax"
                                    << "10"
                                    << "TypeError";
    }
    void rawReads() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(sampleRawData(), key, value);
        QCOMPARE(outcome([&] { return Data::fromJson(input).toJson().at(key.toStdString()); }),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // Fixes the number of keys and a few positions, counted from 0, so a key inserted, removed or
    // moved near the start shows up here.
    void rawDefaultsAndWriteOrder() {
        const Json out = Data{}.toJson();
        const QStringList keys = keysOf(out);
        QCOMPARE(keys.size(), 85);
        QCOMPARE(keys.first(), QStringLiteral("order_id"));
        QCOMPARE(keys.at(7), QStringLiteral("json_details"));
        QCOMPARE(keys.at(9), QStringLiteral("is_retail"));
        QCOMPARE(keys.last(), QStringLiteral("address"));
        QCOMPARE(out.at("json_details"), Json::array());
        QCOMPARE(out.at("is_retail"), Json("0"));
        QCOMPARE(out.at("is_phone_order"), Json("0"));
        QCOMPARE(out.at("cc_id"), Json(""));
        // The log form writes the lines as a list, which the reader refuses.
        QCOMPARE(outcome([&] { return Data::fromJson(out).toJson(); }),
                 QStringLiteral("TypeError"));
    }

    // ---- the order list row

    void listRow_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // total_qty stays a number in the output and must be a whole one in the input: 2.0 and the
        // text "2" are both refused.
        QTest::newRow("total_qty 2") << "total_qty"
                                     << "2"
                                     << "2";
        QTest::newRow("total_qty 2.0") << "total_qty"
                                       << "2.0"
                                       << "TypeError";
        QTest::newRow("total_qty text") << "total_qty"
                                        << R"("2")"
                                        << "TypeError";
        QTest::newRow("is_phone_order absent") << "is_phone_order"
                                               << "-"
                                               << R"("0")";
        // The flags of a row accept a number and are written as text, so 1 comes back as "1".
        QTest::newRow("is_phone_order 1") << "is_phone_order"
                                          << "1"
                                          << R"("1")";
        QTest::newRow("request_cancel 1") << "request_cancel"
                                          << "1"
                                          << R"("1")";
        QTest::newRow("mode null") << "mode"
                                   << "null"
                                   << R"("")";
        // customer has no default, in contrast to mode and is_phone_order.
        QTest::newRow("customer absent") << "customer"
                                         << "-"
                                         << "TypeError";
    }
    void listRow() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(sampleRow(), key, value);
        QCOMPARE(
            outcome([&] { return OrdersModel::fromJson(input).toJson().at(key.toStdString()); }),
            expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // The three flags follow from mode and payment_type_raw. A row counts as a web order unless
    // its mode is "pos" in either case, and a web order is unpaid for the codes cod, ocr and pyr.
    void listRowFlags_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("paymentCode");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("info");

        QTest::newRow("POS") << "POS"
                             << "" << false << true << true;
        // The code cod makes only web orders unpaid; an order with mode pos counts as paid
        // whatever these two rows give as code.
        QTest::newRow("pos cod") << "pos"
                                 << "cod" << false << true << true;
        QTest::newRow("web COD") << "web"
                                 << "COD" << true << false << true;
        QTest::newRow("web ocr") << "web"
                                 << "ocr" << true << false << true;
        QTest::newRow("web pyr") << "web"
                                 << "pyr" << true << false << true;
        QTest::newRow("web card") << "web"
                                  << "windcave" << true << true << true;
        // Without a code the web order counts as paid, yet it has no payment info. This is the one
        // row where info is false: the POS row has an empty code too, but its mode is enough.
        QTest::newRow("web no code") << "web"
                                     << "" << true << true << false;
        // An empty mode is treated as web, so cod makes this row unpaid.
        QTest::newRow("no mode") << ""
                                 << "cod" << true << false << true;
    }
    void listRowFlags() {
        QFETCH(QString, mode);
        QFETCH(QString, paymentCode);
        QFETCH(bool, web);
        QFETCH(bool, paid);
        QFETCH(bool, info);
        Json input = sampleRow();
        input["mode"] = mode.toStdString();
        input["payment_type_raw"] = paymentCode.toStdString();
        const OrdersModel row = OrdersModel::fromJson(input);
        QCOMPARE(row.isWebOrder(), web);
        QCOMPARE(row.isPaid(), paid);
        QCOMPARE(row.hasPaymentInfo(), info);
    }

    // Reading the written row must give an equal row. The phone flag goes in as the number 1 and
    // is written as a text, so the second read also covers the other accepted form.
    void listRowRoundTrip() {
        Json input = sampleRow();
        input["is_phone_order"] = 1;
        const OrdersModel row = OrdersModel::fromJson(input);
        QVERIFY(row.isPhone());
        QCOMPARE(keysOf(row.toJson()).size(), 17);
        QCOMPARE(OrdersModel::fromJson(row.toJson()), row);
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
POS_TEST_CLASS(TstRecords1Orders)
#include "tst_local_records_orders.moc"
