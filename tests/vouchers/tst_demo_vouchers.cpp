/*
 * Runs the demo back end's vouchers and loyalty points in memory, without a network. DemoCart
 * sends requests to DemoVouchers and loads table 3 through DemoTableCarts, whose answer
 * DemoVouchers then decorates with the adjustments it holds. One test follows a cart from plain to
 * discounted and back, reading it with the till's own models; the other checks single answers from
 * a table.
 */
#include "demo_table_cart.h"
#include "demo_vouchers.h"
#include "model/load_cart_details_model.h"
#include "model/order_total_model.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

using demobackend::Json;
using Pairs = QList<std::pair<QString, QString>>;

namespace {

// The three parts live together because a voucher applied through ask() has to be seen by a later
// load(). Each test makes its own, so no adjustment carries over.
struct DemoCart {
    demobackend::DemoMerchant merchant = demobackend::DemoMerchant::sample();
    demobackend::DemoTableCarts tables;
    demobackend::DemoVouchers vouchers;

    // Adds the keys that the requests share: the first user's key, the cart and the customer. The
    // own pairs come after them.
    Pairs query(Pairs own) const {
        Pairs q = {{QStringLiteral("pos_keys"), merchant.users.first().posKey},
                   {QStringLiteral("cart_id"), QStringLiteral("table-3")},
                   {QStringLiteral("client_id"), demobackend::DemoVouchers::kLoyalCustomerId}};
        q += own;
        return q;
    }
    Json ask(const QString& path, Pairs own = {}) {
        // A path that the vouchers do not answer gives a null Json.
        const std::optional<demobackend::DemoAnswer> answer =
            vouchers.answer(merchant, path, query(own));
        return answer ? answer->body : Json();
    }
    // The waiter's cart on table 3 as "/loadCart" returns it.
    Json load() {
        const Pairs q = {{QStringLiteral("pos_keys"), merchant.users.first().posKey},
                         {QStringLiteral("table_number"), QStringLiteral("3")}};
        // The cart is asked for by table number, while ask() names it "table-3"; both have to lead
        // to the same cart. The decoration changes the body in place.
        Json body = tables.answer(merchant, QStringLiteral("/loadCart"), q, {})->body;
        vouchers.decorateLoadCart(q, body);
        return body;
    }
};

} // namespace

// The demo back end keeps vouchers and points on its carts and prices them for the till's own.
class DemoVouchersTest : public QObject {
    Q_OBJECT
private slots:
    void serverCartShowsItsVoucherAndPoints() {
        DemoCart demo;
        // Taken before any change, as the base for the expected sums and for the comparison at the
        // end.
        const Json plain = demo.load();
        // Nothing is taken off table 3's food yet: its total is the food, GST inside.
        const double food = plain["details"]["data"]["total"]["total"].get<double>();

        QCOMPARE(demo.ask("/applyVoucher", {{"voucher_name", "SAVE10"}})["code"], Json(1));
        QCOMPARE(demo.ask("/applyRedeemPoints", {{"points", "100"}, {"subtotal", "50.0"}})["code"],
                 Json(1));
        const Json loaded = demo.load();
        // The till reads the answer as it reads any cart.
        const model::OrderTotalModel total =
            model::OrderTotalModel::fromJson(loaded["details"]["data"]["total"]);
        // Ten percent rounded to cents: a food total of 33.33 gives round(333.3) / 100 = 3.33.
        const double voucher = std::round(food * 10) / 100;
        QCOMPARE(total.lessVoucher, std::optional<double>(voucher));
        QCOMPARE(total.voucherType, std::optional<QString>("10.00%"));
        QCOMPARE(total.ptsRedeemAmt, std::optional<double>(5.0));
        // The 5 is the worth of the 100 points. Rounding again removes the binary remainder, since
        // the comparison is with a cent amount.
        QCOMPARE(*total.total, std::round((food - voucher - 5) * 100) / 100);
        // The net part and the GST have to add up to the discounted total, not to the old one.
        QCOMPARE(std::round((*total.subtotal + *total.taxableTotal) * 100) / 100, *total.total);
        const model::LoadCartDetailsModel details =
            model::LoadCartDetailsModel::fromJson(loaded["details"]);
        QCOMPARE(details.cartDetails->pointsApply, QStringLiteral("100"));
        QCOMPARE(details.cartDetails->pointsAmount, QStringLiteral("5.00"));

        QCOMPARE(demo.ask("/removeVoucher")["code"], Json(1));
        QCOMPARE(demo.ask("/removePoints", {{"points", ""}})["code"], Json(1));
        // Removing both has to restore the whole totals object, not just the final amount.
        QCOMPARE(demo.load()["details"]["data"]["total"], plain["details"]["data"]["total"]);
    }

    void answers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QByteArray>("expected"); // the answer's code, "msg" or details key
        // Amounts follow from the subtotal of 25.0 that each row sends: 10 percent is 2.50.
        // Voucher discounts are text and points discounts are numbers, and the comparison keeps
        // the two apart.
        QTest::newRow("SAVE10 priced")
            << "/applyVoucher_offline"
            << "SAVE10"
            << "" << QByteArray(R"({"code":1,"discount_amount":"2.50"})");
        QTest::newRow("FIVEOFF priced")
            << "/applyVoucher_offline"
            << "FIVEOFF"
            << "" << QByteArray(R"({"code":1,"discount_amount":"5.00"})");
        QTest::newRow("EXPIRED refused")
            << "/applyVoucher_offline"
            << "EXPIRED"
            << "" << QByteArray(R"({"code":2,"msg":"This voucher expired on 30 November 2026."})");
        QTest::newRow("unknown voucher")
            << "/applyVoucher"
            << "NOPE"
            << "" << QByteArray(R"({"code":2,"msg":"Voucher not found."})");
        QTest::newRow("points priced")
            << "/applyRedeemPoints_posoffline"
            << ""
            << "100" << QByteArray(R"({"code":1,"discount_amount":5.0})");
        // Too many points is not an error code: the answer still has code 1, and only "can_apply"
        // says no.
        QTest::newRow("more points than the customer has")
            << "/applyRedeemPoints_posoffline"
            << ""
            << "400" << QByteArray(R"({"code":1,"can_apply":false})");
    }
    void answers() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, points);
        QFETCH(QByteArray, expected);
        DemoCart demo;
        const Json answer =
            demo.ask(path, {{"voucher_name", name}, {"points", points}, {"subtotal", "25.0"}});
        const Json want = Json::parse(expected.toStdString());
        QCOMPARE(answer["code"], want["code"]);
        if (want.contains("msg"))
            QCOMPARE(answer["msg"], want["msg"]);
        // The expected object is flat, but these two keys are looked up under "details". A key
        // that the row leaves out is not checked.
        for (const char* key : {"discount_amount", "can_apply"})
            if (want.contains(key))
                QCOMPARE(answer["details"][key], want[key]);
    }
};

// The class is defined in this .cpp, so its moc output is included after it.
POS_TEST_CLASS(DemoVouchersTest)
#include "tst_demo_vouchers.moc"
