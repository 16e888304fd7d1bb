/*
 * Checks how an order payload and its item lines become the form that is uploaded. JSON text is
 * parsed, read with fromJson, written again with toJson, and the result is compared as compact
 * text. A model::TypeError turns into the text "TypeError", so one table column can hold either a
 * result or a failure. Expected JSON goes through canonical() first, which makes spacing in a row
 * irrelevant while key order still counts. Orders and lines treat empty and null extras
 * differently, and the two tables pin that difference.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/offline_sync/offline_sync_order_model.h"

#include <QTest>

using namespace model;
using records1::canonical;
using records1::J;
using records1::keysOf;
using records1::outcome;

namespace {

// Parsing happens inside the lambda, so a row with malformed JSON shows up as an "OTHER: ..."
// mismatch instead of an exception leaving the test function.
QString upload(const QString& payload) {
    return outcome([&] { return OfflineSyncOrderModel::fromJson(J(payload)).toJson(); });
}

// Reads a line without an order around it, so a row states just the line's own rules.
QString uploadLine(const QString& line) {
    return outcome([&] { return OfflineSyncOrderItemModel::fromJson(J(line)).toJson(); });
}

} // namespace

// Qt Test runs the private slots as tests, and calls a slot named x_data first to fill the table
// that x fetches from. The pairs must keep matching names, and the column names must match the
// QFETCH variables.
class TstRecords1UploadForm : public QObject {
    Q_OBJECT

private slots:
    void order_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected"); // the upload form, or "TypeError"

        // The items list is written even when the payload has none.
        QTest::newRow("only the order id") << R"({"local_order_id":"u1"})"
                                           << R"({"local_order_id":"u1","items":[]})";
        // An empty value is left out under a key the form names (table_number) but kept under one
        // it doesn't (queued_reason), and such extras follow items.
        QTest::newRow("empty named key left out, empty extra kept")
            << R"({"table_number":"","queued_reason":"","local_order_id":"u1"})"
            << R"({"local_order_id":"u1","items":[],"queued_reason":""})";
        // Named values are written as text: 3.0 gives "3.0", true gives "true" and 12 gives "12",
        // while the null voucher_name disappears. The output follows the form's order, so tax
        // moves from first to last before items.
        QTest::newRow("named values as text")
            << R"({"tax":3.0,"phone_order":true,"voucher_name":null,"sub_total":12})"
            << R"({"phone_order":"true","sub_total":"12","tax":"3.0","items":[]})";
        // A list under a named key is flattened to display text, with no quotes around inner
        // strings or keys, so it can't be parsed back as JSON.
        QTest::newRow("named value that is a list")
            << R"({"address":["1 Main St",{"unit":2}]})"
            << R"({"address":"[1 Main St, {unit: 2}]","items":[]})";
        // Null counts as an empty list, but the text "[]" in the next row is not parsed and fails
        // the read.
        QTest::newRow("items null") << R"({"items":null})"
                                    << R"({"items":[]})";
        QTest::newRow("items as text") << R"({"items":"[]"})"
                                       << "TypeError";
        // One bad element fails the whole order; it is not skipped.
        QTest::newRow("items element a number") << R"({"items":[1]})"
                                                << "TypeError";
        // Extras keep their JSON types: true stays a boolean and null is written, where a named
        // value would become text or vanish.
        QTest::newRow("extras kept as they are")
            << R"({"payment_detail":[{"code":"cash"}],"queued_order":true,"n":null})"
            << R"({"items":[],"payment_detail":[{"code":"cash"}],"queued_order":true,"n":null})";
    }
    void order() {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        // The word TypeError is not JSON, so canonical() would throw on it; it is compared as it
        // stands.
        QCOMPARE(upload(payload),
                 expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // A payload as order placement writes it: identity first in the upload, extras last.
    void uploadKeyOrder() {
        // The keys stand in a different order from the one written: pos_keys is first here and
        // sixth in the output. total_w_tax comes before items here but is an extra, so it ends up
        // after them.
        const Json payload =
            J(R"({"pos_keys":"k","merchant_id":"m","pos_user_id":"7","phone_order":"0",)"
              R"("device_id":"PC_7","device_uiid":"PC_7","device_platform":"windows",)"
              R"("code_version":"1.2","lang":"en","transaction_type":"dinein","sub_total":"10",)"
              R"("tax":"0","grand_total":"10","total_w_tax":"10","is_retail":"0",)"
              R"("local_cart_id":"cart","local_order_id":"u1","payment_detail":[{"a":1}],)"
              R"("items":[{"item_id":"5","qty":"1"}],"queued_order":true})");
        const OfflineSyncOrderModel form = OfflineSyncOrderModel::fromJson(payload);
        const Json out = form.toJson();
        // The extras at the end, from total_w_tax on, keep the order they had in the payload.
        QCOMPARE(keysOf(out), QStringList({"device_id",      "device_uiid",    "device_platform",
                                           "code_version",   "lang",           "pos_keys",
                                           "merchant_id",    "pos_user_id",    "transaction_type",
                                           "phone_order",    "sub_total",      "tax",
                                           "grand_total",    "local_order_id", "items",
                                           "total_w_tax",    "is_retail",      "local_cart_id",
                                           "payment_detail", "queued_order"}));
        QVERIFY(out.at("payment_detail").is_array());
        // A real boolean, not the text "true" that a named key would give.
        QCOMPARE(out.at("queued_order"), Json(true));
        QCOMPARE(out.at("items").size(), 1u);
        // Reading the upload form again gives the same form.
        QCOMPARE(OfflineSyncOrderModel::fromJson(out), form);
        // The stored payload is untouched by the read.
        QCOMPARE(payload.at("items").size(), 1u);
    }

    void line_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // Unlike an order, a line drops extras that are empty text or null. The number 0 is
        // neither, so it stays.
        QTest::newRow("empty values and extras left out")
            << R"({"item_id":"5","notes":"","extra":"","kept":0,"n":null})"
            << R"({"item_id":"5","kept":0})";
        QTest::newRow("require_addon same id") << R"({"item_id":"5","require_addon_4":"4"})"
                                               << R"({"item_id":"5","require_addon_4":"4"})";
        // The written key is built from the value, not from the key that was read: "9" under
        // require_addon_4 comes out as require_addon_9.
        QTest::newRow("require_addon other value") << R"({"require_addon_4":"9"})"
                                                   << R"({"require_addon_9":"9"})";
        QTest::newRow("require_addon null") << R"({"require_addon_4":null})"
                                            << "{}";
        // Both entries hold "4", so they lead to the same written key and merge into one; the
        // suffix x is lost.
        QTest::newRow("require_addon twice the same")
            << R"({"require_addon_4":"4","require_addon_x":"4"})"
            << R"({"require_addon_4":"4"})";
        // A bare text in an add-on map is wrapped, so the written entry is a list.
        QTest::newRow("single text becomes a list") << R"({"sub_item":{"4":"1|2.00|Cheese"}})"
                                                    << R"({"sub_item":{"4":["1|2.00|Cheese"]}})";
        // Null inside a list becomes the text "null", whereas a null in place of the list, as in
        // the next row, removes the entry.
        QTest::newRow("null element written as text") << R"({"addon_qty":{"4":[1,null]}})"
                                                      << R"({"addon_qty":{"4":["1","null"]}})";
        QTest::newRow("null entry leaves the map empty") << R"({"sub_item":{"4":null}})"
                                                         << "{}";
        QTest::newRow("empty map left out") << R"({"sub_item":{}})"
                                            << "{}";
        // A list has no add-on ids to serve as keys, so the whole value is dropped with a warning
        // and the read still succeeds.
        QTest::newRow("map as a list dropped") << R"({"sub_item":[["1|2|A"]]})"
                                               << "{}";
        // Fixed order whatever the input order: item_id, qty, the two maps, the require_addon
        // keys, then extras.
        QTest::newRow("key order")
            << R"({"x":"1","require_addon_4":"4","addon_qty":{"4":["1"]},"qty":2,)"
               R"("sub_item":{"4":["1|2|A"]},"item_id":"5"})"
            << R"({"item_id":"5","qty":"2","sub_item":{"4":["1|2|A"]},)"
               R"("addon_qty":{"4":["1"]},"require_addon_4":"4","x":"1"})";
    }
    void line() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // The expectation must be set before the read, and Qt Test fails the row if the warning
        // never comes, so it is limited to the row that causes one.
        if (QString(QTest::currentDataTag()) == QLatin1String("map as a list dropped"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped sub_item holding list"));
        QCOMPARE(uploadLine(line), canonical(expected));
    }

    // Stored payloads sometimes hold the add-on maps as JSON texts; the add-ons must reach the
    // back end with the order, not vanish.
    void addOnMapsStoredAsText_data() {
        QTest::addColumn<QString>("subItemText");  // the text stored under "sub_item"
        QTest::addColumn<QString>("addonQtyText"); // the text stored under "addon_qty"
        QTest::addColumn<QString>("expected");

        // Text that holds a JSON object is parsed, and gives the same line as a map stored
        // directly.
        QTest::newRow("both as text")
            << R"({"4":["1|2.00|Cheese"]})"
            << R"({"4":["2"]})"
            << R"({"item_id":"5","sub_item":{"4":["1|2.00|Cheese"]},"addon_qty":{"4":["2"]}})";
        QTest::newRow("text of a list") << "[1]"
                                        << ""
                                        << R"({"item_id":"5"})";
        // Text that can't be parsed costs the line its add-ons but doesn't throw; item_id is still
        // written.
        QTest::newRow("text that is no JSON") << "{"
                                              << ""
                                              << R"({"item_id":"5"})";
        QTest::newRow("empty text") << ""
                                    << ""
                                    << R"({"item_id":"5"})";
    }
    void addOnMapsStoredAsText() {
        QFETCH(QString, subItemText);
        QFETCH(QString, addonQtyText);
        QFETCH(QString, expected);
        // The row name decides whether a warning is expected. "text of a list" and "text that is
        // no JSON" match the prefix; "both as text" and "empty text" don't, so renaming a row can
        // change what is checked.
        if (QString(QTest::currentDataTag()).startsWith("text"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped sub_item holding text"));
        Json line = {{"item_id", "5"}};
        // Assigning a std::string stores a JSON string, so the braces inside stay unparsed until
        // fromJson sees them.
        line["sub_item"] = subItemText.toStdString();
        line["addon_qty"] = addonQtyText.toStdString();
        QCOMPARE(
            records1::outcome([&] { return OfflineSyncOrderItemModel::fromJson(line).toJson(); }),
            canonical(expected));
    }

    // The extras given to copyWith replace the old set and are not merged into it: "a" is gone and
    // just "b" remains, while item_id carries over.
    void lineCopyWithReplacesExtras() {
        const auto line = OfflineSyncOrderItemModel::fromJson(J(R"({"item_id":"5","a":1})"));
        const auto copy = line.copyWith(J(R"({"b":2})"));
        QCOMPARE(copy.itemId, line.itemId);
        QCOMPARE(copy.extras, J(R"({"b":2})"));
        QCOMPARE(copy.toJson(), J(R"({"item_id":"5","b":2})"));
    }
};

// The moc include below has to come after the class, since it defines the meta-object members that
// Q_OBJECT declares in this .cpp.
POS_TEST_CLASS(TstRecords1UploadForm)
#include "tst_local_records_upload_form.moc"
