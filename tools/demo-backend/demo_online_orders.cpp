/*
 * Keeps a day of sample orders in memory and answers the till's calls about them in JSON. An order
 * starts as a row of sampleDay, as an arrival made by addNewOrder or as one handed to
 * recordPlaced, and answer() then lists it, details it or changes it in place. No order stores its
 * total: rows and records work it out again through lineTotal, foodOf and totalsOf, so the poll,
 * the day's list and the details agree on the amount. Calls about one order find it by id, so ids
 * have to stay unique within the list.
 */
#include "demo_online_orders.h"
#include "demo_json.h"

#include "demo_printing.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

#include <cmath>

namespace demobackend {

namespace {

// Every answer here is a 200 whose envelope carries the outcome.
DemoAnswer reply(int code, const char* msg, Json details = nullptr) {
    // The HTTP status stays 200 even for a refusal, so a caller has to read "code" to learn the
    // outcome. Without details the field is still present, as null.
    return DemoAnswer{200, Json{{"code", code}, {"msg", msg}, {"details", std::move(details)}}};
}

// Refusals share code 2 and differ only in their message. A poll that finds no online order is not
// a refusal and answers 6 instead.
DemoAnswer refused(const char* msg) {
    return reply(2, msg);
}

// The key has to belong to a user, and the merchant id and user id sent with it have to match as
// well. The null check comes first because a key without a user leaves no posUserId to compare.
bool signedIn(const DemoMerchant& merchant, const Pairs& query) {
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    return user && pairValue(query, QStringLiteral("merchant_id")) == merchant.merchantId &&
           pairValue(query, QStringLiteral("pos_user_id")) == user->posUserId;
}

// The JSON values are built from std::string, so Qt text passes through here and comes out as
// UTF-8.
std::string text(const QString& value) {
    return value.toStdString();
}

// A line sold by weight carries the weight in `variablePrice` and the menu price of
// `perWeight` of it in `unitPrice`: its one unit is the weighed portion.
double lineItemTotal(const DemoOnlineOrders::Line& line) {
    // 200 g of an item at 12.00 per 100 g comes to 200 / 100 * 12.00 = 24.00. The quantity plays
    // no part, and perWeight must not be zero.
    if (!line.variablePrice.isEmpty())
        return cents(line.variablePrice.toDouble() / line.perWeight * line.unitPrice);
    // The quantity is read as a decimal, so 0.5 of a 20.00 item comes to 10.00.
    return cents(line.qty.toDouble() * line.unitPrice);
}

// The price of one unit of the line as the order shows it: the weighed portion's price for a
// line sold by weight.
double linePrice(const DemoOnlineOrders::Line& line) {
    // The weighed salmon of the sample day shows 24.00 here, not the menu's 12.00, so price times
    // its quantity of 1 gives the line's amount.
    return line.variablePrice.isEmpty() ? line.unitPrice : lineItemTotal(line);
}

// The sample lines give no add-on quantities, so theirs follow the line. Code that fills addonQty
// has to add one entry per add-on, in the same order, or the remaining add-ons fall back to the
// line's quantity.
QString addonQtyOf(const DemoOnlineOrders::Line& line, qsizetype index) {
    return index < line.addonQty.size() ? line.addonQty.at(index) : line.qty;
}

double lineTotal(const DemoOnlineOrders::Line& line) {
    double total = lineItemTotal(line);
    for (qsizetype i = 0; i < line.addons.size(); ++i)
        total += line.addons.at(i).second * addonQtyOf(line, i).toDouble();
    return cents(total);
}

// Food here is the lines with their add-ons, before voucher, points, discount and delivery. A
// percentage voucher is taken from this sum.
double foodOf(const DemoOnlineOrders::Order& order) {
    double total = 0;
    for (const auto& line : order.lines)
        total += lineTotal(line);
    return cents(total);
}

// A type ending in "%" is worked out from the food and ignores voucherAmount: "10%" of 45.00 gives
// 4.50. With another type the stored amount counts, and with an empty type there is no voucher
// even if an amount is set.
double voucherOf(const DemoOnlineOrders::Order& order) {
    if (order.voucherType.endsWith(QLatin1Char('%')))
        return cents(foodOf(order) * order.voucherType.chopped(1).toDouble() / 100.0);
    return order.voucherType.isEmpty() ? 0.0 : cents(order.voucherAmount);
}

// An order's own charge wins even when it is 0, which is why the field is optional and not a plain
// number. Only an order without one gets the standard fee, and only if its type is "delivery".
double deliveryOf(const DemoOnlineOrders::Order& order) {
    if (order.deliveryCharge)
        return cents(*order.deliveryCharge);
    return order.transType == QLatin1String("delivery") ? kDemoDeliveryFee : 0.0;
}

// The one place where an order's parts are put together, so a new kind of deduction or charge
// belongs here to reach both the lists and the details. Points and discount are kept as text, and
// an empty text counts as 0.
DemoTotals totalsOf(const DemoOnlineOrders::Order& order) {
    return demoTotals(foodOf(order), voucherOf(order), order.pointsDiscount.toDouble(),
                      order.discountedAmount.toDouble(), deliveryOf(order));
}

double totalOf(const DemoOnlineOrders::Order& order) {
    return totalsOf(order).total;
}

// Several codes share one name, so the code cannot be worked back from the name. The rows and
// records therefore carry the raw code beside it.
QString paymentName(const QString& code) {
    if (code == QLatin1String("cod"))
        return QStringLiteral("Cash on delivery");
    if (code == QLatin1String("ccr") || code == QLatin1String("windcave"))
        return QStringLiteral("Card");
    if (code == QLatin1String("eftpos"))
        return QStringLiteral("EFTPOS");
    if (code == QLatin1String("account"))
        return QStringLiteral("On account");
    if (code == QLatin1String("pyr"))
        return QStringLiteral("Pay at pick-up");
    return QStringLiteral("Cash");
}

// Turns "pending" into "Pending" for display. The lower-case original has to stay available beside
// it, since the code here compares and stores that form.
QString capitalised(const QString& status) {
    return status.isEmpty() ? status : status.left(1).toUpper() + status.mid(1);
}

using Line = DemoOnlineOrders::Line;
using Order = DemoOnlineOrders::Order;

// Shorthand for a sample line sold by the unit. The weight and add-on quantities stay empty, so a
// line sold by weight has to have variablePrice and perWeight set afterwards.
Line line(const char* id, const char* name, const char* qty, double price, const char* size,
          QList<std::pair<QString, double>> addons = {}, const char* notes = "") {
    Line l;
    l.itemId = QString::fromLatin1(id);
    l.name = QString::fromUtf8(name);
    l.qty = QString::fromLatin1(qty);
    l.unitPrice = price;
    l.size = QString::fromLatin1(size);
    l.addons = std::move(addons);
    l.notes = QString::fromUtf8(notes);
    return l;
}

// How the back end writes an order's time.
QString demoStamp(const QDateTime& when) {
    // The date takes exactly the first ten characters, which addNewOrder relies on when it cuts
    // the delivery date out of the stamp.
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The sample day is written as a morning that ends at 11:50; each order is placed that long
// before the moment the demo is asked, so the day is the day the demo runs and none of it lies
// ahead of the till's clock. Shortly after midnight the morning is squeezed into the minutes the
// day has had, in the same order.
QString sampleTimeAt(const QString& time) {
    // A sample time of "11:42" lies 8 minutes before 11:50, so the order is stamped 8 minutes
    // before now. The earliest sample, "08:58", lies 2 h 52 min before it and so fits the
    // three-hour span; an earlier row would need a longer span to stay within today.
    static const QTime kMorningEnds(11, 50);
    constexpr qint64 kMorningSpan = 3 * 60 * 60;
    const QDateTime now = QDateTime::currentDateTime();
    // A time after 11:50 would give a negative distance and a stamp in the future, so it is held
    // at 0 and becomes now.
    qint64 before =
        std::max<qint64>(0, QTime::fromString(time, QStringLiteral("hh:mm")).secsTo(kMorningEnds));
    // At 01:00 the day has had 3600 s. An order written as "10:30" lies 4800 s back, which shrinks
    // to 4800 * 3600 / 10800 = 1600 s, so it is stamped 00:33:20 and not on the day before.
    const qint64 dayHad = now.date().startOfDay().secsTo(now);
    if (dayHad < kMorningSpan)
        before = before * dayHad / kMorningSpan;
    return demoStamp(now.addSecs(-before));
}

// An order of the day with what every order has; the caller adds the rest.
Order order(QString id, const char* number, const char* customer, const char* time,
            const char* status, const char* transType, const char* payment, QList<Line> lines) {
    // What is not set here keeps the defaults of Order: a web order, already viewed, with no
    // cancel request and no delivery charge of its own. The time passed in is a clock time of the
    // sample morning, not a finished stamp.
    Order o;
    o.id = std::move(id);
    o.number = QString::fromUtf8(number);
    o.customer = QString::fromUtf8(customer);
    o.time = sampleTimeAt(QString::fromLatin1(time));
    o.status = QString::fromUtf8(status);
    o.transType = QString::fromUtf8(transType);
    o.payment = QString::fromUtf8(payment);
    o.lines = std::move(lines);
    return o;
}

// The rows run from the newest to the oldest, and later orders are put in front, so the list stays
// in that order without sorting. A new row belongs at the place its time gives it.
QList<Order> sampleDay() {
    QList<Order> day;

    // 200 g at 12.00 a 100 g.
    Line salmon = line("1401", "Smoked Salmon", "1", 12.00, "g");
    // Both fields are needed: the weight marks the line as sold by weight, and perWeight says that
    // 12.00 is for 100 g. This line comes to 24.00, the pizza with its add-ons to 23.50 and the
    // lemonades to 12.00, so the food is 59.50.
    salmon.variablePrice = "200";
    salmon.perWeight = 100;
    Order o = order(DemoOnlineOrders::pendingOrderId(), "W-2101", "Mia Chen", "11:42", "pending",
                    "delivery", "cod",
                    {salmon,
                     line("1302", "Pepperoni Pizza", "1", 20.00, "Medium",
                          {{"Mozzarella", 2.00}, {"Olives", 1.50}}, "Well done, please"),
                     line("1502", "Homemade Lemonade", "2", 6.00, "Glass")});
    o.phones = "+64 21 555 0142";
    o.address = "7 Kestrel Road, Grey Lynn";
    // The only sample order that starts unviewed, so the first poll reports one new order.
    o.viewed = false;
    day << o;

    // The food is 2 * 18.00 + 9.00 = 45.00, so the voucher takes off 4.50. Its voucherAmount stays
    // 0 because the percentage decides.
    o = order("50502", "W-2102", "Liam Walker", "11:20", "accepted", "pickup", "ccr",
              {line("1301", "Margherita Pizza", "2", 18.00, "Medium"),
               line("1601", "Chocolate Brownie", "1", 9.00, "Regular")});
    o.voucherCode = "LUNCH10";
    o.voucherType = "10%";
    day << o;

    // The customer asks to cancel an order the kitchen has already delayed.
    o = order("50503", "W-2103", "Aroha Ngata", "11:05", "delayed", "delivery", "ccr",
              {line("1202", "Ribeye Steak", "1", 34.00, "300 g"),
               line("1101", "Garlic Bread", "1", 6.50, "Regular")});
    o.lines.first().cookingRef = "Medium rare";
    // An open cancel request. Approving or declining it through "/OrderOptions" sets this back to
    // "0".
    o.requestCancel = "1";
    o.address = "22 Tui Street, Ponsonby";
    day << o;

    day << order("50504", "W-2104", "Noah Patel", "10:48", "ready", "pickup", "pyr",
                 {line("1203", "Chicken Burger", "2", 18.00, "Single", {{"Kumara fries", 2.00}})});

    // The ampersand in the name is written as an HTML entity, and the name goes into the records
    // just as it stands here.
    day << order("50505", "W-2105", "Grace Kim", "10:30", "completed", "delivery", "ccr",
                 {line("1201", "Fish &amp; Chips", "2", 16.00, "Large"),
                  line("1503", "Sparkling Water", "2", 5.00, "Bottle")});

    day << order("50506", "W-2106", "Oliver Brown", "10:12", "declined", "delivery", "cod",
                 {line("1302", "Pepperoni Pizza", "1", 25.00, "Large")});

    o = order(DemoOnlineOrders::futureOrderId(), "W-2107", "Sofia Rossi", "09:55", "paid",
              "delivery", "ccr",
              {line("1204", "Lunch Special", "3", 10.00, "Large"),
               line("1402", "Sourdough Loaf", "1", 9.00, "Loaf")});
    // Marks the order as placed ahead, which the details show as "pre_order" "1" and
    // "delivery_asap" "0". The delivery date is worked out once, as the day after the list is
    // built.
    o.future = true;
    o.deliveryDate = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    o.deliveryTime = "18:30";
    day << o;

    o = order("50508", "P-0871", "Walk-in", "09:40", "completed", "dinein", "cash",
              {line("1501", "Flat White", "2", 5.50, "Regular"),
               line("1403", "Butter Croissant", "2", 3.50, "Each")});
    // A till order: the poll passes over it, while the day's list shows it with mode "pos" and
    // counts it in the sales.
    o.web = false;
    o.pointsDiscount = "2.00";   // 40 points
    // The food is 2 * 5.50 + 2 * 3.50 = 18.00, and 10 % of that is 1.80. The amount is written out
    // and not derived, so it has to be changed along with the lines.
    o.discountedAmount = "1.80"; // 10 % of the food
    o.discountPercentage = "10";
    day << o;

    o = order("50509", "P-0872", "", "09:15", "completed", "pickup", "card",
              {line("1102", "Soup of the Day", "1", 11.00, "Bowl"),
               line("1202", "Ribeye Steak", "1", 44.00, "450 g")});
    o.lines.last().cookingRef = "Medium";
    o.web = false;
    day << o;

    o = order("50510", "W-2110", "Ethan Lee", "08:58", "accepted", "delivery", "cod",
              {line("1103", "Salt &amp; Pepper Squid", "1", 12.00, "Regular"),
               line("1504", "Fresh Orange Juice", "1", 6.50, "Medium")});
    // A phone order still counts as a web order here, so the poll lists it too.
    o.phone = true;
    o.address = "3 Rata Lane, Mt Eden";
    day << o;
    return day;
}

// Writes a line in the form of a cart: the add-ons are "id|price|name" texts, and their quantities
// stand in a second array at the same positions. Both arrays have to grow together, since nothing
// but the position ties a quantity to its add-on.
Json cartLine(const Line& l, int index) {
    Json subItem = Json::object();
    Json addonQty = Json::object();
    if (!l.addons.isEmpty()) {
        Json choices = Json::array();
        Json quantities = Json::array();
        // Each line gets its own block of ten ids: the second line (index 1) starts at 910, so its
        // add-ons read "910|2.00|Mozzarella" and "911|1.50|Olives". More than ten add-ons on one
        // line would run into the next line's block.
        int subId = 900 + index * 10;
        for (qsizetype i = 0; i < l.addons.size(); ++i) {
            const auto& [name, price] = l.addons.at(i);
            choices.push_back(text(
                QStringLiteral("%1|%2|%3").arg(subId++).arg(QString::number(price, 'f', 2), name)));
            quantities.push_back(text(addonQtyOf(l, i)));
        }
        subItem["31"] = choices;
        addonQty["31"] = quantities;
    }
    // The category is the first two characters of the item id, "13" for "1302", so item ids have
    // to begin with their category. The total includes the add-ons, unlike the item total in
    // detailEntry.
    return Json{{"category_id", text(l.itemId.left(2))},
                {"item_id", text(l.itemId)},
                {"item_name", text(l.name)},
                {"photo", ""},
                {"price", text(QStringLiteral("%1|%2|%3")
                                   .arg(QString::number(linePrice(l), 'f', 2), l.size)
                                   .arg(index + 1))},
                {"qty", text(l.qty)},
                {"total_price", text(QString::number(lineTotal(l), 'f', 2))},
                {"notes", text(l.notes)},
                {"sub_item", subItem},
                {"addon_qty", addonQty},
                {"variable_price", text(l.variablePrice)}};
}

// Writes the same line for the order details, where the item total leaves the add-ons out and each
// add-on states its own. Two burgers with fries show 36.00 for the item and 4.00 for the add-on.
Json detailEntry(const Line& l) {
    Json addons = Json::array();
    for (qsizetype i = 0; i < l.addons.size(); ++i) {
        const auto& [name, price] = l.addons.at(i);
        const QString qty = addonQtyOf(l, i);
        addons.push_back({{"name", text(name)},
                          {"qty", text(qty)},
                          {"price", demoMoney(price)},
                          {"sub_item_total", demoMoney(price * qty.toDouble())}});
    }
    // The group is added only when it has entries, so a line without add-ons gets an empty list
    // and not an empty "Extras" group.
    Json groups = Json::array();
    if (!addons.empty())
        groups.push_back({{"addon_category", "Extras"}, {"item", addons}});
    Json item = {{"name", text(l.name)},
                 {"qty", text(l.qty)},
                 {"price", demoMoney(linePrice(l))},
                 {"discount", "0"},
                 {"price_after_discount", demoMoney(linePrice(l))},
                 {"item_total_price", demoMoney(lineItemTotal(l))},
                 {"variable_price", l.variablePrice.isEmpty() ? "0" : text(l.variablePrice)},
                 {"cooking_ref", text(l.cookingRef)},
                 {"order_notes", text(l.notes)},
                 {"ingredients", Json::array()},
                 {"promo_id", ""},
                 {"sub_item", groups}};
    return {{"category_name", "Menu"}, {"item", Json::array({item})}};
}

} // namespace

// The sample times are fixed at this moment, so they age with the run instead of moving along with
// the clock.
DemoOnlineOrders::DemoOnlineOrders()
    : m_orders(sampleDay()) {}

QString DemoOnlineOrders::pendingOrderId() {
    return QStringLiteral("50501");
}

QString DemoOnlineOrders::futureOrderId() {
    return QStringLiteral("50507");
}

// One row of the day's list. A line sold by weight counts as one piece whatever it weighs, so the
// order with 200 g of salmon, one pizza and two lemonades has a quantity of 4.
Json DemoOnlineOrders::listRow(const Order& o) const {
    qint64 qty = 0;
    for (const Line& l : o.lines)
        qty += l.variablePrice.isEmpty() ? l.qty.toLongLong() : 1;
    return Json{{"order_id", text(o.id)},
                {"order_number", text(o.number)},
                {"customer", text(o.customer)},
                {"date_created", text(o.time)},
                {"merchant_name", "Demo Bistro"},
                {"status", text(o.status)},
                {"total_w_tax", demoMoney(totalOf(o))},
                {"total_qty", qty},
                {"mode", o.web ? "web" : "pos"},
                {"request_cancel", text(o.requestCancel)},
                {"trans_type", text(o.transType)},
                {"is_phone_order", o.phone ? "1" : "0"},
                {"delivery_date", text(o.deliveryDate)},
                {"delivery_time", text(o.deliveryTime)},
                {"pre_order", o.future ? "1" : "0"},
                {"payment_type_raw", text(o.payment)},
                {"payment_type", text(paymentName(o.payment))}};
}

// Starts from the printing sample and overwrites what this order knows, so a field not assigned
// below keeps the sample's value. A new field of Order that the sample also carries has to be
// assigned here, or the sample's shows through.
Json demoOrderRecord(const DemoOnlineOrders::Order& o) {
    Json order = sampleOnlineOrder();
    Json& header = order["order_data"];
    header["order_id"] = text(o.id);
    header["order_number"] = text(o.number);
    header["customer_name"] = text(o.customer);
    header["date_created"] = text(o.time);
    header["payment_type_raw"] = text(o.payment);
    header["payment_type"] = text(paymentName(o.payment));
    header["trans_type"] = text(capitalised(o.transType));
    header["trans_type_raw"] = text(o.transType);
    header["status"] = text(capitalised(o.status));
    header["status_raw"] = text(o.status);
    header["request_cancel"] = text(o.requestCancel);
    // Worked out once and used in all three blocks below, so header, record and totals cannot
    // differ.
    const DemoTotals sums = totalsOf(o);
    header["sub_total"] = text(QString::number(sums.subtotal, 'f', 2));
    header["total"] = demoMoney(sums.total);
    header["delivery_address"] = text(o.address);
    header["contact_phone"] = text(o.phones);
    header["delivery_date"] = text(o.deliveryDate);
    header["delivery_time"] = text(o.deliveryTime);
    header["pre_order"] = o.future ? "1" : "0";
    header["delivery_asap"] = o.future ? "0" : "1";

    Json& record = order["data"];
    Json lines = Json::array();
    Json entries = Json::array();
    for (int i = 0; i < o.lines.size(); ++i) {
        lines.push_back(cartLine(o.lines[i], i));
        entries.push_back(detailEntry(o.lines[i]));
    }
    record["order_id"] = text(o.id);
    // The cart lines go in as JSON text inside a string, while "order_details" further down holds
    // its entries as real JSON.
    record["json_details"] = lines.dump();
    record["trans_type"] = text(o.transType);
    record["payment_type"] = text(o.payment);
    record["sub_total"] = text(QString::number(sums.subtotal, 'f', 2));
    record["taxable_total"] = text(QString::number(sums.tax, 'f', 2));
    record["total_w_tax"] = text(QString::number(sums.total, 'f', 2));
    record["status"] = text(o.status);
    record["request_from"] = o.web ? "web" : "pos";
    record["delivery_date"] = text(o.deliveryDate);
    record["delivery_time"] = text(o.deliveryTime);
    record["delivery_charge"] = text(QString::number(deliveryOf(o), 'f', 2));
    record["voucher_code"] = text(o.voucherCode);
    record["voucher_type"] = text(o.voucherType);
    record["voucher_amount"] = text(QString::number(voucherOf(o), 'f', 2));
    record["points_discount"] = o.pointsDiscount.isEmpty() ? "0" : text(o.pointsDiscount);
    record["discounted_amount"] = text(o.discountedAmount);
    record["discount_percentage"] = text(o.discountPercentage);
    record["request_cancel"] = text(o.requestCancel);
    record["date_created"] = text(o.time);
    record["is_phone_order"] = o.phone ? "1" : "0";
    record["client_names"] = text(o.customer);
    record["phones"] = text(o.phones);
    record["address"] = text(o.address);
    record["customer_phone"] = text(o.phones);
    record["customer_email"] = "";
    order["order_details"] = entries;

    // These amounts are formatted as money, while the ones in "data" are plain numbers with two
    // decimals in text.
    order["total_details"] = {
        {"apply_food_tax", "0"},
        {"tax", {{"taxable_total", demoMoney(sums.tax)}, {"tax_label", "GST 15%"}}},
        {"subtotal", demoMoney(sums.subtotal)},
        {"delivery_charges", demoMoney(deliveryOf(o))},
        {"packaging_charge", "&#36; 0.00"},
        {"total", demoMoney(sums.total)},
        {"less_voucher", demoMoney(voucherOf(o))},
        {"pts_redeem_amt", demoMoney(o.pointsDiscount.toDouble())}};
    return order;
}

// The first arrival is 50601 with number W-2301, a delivery; the next is 50602, a pickup, and the
// two kinds go on taking turns. The counter is not reset by setDay, so a day put back does not
// lead to an id being given out twice.
QString DemoOnlineOrders::addNewOrder() {
    static const char* const kCustomers[] = {"Noah Patel", "Ava Thompson", "Leo Nguyen",
                                             "Isla Brown", "Jack Wilson",  "Zoe Martin"};
    const int n = m_arrivals++;
    Order o;
    o.id = QString::number(50601 + n);
    o.number = QStringLiteral("W-23%1").arg(n + 1, 2, 10, QLatin1Char('0'));
    o.customer = QString::fromUtf8(kCustomers[n % 6]);
    o.time = demoStamp(QDateTime::currentDateTime());
    // Wanted as soon as it can be made, on the day it was placed.
    o.deliveryDate = o.time.left(10);
    o.status = QStringLiteral("pending");
    o.transType = n % 2 ? QStringLiteral("pickup") : QStringLiteral("delivery");
    o.payment = QStringLiteral("cod");
    o.lines = {n % 2 ? line("1301", "Margherita Pizza", "1", 18.00, "Medium")
                     : line("1302", "Pepperoni Pizza", "1", 20.00, "Medium")};
    o.phones = QStringLiteral("+64 21 555 01%1").arg(60 + n);
    o.address = n % 2 ? QString() : QStringLiteral("12 Tui Street, Ponsonby");
    o.viewed = false;
    // In front, because the list runs from the newest order to the oldest.
    m_orders.prepend(o);
    return o.id;
}

// Takes an order from the till's side, so it is marked as not from the web whatever the caller
// set, and polls do not announce it. An order without a time is stamped now.
void DemoOnlineOrders::recordPlaced(Order order) {
    order.web = false;
    if (order.time.isEmpty())
        order.time = demoStamp(QDateTime::currentDateTime());
    for (Order& known : m_orders)
        if (known.id == order.id) {
            // The replacement keeps the old place in the list but takes over every field, the
            // status included, so progress made since is lost unless the caller passes it in.
            known = std::move(order);
            return;
        }
    m_orders.prepend(std::move(order));
}

std::optional<DemoAnswer> DemoOnlineOrders::answer(const DemoMerchant& merchant,
                                                   const QString& apiPath, const Pairs& query) {
    if (apiPath == QLatin1String("/getallordersexceptposToday/")) {
        if (!signedIn(merchant, query))
            return refused("Invalid POS key");
        // Only signed-in polls are counted, so refused calls do not bring the next arrival closer.
        ++m_polls;
        // Arrivals come at polls 2, 8, 14, 20, 26 and 32. Orders added by calling addNewOrder
        // directly count towards the six as well. The order is added before the loop below, so the
        // poll that brings it also reports it.
        if (m_scheduledArrivals && m_arrivals < 6 && m_polls >= 2 && (m_polls - 2) % 6 == 0)
            addNewOrder();
        Json rows = Json::array();
        int unviewed = 0;
        for (const Order& o : m_orders) {
            if (!o.web)
                continue;
            unviewed += o.viewed ? 0 : 1;
            rows.push_back({{"order_id", text(o.id)},
                            {"order_number", text(o.number)},
                            {"viewed", o.viewed ? "1" : "0"},
                            {"total", demoMoney(totalOf(o))},
                            {"transaction_type", text(o.transType)}});
        }
        if (rows.empty())
            return reply(6, "No orders today");
        return reply(1, "ok", {{"data", rows}, {"total_new_orders", unviewed}});
    }
    const bool isList = apiPath == QLatin1String("/getallOrderslisttodaybycashier");
    const bool isDetails = apiPath == QLatin1String("/getOrderDetails") ||
                           apiPath == QLatin1String("/getOrderDetails_exceptpos/");
    const bool isAccept = apiPath == QLatin1String("/AcceptOrder");
    const bool isOptions = apiPath == QLatin1String("/OrderOptions");
    // Decided before the sign-in check, so a path that belongs to someone else is passed on and
    // not refused for its key.
    if (!isList && !isDetails && !isAccept && !isOptions)
        return std::nullopt;
    if (!signedIn(merchant, query))
        return refused("Invalid POS key");

    if (isList) {
        // The day's sales are the orders the list shows, every state alike: the till adds each
        // tab's orders the same way, so the two tabs add up to the day.
        Json rows = Json::array();
        double sale = 0;
        for (const Order& o : m_orders) {
            rows.push_back(listRow(o));
            sale += totalOf(o);
        }
        return reply(1, "ok", {{"total_sale", cents(sale)}, {"data", rows}});
    }

    const QString id =
        pairValue(query, isDetails ? QStringLiteral("id") : QStringLiteral("order_id"));
    // The printing sample is not part of the day, so it is answered before the search, and
    // "mark_viewed" has no effect on it.
    if (isDetails && id == sampleOnlineOrderId())
        return reply(1, "ok", {{"data", sampleOnlineOrder()}});
    // Points into m_orders, so the changes below stick. It stays valid only as long as nothing is
    // added to or removed from the list before it is used.
    Order* found = nullptr;
    for (Order& o : m_orders)
        if (o.id == id)
            found = &o;
    if (!found)
        return refused("Order not found");
    if (isDetails) {
        if (pairValue(query, QStringLiteral("mark_viewed")) == QLatin1String("1"))
            found->viewed = true;
        return reply(1, "ok", {{"data", demoOrderRecord(*found)}});
    }

    if (isAccept) {
        // The preparation time has to be given, but it is only checked for being present and is
        // not kept with the order.
        if (pairValue(query, QStringLiteral("reason")).isEmpty())
            return refused("Please give the preparation time");
        found->status = QStringLiteral("accepted");
        return reply(1, "Order accepted");
    }
    // Each action sets the status whatever it was before. "manual_change_status" takes the new
    // status from the reason and, without one, ends in the refusal below; "decline_cancel_order"
    // leaves the status as it is.
    const QString action = pairValue(query, QStringLiteral("cancel_action"));
    const QString reason = pairValue(query, QStringLiteral("reason"));
    if (action == QLatin1String("decline"))
        found->status = QStringLiteral("declined");
    else if (action == QLatin1String("cancel_order") ||
             action == QLatin1String("approved_cancel_order"))
        found->status = QStringLiteral("cancelled");
    else if (action == QLatin1String("delay_order"))
        found->status = QStringLiteral("delayed");
    else if (action == QLatin1String("food_is_done"))
        found->status = QStringLiteral("ready");
    else if (action == QLatin1String("complete_order"))
        found->status = QStringLiteral("completed");
    else if (action == QLatin1String("manual_change_status") && !reason.isEmpty())
        found->status = reason;
    else if (action != QLatin1String("decline_cancel_order"))
        return refused("Unknown action");
    // Matches "approved_cancel_order" and "decline_cancel_order", the two answers to a customer's
    // request, and closes that request. A plain "cancel_order" ends the same way but is the till's
    // own step, so it is left out.
    if (action.endsWith(QLatin1String("cancel_order")) && action != QLatin1String("cancel_order"))
        found->requestCancel = QStringLiteral("0");
    return reply(1, "Order updated");
}

} // namespace demobackend
