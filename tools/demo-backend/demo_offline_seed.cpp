#include "demo_offline_seed.h"

#include "demo_backend.h"

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "model/pending_cart/cart_header_snapshot.h"

#include <QDateTime>
#include <QString>

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

struct Line {
    const char* itemId;
    const char* name;
    const char* price; // unit price, size name and size id joined by "|"
    const char* qty;
    double total;
};

Json queuedPayload(const DemoMerchant& merchant, const QString& localId, const char* customer,
                   const char* phone, const QList<Line>& lines, double total,
                   const QDateTime& queuedAt) {
    Json items = Json::array();
    double subtotal = 0;
    for (const Line& line : lines) {
        items.push_back(Json{{"item_id", line.itemId},
                             {"category_id", "12"},
                             {"item_name", line.name},
                             {"qty", line.qty},
                             {"price", line.price}});
        subtotal += line.total;
    }
    Json payload = demoTillOrderHead(merchant, customer);
    payload["phone_no"] = phone;
    payload["sub_total"] = QString::number(subtotal, 'f', 2).toStdString();
    payload["tax"] = "15";
    payload["taxable_total"] = QString::number(total - total / 1.15, 'f', 2).toStdString();
    payload["grand_total"] = QString::number(total, 'f', 2).toStdString();
    payload["local_order_id"] = localId.toStdString();
    payload["items"] = std::move(items);
    payload["queued_order"] = true;
    payload["queued_reason"] = "offline";
    payload["queued_at"] = queuedAt.toString(Qt::ISODateWithMs).toStdString();
    payload["currency_sign"] = "$";
    return payload;
}

void storeOrder(const QString& localId, const char* customer, const Json& payload, double total) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = localId;
    order.orderType = QStringLiteral("pickup");
    order.orderCategory = QStringLiteral("takeaway");
    order.customer = QString::fromUtf8(customer);
    order.status = QStringLiteral("queued");
    order.totalWithTax = QString::number(total, 'f', 2);
    order.currencySign = QStringLiteral("$");
    order.payload = payload;
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

void storeCart(const QString& id, const QString& customer, const QString& table,
               const QList<Line>& lines, const QDateTime& updatedAt) {
    model::CartHeaderSnapshot header;
    header.localCartId = id;
    header.status = QStringLiteral("active");
    header.orderType = QStringLiteral("pickup");
    header.orderCategory = QStringLiteral("dinein");
    header.currency = QStringLiteral("$");
    if (!customer.isEmpty())
        header.customerName = customer;
    if (!table.isEmpty())
        header.tableNumber = table;
    QList<model::CartItem> items;
    double subtotal = 0;
    for (const Line& line : lines) {
        model::CartItem item;
        item.categoryId = QStringLiteral("12");
        item.itemId = QString::fromLatin1(line.itemId);
        item.itemName = QString::fromUtf8(line.name);
        item.price = QString::fromLatin1(line.price);
        item.qty = QString::fromLatin1(line.qty);
        item.totalPrice = QString::number(line.total, 'f', 2);
        item.localCartId = id;
        items.append(item);
        subtotal += line.total;
        header.itemCount += QString::fromLatin1(line.qty).toInt();
    }
    header.itemSubtotal = subtotal;
    header.taxTotal = subtotal * 0.15;
    header.grandTotal = subtotal * 1.15;
    header.updatedAt = updatedAt;
    LocalDatabase::saveCartSnapshot(header, items);
}

} // namespace

namespace {
// Table 7's order as the demo back end serves it, and its bill.
const QString kSplitServerCart = QStringLiteral("table-7");
constexpr double kSplitBill = 45.54;
} // namespace

void seedTableSplit() {
    // Started over again on each run: a session kept from an earlier seeding goes first.
    LocalDatabase::deleteSplitSessionForServerCart(kSplitServerCart);
    const model::CartHeaderSnapshot split = LocalDatabase::ensureSplitSessionHeader(
        kSplitServerCart, QStringLiteral("$"), QStringLiteral("7"), kSplitBill);
    LocalDatabase::saveSplitPaymentToCart(
        split.localCartId,
        Json{{"person_id", 1},
             {"person_name", "Person 1"},
             {"amount", 15.18},
             {"payment_type", "cash"},
             {"paid_at", QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate)
                             .toStdString()}},
        QStringLiteral("$"), QStringLiteral("equal"), 3, QStringLiteral("7"), kSplitBill);
}

void endSeededSplitBill() {
    LocalDatabase::deleteSplitSessionForServerCart(kSplitServerCart);
}

QString seededSplitPaidOrderId() {
    return QStringLiteral("7b9e41d2-lunch-0003");
}

void seedSplitPaidOrder(const DemoMerchant& merchant) {
    const QDateTime now = QDateTime::currentDateTime();
    const QList<Line> lines{{"311", "Chicken schnitzel", "22.00|Regular|1", "2", 44.00},
                            {"118", "Ginger beer", "5.50|Can|2", "2", 11.00}};
    Json payload = queuedPayload(merchant, seededSplitPaidOrderId(), "Hemi Walker",
                                 "022 555 0163", lines, 63.25, now.addSecs(-3600));
    payload["payment_provider"] = "cash";
    payload["payment_detail"] = Json::array({Json{{"amount", 31.63}, {"payment_type", "windcave"}},
                                             Json{{"amount", 31.62}, {"payment_type", "cash"}}});
    storeOrder(seededSplitPaidOrderId(), "Hemi Walker", payload, 63.25);
    LocalDatabase::markOrderSynced(seededSplitPaidOrderId(), QStringLiteral("W-20421"), payload,
                                   QStringLiteral("20421"));
}

QString seededSyncedOrderId() {
    return QStringLiteral("7b9e41d2-lunch-0001");
}

QString seededRefusedOrderId() {
    return QStringLiteral("7b9e41d2-lunch-0002");
}

Json demoTillOrderHead(const DemoMerchant& merchant, const char* customer) {
    const DemoUser* cashier = merchant.userByName(QStringLiteral("cashier"));
    const std::string userId = cashier ? cashier->posUserId.toStdString() : "31";
    Json payload = Json::object();
    payload["device_id"] = "demo-till_" + userId;
    payload["device_uiid"] = "demo-till_" + userId;
    payload["device_platform"] = "windows";
    payload["code_version"] = "2.3";
    payload["lang"] = "en";
    payload["pos_keys"] = "";
    payload["merchant_id"] = merchant.merchantId.toStdString();
    payload["pos_user_id"] = userId;
    payload["transaction_type"] = "pickup";
    payload["payment_provider"] = "cod";
    payload["customer_name"] = customer;
    return payload;
}

void seedOfflineSamples(const DemoMerchant& merchant) {
    const QDateTime now = QDateTime::currentDateTime();

    // Uploaded at the next connection: the back end's order id and number are on the row.
    const QList<Line> synced{{"101", "Flat white", "5.75|Regular|1", "2", 11.50},
                             {"305", "Blueberry muffin", "4.75|Regular|1", "1", 4.75}};
    const Json syncedPayload = queuedPayload(merchant, seededSyncedOrderId(), "Mere Paki",
                                             "021 555 0147", synced, 16.25, now.addSecs(-5400));
    storeOrder(seededSyncedOrderId(), "Mere Paki", syncedPayload, 16.25);
    LocalDatabase::markOrderSynced(seededSyncedOrderId(), QStringLiteral("W-20418"), syncedPayload,
                                   QStringLiteral("20418"));

    // Tried once while the back office was closing the day: still waiting, with its attempt.
    const QList<Line> refused{{"214", "Chicken katsu bowl", "18.90|Regular|1", "1", 18.90},
                              {"118", "Ginger beer", "5.50|Can|2", "2", 11.00}};
    Json refusedPayload = queuedPayload(merchant, seededRefusedOrderId(), "Tom Fielding",
                                        "027 555 0190", refused, 29.90, now.addSecs(-2700));
    storeOrder(seededRefusedOrderId(), "Tom Fielding", refusedPayload, 29.90);
    refusedPayload["last_error"] = "Sync is paused while the back office closes the day.";
    refusedPayload["last_error_at"] = now.addSecs(-1800).toString(Qt::ISODate).toStdString();
    LocalDatabase::recordOrderSyncAttempt(seededRefusedOrderId(), refusedPayload);

    // Table 7 splits its bill three ways; one guest has paid.
    seedTableSplit();

    // Two carts still open on the till.
    storeCart(QStringLiteral("c41f7a90-5d2e-4b61-9a3e-1f0b6c2d8e11"), QStringLiteral("Aroha"),
              QStringLiteral("5"),
              {{"101", "Flat white", "5.75|Regular|1", "2", 11.50},
               {"412", "Fish &amp; chips", "16.50|Regular|1", "1", 16.50}},
              now.addSecs(-300));
    storeCart(QStringLiteral("2e8d3b17-a6c4-4f08-8d55-73b9e0a4c6f2"), QString(), QString(),
              {{"118", "Ginger beer", "5.50|Can|2", "3", 16.50}}, now.addSecs(-1500));
}

} // namespace demobackend
