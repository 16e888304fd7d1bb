/*
 * Feeds odd JSON to a set of record types and checks how each one fails. A record name picks a
 * sample object and a read-then-write function. The test first proves that the sample reads, then
 * tries values that are not objects in place of the whole input, and last swaps one top-level key
 * at a time for each entry of kValues. A refusal has to show up as the outcome "TypeError"; an
 * outcome that starts with "OTHER" fails the run.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/cart_item_model.h"
#include "model/load_cart_details_model.h"
#include "model/offline_sync/offline_sync_order_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"
#include "model/orders_model.h"
#include "model/split_payment/split_payment_record.h"
#include "model/voucher/redeem_points_model.h"
#include "model/voucher/voucher_model.h"

#include <QTest>

#include <functional>

using namespace model;
using records1::J;

namespace {

// Hides the record's type behind std::function, so one test body can drive them all.
struct Subject {
    Json sample; // a readable input holding every key the record reads
    std::function<Json(const Json&)> readAndWrite;
};

// Writing is part of the trip, so an exception from toJson counts just like one from fromJson. T
// appears in no parameter and has to be named by the caller.
template <class T> std::function<Json(const Json&)> via() {
    return [](const Json& json) { return T::fromJson(json).toJson(); };
}

// The key is set by hand so that it is certain to be in the sample; the key loop visits only what
// the sample holds.
Json rawDataSample() {
    Json data = Data{}.toJson();
    data["json_details"] = "";
    return data;
}

Subject subject(const QString& name) {
    if (name == "CartItem")
        return {CartItem{}.toJson(), via<CartItem>()};
    if (name == "OnlineCartTotal")
        return {OnlineCartTotal{}.toJson(), via<OnlineCartTotal>()};
    if (name == "OrderTotalModel")
        return {OrderTotalModel{}.toJson(), via<OrderTotalModel>()};
    // Both nested keys are given objects here, so the untouched sample exercises the nested reads
    // too. The key loop later replaces each of them as a whole and does not reach the keys inside.
    if (name == "LoadCartDetailsModel") {
        Json details = LoadCartDetailsModel{}.toJson();
        details["checkout_stats"] = CheckoutStats{}.toJson();
        details["services"] = Services{}.toJson();
        return {details, via<LoadCartDetailsModel>()};
    }
    if (name == "OnlineCartDetails")
        return {OnlineCartDetails{}.toJson(), via<OnlineCartDetails>()};
    if (name == "OnlineCartItem")
        return {OnlineCartItem{}.toJson(), via<OnlineCartItem>()};
    if (name == "OnlineCartSubItem")
        return {OnlineCartSubItem{}.toJson(), via<OnlineCartSubItem>()};
    if (name == "VoucherModel")
        return {VoucherModel{}.toJson(), via<VoucherModel>()};
    if (name == "RedeemPointsModel")
        return {RedeemPointsModel{}.toJson(), via<RedeemPointsModel>()};
    if (name == "RedeemPointsModelOfflineCashierOnly")
        return {RedeemPointsModelOfflineCashierOnly{}.toJson(),
                via<RedeemPointsModelOfflineCashierOnly>()};
    // Assembled key by key instead of from a default record's toJson, so a new key that this
    // record reads must be added here to be tried.
    if (name == "OrderDataModel") {
        Json order = Json::object();
        order["order_data"] = OrderData{}.toJson();
        order["order_details"] = Json::array();
        order["total_details"] = Json::object();
        order["data"] = rawDataSample();
        order["timezone"] = "";
        return {order, via<OrderDataModel>()};
    }
    if (name == "OrderDetailItem")
        return {OrderDetailItem{}.toJson(), via<OrderDetailItem>()};
    if (name == "TotalDetails")
        return {TotalDetails{}.toJson(), via<TotalDetails>()};
    if (name == "Data")
        return {rawDataSample(), via<Data>()};
    if (name == "OrdersModel")
        return {OrdersModel{}.toJson(), via<OrdersModel>()};
    if (name == "SplitPaymentRecord")
        return {J(R"({"person_id":1,"person_name":"","amount":1,"payment_type":"",)"
                  R"("paid_at":"2024-01-01","items":{"1":1}})"),
                via<SplitPaymentRecord>()};
    if (name == "OfflineSyncOrderModel")
        return {J(R"({"device_id":"d","tax":"0","items":[{"item_id":"1"}],"x":1})"),
                via<OfflineSyncOrderModel>()};
    // Reached by any name not matched above, so a new record needs its own branch before this line
    // as well as a row in the data function. Without the branch its row would silently test this
    // record instead.
    return {J(R"({"item_id":"1","sub_item":{},"addon_qty":{},"require_addon_1":"1"})"),
            via<OfflineSyncOrderItemModel>()};
}

// One value of every kind, and the awkward ones within a kind.
const QStringList kValues = {"null",      "true",   "false",
                             "0",         "-1",     "1.5",
                             "-0.0",      "1e300",  "18446744073709551615",
                             "\"\"",      "\"x\"",  "\"1\"",
                             "\"NaN\"",   "\"{}\"", "[]",
                             "[1]",       "[{}]",   "{}",
                             "{\"a\":1}", "-"};

} // namespace

// Whatever the back end or a stored file holds under any key, a record either reads it or throws
// model::TypeError; nothing else escapes, and nothing crashes.
class TstRecords1AnyValue : public QObject {
    Q_OBJECT

private slots:
    void everyKeyEveryKind_data() {
        QTest::addColumn<QString>("record");
        for (const char* name :
             {"CartItem", "OnlineCartTotal", "OrderTotalModel", "LoadCartDetailsModel",
              "OnlineCartDetails", "OnlineCartItem", "OnlineCartSubItem", "VoucherModel",
              "RedeemPointsModel", "RedeemPointsModelOfflineCashierOnly", "OrderDataModel",
              "OrderDetailItem", "TotalDetails", "Data", "OrdersModel", "SplitPaymentRecord",
              "OfflineSyncOrderModel", "OfflineSyncOrderItemModel"})
            QTest::newRow(name) << QString(name);
    }
    void everyKeyEveryKind() {
        QFETCH(QString, record);
        const Subject s = subject(record);
        // Without this check a sample that cannot be read would pass the key loop unnoticed,
        // because "TypeError" is an accepted outcome there.
        QVERIFY2(records1::outcome([&] { return s.readAndWrite(s.sample); }) != "TypeError",
                 "the sample itself must read");
        for (const QString& top : kValues) {
            // "-" stands for a missing key and is not JSON, and the two objects may be readable
            // input. The text "\"{}\"" starts with a quote, so it stays in and must be refused
            // like the other 16 values left.
            if (top == QLatin1String("-") || top.startsWith('{'))
                continue;
            const QString got = records1::outcome([&] { return s.readAndWrite(J(top)); });
            QCOMPARE(got, QStringLiteral("TypeError"));
        }
        // One key changes per round and the rest keep their sample values, so a failure points at
        // a single key. The sample is const and each input is a fresh object, so rounds do not
        // affect each other.
        for (const auto& [key, unused] : s.sample.items()) {
            for (const QString& value : kValues) {
                const Json input = records1::withKey(s.sample, QString::fromStdString(key), value);
                const QString got = records1::outcome([&] { return s.readAndWrite(input); });
                // Both a successful read and "TypeError" pass here; which of the two a key should
                // give is not checked.
                QVERIFY2(!got.startsWith(QLatin1String("OTHER")),
                         qPrintable(QString::fromStdString(key) + " = " + value + ": " + got));
            }
        }
    }
};

POS_TEST_CLASS(TstRecords1AnyValue)
#include "tst_local_records_any_value.moc"
