// Every sample order and cart the demo back end serves, as a newcomer reads it: its lines and
// add-ons, less its voucher, points and discount, with its fees, give its totals; the GST is the
// part of that the shop's prices include; every amount is in the shop's dollars; and the day's
// orders are dated the day the demo runs.
#include "all_pairs.h"
#include "demo_backend.h"
#include "demo_cashier_cart.h"
#include "demo_catalogue.h"
#include "demo_json.h"
#include "demo_online_orders.h"
#include "demo_orders.h"
#include "demo_phone_orders.h"
#include "demo_printing.h"
#include "demo_sync.h"
#include "demo_table_cart.h"
#include "demo_vouchers.h"
#include "test_registry.h"
#include "tls_material.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>

using demobackend::Json;
using Pairs = QList<std::pair<QString, QString>>;

namespace {

// std::round takes halves away from zero, so 4.4348 gives 443.48, then 443, then 4.43. The result
// is still a binary double, which is why amounts are compared through moneyError and not with ==.
double toCents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// A string comes back as it is and a number with two decimals, so 1 reads as "1.00". Anything
// else, null included, reads as empty. Comparisons with "0" or "1", and ids passed back in a
// request, therefore match only where the back end writes them as strings.
QString textOf(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::number(value.get<double>(), 'f', 2);
    return QString();
}

// A number the back end wrote as a number or as text, without its currency ("&#36;12.50").
double amountOf(const Json& value) {
    // One leading character reference is cut off, since its digits are not part of the amount:
    // "&#36;12.50" gives 12.5. Text that is empty or is not a number gives 0, so an absent or null
    // amount counts as nothing in the sums. A JSON number has been rounded to two decimals by
    // textOf before it gets here.
    QString text = textOf(value);
    text.remove(QRegularExpression(QStringLiteral("^&#\\d+;")));
    return text.trimmed().toDouble();
}

// Every currency the record names, as a character reference or as a sign, other than the shop's
// "&#36;" ("&amp;" in a dish's name is not money); empty when there is none.
void collectCurrencies(const Json& value, QStringList& found) {
    // Objects and arrays are walked down to their leaves, and only values are looked at, not keys.
    // A leaf string that itself holds JSON, such as "json_details", is searched as plain text, so
    // a currency inside it is found too.
    if (value.is_structured()) {
        for (const Json& inner : value)
            collectCurrencies(inner, found);
        return;
    }
    // Any decimal character reference except "&#36;" is collected, whatever character it stands
    // for. The pattern needs digits after "&#", which is what lets "&amp;" through.
    const QString text = textOf(value);
    static const QRegularExpression reference(QStringLiteral("&#\\d+;"));
    for (auto match = reference.globalMatch(text); match.hasNext();)
        if (const QString found1 = match.next().captured(); found1 != QLatin1String("&#36;"))
            found << found1;
    // The pound, euro and yen signs are looked for as characters, because text that was already
    // decoded holds no reference to match. A sign is added once per leaf, however often it occurs
    // there.
    for (const QChar sign : {QChar(0x00A3), QChar(0x20AC), QChar(0x00A5)})
        if (text.contains(sign))
            found << sign;
}

// Returns the distinct finds joined by spaces, so a comparison with an empty QString both checks
// the record and prints the stray currencies when it fails.
QString otherCurrencies(const Json& record) {
    QStringList found;
    collectCurrencies(record, found);
    found.removeDuplicates();
    return found.join(u' ');
}

// Empty when the amounts agree to the cent, else what differs.
QString moneyError(double actual, double expected, const char* what) {
    // Half a cent is the limit: it absorbs the tiny errors of adding doubles, while amounts a
    // whole cent apart, such as 12.50 and 12.51, still differ. A NaN fails the comparison and so
    // is reported as a difference.
    if (std::abs(actual - expected) < 0.005)
        return QString();
    return QStringLiteral("%1: %2, expected %3")
        .arg(QLatin1String(what))
        .arg(actual, 0, 'f', 2)
        .arg(expected, 0, 'f', 2);
}

// What is charged for the food with the GST inside it (`net`) gives the GST, the subtotal
// without it and, with the fees, the total. Empty when all three agree.
QString totalsError(double net, double fees, double subtotal, double tax, double total) {
    // The price includes 15% GST, so the part without it is net / 1.15. For a net of 34.00 that is
    // 29.565, which leaves 4.43 of GST after rounding. The fees are not part of `net`, so no GST
    // is worked out on them here.
    const double expectedTax = toCents(net - net / 1.15);
    QString error = moneyError(tax, expectedTax, "GST");
    // The subtotal is taken from the GST already rounded, not rounded by itself, so that the two
    // add up to `net` to the cent: 34.00 less 4.43 is 29.57. Only the first disagreement is
    // returned.
    if (error.isEmpty())
        error = moneyError(subtotal, toCents(net - expectedTax), "subtotal");
    if (error.isEmpty())
        error = moneyError(total, toCents(net + fees), "total");
    return error;
}

// This has to be a macro: QVERIFY2 returns from the function it stands in, and inside a helper it
// would leave only the helper and let the test run on. The do/while makes it a single statement,
// so it can follow an `if` or `for` without braces. The expression must not use a variable named
// `error` of the caller, since the macro's own would hide it.
#define VERIFY_NO_ERROR(expression)                                                                \
    do {                                                                                           \
        const QString error = (expression);                                                        \
        QVERIFY2(error.isEmpty(), qPrintable(error));                                              \
    } while (false)

// The parts of the demo back end, called directly in the process with no network between. Each
// Demo has its own orders, carts, vouchers and phone orders, so a test that changes something can
// start from a new one. `phones` is built from `sync`, and members are built in the order they are
// declared, so `sync` must stay above it.
struct Demo {
    demobackend::DemoMerchant merchant = demobackend::DemoMerchant::sample();
    demobackend::DemoOnlineOrders orders;
    demobackend::DemoTableCarts tables;
    demobackend::DemoVouchers vouchers;
    demobackend::DemoSync sync;
    demobackend::DemoPhoneOrders phones{sync};

    // The merchant's first user signs the request, so the merchant needs at least one user. The
    // caller's own parameters are appended after the three sign-in ones and replace none of them:
    // a key given twice is in the list twice.
    Pairs signedIn(Pairs own = {}) const {
        const demobackend::DemoUser& cashier = merchant.users.first();
        Pairs q = {{QStringLiteral("pos_keys"), cashier.posKey},
                   {QStringLiteral("merchant_id"), merchant.merchantId},
                   {QStringLiteral("pos_user_id"), cashier.posUserId}};
        return q + own;
    }
    // A path that the online orders do not answer gives a null Json, which a test can tell from a
    // real body. The method is not const because some paths, such as "/OrderOptions", are sent to
    // change an order.
    Json ordersAnswer(const QString& path, Pairs own = {}) {
        const auto answer = orders.answer(merchant, path, signedIn(own));
        return answer ? answer->body : Json();
    }
    // Sends the cart id together with "phone_order" and returns the "details" of the answer. It
    // takes the answer as given, so it is meant for ids of phone orders the demo holds.
    Json phoneCart(const QString& cartId) {
        return phones
            .answer(QStringLiteral("/loadCart"),
                    signedIn({{QStringLiteral("cart_id"), cartId},
                              {QStringLiteral("phone_order"), QStringLiteral("1")}}))
            ->body["details"];
    }
    // Two parts of the back end make up a table's cart: the table carts give the lines and the
    // bill, then the vouchers put what was redeemed for the same query into that body. The second
    // call has to come before "details" is read, because the return value is a copy and would miss
    // anything written later.
    Json tableCart(const QString& table) {
        const Pairs q = signedIn({{QStringLiteral("table_number"), table}});
        Json body = tables.answer(merchant, QStringLiteral("/loadCart"), q, {})->body;
        vouchers.decorateLoadCart(q, body);
        return body["details"];
    }
};

// The day's orders as the lists serve them, each with its details and its row in the list; two
// orders that arrived since among them.
void addServedOrders() {
    // Used by the two online order tests for their rows. "order" is the full record from the
    // details request and "listed" the same order's short row in the day's list, so a test can
    // hold one against the other.
    QTest::addColumn<Json>("order");
    QTest::addColumn<Json>("listed");
    Demo demo;
    // Scheduled arrivals are switched off before two orders are added by hand, so the arrivals in
    // the list are the ones asked for here.
    demo.orders.setScheduledArrivals(false);
    demo.orders.addNewOrder();
    demo.orders.addNewOrder();
    const Json list = demo.ordersAnswer(QStringLiteral("/getallOrderslisttodaybycashier"));
    // With an empty list the tests would have almost nothing to check and still pass, so a minimum
    // is asked for before any row is added. A failure here returns at once.
    QVERIFY(list["details"]["data"].size() >= 10);
    for (const Json& row : list["details"]["data"]) {
        // The id goes back to the server as a parameter, so it relies on "order_id" being a
        // string: textOf would turn a number into text with two decimals.
        const QString id = textOf(row["order_id"]);
        const Json details =
            demo.ordersAnswer(QStringLiteral("/getOrderDetails"), {{QStringLiteral("id"), id}});
        QTest::newRow(qPrintable(textOf(row["order_number"]))) << details["details"]["data"] << row;
    }
    // The order the printing walk prints, which the bell's loads fetch.
    const Json printed =
        demo.ordersAnswer(QStringLiteral("/getOrderDetails_exceptpos/"),
                          {{QStringLiteral("id"), demobackend::sampleOnlineOrderId()}});
    // This order is fetched on its own and has no list row, so "listed" is null. The tests check
    // for null before they compare anything with the list.
    QTest::newRow("printed sample") << printed["details"]["data"] << Json();
}

// The price a line of the menu's item is charged at: the size's offer price when it is on offer,
// else its price; for an item sold by weight, the weighed portion's (`weight` of the menu's unit).
// Empty when the line is the menu's, else what differs.
struct Menu {
    // The menu comes from its own call to sample(), apart from any Demo, so orders and carts are
    // checked against the catalogue and not against their own data.
    demobackend::DemoCatalogue catalogue = demobackend::DemoCatalogue::sample();

    // Dishes are looked up as dine-in whatever the order's type, so pickup and delivery lines are
    // held to the dine-in prices too. The result is empty for an id the catalogue does not know.
    std::optional<Json> item(const QString& id) const {
        return catalogue.detailsOf(id, QStringLiteral("dinein"));
    }
    // Checks go from the dish to its name, its size, the unit price and then the add-ons, and the
    // first failure is returned, because each step needs the one before it. `unit` is the price of
    // one after any offer. `weight` matters only for a dish sold by weight.
    QString lineError(const QString& id, const QString& name, const QString& size, double unit,
                      const QString& weight,
                      const QList<std::pair<QString, double>>& addons) const {
        const std::optional<Json> dish = item(id);
        if (!dish)
            return QStringLiteral("%1 (%2) is not on the menu").arg(name, id);
        if (textOf((*dish)["item_name"]) != name)
            return QStringLiteral("%1 is %2 on the menu").arg(name, textOf((*dish)["item_name"]));
        // Stays empty until a price entry with the line's size turns up, which keeps an unknown
        // size apart from a dish that costs nothing. Should two entries share a size, the later
        // one counts.
        std::optional<double> charged;
        for (const Json& price : (*dish)["prices"]) {
            if (textOf(price["size"]) != size)
                continue;
            // A missing or empty offer price reads as 0 through amountOf, so "greater than 0" is
            // the test for being on offer.
            const double offer = amountOf(price["discount_price"]);
            charged = offer > 0 ? offer : amountOf(price["price"]);
            // A positive "variableprice" marks a dish sold by weight and is the quantity that the
            // price is for. A price of 3.00 per 100 with a weight of 250 gives 3.00 * 250 / 100 =
            // 7.50. A line without a weight would come out at 0.00 and so fail the comparison with
            // its real price.
            const double per = amountOf(price["variableprice"]);
            if (per > 0)
                charged = toCents(*charged * weight.toDouble() / per);
        }
        if (!charged)
            return QStringLiteral("%1 has no size %2 on the menu").arg(name, size);
        if (const QString error = moneyError(unit, *charged, qPrintable(name + u' ' + size));
            !error.isEmpty())
            return error;
        // Add-ons are matched by name across all groups of the dish, and the last match gives the
        // price. The check goes one way: options of the menu that the line did not take are not
        // reported.
        for (const auto& [addon, price] : addons) {
            std::optional<double> listed;
            const Json groups = (*dish)["addon_item"];
            // The groups are walked only when they are an array, as a dish without add-ons may
            // hold something else there. Then `listed` stays empty, and any add-on on the line is
            // reported as missing from the menu.
            if (groups.is_array())
                for (const Json& group : groups)
                    for (const Json& option : group["sub_item"])
                        if (textOf(option["sub_item_name"]) == addon)
                            listed = amountOf(option["price"]);
            if (!listed)
                return QStringLiteral("%1 has no add-on %2 on the menu").arg(name, addon);
            if (const QString error = moneyError(price, *listed, qPrintable(name + u' ' + addon));
                !error.isEmpty())
                return error;
        }
        return QString();
    }
    // A line of a cart the back end keeps ("/loadCart"'s "item").
    QString keptLineError(const Json& line) const {
        // In a kept cart an add-on is an object with its name and price in separate fields, and
        // "discounted_price" is already the price of one after the offer, so nothing has to be
        // split or taken off before lineError.
        QList<std::pair<QString, double>> addons;
        for (const Json& addon : line["sub_item"])
            addons.append({textOf(addon["addon_name"]), amountOf(addon["addon_price"])});
        // "0" in "variable_price" stands for a line that is not sold by weight and is passed on as
        // no weight.
        const QString weight = textOf(line["variable_price"]);
        return lineError(textOf(line["item_id"]), textOf(line["item_name"]),
                         textOf(line["size_words"]), amountOf(line["discounted_price"]),
                         weight == QLatin1String("0") ? QString() : weight, addons);
    }
    // A line of an order's till copy ("json_details": "price|size|..." and "id|price|name"
    // add-ons).
    QString tillLineError(const Json& line) const {
        // The till's copy packs several values into one string, unlike a kept cart.
        // "102|1.5|Aioli" splits into id, price and name, so part 2 is the name and part 1 the
        // price. value() gives an empty string for a missing part, which lineError then reports as
        // an add-on the menu does not have.
        QList<std::pair<QString, double>> addons;
        for (const auto& [group, choices] : line["sub_item"].items())
            for (const Json& choice : choices) {
                const QStringList parts = textOf(choice).split(u'|');
                addons.append({parts.value(2), parts.value(1).toDouble()});
            }
        // "14.5|Regular|11031" holds the price of one first and the size second. The price is
        // compared as it stands, with no discount taken off, so for a dish on offer it has to be
        // the offer price already.
        const QStringList price = textOf(line["price"]).split(u'|');
        return lineError(textOf(line["item_id"]), textOf(line["item_name"]), price.value(1),
                         price.value(0).toDouble(), textOf(line["variable_price"]), addons);
    }
};

// What the till shows as a tab's sales: each order's "total_w_tax", its character references
// decoded and everything but digits and "." dropped.
double tillAmount(const Json& listed) {
    // Works as the till does and not through amountOf, so that daySalesAreTheTabs compares the
    // back end's figure with what the till would show.
    QString text = textOf(listed);
    // The reference must go before the other characters are dropped: otherwise its digits would
    // stay and "&#36;12.50" would become 3612.50 instead of 12.50.
    text.replace(QStringLiteral("&#36;"), QStringLiteral("$"));
    text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
    return text.toDouble();
}

// A placement as the till sends it, answered.
Json placed(Demo& demo, const QString& path, Pairs own, const Json& items,
            const Json& kept = Json::array()) {
    // The path decides how the lines travel. "/payNow_pos" takes all of them as JSON and
    // "/addtoOrder" one line as a form. For "/payNow" the body stays empty, since the back end
    // holds that cart itself, and its lines are handed over in `kept`.
    QByteArray body;
    if (path == QLatin1String("/payNow_pos"))
        body = QByteArray::fromStdString(Json{{"items", items}}.dump());
    if (path == QLatin1String("/addtoOrder")) {
        // Only the first item is sent, as this path places a single line. Values are
        // percent-encoded so that a "&" or "=" inside one cannot split the form; the bars in
        // "14.50|Regular|11031" become %7C. A nested value such as add-ons would be sent as empty
        // text, because textOf reads only strings and numbers.
        QStringList form;
        for (const auto& [key, value] : items[0].items())
            form << QString::fromStdString(key) + u'=' +
                        QString::fromUtf8(QUrl::toPercentEncoding(textOf(value)));
        body = form.join(u'&').toUtf8();
    }
    // A fresh id for each call, so that no two placements in the rows carry the same one.
    own.append({QStringLiteral("local_order_id"), QUuid::createUuid().toString()});
    const demobackend::DemoCatalogue menu = demobackend::DemoCatalogue::sample();
    const auto answer = demobackend::answerOrders(demo.merchant, path, demo.signedIn(own), body,
                                                  QString(), &menu, kept);
    // When the path is not answered the result is null. placedOrderAddsUp then fails on its first
    // check, the "code".
    return answer ? answer->body : Json();
}
} // namespace

// Qt Test runs each test once for every row its "_data" function adds. In most pairs the "_data"
// function does the asking and placing, and the test only checks the JSON it fetched, so one bad
// order fails its own row and leaves the others running. placedOverTheWire is different: its rows
// hold requests, and the test itself sends them.
class DemoSampleSumsTest : public QObject {
    Q_OBJECT
private slots:
    void onlineOrdersAddUp_data() { addServedOrders(); }
    // Adds up the food from the record's own lines, compares it with the till's copy of the lines,
    // then derives GST, subtotal and total from it. Last come the places that repeat a total.
    // Starting from the lines means that two copies with the same wrong figure still do not pass.
    void onlineOrdersAddUp() {
        QFETCH(Json, order);
        QFETCH(Json, listed);
        QVERIFY(order.is_object());
        QCOMPARE(otherCurrencies(order), QString());
        const Json& totals = order["total_details"];
        const Json& record = order["data"];

        // Holds lines and add-ons together, before anything is taken off. "item_total_price"
        // leaves the add-ons out, so their totals are added separately below; adding only the
        // lines would fall short for any dish with extras.
        double food = 0;
        for (const Json& group : order["order_details"])
            for (const Json& item : group["item"]) {
                // A line sold by weight is one weighed portion at that portion's price.
                const double qty = amountOf(item["qty"]);
                if (textOf(item["variable_price"]) != QLatin1String("0"))
                    QCOMPARE(qty, 1.0);
                VERIFY_NO_ERROR(moneyError(amountOf(item["item_total_price"]),
                                           toCents(amountOf(item["price_after_discount"]) * qty),
                                           "line"));
                food += amountOf(item["item_total_price"]);
                for (const Json& addons : item["sub_item"])
                    for (const Json& addon : addons["item"]) {
                        // An add-on has its own quantity, and its total is not multiplied by the
                        // quantity of the dish.
                        VERIFY_NO_ERROR(moneyError(
                            amountOf(addon["sub_item_total"]),
                            toCents(amountOf(addon["price"]) * amountOf(addon["qty"])), "add-on"));
                        food += amountOf(addon["sub_item_total"]);
                    }
            }
        // The till's copy of the lines says the same.
        double cartFood = 0;
        // The copy is a string that holds JSON, so it is parsed a second time. An order without
        // one is parsed as "[]", because parsing an empty string throws.
        const QString tillLines = textOf(record["json_details"]);
        for (const Json& line : Json::parse(tillLines.isEmpty() ? "[]" : tillLines.toStdString())) {
            // The unit price is the text before the first bar, so "14.5|Regular|11031" with a
            // quantity of 2 starts the line at 29.00.
            double amount = amountOf(line["price"].get<std::string>().substr(
                                0, line["price"].get<std::string>().find('|'))) *
                            amountOf(line["qty"]);
            // Names and quantities of add-ons sit in two parallel structures: the quantity of
            // choice i is found under the same group key and the same index in "addon_qty".
            // "102|1.5|Aioli" with a quantity of 2 adds 3.00.
            for (const auto& [group, choices] : line["sub_item"].items())
                for (std::size_t i = 0; i < choices.size(); ++i)
                    amount += QString::fromStdString(choices[i].get<std::string>())
                                  .section(u'|', 1, 1)
                                  .toDouble() *
                              amountOf(line["addon_qty"][group][i]);
            // Here "total_price" includes the add-ons, unlike "item_total_price" in the record.
            // Only the sums over the whole order can therefore be compared between the two, not
            // line by line.
            VERIFY_NO_ERROR(
                moneyError(amountOf(line["total_price"]), toCents(amount), "cart line"));
            cartFood += amountOf(line["total_price"]);
        }
        // Without a copy `cartFood` is 0, which is no error, so the comparison is made only when
        // there was text to parse.
        if (!tillLines.isEmpty())
            VERIFY_NO_ERROR(moneyError(cartFood, food, "cart lines"));

        // What is taken off comes from two places: the voucher and the points from the totals, the
        // discount from the record. All three lower the price that the GST is worked out on, while
        // the fees are added after it.
        const double voucher = amountOf(totals["less_voucher"]);
        const double points = amountOf(totals["pts_redeem_amt"]);
        const double discount = amountOf(record["discounted_amount"]);
        const double fees =
            amountOf(totals["delivery_charges"]) + amountOf(totals["packaging_charge"]);
        VERIFY_NO_ERROR(totalsError(
            toCents(food - voucher - points - discount), fees, amountOf(totals["subtotal"]),
            amountOf(totals["tax"]["taxable_total"]), amountOf(totals["total"])));
        // The voucher in the record is compared only when the record names a voucher type. The
        // points below need no such condition, as missing points read as 0 on both sides.
        if (!textOf(record["voucher_type"]).isEmpty())
            VERIFY_NO_ERROR(moneyError(amountOf(record["voucher_amount"]), voucher, "voucher"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["points_discount"]), points, "points"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["delivery_charge"]),
                                   amountOf(totals["delivery_charges"]), "delivery"));
        // Every copy of a total is the same total.
        const double total = amountOf(totals["total"]);
        VERIFY_NO_ERROR(moneyError(amountOf(order["order_data"]["total"]), total, "header total"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["total_w_tax"]), total, "record total"));
        VERIFY_NO_ERROR(moneyError(amountOf(order["order_data"]["sub_total"]),
                                   amountOf(totals["subtotal"]), "header subtotal"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["sub_total"]), amountOf(totals["subtotal"]),
                                   "record subtotal"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["taxable_total"]),
                                   amountOf(totals["tax"]["taxable_total"]), "record GST"));
        // The sample fetched for printing has no row in the list, so there is nothing to compare
        // for it.
        if (!listed.is_null()) {
            QCOMPARE(otherCurrencies(listed), QString());
            VERIFY_NO_ERROR(moneyError(amountOf(listed["total_w_tax"]), total, "listed total"));
        }
    }

    // "All orders (today)" and the bell: the day's orders are the day the demo runs; a future
    // order is wanted on a later day.
    void onlineOrdersAreToday_data() { addServedOrders(); }
    void onlineOrdersAreToday() {
        QFETCH(Json, order);
        QFETCH(Json, listed);
        // ISO dates are of fixed width with the year first, so they can be compared as text below,
        // both with startsWith and with ">".
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Read after the list was served: nothing of the day lies ahead of the till's clock.
        const QString now =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // The header, the record and the list row each carry the date. When there is no list row
        // the record's date stands in for it, so the loop stays the same and just checks that one
        // twice.
        for (const Json& created :
             {order["order_data"]["date_created"], order["data"]["date_created"],
              listed.is_null() ? order["data"]["date_created"] : listed["date_created"]}) {
            QVERIFY2(textOf(created).startsWith(today), qPrintable(textOf(created)));
            // Comparing the text works because year, month, day and time follow each other at
            // fixed width. An order made in the same second passes, since equal is allowed. The
            // printing sample has no list row and is held only to the day.
            if (!listed.is_null())
                QVERIFY2(textOf(created) <= now,
                         qPrintable(textOf(created) + QStringLiteral(" is after ") + now));
        }
        // An order marked "1" in "pre_order" must be wanted strictly after today. Any other order
        // may leave the date empty, but a date it does give has to be today's.
        const QString wanted = textOf(order["order_data"]["delivery_date"]);
        if (textOf(order["order_data"]["pre_order"]) == QLatin1String("1"))
            QVERIFY2(wanted > today, qPrintable(wanted));
        else if (!wanted.isEmpty())
            QCOMPARE(wanted, today);
    }

    // An order the till places, as every printout of it shows it: its own lines (named as the
    // menu names them), its type, its customer or none, and the total it sent, adding up. The
    // kiosk's guest, a cashier's customer with add-ons and an offer, a table's bill paid with
    // its voucher and points, a phone order kept on the back end, and a one-item fast order.
    void placedOrderAddsUp_data() {
        // The rows carry the answer to a placement and what was expected of it, and the placing is
        // done here. "names" are in the order of the lines and keep "&amp;" as the back end writes
        // it.
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("payment");
        Demo demo;
        const Json bread = {{"item_id", "1101"},
                            {"category_id", "11"},
                            {"qty", "1"},
                            {"price", "6.5|Regular|11011"},
                            {"discount", "0.00"}};
        // The amounts behind the 34.00 below: two at 14.50 are 29.00, less 5.00 for the whole line
        // and not for each, gives 24.00. Two Aioli add 3.00. The sauce has no quantity of its own
        // in "addon_qty" and counts once, 0.50. That makes 27.50, and the bread's 6.50 brings it
        // to 34.00.
        const Json squid = {{"item_id", "1103"},
                            {"category_id", "11"},
                            {"qty", "2"},
                            {"price", "14.5|Regular|11031"},
                            {"discount", "5.00"},
                            {"sub_item", {{"1", {"102|1.5|Aioli", "103|0.5|Tomato sauce"}}}},
                            {"addon_qty", {{"1", {"2"}}}}};
        QTest::newRow("kiosk guest")
            << placed(demo, QStringLiteral("/payNow_pos"),
                      {{QStringLiteral("transaction_type"), QStringLiteral("dinein")},
                       {QStringLiteral("payment_provider"), QStringLiteral("cash")},
                       {QStringLiteral("total_w_tax"), QStringLiteral("6.5")}},
                      Json::array({bread}))
            << QString() << QStringLiteral("dinein") << QStringList{"Garlic Bread"} << 6.50
            << "Cash";
        QTest::newRow("cashier's customer, offer and add-ons")
            << placed(demo, QStringLiteral("/payNow_pos"),
                      {{QStringLiteral("transaction_type"), QStringLiteral("pickup")},
                       {QStringLiteral("payment_provider"), QStringLiteral("cod")},
                       {QStringLiteral("customer_name"), QStringLiteral("Ada Lovelace")},
                       {QStringLiteral("total_w_tax"), QStringLiteral("34")}},
                      Json::array({bread, squid}))
            << QStringLiteral("Ada Lovelace") << QStringLiteral("pickup")
            << QStringList{"Garlic Bread", "Salt &amp; Pepper Squid"} << 34.00
            << "Cash on delivery";
        const Json table = demo.tableCart(QStringLiteral("5"));
        // A reference into `table`, so `table` has to stay alive and unchanged while the row is
        // built.
        const Json& bill = table["data"]["total"];
        // The bill's own figures are sent back, as the till does when it pays a table, and the
        // lines go in through `kept`. The expected total is read from the bill, so the row follows
        // the sample cart when its prices change.
        QTest::newRow("table bill with voucher and points")
            << placed(
                   demo, QStringLiteral("/payNow"),
                   {{QStringLiteral("transaction_type"), QStringLiteral("dinein")},
                    {QStringLiteral("payment_provider"), QStringLiteral("eftpos")},
                    {QStringLiteral("table_number"), QStringLiteral("5")},
                    {QStringLiteral("voucher_name"), QStringLiteral("LUNCH10")},
                    {QStringLiteral("voucher_type"), textOf(bill["voucher_type"])},
                    {QStringLiteral("voucher_amount"), textOf(bill["less_voucher"])},
                    {QStringLiteral("points_apply"), textOf(table["cart_details"]["points_apply"])},
                    {QStringLiteral("points_amount"), textOf(bill["pts_redeem_amt"])},
                    {QStringLiteral("discounted_amount"), textOf(bill["discounted_amount"])},
                    {QStringLiteral("total_w_tax"), textOf(bill["total"])}},
                   Json(), table["data"]["item"])
            << QString() << QStringLiteral("dinein")
            << QStringList{"Pepperoni Pizza", "Garlic Bread"} << amountOf(bill["total"])
            << "EFTPOS";
        // The phone order is paid in the same way, with the cart's delivery charge and total sent
        // back. The total already includes the charge, so nothing is added to it here.
        const Json phone = demo.phoneCart(QStringLiteral("PH-1002"));
        QTest::newRow("phone order delivered")
            << placed(demo, QStringLiteral("/payNow"),
                      {{QStringLiteral("transaction_type"), QStringLiteral("delivery")},
                       {QStringLiteral("payment_provider"), QStringLiteral("cod")},
                       {QStringLiteral("phone_order"), QStringLiteral("1")},
                       {QStringLiteral("cart_id"), QStringLiteral("PH-1002")},
                       {QStringLiteral("customer_name"), QStringLiteral("Mereana Walker")},
                       {QStringLiteral("delivery_charge"),
                        textOf(phone["data"]["total"]["delivery_charges"])},
                       {QStringLiteral("total_w_tax"), textOf(phone["data"]["total"]["total"])}},
                      Json(), phone["data"]["item"])
            << QStringLiteral("Mereana Walker") << QStringLiteral("delivery")
            << QStringList{"Fish &amp; Chips", "Garlic Bread"}
            << amountOf(phone["data"]["total"]["total"]) << "Cash on delivery";
        // The line carries no quantity and is expected to count as one: 14.50 less 2.50 is 12.00.
        QTest::newRow("fast order")
            << placed(demo, QStringLiteral("/addtoOrder"),
                      {{QStringLiteral("transaction_type"), QStringLiteral("pickup")},
                       {QStringLiteral("payment_provider"), QStringLiteral("windcave")},
                       {QStringLiteral("total_w_tax"), QStringLiteral("12")}},
                      Json::array({{{"item_id", "1103"},
                                    {"category_id", "11"},
                                    {"price", "14.50|Regular|11031"},
                                    {"discount", "2.5"}}}))
            << QString() << QStringLiteral("pickup") << QStringList{"Salt &amp; Pepper Squid"}
            << 12.00 << "Card";

        // Beside the rows above: every kind of order the till places with every payment the
        // demo offers, every kind of line and every delivery charge, each pair at least once, and
        // every meeting of order, payment and charge (a fee dropped only for one payment on one
        // kind of order hides from pairs).
        const QString noFee = QStringLiteral("not delivered");
        // Differs from an order that is not delivered: this one is a delivery and sends a charge
        // of 0, where a takeaway sends no charge at all.
        const QString freeDelivery = QStringLiteral("free, charge 0");
        const QString plainLines = QStringLiteral("plain");
        // All combinations would be 7 * 4 * 4 * 3 = 336, many of them impossible. The function
        // passed in drops those, and the last argument asks for full triples of order, payment and
        // delivery fee. Eight pairings of order and fee are allowed, so with four payments there
        // are at least 32 cases.
        const QList<testsupport::PairCase> cases = testsupport::allPairs(
            {{QStringLiteral("order"),
              {QStringLiteral("till dine-in"), QStringLiteral("takeaway"),
               QStringLiteral("delivery"), QStringLiteral("phone"), QStringLiteral("table"),
               QStringLiteral("kiosk"), QStringLiteral("split")}},
             {QStringLiteral("payment"),
              {QStringLiteral("cash"), QStringLiteral("eftpos"), QStringLiteral("windcave"),
               QStringLiteral("cod")}},
             {QStringLiteral("lines"),
              {plainLines, QStringLiteral("weighed, fractional quantity and a discount"),
               QStringLiteral("add-ons with quantities"),
               QStringLiteral("fractional with add-ons")}},
             {QStringLiteral("delivery fee"), {noFee, QStringLiteral("a fee"), freeDelivery}}},
            [noFee, plainLines](const testsupport::PairCase& c) {
                const QString kind = c[QStringLiteral("order")];
                const bool delivered =
                    kind == QLatin1String("delivery") || kind == QLatin1String("phone");
                // Keeps a case only when both sides agree: a delivered order must have a fee
                // setting, and one that is not delivered must have "not delivered". A takeaway
                // with a fee, for example, compares false with true and is dropped.
                if (delivered != !c.is(QStringLiteral("delivery fee"), noFee))
                    return false;
                // A phone order's charge is the one its cart holds.
                if (kind == QLatin1String("phone") &&
                    !c.is(QStringLiteral("delivery fee"), QStringLiteral("a fee")))
                    return false;
                // The back end's own carts and the kiosk's one dish bring their own lines.
                const bool ownLines = kind == QLatin1String("phone") ||
                                      kind == QLatin1String("table") ||
                                      kind == QLatin1String("kiosk");
                // Orders with their own lines are kept once, under the plain kind, because the
                // line kind would have no effect on them and would only repeat the same order.
                return !ownLines || c.is(QStringLiteral("lines"), plainLines);
            },
            {},
            {3,
             {QStringLiteral("order"), QStringLiteral("payment"), QStringLiteral("delivery fee")}});
        // The back end prints a name for the method and not the key it was sent; these are the
        // names expected for each key.
        const QHash<QString, QString> paymentNames{
            {QStringLiteral("cash"), QStringLiteral("Cash")},
            {QStringLiteral("eftpos"), QStringLiteral("EFTPOS")},
            {QStringLiteral("windcave"), QStringLiteral("Card")},
            {QStringLiteral("cod"), QStringLiteral("Cash on delivery")}};
        const QStringList tillNames{"Garlic Bread", "Salt &amp; Pepper Squid"};
        // The squid beside the bread, by line kind: one at its price; weighed, half of one less a
        // line discount of 1.00 (7.25 - 1.00, under a whole one); two with add-ons (34.00 with
        // the bread); half of one with add-ons counted in their own quantities, not halved
        // (7.25 + 3.00 + 0.50, 17.25 with the bread).
        const Json plainSquid = {{"item_id", "1103"},
                                 {"category_id", "11"},
                                 {"qty", "1"},
                                 {"price", "14.5|Regular|11031"},
                                 {"discount", "0.00"}};
        // The discount is for the line as it is and is not halved with the quantity: 14.50 * 0.5 -
        // 1.00 = 6.25, and 12.75 with the bread.
        const Json weighedSquid = {{"item_id", "1103"},
                                   {"category_id", "11"},
                                   {"qty", "0.5"},
                                   {"price", "14.5|Regular|11031"},
                                   {"discount", "1.00"}};
        const Json halfSquidWithAddons = {
            {"item_id", "1103"},
            {"category_id", "11"},
            {"qty", "0.5"},
            {"price", "14.5|Regular|11031"},
            {"discount", "0.00"},
            {"sub_item", {{"1", {"102|1.5|Aioli", "103|0.5|Tomato sauce"}}}},
            {"addon_qty", {{"1", {"2", "1"}}}}};
        for (const testsupport::PairCase& c : cases) {
            const QString pay = c[QStringLiteral("payment")];
            const QString kind = c[QStringLiteral("order")];
            // The position of the value in the "lines" list given to allPairs. The choices of
            // `second` and `tillFood` below go by that position, so a change in the order of the
            // list has to be made in both as well.
            const int lineKind = c.index(QStringLiteral("lines"));
            const Json& second = lineKind == 0   ? plainSquid
                                 : lineKind == 1 ? weighedSquid
                                 : lineKind == 2 ? squid
                                                 : halfSquidWithAddons;
            // Must match the item chosen just above, bread included. These are fixed numbers and
            // not sums of the items, so that the expected total does not depend on the same
            // arithmetic that is being tested.
            const double tillFood = lineKind == 0   ? 21.00
                                    : lineKind == 1 ? 12.75
                                    : lineKind == 2 ? 34.00
                                                    : 17.25;
            Pairs own{{QStringLiteral("payment_provider"), pay}};
            Json order;
            // The starting values are those of a dine-in order with the bread and the second line
            // and no named customer. A till dine-in and a split order keep them; the branches
            // below change only what differs.
            QString customer;
            QString type = QStringLiteral("dinein");
            QStringList names = tillNames;
            double total = tillFood;
            if (kind == QLatin1String("table") || kind == QLatin1String("phone")) {
                const bool phone = kind == QLatin1String("phone");
                const QString cartId = phone ? QStringLiteral("PH-1002") : QString();
                // The cart is read anew for each case and kept as a local, since `bill` refers
                // into it.
                const Json cart = phone ? demo.phoneCart(cartId) : demo.tableCart("5");
                const Json& bill = cart["data"]["total"];
                type = phone ? QStringLiteral("delivery") : QStringLiteral("dinein");
                own += Pairs{{QStringLiteral("transaction_type"), type},
                             {QStringLiteral("delivery_charge"), textOf(bill["delivery_charges"])},
                             {QStringLiteral("total_w_tax"), textOf(bill["total"])}};
                if (phone) {
                    customer = QStringLiteral("Mereana Walker");
                    own += Pairs{{QStringLiteral("phone_order"), QStringLiteral("1")},
                                 {QStringLiteral("cart_id"), cartId},
                                 {QStringLiteral("customer_name"), customer}};
                } else {
                    own += Pairs{
                        {QStringLiteral("table_number"), QStringLiteral("5")},
                        {QStringLiteral("voucher_name"), QStringLiteral("LUNCH10")},
                        {QStringLiteral("voucher_type"), textOf(bill["voucher_type"])},
                        {QStringLiteral("voucher_amount"), textOf(bill["less_voucher"])},
                        {QStringLiteral("points_apply"),
                         textOf(cart["cart_details"]["points_apply"])},
                        {QStringLiteral("points_amount"), textOf(bill["pts_redeem_amt"])},
                        {QStringLiteral("discounted_amount"), textOf(bill["discounted_amount"])}};
                }
                // The expected names and total come from the cart and replace the till's, because
                // `second` and `tillFood` play no part in these orders.
                names.clear();
                for (const Json& line : cart["data"]["item"])
                    names << textOf(line["item_name"]);
                total = amountOf(bill["total"]);
                order = placed(demo, QStringLiteral("/payNow"), own, Json(), cart["data"]["item"]);
            } else {
                Json items = Json::array({bread, second});
                if (kind == QLatin1String("takeaway")) {
                    type = QStringLiteral("pickup");
                    customer = QStringLiteral("Ada Lovelace");
                    own += Pairs{{QStringLiteral("customer_name"), customer}};
                } else if (kind == QLatin1String("delivery")) {
                    type = QStringLiteral("delivery");
                    customer = QStringLiteral("Ada Lovelace");
                    // The fee is added to the expected total and also sent as the charge.
                    // QString::number writes a free one as "0", so the key is present in either
                    // case.
                    const double fee = c.is(QStringLiteral("delivery fee"), freeDelivery)
                                           ? 0.0
                                           : demobackend::kDemoDeliveryFee;
                    total += fee;
                    own += Pairs{{QStringLiteral("customer_name"), customer},
                                 {QStringLiteral("address"), QStringLiteral("7 Kestrel Road")},
                                 {QStringLiteral("delivery_charge"), QString::number(fee)}};
                } else if (kind == QLatin1String("kiosk")) {
                    // The kiosk's guest orders one dish.
                    items = Json::array({bread});
                    names = QStringList{"Garlic Bread"};
                    total = 6.50;
                } else if (kind == QLatin1String("split")) {
                    // Two shares that pay the bill, the first by the chosen method.
                    const Json shares =
                        Json::array({{{"amount", 20.0}, {"payment_type", pay.toStdString()}},
                                     {{"amount", tillFood - 20.0}, {"payment_type", "cash"}}});
                    own += Pairs{
                        {QStringLiteral("payment_detail"), QString::fromStdString(shares.dump())}};
                }
                // Added last, because the branches above may still change the type and the total.
                // QString::number keeps six significant digits, enough for the amounts used here:
                // 12.75 stays "12.75".
                own += Pairs{{QStringLiteral("transaction_type"), type},
                             {QStringLiteral("total_w_tax"), QString::number(total)}};
                order = placed(demo, QStringLiteral("/payNow_pos"), own, items);
            }
            // The row is named after its combination, so a failure tells which order, payment,
            // lines and fee were in play.
            QTest::newRow(qPrintable(c.name()))
                << order << customer << type << names << total << paymentNames.value(pay);
        }
    }
    // Reads the order as a printout would, from "order_detail" in the answer, and checks it
    // against the row. It then applies the same rule as the online orders: food less voucher,
    // points and discount gives GST and subtotal, and the fees are added for the total.
    void placedOrderAddsUp() {
        QFETCH(Json, order);
        QFETCH(QString, customer);
        QFETCH(QString, type);
        QFETCH(QStringList, names);
        QFETCH(double, total);
        QFETCH(QString, payment);
        // Comes first because it also catches a placement that got no answer: a null has no "code"
        // equal to 1, and the test stops before it reads further.
        QCOMPARE(order["code"], Json(1));
        const Json record = order["details"]["order_detail"];
        QCOMPARE(otherCurrencies(record), QString());
        QCOMPARE(textOf(record["order_data"]["customer_name"]), customer);
        QCOMPARE(textOf(record["data"]["trans_type"]), type);
        QCOMPARE(textOf(record["order_data"]["trans_type_raw"]), type);
        QCOMPARE(textOf(record["order_data"]["payment_type"]), payment);
        // Collected across all groups in the order they are printed. The comparison below is of
        // whole lists, so a line that is missing, doubled or out of place fails.
        QStringList printed;
        double food = 0;
        for (const Json& group : record["order_details"])
            for (const Json& item : group["item"]) {
                printed << textOf(item["name"]);
                food += amountOf(item["item_total_price"]);
                for (const Json& addons : item["sub_item"])
                    for (const Json& addon : addons["item"])
                        food += amountOf(addon["sub_item_total"]);
            }
        QCOMPARE(printed, names);
        // The till's copy must hold as many lines as the order. It is parsed without a fallback,
        // so a placed order is expected to carry one.
        QCOMPARE(int(Json::parse(textOf(record["data"]["json_details"]).toStdString()).size()),
                 int(names.size()));
        const Json& totals = record["total_details"];
        VERIFY_NO_ERROR(moneyError(amountOf(totals["total"]), total, "total"));
        // The total is repeated in the record and in the header. All three are compared with what
        // the till sent, not with each other.
        VERIFY_NO_ERROR(moneyError(amountOf(record["data"]["total_w_tax"]), total, "record total"));
        VERIFY_NO_ERROR(moneyError(amountOf(record["order_data"]["total"]), total, "header total"));
        const double fees =
            amountOf(totals["delivery_charges"]) + amountOf(totals["packaging_charge"]);
        VERIFY_NO_ERROR(totalsError(
            toCents(food - amountOf(totals["less_voucher"]) - amountOf(totals["pts_redeem_amt"]) -
                    amountOf(record["data"]["discounted_amount"])),
            fees, amountOf(totals["subtotal"]), amountOf(totals["tax"]["taxable_total"]),
            amountOf(totals["total"])));
    }

    // Over the wire, the back end answers a placement with what was ordered: a table's bill and a
    // phone order with the lines it keeps for them, the till's own lines named from its menu.
    void placedOverTheWire_data() {
        // Each row is a request: path, extra parameters and body, then the names and the total
        // expected. A negative total means that the amount is not checked, as for the table bill,
        // where only the lines are.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Pairs>("own");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("total");
        QTest::newRow("table bill")
            << QStringLiteral("/payNow")
            << Pairs{{QStringLiteral("table_number"), QStringLiteral("5")}} << QByteArray()
            << QStringList{"Pepperoni Pizza", "Garlic Bread"} << -1.0;
        QTest::newRow("phone order")
            << QStringLiteral("/payNow")
            << Pairs{{QStringLiteral("cart_id"), QStringLiteral("PH-1001")},
                     {QStringLiteral("phone_order"), QStringLiteral("1")}}
            << QByteArray() << QStringList{"Fish &amp; Chips", "Garlic Bread"} << 38.50;
        QTest::newRow("till's own lines")
            << QStringLiteral("/payNow_pos")
            << Pairs{{QStringLiteral("local_order_id"), QUuid::createUuid().toString()}}
            << QByteArray(R"({"items":[{"item_id":"1502","qty":"1","price":"6|Glass|15021"}]})")
            << QStringList{"Homemade Lemonade"} << 6.00;
        // The bars in the price are written as %7C, as a form needs them, so the back end should
        // read "14.50|Regular|11031".
        QTest::newRow("fast order")
            << QStringLiteral("/addtoOrder") << Pairs()
            << QByteArray("item_id=1103&category_id=11&qty=1&price=14.50%7CRegular%7C11031")
            << QStringList{"Salt &amp; Pepper Squid"} << 14.50;
        // An upload is answered with ids and not with printable orders, so its names stay empty
        // and are not compared. Its total is: two at 6.50 make 13.00 in the day's list.
        QTest::newRow("queued order uploaded")
            << QStringLiteral("/sync_offline_request") << Pairs()
            << QByteArray(
                   R"({"orders":[{"local_order_id":"q-41","merchant_id":"501",)"
                   R"("transaction_type":"pickup","payment_provider":"cash",)"
                   R"("items":[{"item_id":"1101","qty":"2","price":"6.5|Regular|11011"}]}]})")
            << QStringList() << 13.00;
    }
    // Starts a back end of its own for the row, posts the order, reads the id from the answer and
    // then asks for the day's list to see that the order arrived there with the right kind, time
    // and total.
    void placedOverTheWire() {
        QFETCH(QString, path);
        QFETCH(Pairs, own);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(double, total);
        // The server gets this material and both requests below trust its `ca`, so the connection
        // is verified with certificates made for this run.
        const demobackend::TlsMaterial tls = demobackend::makeTlsMaterial();
        QVERIFY(tls.valid);
        demobackend::DemoBackend backend(demobackend::DemoMerchant::sample(), tls);
        QVERIFY(backend.listen() != 0);
        Demo demo;
        // The keys of the running back end replace those of the sample, so that signedIn()
        // produces a sign-in this server knows. The Demo is used for nothing else here.
        demo.merchant = backend.merchant();
        QUrlQuery query;
        for (const auto& [key, value] : demo.signedIn(
                 own + Pairs{{QStringLiteral("payment_provider"), QStringLiteral("cash")},
                             {QStringLiteral("transaction_type"), QStringLiteral("dinein")}}))
            query.addQueryItem(key, value);
        QUrl url(QStringLiteral("https://") + backend.baseAddress() + QStringLiteral("/pos/api") +
                 path);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Declared before the replies on purpose: locals are destroyed in reverse order, so each
        // unique_ptr deletes its reply while the manager still exists. The other way round, the
        // manager would delete the replies as its children first and they would be deleted twice.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        // qWaitFor keeps processing events while it waits, which the reply needs to make progress.
        // After ten seconds without an end the test fails instead of hanging.
        QVERIFY(QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
        // The two kinds of answer keep the id in different places: an upload in the first entry of
        // "orders", a single placement directly in "details".
        const bool upload = path == QLatin1String("/sync_offline_request");
        const QString placedId = textOf(upload ? answer["details"]["orders"][0]["order_id"]
                                               : answer["details"]["order_id"]);
        QVERIFY2(!placedId.isEmpty(), answer.dump().c_str());
        if (!upload) {
            QStringList printed;
            for (const Json& group : answer["details"]["order_detail"]["order_details"])
                for (const Json& item : group["item"])
                    printed << textOf(item["name"]);
            QCOMPARE(printed, names);
        }

        // The day's list then holds it among the till's orders, at the time it was sent.
        QUrl listUrl(QStringLiteral("https://") + backend.baseAddress() +
                     QStringLiteral("/pos/api/getallOrderslisttodaybycashier"));
        QUrlQuery signedIn;
        for (const auto& [key, value] : demo.signedIn())
            signedIn.addQueryItem(key, value);
        listUrl.setQuery(signedIn);
        QNetworkRequest listRequest(listUrl);
        listRequest.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        std::unique_ptr<QNetworkReply> listReply(network.post(listRequest, QByteArray()));
        QVERIFY(QTest::qWaitFor([&listReply] { return listReply->isFinished(); }, 10000));
        const Json list = Json::parse(listReply->readAll().toStdString(), nullptr, false);
        // Taken after the list has arrived, so the order should be a little older than this. The
        // check below allows 60 seconds either way, because the time in the list has whole seconds
        // and the requests take some time.
        const QDateTime now = QDateTime::currentDateTime();
        Json row;
        // The row is left null when no entry has the id, and is_object() below then fails with the
        // id in the message.
        for (const Json& entry : list["details"]["data"])
            if (textOf(entry["order_id"]) == placedId)
                row = entry;
        QVERIFY2(row.is_object(), qPrintable(placedId + QStringLiteral(" is not listed")));
        QCOMPARE(textOf(row["mode"]), QStringLiteral("pos"));
        const QDateTime created = QDateTime::fromString(textOf(row["date_created"]),
                                                        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY2(created.isValid() && std::abs(created.secsTo(now)) <= 60,
                 qPrintable(textOf(row["date_created"])));
        // Rows with a total of -1 skip this check.
        if (total >= 0)
            QVERIFY2(std::abs(amountOf(row["total_w_tax"]) - total) < 0.005,
                     qPrintable(textOf(row["total_w_tax"])));
        // Listed once, however often the list is asked.
        int times = 0;
        for (const Json& entry : list["details"]["data"])
            times += textOf(entry["order_id"]) == placedId ? 1 : 0;
        QCOMPARE(times, 1);
    }

    // "Total sales today (POS + Online)" is the Online tab's and the POS tab's sales added, as
    // the till adds each tab: every order listed, in every state.
    void daySalesAreTheTabs_data() {
        // Each row is the list after one change, and each starts from its own Demo, so that a
        // decline in one row does not carry over into the next.
        QTest::addColumn<Json>("list");
        const auto listed = [](Demo& demo) {
            return demo.ordersAnswer(QStringLiteral("/getallOrderslisttodaybycashier"));
        };
        // Runs one action on the order 50502 and ignores the answer, since the effect shows in the
        // list that is fetched next.
        const auto act = [](Demo& demo, const char* action) {
            demo.ordersAnswer(QStringLiteral("/OrderOptions"),
                              {{QStringLiteral("order_id"), QStringLiteral("50502")},
                               {QStringLiteral("cancel_action"), QLatin1String(action)},
                               {QStringLiteral("reason"), QStringLiteral("Out of stock")}});
        };
        Demo served;
        QTest::newRow("as served") << listed(served);
        Demo declined;
        act(declined, "decline");
        QTest::newRow("one more declined") << listed(declined);
        Demo cancelled;
        act(cancelled, "cancel_order");
        QTest::newRow("one cancelled") << listed(cancelled);
        Demo arrived;
        arrived.orders.setScheduledArrivals(false);
        arrived.orders.addNewOrder();
        QTest::newRow("a new order arrived") << listed(arrived);
    }
    void daySalesAreTheTabs() {
        QFETCH(Json, list);
        double online = 0;
        double pos = 0;
        // The conditional picks the variable that is added to. The mode is compared in lower case,
        // and everything that is not "pos" counts as online, including a row without a mode.
        for (const Json& row : list["details"]["data"])
            (textOf(row["mode"]).toLower() != QLatin1String("pos") ? online : pos) +=
                tillAmount(row["total_w_tax"]);
        // Both tabs must have sales: if one were 0, a "total_sale" that left that tab out would
        // still pass.
        QVERIFY(online > 0 && pos > 0);
        VERIFY_NO_ERROR(moneyError(amountOf(list["details"]["total_sale"]), toCents(online + pos),
                                   "total sales"));
    }

    // Every line the sample orders and carts carry is a dish of the menu, in a size the menu has,
    // at the menu's price for it (its offer price while on offer), with the menu's add-ons.
    void linesAreOnTheMenu_data() {
        // The checks run while the rows are made, and each row carries only the resulting text,
        // empty when the line is right. One wrong dish then fails its own row and the rest are
        // still reported.
        QTest::addColumn<QString>("error");
        const Menu menu;
        Demo demo;
        demo.orders.setScheduledArrivals(false);
        demo.orders.addNewOrder();
        demo.orders.addNewOrder();
        const Json list = demo.ordersAnswer(QStringLiteral("/getallOrderslisttodaybycashier"));
        for (const Json& row : list["details"]["data"]) {
            const Json order = demo.ordersAnswer(QStringLiteral("/getOrderDetails"),
                                                 {{QStringLiteral("id"), textOf(row["order_id"])}});
            // The till's copy is used here because it holds the price and the size in the form
            // that tillLineError splits. The orders in the list are expected to have one, as there
            // is no fallback for an empty string.
            const Json lines =
                Json::parse(textOf(order["details"]["data"]["data"]["json_details"]).toStdString());
            for (const Json& line : lines)
                QTest::newRow(
                    qPrintable(textOf(row["order_number"]) + u' ' + textOf(line["item_name"])))
                    << menu.tillLineError(line);
        }
        const Json active =
            demo.tables.answer(demo.merchant, QStringLiteral("/ActiveTables"), demo.signedIn(), {})
                ->body;
        // The list of active tables gives only the ids; the lines come from loading each cart, and
        // the table's name goes into the row's name.
        for (const Json& table : active["details"]["tables"]) {
            const Json cart = demo.tableCart(textOf(table["id"]));
            for (const Json& line : cart["data"]["item"])
                QTest::newRow(qPrintable(textOf(table["name"]) + u' ' + textOf(line["item_name"])))
                    << menu.keptLineError(line);
        }
        const Json open =
            demo.phones.answer(QStringLiteral("/ActivePhoneOrders"), demo.signedIn())->body;
        for (const Json& phone : open["details"]["PhoneOrders"]) {
            const Json loaded = demo.phoneCart(textOf(phone["cart_id"]));
            for (const Json& line : loaded["data"]["item"])
                QTest::newRow(
                    qPrintable(textOf(phone["cart_id"]) + u' ' + textOf(line["item_name"])))
                    << menu.keptLineError(line);
        }
        // The cashier's cart the walk fills, from the till's copy of the menu.
        QList<model::ItemModel> items;
        for (const Json& category : menu.catalogue.categories()) {
            const QString catId = textOf(category["cat_id"]);
            // A category without items for dine-in gives an empty array, so the loop below just
            // adds nothing for it.
            const Json entries =
                menu.catalogue.itemsOf(catId, QStringLiteral("dinein")).value_or(Json::array());
            for (const Json& entry : entries) {
                model::ItemModel item = model::ItemModel::fromJson(entry);
                // The category is known from the loop, so it is set on the item after the item has
                // been read from its own JSON.
                item.catId = catId;
                items << item;
            }
        }
        const QList<model::CartItem> cart = demobackend::demoCashierCartLines(items);
        // Makes sure that the cart was really filled: lines that were not found in the menu would
        // otherwise just give fewer rows and go unnoticed.
        QCOMPARE(cart.size(), 3);
        for (const model::CartItem& line : cart) {
            const QStringList price = line.price.split(u'|');
            const double qty = line.qty.toDouble();
            // The discount of a cart line is for the whole line, so it is shared out over the
            // quantity before it is compared with the menu: 14.50 with 5.00 off two gives 12.00
            // each. The quantity must not be 0.
            const double unit = toCents(price.value(0).toDouble() - line.discount.toDouble() / qty);
            QString error =
                menu.lineError(line.itemId, line.itemName, price.value(1), unit, QString(), {});
            // The total is checked only when the line itself is right, so that the row reports the
            // first cause.
            if (error.isEmpty())
                error = moneyError(line.totalPrice.toDouble(), toCents(unit * qty), "line total");
            QTest::newRow(qPrintable(QStringLiteral("cashier's cart ") + line.itemName)) << error;
        }
    }
    void linesAreOnTheMenu() {
        QFETCH(QString, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A point is worth the same wherever it is taken off: on a table's bill as served, redeemed
    // on the back end's cart, or priced for the till's own cart.
    void pointsAreValuedAlike_data() {
        QTest::addColumn<Json>("cart");
        QTest::addColumn<Json>("priced");
        Demo served;
        // Nothing was priced for the till here, so "priced" is null and that comparison is skipped
        // in the test.
        QTest::newRow("table 5 as served") << served.tableCart(QStringLiteral("5")) << Json();
        // A new Demo for each amount keeps the 350 from being redeemed on top of the 100.
        for (const char* points : {"100", "350"}) {
            Demo demo;
            const Pairs redeem = demo.signedIn(
                {{QStringLiteral("table_number"), QStringLiteral("5")},
                 {QStringLiteral("client_id"), demobackend::DemoVouchers::kLoyalCustomerId},
                 {QStringLiteral("points"), QLatin1String(points)},
                 {QStringLiteral("subtotal"), QStringLiteral("100")}});
            // The answer is dropped, as this call is made for its effect on the table's cart,
            // which tableCart reads below. The next call sends the same parameters to the path
            // that prices points for the till's own cart, and there the answer is what counts.
            demo.vouchers.answer(demo.merchant, QStringLiteral("/applyRedeemPoints"), redeem);
            const Json priced =
                demo.vouchers
                    .answer(demo.merchant, QStringLiteral("/applyRedeemPoints_posoffline"), redeem)
                    ->body;
            QTest::newRow(qPrintable(QStringLiteral("table 5, %1 redeemed").arg(points)))
                << demo.tableCart(QStringLiteral("5")) << priced;
        }
    }
    void pointsAreValuedAlike() {
        QFETCH(Json, cart);
        QFETCH(Json, priced);
        // The number of points is read from the cart and not from the row, so the row served as it
        // is and the redeemed ones are checked alike. It must be above 0, since with no points
        // every value would agree at 0.
        const double points = amountOf(cart["cart_details"]["points_apply"]);
        QVERIFY(points > 0);
        const double value = toCents(points * demobackend::DemoVouchers::kValueOfOnePoint);
        VERIFY_NO_ERROR(
            moneyError(amountOf(cart["cart_details"]["points_amount"]), value, "points shown"));
        VERIFY_NO_ERROR(
            moneyError(amountOf(cart["data"]["total"]["pts_redeem_amt"]), value, "points taken"));
        if (!priced.is_null())
            VERIFY_NO_ERROR(
                moneyError(amountOf(priced["details"]["discount_amount"]), value, "points priced"));
    }

    // The carts the back end keeps: every table with an open bill (one with a voucher and points
    // redeemed since) and every phone order.
    void cartsAddUp_data() {
        QTest::addColumn<Json>("cart");
        Demo demo;
        const Json active =
            demo.tables.answer(demo.merchant, QStringLiteral("/ActiveTables"), demo.signedIn(), {})
                ->body;
        // A minimum is asked for so that the test cannot pass on an empty list. The same is done
        // for the phone orders below.
        QVERIFY(active["details"]["tables"].size() >= 4);
        for (const Json& table : active["details"]["tables"])
            QTest::newRow(qPrintable(textOf(table["name"]))) << demo.tableCart(textOf(table["id"]));

        // Done after the rows for the tables as served have been made. Those rows hold copies, so
        // redeeming now does not change them.
        const Pairs redeem = demo.signedIn(
            {{QStringLiteral("table_number"), QStringLiteral("5")},
             {QStringLiteral("client_id"), demobackend::DemoVouchers::kLoyalCustomerId}});
        // Both calls act on table 5 for the same customer, and the cart is loaded once after them,
        // so this row has a voucher and points taken off together.
        demo.vouchers.answer(demo.merchant, QStringLiteral("/applyVoucher"),
                             redeem + Pairs{{QStringLiteral("voucher_name"), "FIVEOFF"}});
        demo.vouchers.answer(demo.merchant, QStringLiteral("/applyRedeemPoints"),
                             redeem + Pairs{{QStringLiteral("points"), "100"}});
        QTest::newRow("Table 5, voucher and points redeemed") << demo.tableCart("5");

        const Json open =
            demo.phones.answer(QStringLiteral("/ActivePhoneOrders"), demo.signedIn())->body;
        QVERIFY(open["details"]["PhoneOrders"].size() >= 3);
        for (const Json& phone : open["details"]["PhoneOrders"]) {
            QTest::newRow(qPrintable(textOf(phone["cart_id"])))
                << demo.phoneCart(textOf(phone["cart_id"]));
        }
    }
    // The same sum as for an order, with the field names of a cart: food from the lines, less
    // voucher, points and discount, then GST, subtotal, fee and total through totalsError.
    void cartsAddUp() {
        QFETCH(Json, cart);
        QVERIFY(cart.is_object());
        QCOMPARE(otherCurrencies(cart), QString());
        const Json& totals = cart["data"]["total"];
        // Must be the reference itself and not "$", because the shop's currency is expected in
        // that form.
        QCOMPARE(textOf(totals["curr"]), QStringLiteral("&#36;"));
        double food = 0;
        for (const Json& line : cart["data"]["item"]) {
            // A line is its reduced price times its quantity, while an add-on goes by its own
            // quantity alone. Nothing is rounded here; the sum is rounded once, after the
            // deductions.
            food += amountOf(line["discounted_price"]) * amountOf(line["qty"]);
            for (const Json& addon : line["sub_item"])
                food += amountOf(addon["addon_price"]) * amountOf(addon["addon_qty"]);
        }
        const double voucher = amountOf(totals["less_voucher"]);
        const double points = amountOf(totals["pts_redeem_amt"]);
        // The points shown beside the cart are the points taken off it.
        QVERIFY(cart["cart_details"].contains("points_apply"));
        QVERIFY(cart["cart_details"].contains("points_amount"));
        const QString pointsApplied = textOf(cart["cart_details"]["points_apply"]);
        // A cart without points may show none or "0", and then the amount shown beside it is not
        // compared.
        if (!pointsApplied.isEmpty() && pointsApplied != QLatin1String("0"))
            VERIFY_NO_ERROR(moneyError(amountOf(cart["cart_details"]["points_amount"]), points,
                                       "points shown"));
        VERIFY_NO_ERROR(
            totalsError(toCents(food - voucher - points - amountOf(totals["discounted_amount"])),
                        amountOf(totals["delivery_charges"]), amountOf(totals["subtotal"]),
                        amountOf(totals["taxable_total"]), amountOf(totals["total"])));
    }
};

POS_TEST_CLASS(DemoSampleSumsTest)
#include "tst_demo_sample_sums.moc"
