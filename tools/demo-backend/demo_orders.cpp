/*
 * Answers the till's payment and order placement calls, turning what was sent into an Order that
 * the day's list can show. Lines come from the JSON body, the form or the kept cart, newOrder
 * numbers them and adds the customer and payment fields, and placedAnswer returns the full
 * details. The order counter, the orders known by local id and the pending refusal are static, so
 * they last for the whole run and are shared by all calls.
 */
#include "demo_orders.h"

#include "demo_checkout.h"

#include "demo_json.h"
#include "demo_printing.h"
#include "http_wire.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <utility>

namespace demobackend {

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// The first pair with the key wins. A missing key and an empty value both come out as empty text,
// so callers cannot tell them apart.
QString valueOf(const Pairs& pairs, const QString& key) {
    for (const auto& [k, v] : pairs) {
        if (k == key)
            return v;
    }
    return QString();
}

// Builds only the body; the caller picks the HTTP status, which is how "/payNow" can answer 503.
Json answer(int code, const QString& msg, Json details = nullptr) {
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = msg.toStdString();
    body["details"] = std::move(details);
    return body;
}

using Order = DemoOnlineOrders::Order;
using Line = DemoOnlineOrders::Line;

// Orders made by this run of the back end, by the till's local order id.
QHash<QString, Order>& ordersByLocalId() {
    // Filled by "/payNow_pos" alone. The copies here stay as they were placed, since status
    // changes are made on the day's own list.
    static QHash<QString, Order> orders;
    return orders;
}

// Handed out by reference so that newOrder can draw a number and demoUploadedOrder can give it
// back. Starting at 1001 makes the first id 51001, clear of the sample day's 505xx and the
// arrivals' 506xx.
int& nextOrderNumber() {
    static int next = 1001;
    return next;
}

// The same field may come as text or as a number, so 2 and "2" both read as "2". Null, booleans,
// arrays and objects become empty text, which the callers treat as not given.
QString textOf(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number())
        return QString::number(value.get<double>());
    return QString();
}

// The menu's name of an item; its id when the menu does not know it.
QString menuName(const DemoCatalogue* catalogue, const QString& itemId, const QString& type) {
    // Without a catalogue, or with an item it does not know, the line still gets a name, namely
    // the id.
    const std::optional<Json> details =
        catalogue ? catalogue->detailsOf(itemId, type) : std::nullopt;
    if (details && details->contains("item_name"))
        return textOf((*details)["item_name"]);
    return itemId;
}

// The lines the till sent ("items" of "/payNow_pos", or the one line of "/addtoOrder"): the
// price is a unit's before the line's discount, which is the whole line's; add-ons are
// "id|price|name" entries by group with their quantities beside them.
QList<Line> tillLines(const Json& items, const DemoCatalogue* catalogue, const QString& type) {
    QList<Line> lines;
    for (const Json& item : items) {
        if (!item.is_object())
            continue;
        Line l;
        l.itemId = textOf(item.value("item_id", Json()));
        l.name = menuName(catalogue, l.itemId, type);
        l.qty = textOf(item.value("qty", Json()));
        // A line without a quantity is sold once; left empty it would count as 0 and cost nothing.
        if (l.qty.isEmpty())
            l.qty = QStringLiteral("1");
        const QStringList price = textOf(item.value("price", Json())).split(QLatin1Char('|'));
        // A line discount is spread over the quantity sold, a weighed half included.
        const double typed = l.qty.toDouble();
        // Guards the division below: a quantity that is zero, negative or unreadable divides the
        // discount by 1.
        const double qty = typed > 0 ? typed : 1.0;
        // Two at 18.00 with 3.00 off become 18.00 - 3.00 / 2 = 16.50 each, 33.00 in all. Half of a
        // 20.00 item with 2.00 off becomes 20.00 - 2.00 / 0.5 = 16.00, so the half costs 8.00.
        l.unitPrice =
            cents(price.value(0).toDouble() - demoNumber(item.value("discount", Json())) / qty);
        l.size = price.value(1);
        l.notes = textOf(item.value("notes", Json()));
        l.cookingRef = textOf(item.value("cooking_ref", Json()));
        const Json groups = item.value("sub_item", Json::object());
        const Json quantities = item.value("addon_qty", Json::object());
        if (groups.is_object())
            for (const auto& [group, entries] : groups.items()) {
                if (!entries.is_array())
                    continue;
                // Quantities are matched by group name first and by position within the group
                // after that, so i has to advance with every entry.
                const Json groupQty =
                    quantities.is_object() ? quantities.value(group, Json()) : Json();
                std::size_t i = 0;
                for (const Json& entry : entries) {
                    const QStringList parts = textOf(entry).split(QLatin1Char('|'));
                    // From "911|1.50|Olives" the name is the third part and the price the second.
                    // A part that is missing reads as empty, so its price is 0.
                    l.addons.append({parts.value(2), parts.value(1).toDouble()});
                    // An add-on without its quantity is one of it, as the till reads it.
                    const QString qtyText = groupQty.is_array() && i < groupQty.size()
                                                ? textOf(groupQty.at(i))
                                                : QString();
                    // An entry is added for every add-on, because a missing one would make the
                    // pricing fall back to the line's quantity: two burgers at 18.00 with one 2.00
                    // add-on are 38.00, not 40.00.
                    l.addonQty.append(qtyText.isEmpty() ? QStringLiteral("1") : qtyText);
                    ++i;
                }
            }
        lines.append(l);
    }
    return lines;
}

// The lines of a cart the back end keeps ("/loadCart"'s "item"), as it charges them.
QList<Line> keptLines(const Json& items) {
    QList<Line> lines;
    for (const Json& item : items) {
        if (!item.is_object())
            continue;
        Line l;
        l.itemId = textOf(item.value("item_id", Json()));
        l.name = textOf(item.value("item_name", Json()));
        l.qty = textOf(item.value("qty", Json()));
        // The kept price already has the discount taken off, so nothing is subtracted here, unlike
        // in tillLines.
        l.unitPrice = demoNumber(item.value("discounted_price", Json()));
        l.size = textOf(item.value("size_words", Json()));
        l.notes = textOf(item.value("order_notes", Json()));
        l.cookingRef = textOf(item.value("cooking_ref", Json()));
        for (const Json& addon : item.value("sub_item", Json::array())) {
            l.addons.append({textOf(addon.value("addon_name", Json())),
                             demoNumber(addon.value("addon_price", Json()))});
            l.addonQty.append(textOf(addon.value("addon_qty", Json())));
        }
        lines.append(l);
    }
    return lines;
}

// An empty value counts as missing, so the fallback also applies when the till sends the key with
// nothing in it.
QString valueOr(const Pairs& pairs, const QString& key, const QString& fallback) {
    const QString value = valueOf(pairs, key);
    return value.isEmpty() ? fallback : value;
}

// A new order numbered after the others, with what the placement says of it: its lines, type,
// payment, customer (none for a guest), voucher, points, discount and delivery fee.
Order newOrder(const Pairs& query, QList<Line> lines) {
    // Every call uses up a number, also when the caller replaces it afterwards. Number 1001
    // becomes order "1001" with id "51001".
    const int number = nextOrderNumber()++;
    Order o;
    o.id = QString::number(50000 + number);
    o.number = QString::number(number);
    o.customer = valueOf(query, QStringLiteral("customer_name"));
    o.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    o.status = QStringLiteral("pending");
    o.web = false;
    o.transType = valueOf(query, QStringLiteral("transaction_type"));
    o.phone = valueOf(query, QStringLiteral("phone_order")) == QLatin1String("1");
    o.payment = valueOf(query, QStringLiteral("payment_provider"));
    o.lines = std::move(lines);
    o.voucherCode = valueOf(query, QStringLiteral("voucher_name"));
    o.voucherAmount = valueOf(query, QStringLiteral("voucher_amount")).toDouble();
    // The type is set only when there is an amount, since voucherOf treats an empty type as no
    // voucher. "fixed" does not end in "%", so the amount is taken as it stands.
    if (o.voucherAmount > 0)
        o.voucherType = valueOr(query, QStringLiteral("voucher_type"), QStringLiteral("fixed"));
    o.pointsDiscount = valueOf(query, QStringLiteral("points_amount"));
    o.discountedAmount = valueOf(query, QStringLiteral("discounted_amount"));
    o.discountPercentage = valueOf(query, QStringLiteral("discount_percentage"));
    // Set even when the till sent no charge, which then reads as 0. The order therefore does not
    // pick up the standard delivery fee in the totals.
    o.deliveryCharge = valueOf(query, QStringLiteral("delivery_charge")).toDouble();
    o.phones = valueOr(query, QStringLiteral("phone_no"), valueOf(query, QStringLiteral("phone")));
    o.address = valueOf(query, QStringLiteral("address"));
    return o;
}

Json placedAnswer(const Order& order) {
    return answer(1, QStringLiteral("Order placed successfully!"),
                  Json{{"order_id", order.id.toStdString()},
                       {"order_number", order.number.toStdString()},
                       {"order_detail", demoOrderDetail(order)}});
}

} // namespace

DemoOnlineOrders::Order demoUploadedOrder(const Json& payload, const QString& id,
                                          const QString& number, const DemoCatalogue* catalogue) {
    // Flattens the payload's plain values into the pairs newOrder reads, so an upload and a live
    // placement go through the same code. Arrays and objects are left out, and the lines are taken
    // from "items" separately. A payload that is not an object gives an order without lines.
    Pairs fields;
    if (payload.is_object())
        for (const auto& [key, value] : payload.items())
            if (!value.is_structured())
                fields.append({QString::fromStdString(key), textOf(value)});
    const Json items = payload.is_object() ? payload.value("items", Json::array()) : Json::array();
    Order o = newOrder(fields, tillLines(items.is_array() ? items : Json::array(), catalogue,
                                         valueOf(fields, QStringLiteral("transaction_type"))));
    // The number drawn for it stays free: the upload numbered it.
    --nextOrderNumber();
    // The caller's id and number replace the drawn ones. The order is only built here, so adding
    // it to the day is left to the caller.
    o.id = id;
    o.number = number;
    return o;
}

Json demoOrderDetail(const DemoOnlineOrders::Order& order) {
    // Only the header's date is changed, and to the present moment, not the order's own time;
    // "data" keeps the usual stamp. The English locale is fixed so that month names do not follow
    // the machine's language.
    Json record = demoOrderRecord(order);
    // Dated as the till's receipts date an order.
    const QString now =
        QLocale(QLocale::English).toString(QDateTime::currentDateTime(), "MMM d,yyyy h:mm AP");
    record["order_data"]["date_created"] = now.toStdString();
    return record;
}

namespace {

// A one-time switch: refuseNextPayNow sets it and the next "/payNow" that gets past the key check
// clears it. Setting it twice still refuses just one call.
bool& payNowRefusal() {
    static bool refuse = false;
    return refuse;
}

// The shares of a split bill that a placement carries, one log line each.
void logSplitShares(const QString& apiPath, const std::string& detailText) {
    // The shares arrive as JSON text inside a field. Parsing without exceptions turns broken text
    // into a value that is not an array, so it is passed over and the placement goes on.
    const Json detail = Json::parse(detailText, nullptr, false);
    if (!detail.is_array())
        return;
    int position = 0;
    for (const Json& entry : detail) {
        if (!entry.is_object())
            continue;
        const Json amount = entry.value("amount", Json());
        const Json code = entry.value("payment_type", Json());
        qInfo().noquote() << QStringLiteral("[demo orders]") << apiPath
                          << QStringLiteral("payment_detail share %1:").arg(++position)
                          << QString::fromStdString(code.is_string() ? code.get<std::string>()
                                                                     : code.dump())
                          << QString::fromStdString(amount.dump());
    }
}

} // namespace

void refuseNextPayNow() {
    payNowRefusal() = true;
}

std::optional<DemoAnswer> answerOrders(const DemoMerchant& merchant, const QString& apiPath,
                                       const Pairs& query, const QByteArray& body,
                                       const QString& logoHost, const DemoCatalogue* catalogue,
                                       const Json& keptCartLines, DemoOnlineOrders* day) {
    // The paths answered here. Any other gives no answer, before anything is logged or checked, so
    // the caller can try elsewhere.
    static const QStringList paths{QStringLiteral("/loadPaymentListOption"),
                                   QStringLiteral("/payNow_pos"), QStringLiteral("/payNow"),
                                   QStringLiteral("/addtoOrder"),
                                   QStringLiteral("/EmailOrderReceipt")};
    if (!paths.contains(apiPath))
        return std::nullopt;
    QStringList keys;
    for (const auto& [k, v] : query)
        keys << k;
    // Only "/addtoOrder" sends its line as a form; "/payNow_pos" has a JSON body and is parsed
    // further down. The log below names the keys and leaves out their values.
    const Pairs form = apiPath == QLatin1String("/addtoOrder") ? decodeFormPairs(body) : Pairs();
    QStringList formKeys;
    for (const auto& [k, v] : form)
        formKeys << k;
    qInfo().noquote() << QStringLiteral("[demo orders]") << apiPath << QStringLiteral("keys:")
                      << keys.join(QLatin1Char(','))
                      << (formKeys.isEmpty() ? QString()
                                             : QStringLiteral("form: ") + formKeys.join(','));

    const DemoUser* user = merchant.userByPosKey(valueOf(query, QStringLiteral("pos_keys")));
    if (!user || valueOf(query, QStringLiteral("merchant_id")) != merchant.merchantId)
        return DemoAnswer{200, answer(2, QStringLiteral("Invalid POS key"))};

    if (apiPath == QLatin1String("/loadPaymentListOption")) {
        const Json data = demoPaymentMethods(logoHost);
        return DemoAnswer{200, answer(1, QStringLiteral("ok"), Json{{"data", data}})};
    }
    if (apiPath == QLatin1String("/EmailOrderReceipt")) {
        // The address only has to contain an "@", and the answer does not depend on the order.
        if (!valueOf(query, QStringLiteral("email")).contains(QLatin1Char('@')))
            return DemoAnswer{200, answer(2, QStringLiteral("Invalid e-mail address"))};
        return DemoAnswer{200, answer(1, QStringLiteral("Receipt sent"))};
    }
    const QString payment = valueOf(query, QStringLiteral("payment_provider"));
    const QString type = valueOf(query, QStringLiteral("transaction_type"));
    if (apiPath == QLatin1String("/payNow_pos")) {
        const Json parsed = Json::parse(body.toStdString(), nullptr, false);
        // The checks run in this order because each relies on the one before: "items" may be read
        // from a constant object only once it is known to exist. Text that is not JSON fails the
        // first check and gets the same answer as an empty cart.
        if (!parsed.is_object() || !parsed.contains("items") || !parsed["items"].is_array() ||
            parsed["items"].empty())
            return DemoAnswer{200, answer(2, QStringLiteral("Your cart is empty"))};
        if (parsed.contains("payment_detail") && parsed["payment_detail"].is_string())
            logSplitShares(apiPath, parsed["payment_detail"].get<std::string>());
        const QString localId = valueOf(query, QStringLiteral("local_order_id"));
        auto& orders = ordersByLocalId();
        // A placement sent again with the same local id gets the order made the first time, with
        // its number, and the new body's lines are ignored. The day is told only about a new
        // order, since recording it again would put its status back to "pending".
        if (!orders.contains(localId)) {
            orders.insert(localId, newOrder(query, tillLines(parsed["items"], catalogue, type)));
            if (day)
                day->recordPlaced(orders.value(localId));
        }
        return DemoAnswer{200, placedAnswer(orders.value(localId))};
    }
    if (apiPath == QLatin1String("/payNow")) {
        // Reading the switch also clears it, so a second try goes through. It comes before the
        // order is made, so the refused call uses up no number and leaves nothing in the day.
        if (std::exchange(payNowRefusal(), false))
            return DemoAnswer{503, answer(503, QStringLiteral("The server is busy. Please try "
                                                              "again."))};
        if (payment.isEmpty())
            return DemoAnswer{200, answer(2, QStringLiteral("Please select a payment method"))};
        if (const QString detail = valueOf(query, QStringLiteral("payment_detail"));
            !detail.isEmpty())
            logSplitShares(apiPath, detail.toStdString());
        // The lines are those of the cart kept by the back end, not of the request. There is no
        // local id to recognise a repeat by, so each accepted call makes a new order.
        const Order made = newOrder(query, keptLines(keptCartLines));
        if (day)
            day->recordPlaced(made);
        return DemoAnswer{200, placedAnswer(made)};
    }
    // "/addtoOrder": one line, priced from its descriptor.
    const QString price = valueOf(form, QStringLiteral("price")).section(QLatin1Char('|'), 0, 0);
    // The price is the part before the first "|", so a descriptor that starts with "|" has none
    // and is refused like a missing item id.
    if (valueOf(form, QStringLiteral("item_id")).isEmpty() || price.isEmpty())
        return DemoAnswer{200, answer(2, QStringLiteral("Item not found"))};
    // The form's fields are put into an object so that tillLines can read them like an entry of
    // "items", with the same handling of discount and quantity. If a key comes twice, the last
    // value stays.
    Json line = Json::object();
    for (const auto& [key, value] : form)
        line[key.toStdString()] = value.toStdString();
    const Order made = newOrder(query, tillLines(Json::array({line}), catalogue, type));
    if (day)
        day->recordPlaced(made);
    return DemoAnswer{200, placedAnswer(made)};
}

} // namespace demobackend
