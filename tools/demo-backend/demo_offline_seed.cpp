/*
 * Fills the till's local database with samples of offline work: queued orders, a bill being split
 * and open carts. An order's payload is built by demoQueuedOrder on top of demoTillOrderHead and
 * saved as queued by demoStoreQueuedOrder; only then is it marked as synced or given a failed
 * attempt. Orders and carts share lineTotal, linesTotal and demoTotals, so their amounts are
 * rounded alike. The fixed order ids let callers find the seeded orders again.
 */
#include "demo_offline_seed.h"

#include "demo_backend.h"
#include "demo_json.h"
#include "demo_table_cart.h"

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "model/pending_cart/cart_header_snapshot.h"

#include <QDateTime>
#include <QString>

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

using Line = DemoTillLine;

// Only the part of the price text before the first bar is the unit price: "5.75|Regular|1" with
// quantity "2" gives 11.50. Text that is not a number counts as 0.
double lineTotal(const Line& line) {
    return cents(QString::fromLatin1(line.price).section(QLatin1Char('|'), 0, 0).toDouble() *
                 QString::fromLatin1(line.qty).toDouble());
}

// The sum is rounded again because adding doubles can drift from whole cents.
double linesTotal(const QList<Line>& lines) {
    double total = 0;
    for (const Line& line : lines)
        total += lineTotal(line);
    return cents(total);
}

} // namespace

Json demoQueuedOrder(const DemoMerchant& merchant, const QString& localId, const char* customer,
                     const QList<DemoTillLine>& lines, const QDateTime& queuedAt) {
    Json items = Json::array();
    for (const Line& line : lines)
        items.push_back(Json{{"item_id", line.itemId},
                             {"category_id", "12"},
                             {"item_name", line.name},
                             {"qty", line.qty},
                             {"price", line.price}});
    const double total = linesTotal(lines);
    Json payload = demoTillOrderHead(merchant, customer);
    // Prices include GST, so the tax is taken out of the total and not added to it: lines of 16.25
    // give tax 2.12, subtotal 14.13 and total 16.25.
    const DemoTotals sums = demoTotals(total, 0, 0, 0, 0);
    payload["sub_total"] = QString::number(sums.subtotal, 'f', 2).toStdString();
    payload["tax"] = "15";
    // Carries the GST amount. The rate is in "tax" as a percentage, which must agree with
    // kDemoTaxRate.
    payload["taxable_total"] = QString::number(sums.tax, 'f', 2).toStdString();
    payload["total_w_tax"] = payload["grand_total"] =
        QString::number(sums.total, 'f', 2).toStdString();
    payload["local_order_id"] = localId.toStdString();
    payload["items"] = std::move(items);
    payload["queued_order"] = true;
    payload["queued_reason"] = "offline";
    payload["queued_at"] = queuedAt.toString(Qt::ISODateWithMs).toStdString();
    payload["currency_sign"] = "$";
    return payload;
}

// The row's total is read from the payload's grand_total, so the two agree; a payload without it
// gives an empty total. The customer is passed separately and has to be the name used in the
// payload.
void demoStoreQueuedOrder(const QString& localId, const char* customer, const Json& payload) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = localId;
    order.orderType = QStringLiteral("pickup");
    order.orderCategory = QStringLiteral("takeaway");
    order.customer = QString::fromUtf8(customer);
    order.status = QStringLiteral("queued");
    order.totalWithTax = QString::fromStdString(payload.value("grand_total", std::string()));
    order.currencySign = QStringLiteral("$");
    order.payload = payload;
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

namespace {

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
    for (const Line& line : lines) {
        model::CartItem item;
        item.categoryId = QStringLiteral("12");
        item.itemId = QString::fromLatin1(line.itemId);
        item.itemName = QString::fromUtf8(line.name);
        item.price = QString::fromLatin1(line.price);
        item.qty = QString::fromLatin1(line.qty);
        item.totalPrice = QString::number(lineTotal(line), 'f', 2);
        item.localCartId = id;
        items.append(item);
        // Counts pieces, not lines: two flat whites and one fish dish make 3. Quantities must be
        // whole here, as toInt() gives 0 for "1.5".
        header.itemCount += QString::fromLatin1(line.qty).toInt();
    }
    // As the till keeps its own carts: what the lines come to, the GST inside it, the total.
    const DemoTotals sums = demoTotals(linesTotal(lines), 0, 0, 0, 0);
    // GST is still inside this subtotal, unlike "sub_total" in demoQueuedOrder: lines of 28.00
    // give 28.00 here, 3.65 as tax and 28.00 as grand total. Adding the tax to it would count the
    // GST twice.
    header.itemSubtotal = sums.net;
    header.taxTotal = sums.tax;
    header.grandTotal = sums.total;
    header.updatedAt = updatedAt;
    LocalDatabase::saveCartSnapshot(header, items);
}

} // namespace

namespace {
// Table 7's order as the demo back end serves it.
const QString kSplitServerCart = QStringLiteral("table-7");
} // namespace

void seedTableSplit() {
    // Started over again on each run: a session kept from an earlier seeding goes first.
    LocalDatabase::deleteSplitSessionForServerCart(kSplitServerCart);
    // The same figure goes to the session and to the payment below, so both agree on the bill.
    const double bill = DemoTableCarts().billTotal(QStringLiteral("7"));
    const model::CartHeaderSnapshot split = LocalDatabase::ensureSplitSessionHeader(
        kSplitServerCart, QStringLiteral("$"), QStringLiteral("7"), bill);
    // The session has to exist first, because the payment is saved under its local cart id. The
    // share is rounded to cents, 33.33 for a bill of 100.00, and its divisor must match the 3
    // passed below.
    LocalDatabase::saveSplitPaymentToCart(
        split.localCartId,
        Json{{"person_id", 1},
             {"person_name", "Person 1"},
             {"amount", cents(bill / 3)},
             {"payment_type", "cash"},
             {"paid_at",
              QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate).toStdString()}},
        QStringLiteral("$"), QStringLiteral("equal"), 3, QStringLiteral("7"), bill);
}

// Deletes by the same key that seedTableSplit uses, so the bill can be seeded again afterwards.
void endSeededSplitBill() {
    LocalDatabase::deleteSplitSessionForServerCart(kSplitServerCart);
}

// Must differ from the other two sample ids, which share all but the last digit, since orders are
// saved and marked by id.
QString seededSplitPaidOrderId() {
    return QStringLiteral("7b9e41d2-lunch-0003");
}

void seedSplitPaidOrder(const DemoMerchant& merchant) {
    const QDateTime now = QDateTime::currentDateTime();
    const QList<Line> lines{{"311", "Chicken schnitzel", "22.00|Regular|1", "2"},
                            {"118", "Ginger beer", "5.50|Can|2", "2"}};
    Json payload = demoQueuedOrder(merchant, seededSplitPaidOrderId(), "Hemi Walker", lines,
                                   now.addSecs(-3600));
    payload["phone_no"] = "022 555 0163";
    // Replaces the "cod" that demoTillOrderHead sets.
    payload["payment_provider"] = "cash";
    // Two guests, half each.
    const double total = linesTotal(lines);
    // The lines come to 55.00, so each half is 27.50. The cash part is the remainder and not a
    // second rounded half, so the two add up to the total even when it has an odd cent.
    const double byCard = cents(total / 2);
    payload["payment_detail"] =
        Json::array({Json{{"amount", byCard}, {"payment_type", "windcave"}},
                     Json{{"amount", cents(total - byCard)}, {"payment_type", "cash"}}});
    demoStoreQueuedOrder(seededSplitPaidOrderId(), "Hemi Walker", payload);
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
    // Without a user named cashier the id falls back to "31". Both device fields are derived from
    // whichever id was chosen.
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
    // One clock reading dates the orders and carts below, so their ages stay in step: queued 90
    // and 45 minutes ago, carts changed 5 and 25 minutes ago.
    const QDateTime now = QDateTime::currentDateTime();

    // Uploaded at the next connection: the back end's order id and number are on the row.
    const QList<Line> synced{{"101", "Flat white", "5.75|Regular|1", "2"},
                             {"305", "Blueberry muffin", "4.75|Regular|1", "1"}};
    Json syncedPayload =
        demoQueuedOrder(merchant, seededSyncedOrderId(), "Mere Paki", synced, now.addSecs(-5400));
    // Added before the order is stored, so the queued row and the synced payload both carry it.
    syncedPayload["phone_no"] = "021 555 0147";
    demoStoreQueuedOrder(seededSyncedOrderId(), "Mere Paki", syncedPayload);
    LocalDatabase::markOrderSynced(seededSyncedOrderId(), QStringLiteral("W-20418"), syncedPayload,
                                   QStringLiteral("20418"));

    // Tried once while the back office was closing the day: still waiting, with its attempt.
    const QList<Line> refused{{"214", "Chicken katsu bowl", "18.90|Regular|1", "1"},
                              {"118", "Ginger beer", "5.50|Can|2", "2"}};
    Json refusedPayload = demoQueuedOrder(merchant, seededRefusedOrderId(), "Tom Fielding", refused,
                                          now.addSecs(-2700));
    refusedPayload["phone_no"] = "027 555 0190";
    demoStoreQueuedOrder(seededRefusedOrderId(), "Tom Fielding", refusedPayload);
    // Set after the order was stored, so the error goes to the database with the recorded attempt.
    // The attempt is dated 15 minutes after the queueing (2700 - 1800 = 900 seconds).
    refusedPayload["last_error"] = "Sync is paused while the back office closes the day.";
    refusedPayload["last_error_at"] = now.addSecs(-1800).toString(Qt::ISODate).toStdString();
    LocalDatabase::recordOrderSyncAttempt(seededRefusedOrderId(), refusedPayload);

    // Table 7 splits its bill three ways; one guest has paid.
    seedTableSplit();

    // Two carts still open on the till.
    storeCart(QStringLiteral("c41f7a90-5d2e-4b61-9a3e-1f0b6c2d8e11"), QStringLiteral("Aroha"),
              QStringLiteral("5"),
              {{"101", "Flat white", "5.75|Regular|1", "2"},
               {"412", "Fish &amp; chips", "16.50|Regular|1", "1"}},
              now.addSecs(-300));
    // With no customer or table given, storeCart leaves those header fields unset. Three ginger
    // beers come to 16.50, with 2.15 GST inside.
    storeCart(QStringLiteral("2e8d3b17-a6c4-4f08-8d55-73b9e0a4c6f2"), QString(), QString(),
              {{"118", "Ginger beer", "5.50|Can|2", "3"}}, now.addSecs(-1500));
}

} // namespace demobackend
