/*
 * Checks which JSON values the cart, total, line and add-on records accept, and what they write
 * back under the same key. Most tests are table driven: Qt runs the slot ending in _data first,
 * then the slot of the same base name once per row. Such a row changes one key of a readable base
 * object, passes it through fromJson and toJson, and compares that key alone. A refused value
 * shows up as the text TypeError, so acceptance and refusal share one expected column. The
 * remaining tests cover defaults, key order, round trips, errors in nested records and copyWith.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/load_cart_details_model.h"
#include "model/order_total_model.h"

#include <QTest>

using namespace model;
using records1::canonical;
using records1::J;
using records1::keysOf;
using records1::outcome;
using records1::withKey;

namespace {

// Holds all 24 keys of a total, so a row that alters one key can fail only because of that key.
// The mix of types matters: subtotal is a whole number, taxable_total a real and tax a text, and
// both total records must read it as it stands.
Json fullTotal() {
    return J(R"({"subtotal":20,"taxable_total":2.5,"delivery_charges":0,"total":22.5,"tax":"10",)"
             R"("tax_label":"GST","tax_amt":"2.50","curr":"&#36;","mid":"9","discounted_amount":0,)"
             R"("merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,)"
             R"("voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
             R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,)"
             R"("pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0.5})");
}

// The write order shared by both total records. It is compared as a list, so adding, dropping or
// moving a key in either toJson fails a test. The order is not alphabetical, so the comparison
// depends on Json keeping insertion order.
const QStringList kTotalKeys = {"subtotal",
                                "taxable_total",
                                "delivery_charges",
                                "total",
                                "tax",
                                "tax_label",
                                "tax_amt",
                                "curr",
                                "mid",
                                "discounted_amount",
                                "merchant_discount_amount",
                                "merchant_packaging_charge",
                                "less_voucher",
                                "voucher_type",
                                "tips",
                                "tips_percent",
                                "cart_tip_percentage",
                                "pts_redeem_amt",
                                "voucher_value",
                                "voucher_types",
                                "calculation_method",
                                "pts_redeem_amt_orig",
                                "less_voucher_orig",
                                "service_fee"};

// The base object for the cart details tests: 37 keys with blank text plus a numeric tips.
// created_by and voucher_details are left out on purpose of the count below, since the reader
// accepts a cart without them.
Json sampleCartDetails() {
    Json d = Json::object();
    for (const char* key : {"created_id",
                            "table_number",
                            "table_name",
                            "device_platform",
                            "cart_count",
                            "street",
                            "city",
                            "state",
                            "zipcode",
                            "delivery_instruction",
                            "location_name",
                            "contact_phone",
                            "date_modified",
                            "points_earn",
                            "points_apply",
                            "points_amount",
                            "country_code",
                            "delivery_fee",
                            "min_delivery_order",
                            "delivery_lat",
                            "delivery_long",
                            "save_address",
                            "distance",
                            "distance_unit",
                            "state_id",
                            "city_id",
                            "area_id",
                            "cart_subtotal",
                            "remove_tip",
                            "merchant_id",
                            "is_phone_order",
                            "client_id",
                            "client_name",
                            "email",
                            "phones",
                            "address",
                            "order_type"})
        d[key] = "";
    // Must be a number: the "tips text" row shows that even "0" in quotes is refused, so this key
    // cannot join the loop above.
    d["tips"] = 0;
    return d;
}

// Gives only six keys of a line; the reader has to fill in the rest, such as size_id and
// is_printed. The single entry in sub_item is also the base object for addOn(), so removing it
// breaks that test too.
Json cartLine() {
    return J(R"({"item_id":"5","row_id":"r1","item_name":"Soup","qty":2,"normal_price":10,)"
             R"("sub_item":[{"addon_name":"Bread","addon_category":"Sides","addon_qty":"1",)"
             R"("addon_price":"1.00","sub_item_id":"9","subcat_id":4}]})");
}

} // namespace

// QtTest finds the private slots by name at run time. A table slot must keep the name of its test
// plus _data, and the column names and types given to addColumn must match the QFETCH lines,
// because the compiler checks neither.
class TstRecords1ServerCart : public QObject {
    Q_OBJECT

private slots:
    // The two total records side by side: same key, strict and lenient outcomes.
    void totals_data() {
        // A value of "-" stands for a missing key, as opposed to "null", which is a key present
        // with JSON null. Several fields treat the two differently, so many tables here test both.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("online"); // written back by OnlineCartTotal, or "TypeError"
        QTest::addColumn<QString>("order");  // written back by OrderTotalModel, or "TypeError"

        // A whole number is accepted for an amount and widened to a real, so 12 comes back as
        // 12.0.
        QTest::newRow("subtotal 12") << "subtotal"
                                     << "12"
                                     << "12.0"
                                     << "12.0";
        // Neither record parses text into an amount, even when the text is a proper number.
        QTest::newRow("subtotal text") << "subtotal"
                                       << R"("12.50")"
                                       << "TypeError"
                                       << "TypeError";
        // Here the two records part: the online total needs the key, while the order total reads a
        // missing amount as 0.0. The next row shows the same split for an explicit null.
        QTest::newRow("subtotal absent") << "subtotal"
                                         << "-"
                                         << "TypeError"
                                         << "0.0";
        QTest::newRow("total null") << "total"
                                    << "null"
                                    << "TypeError"
                                    << "0.0";
        // tax is kept as text, so a number is turned into its shortest form: 10 gives "10" and
        // 10.5 gives "10.5", with no decimals added to the whole number.
        QTest::newRow("tax 10") << "tax"
                                << "10"
                                << R"("10")"
                                << R"("10")";
        QTest::newRow("tax 10.5") << "tax"
                                  << "10.5"
                                  << R"("10.5")"
                                  << R"("10.5")";
        // The expected value is the four-letter text "null" in quotes, not JSON null. A missing
        // tax goes through the same conversion to text as a number does, in both records.
        QTest::newRow("tax absent") << "tax"
                                    << "-"
                                    << R"("null")"
                                    << R"("null")";
        QTest::newRow("tax_label absent") << "tax_label"
                                          << "-"
                                          << R"("Tax")"
                                          << R"("Tax")";
        // The default "Tax" covers a missing key only. With an explicit null the online total
        // fails, and the order total keeps the null instead of using the default.
        QTest::newRow("tax_label null") << "tax_label"
                                        << "null"
                                        << "TypeError"
                                        << "null";
        // Unlike tax_label, curr has no default text: a missing key fails the online total and
        // becomes null in the order total.
        QTest::newRow("curr absent") << "curr"
                                     << "-"
                                     << "TypeError"
                                     << "null";
        QTest::newRow("curr number") << "curr"
                                     << "1"
                                     << "TypeError"
                                     << "TypeError";
        // The type of the number counts, not its value: 1.0 is refused although it equals 1,
        // because the field takes integers only.
        QTest::newRow("calculation_method 1.0") << "calculation_method"
                                                << "1.0"
                                                << "TypeError"
                                                << "TypeError";
        QTest::newRow("calculation_method null") << "calculation_method"
                                                 << "null"
                                                 << "TypeError"
                                                 << "null";
    }
    void totals() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, online);
        QFETCH(QString, order);
        const Json input = withKey(fullTotal(), key, value);
        const std::string k = key.toStdString();
        // TypeError is not JSON, so it must bypass canonical(). Other expected texts go through it
        // so that they have the same form as the text outcome() returns.
        auto expect = [](const QString& e) {
            return e == QLatin1String("TypeError") ? e : canonical(e);
        };
        // The at() call sits inside the lambda and also requires that toJson writes the key at
        // all, even when its value is null.
        QCOMPARE(outcome([&] { return OnlineCartTotal::fromJson(input).toJson().at(k); }),
                 expect(online));
        QCOMPARE(outcome([&] { return OrderTotalModel::fromJson(input).toJson().at(k); }),
                 expect(order));
    }

    void emptyObjectTotals() {
        QCOMPARE(outcome([] { return OnlineCartTotal::fromJson(Json::object()).toJson(); }),
                 QStringLiteral("TypeError"));
        // Read outside outcome(), because the order total must not throw here. An empty object
        // yields 0.0 for amounts, the text "null" for tax, "Tax" for the label, and no value for
        // curr and calculationMethod.
        const OrderTotalModel total = OrderTotalModel::fromJson(Json::object());
        QVERIFY(total.subtotal == 0.0 && total.serviceFee == 0.0 && total.lessVoucherOrig == 0.0);
        QVERIFY(total.tax == QStringLiteral("null"));
        QVERIFY(total.taxLabel == QStringLiteral("Tax"));
        QVERIFY(!total.curr && !total.calculationMethod);
    }

    // The order total is stored in the saved cart's payload: its form must read back.
    void orderTotalStoredForm() {
        // A default-built total is not the same as one read from an empty object: it writes all
        // its keys as null. Reading that back turns the amounts into 0.0 and tax into the text
        // "null".
        const Json empty = OrderTotalModel{}.toJson();
        QCOMPARE(keysOf(empty), kTotalKeys);
        for (const auto& [key, value] : empty.items())
            QVERIFY2(value.is_null(), key.c_str());
        const OrderTotalModel back = OrderTotalModel::fromJson(empty);
        QVERIFY(back.subtotal == 0.0);
        QVERIFY(back.tax == QStringLiteral("null"));
        // The label stays unset here, whereas an empty object gives "Tax": the key is present with
        // null, and the default applies only when it is missing.
        QVERIFY(!back.taxLabel);

        const OrderTotalModel full = OrderTotalModel::fromJson(fullTotal());
        QCOMPARE(keysOf(full.toJson()), kTotalKeys);
        // Compares records rather than JSON text, since the first read already turns a subtotal of
        // 20 into 20.0 and the texts would differ from the input.
        QCOMPARE(OrderTotalModel::fromJson(full.toJson()), full);
        QCOMPARE(keysOf(OnlineCartTotal::fromJson(fullTotal()).toJson()), kTotalKeys);
    }

    void details_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // written back under `key`, or "TypeError"

        // points_earn accepts integers and text. Text that does not parse, blank text included,
        // counts as 0 instead of failing, while an explicit null is kept as null.
        QTest::newRow("points_earn empty") << "points_earn"
                                           << R"("")"
                                           << "0";
        QTest::newRow("points_earn text") << "points_earn"
                                          << R"("12")"
                                          << "12";
        QTest::newRow("points_earn word") << "points_earn"
                                          << R"("abc")"
                                          << "0";
        QTest::newRow("points_earn 7") << "points_earn"
                                       << "7"
                                       << "7";
        QTest::newRow("points_earn null") << "points_earn"
                                          << "null"
                                          << "null";
        // A real number is refused here, so text is treated more leniently than numbers: "abc"
        // reads as 0 but 7.5 is an error.
        QTest::newRow("points_earn 7.5") << "points_earn"
                                         << "7.5"
                                         << "TypeError";
        // available_points is looser than points_earn: it takes reals as numbers or as text and
        // drops the fraction, so both forms of 12.7 give 12.
        QTest::newRow("available_points text real") << "available_points"
                                                    << R"("12.7")"
                                                    << "12";
        QTest::newRow("available_points real") << "available_points"
                                               << "12.7"
                                               << "12";
        QTest::newRow("available_points word") << "available_points"
                                               << R"("x")"
                                               << "0";
        // A boolean is not counted as 1; like unreadable text and a missing key, it falls back to
        // 0.
        QTest::newRow("available_points true") << "available_points"
                                               << "true"
                                               << "0";
        QTest::newRow("available_points absent") << "available_points"
                                                 << "-"
                                                 << "0";
        // This row and the next hold values with no integer equivalent. Casting NaN or 1e300
        // straight to an integer is undefined in C++, so the reader has to catch them first and
        // give 0.
        QTest::newRow("available_points NaN") << "available_points"
                                              << R"("NaN")"
                                              << "0";
        QTest::newRow("available_points huge") << "available_points"
                                               << "1e300"
                                               << "0";
        // A missing list is written as an empty one, not as null. A bare text is refused rather
        // than wrapped into a list of one.
        QTest::newRow("cart_error absent") << "cart_error"
                                           << "-"
                                           << "[]";
        QTest::newRow("cart_error list") << "cart_error"
                                         << R"(["a","b"])"
                                         << R"(["a","b"])";
        QTest::newRow("cart_error text") << "cart_error"
                                         << R"("a")"
                                         << "TypeError";
        // The fallback is a fixed day, not the current date, so the result does not depend on when
        // the test runs.
        QTest::newRow("date absent") << "default_delivery_date"
                                     << "-"
                                     << R"("2025-01-01")";
        // Only the day survives: the time 18:30:00 is dropped on writing.
        QTest::newRow("date kept") << "default_delivery_date"
                                   << R"("2024-03-09 18:30:00")"
                                   << R"("2024-03-09")";
        // The fallback date is for a missing key only. Text that is present but unreadable fails
        // the read, and so does a number whose digits look like a date.
        QTest::newRow("date not a date") << "default_delivery_date"
                                         << R"("soon")"
                                         << "TypeError";
        QTest::newRow("date number") << "default_delivery_date"
                                     << "20240309"
                                     << "TypeError";
        QTest::newRow("is_apply_tax real") << "is_apply_tax"
                                           << "1.0"
                                           << "TypeError";
        QTest::newRow("cart_id number") << "cart_id"
                                        << "5"
                                        << "TypeError";
        QTest::newRow("services list") << "services"
                                       << "[]"
                                       << "TypeError";
        // This field takes JSON of any kind and hands it back unchanged, so even a list passes.
        QTest::newRow("table_name any") << "table_name"
                                        << "[1]"
                                        << "[1]";
        // A null label becomes blank text, so what is written stays a string.
        QTest::newRow("available_points_label null") << "available_points_label"
                                                     << "null"
                                                     << R"("")";
    }
    void details() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // cart_id alone is enough for a readable cart, so the other top-level keys, cart_details
        // among them, are optional.
        const Json input = withKey(J(R"({"cart_id":"77"})"), key, value);
        QCOMPARE(outcome([&] {
                     return LoadCartDetailsModel::fromJson(input).toJson().at(key.toStdString());
                 }),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // A bad nested record must not be dropped or replaced by a default: its error has to reach
    // whoever reads the outer cart.
    void nestedFailureFailsTheWhole() {
        Json details = sampleCartDetails();
        details.erase("street");
        const Json input = {{"cart_details", details}};
        try {
            // The result is ignored because only the throw matters; QFAIL is reached when the read
            // wrongly succeeds.
            LoadCartDetailsModel::fromJson(input);
            QFAIL("a cart_details without street must not read");
        } catch (const TypeError& error) {
            // The key names the full path, so the outer reader must put "cart_details." in front
            // of the inner key when the error passes through it.
            QCOMPARE(error.key(), QStringLiteral("cart_details.street"));
        }
        // A total that is present but empty also rejects the whole cart, in line with the strict
        // outcome in emptyObjectTotals.
        const Json total = {{"data", {{"total", Json::object()}}}};
        QCOMPARE(outcome([&] { return LoadCartDetailsModel::fromJson(total).toJson(); }),
                 QStringLiteral("TypeError"));
    }

    void copyWithReplacesOnlyWhatIsGiven() {
        Json input = J(R"({"cart_id":"77","points_earn":3,"pts_label_earn":"pts"})");
        // Filling in cart_details gives copyWith something to keep, and makes the dereference of
        // model.cartDetails further down valid.
        input["cart_details"] = sampleCartDetails();
        const LoadCartDetailsModel model = LoadCartDetailsModel::fromJson(input);
        LoadCartDetailsModel expected = model;
        expected.pointsEarn = 5;
        // std::nullopt means "keep the current value": the details stay and only pointsEarn goes
        // from 3 to 5. Comparing with a full expected record also catches any other field that
        // changes by mistake.
        QCOMPARE(model.copyWith(std::nullopt, 5), expected);
        QCOMPARE(model.copyWith(), model);
        OnlineCartDetails other = *model.cartDetails;
        other.clientName = "Ann";
        // The arguments are positional, with the details first and the points second, so
        // reordering the parameters breaks these calls.
        QCOMPARE(model.copyWith(other).cartDetails->clientName, QStringLiteral("Ann"));
    }

    void cartDetails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // A missing table_name reads as blank text, but the next row shows that an explicit null
        // fails. The default replaces a missing key, not a bad value.
        QTest::newRow("table_name absent") << "table_name"
                                           << "-"
                                           << R"("")";
        QTest::newRow("table_name null") << "table_name"
                                         << "null"
                                         << "TypeError";
        // Here null does get a default, and it is "pickup" rather than blank text. Email treats
        // null leniently as well, yet still refuses a number.
        QTest::newRow("order_type null") << "order_type"
                                         << "null"
                                         << R"("pickup")";
        QTest::newRow("is_phone_order absent") << "is_phone_order"
                                               << "-"
                                               << R"("0")";
        QTest::newRow("email null") << "email"
                                    << "null"
                                    << R"("")";
        QTest::newRow("email number") << "email"
                                      << "1"
                                      << "TypeError";
        QTest::newRow("tips text") << "tips"
                                   << R"("0")"
                                   << "TypeError";
        QTest::newRow("tips absent") << "tips"
                                     << "-"
                                     << "TypeError";
        QTest::newRow("street absent") << "street"
                                       << "-"
                                       << "TypeError";
        // created_by is carried through as it came, so an object survives with its structure
        // intact.
        QTest::newRow("created_by any") << "created_by"
                                        << R"({"id":1})"
                                        << R"({"id":1})";
        // A missing value is written as an explicit null; the key is not left out of the output.
        QTest::newRow("voucher_details absent") << "voucher_details"
                                                << "-"
                                                << "null";
    }
    void cartDetails() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(sampleCartDetails(), key, value);
        QCOMPARE(outcome([&] {
                     return OnlineCartDetails::fromJson(input).toJson().at(key.toStdString());
                 }),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // The sample supplies 38 keys, and created_by and voucher_details are written as well, which
    // makes 40. The sample sets tips last but it must come out at index 15, so the write order
    // cannot simply follow the input.
    void cartDetailsWritesFortyKeysInOrder() {
        const Json out = OnlineCartDetails::fromJson(sampleCartDetails()).toJson();
        const QStringList keys = keysOf(out);
        QCOMPARE(keys.size(), 40);
        QCOMPARE(keys.first(), QStringLiteral("created_by"));
        QCOMPARE(keys.at(15), QStringLiteral("tips"));
        QCOMPARE(keys.last(), QStringLiteral("order_type"));
    }

    void line_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Quantities sent as text are parsed and cut to a whole number: "2" and "2.9" both give 2,
        // and a word such as "two" gives 0.
        QTest::newRow("qty text") << "qty"
                                  << R"("2")"
                                  << "2";
        QTest::newRow("qty text real") << "qty"
                                       << R"("2.9")"
                                       << "2";
        QTest::newRow("qty word") << "qty"
                                  << R"("two")"
                                  << "0";
        QTest::newRow("qty 3") << "qty"
                               << "3"
                               << "3";
        // As a JSON number only an integer will do, so 3.0 fails although the text "2.9" passes. A
        // missing qty fails too; there is no default quantity.
        QTest::newRow("qty 3.0") << "qty"
                                 << "3.0"
                                 << "TypeError";
        QTest::newRow("qty absent") << "qty"
                                    << "-"
                                    << "TypeError";
        // This text can parse as a real but has no integer value, so it must end as 0 and never
        // reach a plain cast.
        QTest::newRow("qty Infinity") << "qty"
                                      << R"("Infinity")"
                                      << "0";
        // Unlike qty, the printed flag has a default of 0 for null; text is parsed in the same
        // manner.
        QTest::newRow("is_printed null") << "is_printed"
                                         << "null"
                                         << "0";
        QTest::newRow("is_printed text") << "is_printed"
                                         << R"("1")"
                                         << "1";
        QTest::newRow("normal_price 10") << "normal_price"
                                         << "10"
                                         << "10.0";
        // The lenient parsing of qty does not extend to prices: a price in quotes is refused,
        // while a null discounted_price reads as 0.0.
        QTest::newRow("normal_price text") << "normal_price"
                                           << R"("10")"
                                           << "TypeError";
        QTest::newRow("discounted_price null") << "discounted_price"
                                               << "null"
                                               << "0.0";
        // variable_price is kept as text, so the number 1.5 comes back quoted. Its null becomes
        // blank text, not the text "null" that a missing tax produces.
        QTest::newRow("variable_price 1.5") << "variable_price"
                                            << "1.5"
                                            << R"("1.5")";
        QTest::newRow("variable_price null") << "variable_price"
                                             << "null"
                                             << R"("")";
        QTest::newRow("size_id text") << "size_id"
                                      << R"("4")"
                                      << "TypeError";
        QTest::newRow("item_name number") << "item_name"
                                          << "4"
                                          << "TypeError";
        QTest::newRow("promo_id any") << "promo_id"
                                      << "12"
                                      << "12";
        // null counts as a line without add-ons and is written as an empty list, but an empty
        // object is the wrong type and fails.
        QTest::newRow("sub_item null") << "sub_item"
                                       << "null"
                                       << "[]";
        QTest::newRow("sub_item object") << "sub_item"
                                         << "{}"
                                         << "TypeError";
        // One bad element fails the whole line; it is not skipped.
        QTest::newRow("sub_item element text") << "sub_item"
                                               << R"(["x"])"
                                               << "TypeError";
    }
    void line() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(cartLine(), key, value);
        QCOMPARE(
            outcome([&] { return OnlineCartItem::fromJson(input).toJson().at(key.toStdString()); }),
            expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    void addOn_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Both booleans stand for no price and give the text "0.0"; true does not become 1.
        QTest::newRow("price false") << "addon_price"
                                     << "false"
                                     << R"("0.0")";
        QTest::newRow("price true") << "addon_price"
                                    << "true"
                                    << R"("0.0")";
        // A numeric price is refused even though booleans pass, because the field otherwise
        // expects text such as "1.00".
        QTest::newRow("price 2.5") << "addon_price"
                                   << "2.5"
                                   << "TypeError";
        QTest::newRow("subcat_id text") << "subcat_id"
                                        << R"("4")"
                                        << "TypeError";
        QTest::newRow("addon_qty absent") << "addon_qty"
                                          << "-"
                                          << "TypeError";
    }
    void addOn() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json input = withKey(cartLine().at("sub_item").at(0), key, value);
        QCOMPARE(outcome([&] {
                     return OnlineCartSubItem::fromJson(input).toJson().at(key.toStdString());
                 }),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // Six keys go in and 22 come out, so this also proves that defaults are written and not left
    // out.
    void lineWriteOrder() {
        const Json out = OnlineCartItem::fromJson(cartLine()).toJson();
        QCOMPARE(keysOf(out), QStringList({"item_id",
                                           "row_id",
                                           "item_name",
                                           "size_words",
                                           "size_id",
                                           "qty",
                                           "is_printed",
                                           "is_printed_already",
                                           "variable_price",
                                           "normal_price",
                                           "discounted_price",
                                           "discount",
                                           "promo_id",
                                           "order_notes",
                                           "cooking_ref",
                                           "ingredients",
                                           "non_taxable",
                                           "category_id",
                                           "category_name",
                                           "size_name_trans",
                                           "cooking_name_trans",
                                           "sub_item"}));
        QCOMPARE(keysOf(out.at("sub_item").at(0)),
                 QStringList({"addon_name", "addon_category", "addon_qty", "addon_price",
                              "sub_item_id", "subcat_id"}));
    }
};

// A Q_OBJECT class defined in a .cpp file needs the .moc include below; without it the class's
// meta-object code is not compiled and linking fails.
POS_TEST_CLASS(TstRecords1ServerCart)
#include "tst_local_records_server_cart.moc"
