// Every sample order and cart the demo back end serves, as a newcomer reads it: its lines and
// add-ons, less its voucher, points and discount, with its fees, give its totals; the GST is the
// part of that the shop's prices include; every amount is in the shop's dollars; and the day's
// orders are dated the day the demo runs.
#include "demo_backend.h"
#include "demo_online_orders.h"
#include "demo_orders.h"
#include "demo_phone_orders.h"
#include "demo_printing.h"
#include "demo_sync.h"
#include "demo_table_cart.h"
#include "demo_vouchers.h"
#include "test_registry.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using demobackend::Json;
using Pairs = QList<std::pair<QString, QString>>;

namespace {

double toCents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

QString textOf(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::number(value.get<double>(), 'f', 2);
    return QString();
}

// A number the back end wrote as a number or as text, without its currency ("&#36;12.50").
double amountOf(const Json& value) {
    QString text = textOf(value);
    text.remove(QRegularExpression(QStringLiteral("^&#\\d+;")));
    return text.trimmed().toDouble();
}

// Every currency the record names, as a character reference or as a sign, other than the shop's
// "&#36;" ("&amp;" in a dish's name is not money); empty when there is none.
void collectCurrencies(const Json& value, QStringList& found) {
    if (value.is_structured()) {
        for (const Json& inner : value)
            collectCurrencies(inner, found);
        return;
    }
    const QString text = textOf(value);
    static const QRegularExpression reference(QStringLiteral("&#\\d+;"));
    for (auto match = reference.globalMatch(text); match.hasNext();)
        if (const QString found1 = match.next().captured(); found1 != QLatin1String("&#36;"))
            found << found1;
    for (const QChar sign : {QChar(0x00A3), QChar(0x20AC), QChar(0x00A5)})
        if (text.contains(sign))
            found << sign;
}

QString otherCurrencies(const Json& record) {
    QStringList found;
    collectCurrencies(record, found);
    found.removeDuplicates();
    return found.join(u' ');
}

// Empty when the amounts agree to the cent, else what differs.
QString moneyError(double actual, double expected, const char* what) {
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
    const double expectedTax = toCents(net - net / 1.15);
    QString error = moneyError(tax, expectedTax, "GST");
    if (error.isEmpty())
        error = moneyError(subtotal, toCents(net - expectedTax), "subtotal");
    if (error.isEmpty())
        error = moneyError(total, toCents(net + fees), "total");
    return error;
}

#define VERIFY_NO_ERROR(expression)                                                                \
    do {                                                                                           \
        const QString error = (expression);                                                        \
        QVERIFY2(error.isEmpty(), qPrintable(error));                                              \
    } while (false)

struct Demo {
    demobackend::DemoMerchant merchant = demobackend::DemoMerchant::sample();
    demobackend::DemoOnlineOrders orders;
    demobackend::DemoTableCarts tables;
    demobackend::DemoVouchers vouchers;
    demobackend::DemoSync sync;
    demobackend::DemoPhoneOrders phones{sync};

    Pairs signedIn(Pairs own = {}) const {
        const demobackend::DemoUser& cashier = merchant.users.first();
        Pairs q = {{QStringLiteral("pos_keys"), cashier.posKey},
                   {QStringLiteral("merchant_id"), merchant.merchantId},
                   {QStringLiteral("pos_user_id"), cashier.posUserId}};
        return q + own;
    }
    Json ordersAnswer(const QString& path, Pairs own = {}) {
        const auto answer = orders.answer(merchant, path, signedIn(own));
        return answer ? answer->body : Json();
    }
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
    QTest::addColumn<Json>("order");
    QTest::addColumn<Json>("listed");
    Demo demo;
    demo.orders.setScheduledArrivals(false);
    demo.orders.addNewOrder();
    demo.orders.addNewOrder();
    const Json list = demo.ordersAnswer(QStringLiteral("/getallOrderslisttodaybycashier"));
    QVERIFY(list["details"]["data"].size() >= 10);
    for (const Json& row : list["details"]["data"]) {
        const QString id = textOf(row["order_id"]);
        const Json details =
            demo.ordersAnswer(QStringLiteral("/getOrderDetails"), {{QStringLiteral("id"), id}});
        QTest::newRow(qPrintable(textOf(row["order_number"]))) << details["details"]["data"] << row;
    }
    // The order the printing walk prints, which the bell's loads fetch.
    const Json printed =
        demo.ordersAnswer(QStringLiteral("/getOrderDetails_exceptpos/"),
                          {{QStringLiteral("id"), demobackend::sampleOnlineOrderId()}});
    QTest::newRow("printed sample") << printed["details"]["data"] << Json();
}

} // namespace

class DemoSampleSumsTest : public QObject {
    Q_OBJECT
private slots:
    void onlineOrdersAddUp_data() { addServedOrders(); }
    void onlineOrdersAddUp() {
        QFETCH(Json, order);
        QFETCH(Json, listed);
        QVERIFY(order.is_object());
        QCOMPARE(otherCurrencies(order), QString());
        const Json& totals = order["total_details"];
        const Json& record = order["data"];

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
                        VERIFY_NO_ERROR(moneyError(
                            amountOf(addon["sub_item_total"]),
                            toCents(amountOf(addon["price"]) * amountOf(addon["qty"])), "add-on"));
                        food += amountOf(addon["sub_item_total"]);
                    }
            }
        // The till's copy of the lines says the same.
        double cartFood = 0;
        const QString tillLines = textOf(record["json_details"]);
        for (const Json& line : Json::parse(tillLines.isEmpty() ? "[]" : tillLines.toStdString())) {
            double amount = amountOf(line["price"].get<std::string>().substr(
                                0, line["price"].get<std::string>().find('|'))) *
                            amountOf(line["qty"]);
            for (const auto& [group, choices] : line["sub_item"].items())
                for (std::size_t i = 0; i < choices.size(); ++i)
                    amount += QString::fromStdString(choices[i].get<std::string>())
                                  .section(u'|', 1, 1)
                                  .toDouble() *
                              amountOf(line["addon_qty"][group][i]);
            VERIFY_NO_ERROR(
                moneyError(amountOf(line["total_price"]), toCents(amount), "cart line"));
            cartFood += amountOf(line["total_price"]);
        }
        if (!tillLines.isEmpty())
            VERIFY_NO_ERROR(moneyError(cartFood, food, "cart lines"));

        const double voucher = amountOf(totals["less_voucher"]);
        const double points = amountOf(totals["pts_redeem_amt"]);
        const double discount = amountOf(record["discounted_amount"]);
        const double fees =
            amountOf(totals["delivery_charges"]) + amountOf(totals["packaging_charge"]);
        VERIFY_NO_ERROR(totalsError(
            toCents(food - voucher - points - discount), fees, amountOf(totals["subtotal"]),
            amountOf(totals["tax"]["taxable_total"]), amountOf(totals["total"])));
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
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (const Json& created :
             {order["order_data"]["date_created"], order["data"]["date_created"],
              listed.is_null() ? order["data"]["date_created"] : listed["date_created"]})
            QVERIFY2(textOf(created).startsWith(today), qPrintable(textOf(created)));
        const QString wanted = textOf(order["order_data"]["delivery_date"]);
        if (textOf(order["order_data"]["pre_order"]) == QLatin1String("1"))
            QVERIFY2(wanted > today, qPrintable(wanted));
        else if (!wanted.isEmpty())
            QCOMPARE(wanted, today);
    }

    // An order the till places: its lines are the till's, the total it sent is the total.
    void placedOrderAddsUp() {
        Demo demo;
        const auto answer = demobackend::answerOrders(
            demo.merchant, QStringLiteral("/payNow"),
            demo.signedIn({{QStringLiteral("payment_provider"), QStringLiteral("cod")},
                           {QStringLiteral("transaction_type"), QStringLiteral("pickup")},
                           {QStringLiteral("total_w_tax"), QStringLiteral("23.00")}}),
            {}, QString());
        QVERIFY(answer);
        const Json order = answer->body["details"]["order_detail"];
        QCOMPARE(otherCurrencies(order), QString());
        const Json& totals = order["total_details"];
        VERIFY_NO_ERROR(
            totalsError(23.00, amountOf(totals["delivery_charges"]), amountOf(totals["subtotal"]),
                        amountOf(totals["tax"]["taxable_total"]), amountOf(totals["total"])));
        VERIFY_NO_ERROR(moneyError(amountOf(totals["less_voucher"]), 0, "voucher"));
        VERIFY_NO_ERROR(moneyError(amountOf(order["data"]["taxable_total"]),
                                   amountOf(totals["tax"]["taxable_total"]), "record GST"));
        VERIFY_NO_ERROR(moneyError(amountOf(order["order_data"]["sub_total"]),
                                   amountOf(totals["subtotal"]), "header subtotal"));
    }

    // The carts the back end keeps: every table with an open bill (one with a voucher and points
    // redeemed since) and every phone order.
    void cartsAddUp_data() {
        QTest::addColumn<Json>("cart");
        Demo demo;
        const Json active =
            demo.tables.answer(demo.merchant, QStringLiteral("/ActiveTables"), demo.signedIn(), {})
                ->body;
        QVERIFY(active["details"]["tables"].size() >= 4);
        for (const Json& table : active["details"]["tables"])
            QTest::newRow(qPrintable(textOf(table["name"]))) << demo.tableCart(textOf(table["id"]));

        const Pairs redeem = demo.signedIn(
            {{QStringLiteral("table_number"), QStringLiteral("5")},
             {QStringLiteral("client_id"), demobackend::DemoVouchers::kLoyalCustomerId}});
        demo.vouchers.answer(demo.merchant, QStringLiteral("/applyVoucher"),
                             redeem + Pairs{{QStringLiteral("voucher_name"), "FIVEOFF"}});
        demo.vouchers.answer(demo.merchant, QStringLiteral("/applyRedeemPoints"),
                             redeem + Pairs{{QStringLiteral("points"), "100"}});
        QTest::newRow("Table 5, voucher and points redeemed") << demo.tableCart("5");

        const Json open =
            demo.phones.answer(QStringLiteral("/ActivePhoneOrders"), demo.signedIn())->body;
        QVERIFY(open["details"]["PhoneOrders"].size() >= 3);
        for (const Json& phone : open["details"]["PhoneOrders"]) {
            const Json loaded =
                demo.phones
                    .answer(QStringLiteral("/loadCart"),
                            demo.signedIn({{QStringLiteral("cart_id"), textOf(phone["cart_id"])},
                                           {QStringLiteral("phone_order"), QStringLiteral("1")}}))
                    ->body;
            QTest::newRow(qPrintable(textOf(phone["cart_id"]))) << loaded["details"];
        }
    }
    void cartsAddUp() {
        QFETCH(Json, cart);
        QVERIFY(cart.is_object());
        QCOMPARE(otherCurrencies(cart), QString());
        const Json& totals = cart["data"]["total"];
        QCOMPARE(textOf(totals["curr"]), QStringLiteral("&#36;"));
        double food = 0;
        for (const Json& line : cart["data"]["item"]) {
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
