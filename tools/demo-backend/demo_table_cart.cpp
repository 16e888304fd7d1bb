/*
 * Plays the back end's tables and their open carts, kept in memory and filled with sample orders
 * at construction. A request enters through answer(), which checks the path and the POS key, then
 * hands table changes to manageTables() or works on the cart of the table named in the query.
 * Carts and offers are separate maps sharing the table id as key, so code that moves or empties a
 * cart has to treat its offers likewise. Totals are not stored: they are worked out from lines and
 * offers whenever a cart or bill is asked for.
 */
#include "demo_table_cart.h"
#include "demo_json.h"
#include "demo_vouchers.h"

#include <cmath>

namespace demobackend {

namespace {

// The first pair with the name wins. A missing name and an empty value both give an empty string,
// so callers cannot tell them apart.
QString valueOf(const Pairs& pairs, const char* key) {
    for (const auto& [name, value] : pairs)
        if (name == QLatin1String(key))
            return value;
    return QString();
}

// std::stod throws on empty text or text that does not start with a number; both become 0 here.
// Text after a leading number is ignored, so "2.50 each" gives 2.5.
double numberOr0(const std::string& text) {
    try {
        return std::stod(text);
    } catch (...) {
        return 0;
    }
}

// Builds one cart line in the shape the till reads. The prices are per unit, and `variable` is the
// weighed quantity as text, "0" for an item sold by the piece. Lines start as not printed; a
// caller wanting otherwise changes the result.
Json line(const char* row, const char* itemId, const char* name, const char* size, int qty,
          double normal, double discounted, const char* variable, const char* notes,
          const char* cooking, Json addons) {
    Json l = Json::object();
    l["item_id"] = itemId;
    l["row_id"] = row;
    l["item_name"] = name;
    l["size_words"] = size;
    l["size_id"] = 1;
    l["qty"] = qty;
    l["is_printed"] = 0;
    l["is_printed_already"] = "0";
    l["variable_price"] = variable;
    l["normal_price"] = normal;
    l["discounted_price"] = discounted;
    // Tells whether the two prices differ, not by how much: 22.00 against 19.50 gives "10", 20.0
    // against 20.0 gives "0".
    l["discount"] = normal == discounted ? "0" : "10";
    l["promo_id"] = nullptr;
    l["order_notes"] = notes;
    l["cooking_ref"] = cooking;
    l["ingredients"] = "";
    l["non_taxable"] = "0";
    // The first two characters of the item id are its category, so "1301" belongs to "13".
    l["category_id"] = QString::fromLatin1(itemId).left(2).toStdString(); // the menu's
    l["category_name"] = "Mains";
    l["size_name_trans"] = "";
    l["cooking_name_trans"] = "";
    l["sub_item"] = std::move(addons);
    return l;
}

Json addon(const char* name, const char* qty, const char* price) {
    Json a = Json::object();
    a["addon_name"] = name;
    a["addon_category"] = "Extras";
    a["addon_qty"] = qty;
    a["addon_price"] = price;
    a["sub_item_id"] = "51";
    a["subcat_id"] = 5;
    return a;
}

} // namespace

// Works out the totals block from the lines and what the offers take off. The subtotal, tax and
// total come from demoTotals(); the other fields repeat the inputs or are fixed.
Json demoCartTotals(const Json& lines, const DemoTableCarts::Offers& offers, double delivery) {
    // This is the money the points are worth, not their number, which is held in pointsApply.
    const double points = numberOr0(offers.pointsAmount.toStdString());
    const DemoTotals sums =
        demoTotals(demoCartFood(lines), offers.lessVoucher, points, offers.discount, delivery);
    Json t = Json::object();
    t["subtotal"] = sums.subtotal;
    t["taxable_total"] = sums.tax;
    t["delivery_charges"] = delivery;
    t["total"] = sums.total;
    t["tax"] = "15";
    t["tax_label"] = "GST";
    t["tax_amt"] = "15";
    t["curr"] = "&#36;";
    t["mid"] = "1";
    t["discounted_amount"] = offers.discount;
    t["merchant_discount_amount"] = 0;
    t["merchant_packaging_charge"] = 0;
    t["less_voucher"] = offers.lessVoucher;
    t["voucher_type"] = offers.voucherType.toStdString();
    t["tips"] = "0";
    t["tips_percent"] = "0";
    t["cart_tip_percentage"] = "0";
    t["pts_redeem_amt"] = points;
    t["voucher_value"] = "";
    t["voucher_types"] = "";
    t["calculation_method"] = 1;
    t["pts_redeem_amt_orig"] = 0;
    t["less_voucher_orig"] = 0;
    t["service_fee"] = 0;
    return t;
}

Json demoCartDetails() {
    Json cart = Json::object();
    // Gives the till the full set of keys with empty text, so that loadCart() need only overwrite
    // the few it knows.
    for (const char* key : {"created_by",      "created_id",      "table_number",
                            "table_name",      "device_platform", "cart_count",
                            "voucher_details", "street",          "city",
                            "state",           "zipcode",         "delivery_instruction",
                            "location_name",   "contact_phone",   "date_modified",
                            "points_earn",     "points_apply",    "points_amount",
                            "country_code",    "delivery_fee",    "min_delivery_order",
                            "delivery_lat",    "delivery_long",   "save_address",
                            "distance",        "distance_unit",   "state_id",
                            "city_id",         "area_id",         "cart_subtotal",
                            "remove_tip",      "merchant_id",     "is_phone_order",
                            "client_id",       "client_name",     "email",
                            "phones",          "address",         "order_type"})
        cart[key] = "";
    cart["tips"] = 0;
    return cart;
}

// Sets up ten tables, of which 3, 5, 7 and 8 start with an order. The carts are keyed by the
// table's id, not by its name.
DemoTableCarts::DemoTableCarts() {
    for (int i = 1; i <= 8; ++i)
        m_tables.append({QString::number(i), QStringLiteral("Table %1").arg(i)});
    m_tables.append({QStringLiteral("9"), QStringLiteral("Patio 1")});
    m_tables.append({QStringLiteral("10"), QStringLiteral("Patio 2")});
    // The waiter's order on table 3, part of it already at the kitchen: the large margherita at
    // its offer, smoked salmon weighed (250 g at the menu's price a 100 g), the steak sent.
    Json lines = Json::array();
    lines.push_back(line("31", "1301", "Margherita Pizza", "Large", 2, 22.00, 19.50, "0",
                         "No olives", "", Json::array({addon("Mozzarella", "2", "2.00")})));
    // 30.00 is the price of 100 g, so the 250 g weighed come to 75.00.
    lines.push_back(
        line("32", "1401", "Smoked Salmon", "g", 1, 30.00, 30.00, "250", "", "", Json::array()));
    lines.push_back(line("33", "1202", "Ribeye Steak", "300 g", 1, 34.0, 34.0, "0",
                         "Sauce on the side", "Medium rare", Json::array()));
    // line() marks its result as not printed, so the steak just pushed is set to printed
    // afterwards.
    lines.back()["is_printed"] = 1;
    m_carts.insert(QStringLiteral("3"), lines);

    // A family's order on table 5 with their voucher (10 %) and 200 of their points, and the
    // staff lunch on table 7 with the house discount (10 %); each taken off as the back end
    // takes it off what the lines come to.
    Json family = Json::array();
    family.push_back(
        line("51", "1302", "Pepperoni Pizza", "Medium", 1, 20.0, 20.0, "0", "", "", Json::array()));
    family.push_back(
        line("52", "1101", "Garlic Bread", "Regular", 2, 6.5, 6.5, "0", "", "", Json::array()));
    // One pizza at 20.00 and two breads at 6.50 come to 33.00. The voucher then takes 10 %, 3.30,
    // and the discount in the last field 5 %, 1.65.
    const double familyFood = demoCartFood(family);
    const int familyPoints = 200;
    m_carts.insert(QStringLiteral("5"), family);
    m_offers.insert(
        QStringLiteral("5"),
        Offers{QStringLiteral("10%"), cents(familyFood * 0.10), QString::number(familyPoints),
               QString::number(cents(familyPoints * DemoVouchers::kValueOfOnePoint), 'f', 2),
               cents(familyFood * 0.05)});
    Json staff = Json::array();
    staff.push_back(
        line("71", "1203", "Chicken Burger", "Single", 2, 18.0, 18.0, "0", "", "", Json::array()));
    m_carts.insert(QStringLiteral("7"), staff);
    // Two burgers at 18.00 come to 36.00, so the discount is 3.60. The voucher and points fields
    // stay empty.
    m_offers.insert(QStringLiteral("7"),
                    Offers{QString(), 0, QString(), QString(), cents(demoCartFood(staff) * 0.10)});

    // Three friends on table 8 whose bill comes to 100.00: they split it.
    Json friends = Json::array();
    // 44.00 and 34.00 for the steaks and twice 11.00 for the soup make the 100.00; changing a
    // price or quantity here breaks that round sum.
    friends.push_back(line("81", "1202", "Ribeye Steak", "450 g", 1, 44.00, 44.00, "0", "",
                           "Medium", Json::array()));
    friends.push_back(line("82", "1202", "Ribeye Steak", "300 g", 1, 34.00, 34.00, "0", "",
                           "Medium rare", Json::array()));
    friends.push_back(
        line("83", "1102", "Soup of the Day", "Bowl", 2, 11.00, 11.00, "0", "", "", Json::array()));
    m_carts.insert(QStringLiteral("8"), friends);
}

// Expects one of the three table paths and a POS key already checked by answer(). Whatever is
// neither save nor delete is handled as a table change.
std::optional<DemoAnswer> DemoTableCarts::manageTables(const QString& apiPath, const Pairs& query) {
    const auto refuse = [](const QString& why) { return DemoAnswer{200, envelopeOf(2, why)}; };
    // A table is free when it has no cart or an empty one, since clearing a cart leaves an empty
    // array behind. Reading with value() avoids adding an entry for the id.
    const auto occupied = [this](const QString& id) {
        return !m_carts.value(id, Json::array()).empty();
    };
    const auto indexOf = [this](const QString& id) {
        for (int i = 0; i < m_tables.size(); ++i)
            if (m_tables[i].id == id)
                return i;
        return -1;
    };
    if (apiPath == QLatin1String("/saveTable")) {
        const QString name = valueOf(query, "name").trimmed();
        if (name.isEmpty())
            return refuse(QStringLiteral("Please enter a table name."));
        // The name is compared trimmed and without regard to case, so " patio 1 " is refused while
        // "Patio 1" exists.
        for (const Table& table : m_tables)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                return refuse(QStringLiteral("Table name already exists."));
        // The id comes from a counter and not from the list's size, which shrinks on deletion and
        // could then repeat an id in use.
        m_tables.append({QString::number(m_nextTable++), name});
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Table added successfully."))};
    }
    if (apiPath == QLatin1String("/deleteTable")) {
        const QString id = valueOf(query, "id");
        const int at = indexOf(id);
        if (at < 0)
            return refuse(QStringLiteral("Table not found."));
        // Deleting an occupied table would leave its cart under an id that no longer appears in
        // the list.
        if (occupied(id))
            return refuse(QStringLiteral("This table has an open order and cannot be deleted."));
        m_tables.removeAt(at);
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Table deleted successfully."))};
    }
    // "/UpdateTable": the open order goes to a free table.
    const QString to = valueOf(query, "table_number");
    const QString from = valueOf(query, "old_table_number");
    // Both tables must exist and the old one must hold an order. This also guarantees that the
    // name lookup below finds an index.
    if (indexOf(to) < 0 || indexOf(from) < 0 || !occupied(from))
        return refuse(QStringLiteral("Table not found."));
    // Moving an order to its own table ends here as well, because that table is occupied.
    if (occupied(to))
        return DemoAnswer{
            200, envelopeOf(2, m_tables[indexOf(to)].name +
                                   QStringLiteral(" already has an open order. Choose a free "
                                                  "table."))};
    // take() removes the cart from the old table, which makes it free, and insert() replaces an
    // empty array left at the new one.
    m_carts.insert(to, m_carts.take(from));
    // The voucher, points and discount follow the order; left behind, they would lower the bill of
    // the next guests at the old table.
    if (m_offers.contains(from))
        m_offers.insert(to, m_offers.take(from));
    return DemoAnswer{200, envelopeOf(1, QStringLiteral("Table changed successfully."))};
}

// Finds the table from "table_number" or, failing that, from the cart id that loadCart() hands
// out: "table-3" gives "3". Another form of cart id gives an empty string.
QString DemoTableCarts::tableOf(const Pairs& query) const {
    const QString table = valueOf(query, "table_number");
    if (!table.isEmpty())
        return table;
    const QString cartId = valueOf(query, "cart_id");
    return cartId.startsWith(QLatin1String("table-")) ? cartId.mid(6) : QString();
}

// Uses the same calculation as loadCart(), also without delivery, so the bill and the cart shown
// on the till agree.
double DemoTableCarts::billTotal(const QString& tableId) const {
    return demoCartTotals(m_carts.value(tableId, Json::array()), m_offers.value(tableId),
                          0)["total"];
}

Json DemoTableCarts::loadCart(const QString& tableId) const {
    const Json lines = m_carts.value(tableId, Json::array());
    Json details = Json::object();
    details["cart_id"] = ("table-" + tableId).toStdString();
    details["data"] = Json::object();
    details["data"]["item"] = lines;
    const Offers offers = m_offers.value(tableId);
    details["data"]["total"] = demoCartTotals(lines, offers, 0);
    Json cart = demoCartDetails();
    cart["table_number"] = tableId.toStdString();
    // For an id not in the list the name stays the empty text set by demoCartDetails().
    for (const Table& table : m_tables)
        if (table.id == tableId)
            cart["table_name"] = table.name.toStdString();
    cart["points_apply"] = offers.pointsApply.toStdString();
    cart["points_amount"] = offers.pointsAmount.toStdString();
    // Counts lines, not pieces: table 3 starts with three lines and four pieces, and gives "3".
    cart["cart_count"] = std::to_string(lines.size());
    cart["is_phone_order"] = "0";
    cart["order_type"] = "pickup";
    details["cart_details"] = cart;
    details["available_points"] = 0;
    return details;
}

std::optional<DemoAnswer> DemoTableCarts::answer(const DemoMerchant& merchant,
                                                 const QString& apiPath, const Pairs& query,
                                                 const Pairs& form) {
    // A path has to be listed here to reach its branch below. Others give none, so the caller can
    // tell that the request was not for the tables.
    static const QStringList paths = {"/AvailableTables",
                                      "/ActiveTables",
                                      "/saveTable",
                                      "/deleteTable",
                                      "/UpdateTable",
                                      "/loadCart",
                                      "/loadCart_cashier",
                                      "/addToCart",
                                      "/addToCart_cashier",
                                      "/removeCartItem",
                                      "/removeCartItem_cahier_for_waiterorder",
                                      "/clearCart",
                                      "/updateCartPrice"};
    if (!paths.contains(apiPath))
        return std::nullopt;
    // Checked before the branches below, so a request with an unknown key changes nothing.
    if (!merchant.userByPosKey(valueOf(query, "pos_keys")))
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("Invalid POS key"))};
    if (apiPath == QLatin1String("/saveTable") || apiPath == QLatin1String("/deleteTable") ||
        apiPath == QLatin1String("/UpdateTable"))
        return manageTables(apiPath, query);

    if (apiPath == QLatin1String("/AvailableTables") || apiPath == QLatin1String("/ActiveTables")) {
        const bool active = apiPath == QLatin1String("/ActiveTables");
        Json tables = Json::array();
        for (const Table& table : m_tables) {
            const bool occupied = !m_carts.value(table.id, Json::array()).empty();
            // One test serves both lists: occupied tables are left out of the available ones and
            // free tables out of the active ones. At the start, table 3 is active and table 4
            // available.
            if (occupied != active)
                continue;
            Json t = Json::object();
            t["id"] = table.id.toStdString();
            t["m_id"] = merchant.merchantId.toStdString();
            t["m_user_id"] = "";
            t["name"] = table.name.toStdString();
            t["date_created"] = "2026-12-14 09:00:00";
            tables.push_back(t);
        }
        if (tables.empty())
            return DemoAnswer{200, envelopeOf(2, QStringLiteral("No tables"))};
        Json details = Json::object();
        details["tables"] = tables;
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("OK"), details)};
    }

    const QString table = tableOf(query);
    // The prefix covers the cashier's path too. A request naming no table finds no cart and is
    // told that the cart is empty.
    if (apiPath.startsWith(QLatin1String("/loadCart"))) {
        if (m_carts.value(table, Json::array()).empty())
            return DemoAnswer{200, envelopeOf(2, QStringLiteral("Cart is empty"))};
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("OK"), loadCart(table))};
    }
    if (table.isEmpty())
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("You need to select a table no."))};
    // Adds an entry when the table has none, and the null value it starts with becomes an array.
    // The reference points into m_carts, so the code below must not add or remove carts while
    // using it.
    Json& lines = m_carts[table];
    if (!lines.is_array())
        lines = Json::array();
    if (apiPath == QLatin1String("/clearCart")) {
        lines = Json::array();
        m_offers.remove(table);
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Cart cleared"))};
    }
    // The prefix also matches the path for waiter orders. Removing and repricing share the search
    // for the row.
    if (apiPath.startsWith(QLatin1String("/removeCartItem")) ||
        apiPath == QLatin1String("/updateCartPrice")) {
        const std::string row = valueOf(query, "row").toStdString();
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if ((*it)["row_id"] != row)
                continue;
            if (apiPath.startsWith(QLatin1String("/removeCartItem"))) {
                // Erasing invalidates the iterator, so the loop is left straight after it.
                lines.erase(it);
                // Offers go with the last line, as they would otherwise be taken off the next
                // order at this table.
                if (lines.empty())
                    m_offers.remove(table);
                return DemoAnswer{200, envelopeOf(1, QStringLiteral("Item removed"))};
            }
            // The price sent is for the whole line and is divided by its quantity: 30.00 for 2
            // pieces stores 15.00 each. The quantity is raised to at least 1, which rules out a
            // division by zero.
            const double price = numberOr0(valueOf(query, "updated_price").toStdString());
            const int qty = std::max(1, it->value("qty", 1));
            (*it)["normal_price"] = price / qty;
            (*it)["discounted_price"] = price / qty;
            return DemoAnswer{200, envelopeOf(1, QStringLiteral("Price updated"))};
        }
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("Cannot find cart row"))};
    }
    // "/addToCart": the row given updates that line's quantity; no row adds a line.
    const std::string row = valueOf(form, "row").toStdString();
    // Missing or unreadable text converts to 0 and becomes 1, as do negative numbers.
    const int qty = std::max(1, valueOf(form, "qty").toInt());
    for (Json& existing : lines) {
        // The quantity replaces the old one and is not added to it: sending 3 for a line of 2
        // gives 3. A row that matches no line falls through and adds a new one.
        if (!row.empty() && existing["row_id"] == row) {
            existing["qty"] = qty;
            return DemoAnswer{200, envelopeOf(1, QStringLiteral("Added to cart"),
                                              Json{{"cart_id", ("table-" + table).toStdString()}})};
        }
    }
    // The price field carries the unit price and the size, split by a bar: "12.50|Large" gives
    // 12.50 and "Large". Without a bar the size is empty.
    const QStringList price = valueOf(form, "price").split(QLatin1Char('|'));
    const double unit = numberOr0(price.value(0).toStdString());
    // The temporary strings behind these pointers last until the end of the statement, and line()
    // copies their text into the JSON before that.
    Json added =
        line("", valueOf(form, "item_id").toStdString().c_str(), "Added item",
             price.value(1).toStdString().c_str(), qty, unit, unit, "0", "", "", Json::array());
    // The row number is what later requests use to change or remove this line, so it comes from a
    // counter and not from the line's position, which shifts when lines are removed.
    added["row_id"] = std::to_string(m_nextRow++);
    added["item_name"] = ("Item " + valueOf(form, "item_id")).toStdString();
    lines.push_back(added);
    return DemoAnswer{200, envelopeOf(1, QStringLiteral("Added to cart"),
                                      Json{{"cart_id", ("table-" + table).toStdString()}})};
}

} // namespace demobackend
