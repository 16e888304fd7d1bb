/*
 * Answers the till's phone order requests from a fixed table of orders and from the carts that the
 * sync object holds. The list is built afresh for each listing request, so an upload shows up
 * without being registered here. The state kept is m_closed, a set of cart ids that removal and
 * payment add to, that the list leaves out and that nothing takes an id out of again. A nullopt
 * answer leaves the request to the caller, which is also how a phone payment goes on once its cart
 * is closed.
 */
#include "demo_phone_orders.h"

#include "demo_json.h"
#include "demo_sync.h"
#include "demo_table_cart.h"

namespace demobackend {

namespace {

// The "details" key is present even when there is nothing to tell: the default goes out as a JSON
// null.
Json phoneEnvelope(int code, const QString& msg, Json details = nullptr) {
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = msg.toStdString();
    body["details"] = std::move(details);
    return body;
}

Json phoneRow(const std::string& id, const std::string& name, const std::string& phone) {
    return {{"cart_id", id},
            {"CustomerName", name},
            {"phone", phone},
            {"merchant_id", "1"},
            {"client_id", ""}};
}

// The category id is cut from the first two characters of the item id, so 1201 falls in category
// 12 and 1101 in 11; a new item id has to begin with its category. The one price fills both price
// fields, in step with the discount of "0".
Json phoneCartLine(const char* row, const char* itemId, const char* name, const char* size, int qty,
                   double price) {
    return {{"item_id", itemId},
            {"row_id", row},
            {"item_name", name},
            {"size_words", size},
            {"size_id", 1},
            {"qty", qty},
            {"is_printed", 0},
            {"is_printed_already", "0"},
            {"variable_price", "0"},
            {"normal_price", price},
            {"discounted_price", price},
            {"discount", "0"},
            {"promo_id", nullptr},
            {"order_notes", ""},
            {"cooking_ref", ""},
            {"ingredients", ""},
            {"non_taxable", "0"},
            {"category_id", QString::fromLatin1(itemId).left(2).toStdString()},
            {"category_name", "Mains"},
            {"size_name_trans", ""},
            {"cooking_name_trans", ""},
            {"sub_item", Json::array()}};
}

struct TakenByPhone {
    const char* id;
    const char* name;
    const char* phone;
    const char* address;
    const char* type;
};
// PH-1002 is also kLockedId, so the two have to change together, or the lock check would refuse an
// id that is not listed.
constexpr TakenByPhone kTakenByPhone[] = {
    {"PH-1001", "Aroha Ngata", "021 555 0101", "", "pickup"},
    {"PH-1002", "Mereana Walker", "022 555 0199", "8 Jervois Road, Ponsonby", "delivery"},
    {"PH-1003", "Tane Parata", "027 555 0170", "", "pickup"},
};

// A missing key, a value that is not a string or a parent that is not an object gives an empty
// string, where a plain get would throw. A phone number sent as a JSON number therefore reads as
// empty.
QString textAt(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return {};
    return QString::fromStdString(object[key].get<std::string>());
}

} // namespace

Json DemoPhoneOrders::openOrders() const {
    Json list = Json::array();
    for (const TakenByPhone& t : kTakenByPhone)
        if (!m_closed.contains(QString::fromLatin1(t.id)))
            list.push_back(phoneRow(t.id, t.name, t.phone));
    for (const Json& held : m_sync.heldPhoneOrders()) {
        // An uploaded cart with order_id "57" is listed as PH-57. The prefix matters, because
        // payment and cart loading in answer() take only ids that start with it.
        const std::string id = "PH-" + held.value("order_id", std::string());
        if (m_closed.contains(QString::fromStdString(id)))
            continue;
        // The conditional makes a copy, which the const reference keeps alive for the rest of the
        // loop body. Without an "order" the empty object leaves the name and phone blank.
        const Json& order = held.contains("order") ? held["order"] : Json::object();
        list.push_back(phoneRow(id, textAt(order, "customer_name").toStdString(),
                                textAt(order, "phone_no").toStdString()));
    }
    return list;
}

std::optional<DemoAnswer> DemoPhoneOrders::answer(const QString& apiPath, const Pairs& query) {
    const QString cartId = pairValue(query, QStringLiteral("cart_id"));
    if (apiPath == QLatin1String("/ActivePhoneOrders")) {
        const QString search = pairValue(query, QStringLiteral("search")).trimmed();
        Json shown = Json::array();
        for (const Json& entry : openOrders()) {
            const QString name = textAt(entry, "CustomerName");
            const QString phone = textAt(entry, "phone");
            // Phones are compared as written, spaces included: "021 555" finds 021 555 0101, but
            // "021555" does not.
            if (search.isEmpty() || name.contains(search, Qt::CaseInsensitive) ||
                phone.contains(search))
                shown.push_back(entry);
        }
        // A search without a hit still has code 1, but its details lack the "PhoneOrders" key; an
        // empty list without a search keeps the key with an empty array.
        if (!search.isEmpty() && shown.empty())
            return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("No match"), Json::object())};
        return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("Active phone orders"),
                                             Json{{"PhoneOrders", shown}})};
    }
    if (apiPath == QLatin1String("/checkIfPhoneOrderLocked")) {
        // Code 2 is the refusal, still under HTTP status 200. Only the id is compared, so closing
        // the order does not change the reply.
        if (cartId == kLockedId)
            return DemoAnswer{200,
                              phoneEnvelope(2, QStringLiteral("This order is open on Till 2."))};
        return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("Cart is available"))};
    }
    if (apiPath == QLatin1String("/unlock_cart_phoneorder"))
        return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("Cart unlocked"))};
    if (apiPath == QLatin1String("/removeCart_phoneorder")) {
        // The id is not checked against the list, and as this is a set, removing the same cart
        // twice does no harm.
        m_closed.insert(cartId);
        return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("Cart removed"))};
    }
    if (apiPath == QLatin1String("/payNow") && cartId.startsWith(QLatin1String("PH-"))) {
        // Paid: no longer open; the order itself is answered as any other payment.
        m_closed.insert(cartId);
        return std::nullopt;
    }
    if (apiPath == QLatin1String("/loadCart") &&
        pairValue(query, QStringLiteral("phone_order")) == QLatin1String("1") &&
        cartId.startsWith(QLatin1String("PH-"))) {
        // These defaults stand for an id that is not in the table, such as that of an uploaded
        // cart: blank customer fields and a pickup.
        std::string name, phone, address, type = "pickup";
        for (const TakenByPhone& t : kTakenByPhone)
            if (cartId == QLatin1String(t.id)) {
                name = t.name;
                phone = t.phone;
                address = t.address;
                type = t.type;
            }
        // Two at 16.00 and one at 6.50 make 38.50 of food before a delivery fee.
        const Json lines =
            Json::array({phoneCartLine("1", "1201", "Fish &amp; Chips", "Large", 2, 16.00),
                         phoneCartLine("2", "1101", "Garlic Bread", "Regular", 1, 6.50)});
        Json cart = demoCartDetails();
        cart["is_phone_order"] = "1";
        cart["client_name"] = name;
        cart["phones"] = phone;
        cart["contact_phone"] = phone;
        cart["address"] = address;
        cart["order_type"] = type;
        // Counts the lines, not the pieces: two lines here, though three pieces are ordered.
        cart["cart_count"] = "2";
        Json details = Json::object();
        details["cart_id"] = cartId.toStdString();
        details["data"] = {
            {"item", lines},
            {"total", demoCartTotals(lines, {}, type == "delivery" ? kDemoDeliveryFee : 0)}};
        details["cart_details"] = std::move(cart);
        details["table_name"] = "";
        return DemoAnswer{200, phoneEnvelope(1, QStringLiteral("Cart loaded"), details)};
    }
    return std::nullopt;
}

} // namespace demobackend
