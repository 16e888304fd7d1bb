/*
 * Pins the exact Json that the placement builders produce for a cart, a cart line, a fast order
 * and its line, and checks number formatting and order totals next to them. Helpers in the unnamed
 * namespace build fixed inputs; a test passes one to a builder and compares the key order, single
 * values or the whole dump with text from goldens.h. The payload made from fullCart() also goes on
 * into storedCopy() and queryPairs(), so a change to that fixture reaches three tests.
 * Table-driven tests keep their cases in a slot with the _data suffix.
 */
#include "goldens.h"
#include "providers/order/order_payload.h"
#include "test_registry.h"

#include <QTest>

using placement::Json;

namespace {

// Returns the keys in the order the map iterates them, so comparing the result checks position as
// well as presence. The expected lists are not alphabetical, so a Json type that sorts its keys
// would fail here.
QStringList keysOf(const Json& map) {
    QStringList keys;
    for (const auto& [key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

// A line without add-ons. Both prices have five decimals and nonTaxable is a single blank, so the
// golden text settles how such values are written.
model::OnlineCartItem burger() {
    model::OnlineCartItem l;
    l.itemId = QStringLiteral("11");
    l.categoryId = QStringLiteral("7");
    l.cookingRef = QStringLiteral("Medium");
    l.qty = 2;
    l.normalPrice = 4.56789;
    l.discountedPrice = 4.56789;
    l.sizeWords = QStringLiteral("Large");
    l.sizeId = 3;
    l.orderNotes = QStringLiteral("no onion");
    l.discount = QStringLiteral("0");
    l.nonTaxable = QStringLiteral(" ");
    return l;
}

// Price and quantity are text, which lets a test pass something unreadable such as "free" or a
// blank. The other test file has an addon() with different parameters; the unnamed namespaces keep
// the two apart.
model::OnlineCartSubItem addon(qint64 group, const QString& id, const QString& price,
                               const QString& name, const QString& qty) {
    model::OnlineCartSubItem a;
    a.subcatId = group;
    a.subItemId = id;
    a.addonPrice = price;
    a.addonName = name;
    a.addonQty = qty;
    return a;
}

// Fills every optional value, because a blank one would drop its key and break the full key list.
// Amounts mix numbers and text, as the input struct declares them.
placement::CartPayloadInput fullCart() {
    placement::CartPayloadInput in;
    // The braces fill the identity by position, so the order matters: the compiler cannot tell one
    // string from another if two are swapped. The single bool is false in the blank-cart test,
    // where phone_order is expected as "0".
    in.identity = {QStringLiteral("PK"),
                   QStringLiteral("m-7"),
                   QStringLiteral("u-3"),
                   QStringLiteral("TILL1"),
                   true,
                   QStringLiteral("delivery")};
    in.subTotal = 12.5;
    in.tax = QStringLiteral("10.00");
    in.taxableTotal = 1.25;
    in.deliveryCharge = 5;
    in.packagingCharge = 0.5;
    in.total = 19.25;
    in.deliveryInstruction = QStringLiteral("  ring twice ");
    in.isRetail = true;
    // A negative fee still counts as a value: service_fee is in the expected key list.
    in.serviceFee = -1;
    in.discountedAmount = 2;
    in.discountPercentage = 10;
    in.tableNumber = QStringLiteral("T4");
    in.cartId = QStringLiteral("c-9");
    in.customerName = QStringLiteral("Ada");
    in.customerEmail = QStringLiteral("a+b@x.com");
    in.phone = QStringLiteral("0400");
    in.address = QStringLiteral("1 Engine St");
    in.clientId = QStringLiteral("55");
    in.paymentProvider = QStringLiteral("cash");
    in.voucherName = QStringLiteral("TENOFF");
    in.voucherType = QStringLiteral("fixed");
    in.voucherAmount = 10.0;
    in.pointsApply = QStringLiteral("100");
    in.pointsAmount = QStringLiteral("1");
    in.localCartId = QStringLiteral("cart-uuid");
    in.localOrderId = QStringLiteral("order-uuid");
    // The nested braces make an array with one object in it, not an array of pairs, because each
    // inner pair starts with a string.
    in.paymentDetail = Json::array({{{"amount", "10"}, {"payment_type", "cash"}}});
    return in;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after. Renaming one of a pair means renaming the other.
class OrderPayloadTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a value, the highest number of decimals to keep and the expected text.
    // Trailing zeros are dropped, so 12.50 at three digits gives "12.5".
    void formatNumber_data() {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        // A missing value is written as zero, not as empty text.
        QTest::newRow("absent") << std::optional<double>() << 3 << "0";
        QTest::newRow("12.50") << std::optional(12.50) << 3 << "12.5";
        QTest::newRow("10.00") << std::optional(10.0) << 3 << "10";
        QTest::newRow("zero") << std::optional(0.0) << 3 << "0";
        QTest::newRow("2.34567") << std::optional(2.34567) << 3 << "2.346";
        QTest::newRow("1.23456") << std::optional(1.23456) << 3 << "1.235";
        QTest::newRow("four decimals") << std::optional(4.56789) << 4 << "4.5679";
        // The decimal written, not the double just below it, decides the rounding.
        QTest::newRow("half up on the decimal") << std::optional(1.0005) << 3 << "1.001";
        // The nearest double to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67. The expected 2.68 needs rounding on the decimal digits.
        QTest::newRow("2.675") << std::optional(2.675) << 2 << "2.68";
        // Halves move away from zero on both sides: 1.0005 goes up to 1.001 and -1.0005 goes down
        // to -1.001.
        QTest::newRow("negative half away") << std::optional(-1.0005) << 3 << "-1.001";
        // The carry runs through every digit to 10.000. Dropping trailing zeros must then stop at
        // the point, or "10" would shrink to "1".
        QTest::newRow("carry") << std::optional(9.9995) << 3 << "10";
        // The value rounds to zero at three digits, and the sign has to go with it, or the text
        // would be "-0".
        QTest::newRow("no minus zero") << std::optional(-0.0001) << 3 << "0";
        QTest::newRow("negative zero") << std::optional(-0.0) << 3 << "0";
        // The shortest text for this value uses an exponent, so code that rounds written digits
        // has to cope with that form too.
        QTest::newRow("tiny") << std::optional(1e-7) << 3 << "0";
        QTest::newRow("negative") << std::optional(-2.5) << 3 << "-2.5";
        // Infinity and NaN have no decimal digits; like a missing value they become "0".
        QTest::newRow("infinite") << std::optional(std::numeric_limits<double>::infinity()) << 3
                                  << "0";
        QTest::newRow("nan") << std::optional(std::numeric_limits<double>::quiet_NaN()) << 3 << "0";
    }
    void formatNumber() {
        // QFETCH finds a column by name and needs the same type that addColumn declared, so the
        // two must change together.
        QFETCH(std::optional<double>, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(placement::formatNumber(value, digits), text);
    }

    // The number comes back as it was written, not reformatted: "10.00" keeps its zeros, and a
    // sign or a leading point stays. Text without a number gives an empty string.
    void extractNumericString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("label") << "Tax 10.00%"
                               << "10.00";
        QTest::newRow("none") << "Tax"
                              << "";
        QTest::newRow("signed") << "-2.5 off"
                                << "-2.5";
        QTest::newRow("leading point") << "rate .5"
                                       << ".5";
    }
    void extractNumericString() {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QCOMPARE(placement::extractNumericString(text), number);
    }

    void cartPayloadKeyOrderWithEveryKey() {
        const Json p = placement::buildCartPayload(fullCart());
        // Comparing the keys before the dump makes a failure point at the first key out of place
        // instead of showing two long texts.
        QCOMPARE(keysOf(p), QStringList({"pos_keys",
                                         "merchant_id",
                                         "pos_user_id",
                                         "phone_order",
                                         "device_id",
                                         "device_uiid",
                                         "device_platform",
                                         "code_version",
                                         "lang",
                                         "transaction_type",
                                         "sub_total",
                                         "tax",
                                         "taxable_total",
                                         "delivery_charge",
                                         "packaging_charge",
                                         "total_w_tax",
                                         "grand_total",
                                         "delivery_instruction",
                                         "is_retail",
                                         "service_fee",
                                         "discounted_amount",
                                         "discount_percentage",
                                         "table_number",
                                         "cart_id",
                                         "customer_name",
                                         "customer_email",
                                         "phone_no",
                                         "phone",
                                         "address",
                                         "client_id",
                                         "payment_provider",
                                         "voucher_name",
                                         "voucher_type",
                                         "voucher_amount",
                                         "points_apply",
                                         "points_amount",
                                         "local_cart_id",
                                         "local_order_id",
                                         "payment_detail"}));
        // The dump also fixes the values and their types: a number sent as text, or the reverse,
        // changes the quotes and fails.
        QCOMPARE(p.dump(), std::string(golden::payload0()));
    }

    // Keys from service_fee to points_amount, and payment_detail, disappear when they have no
    // value. The keys before them stay even when blank, with a zero or empty text.
    void cartPayloadLeavesOutBlankValues() {
        placement::CartPayloadInput in;
        in.identity = {QStringLiteral("PK"),
                       QStringLiteral("m-7"),
                       QStringLiteral("u-3"),
                       QStringLiteral("TILL1"),
                       false,
                       QStringLiteral("dinein")};
        // Spaces alone count as blank, so customer_name is not in the expected list.
        in.customerName = QStringLiteral("   ");
        // An empty array counts as blank as well, so payment_detail is left out rather than sent
        // as [].
        in.paymentDetail = Json::array();
        in.localCartId = QStringLiteral("c");
        in.localOrderId = QStringLiteral("o");
        const Json p = placement::buildCartPayload(in);
        QCOMPARE(keysOf(p),
                 QStringList({"pos_keys",         "merchant_id",     "pos_user_id",
                              "phone_order",      "device_id",       "device_uiid",
                              "device_platform",  "code_version",    "lang",
                              "transaction_type", "sub_total",       "tax",
                              "taxable_total",    "delivery_charge", "packaging_charge",
                              "total_w_tax",      "grand_total",     "delivery_instruction",
                              "is_retail",        "local_cart_id",   "local_order_id"}));
        // These keys stay in the payload with nothing set, and as text: the comparison with
        // Json("0") would fail for the number 0.
        QCOMPARE(p["delivery_instruction"], Json(""));
        QCOMPARE(p["phone_order"], Json("0"));
        QCOMPARE(p["tax"], Json("0"));
    }

    void lineMaps() {
        model::OnlineCartItem l = burger();
        QCOMPARE(placement::buildPayNowItem(l, QStringLiteral("m-7")).dump(),
                 std::string(golden::payload1()));

        // Group 5 stands on both sides of group 9, so the golden text shows how a split group is
        // gathered. The middle add-on has an unreadable price and a blank quantity.
        l.subItem = {addon(5, QStringLiteral("21"), QStringLiteral("1.50"),
                           QStringLiteral("Cheese"), QStringLiteral("2")),
                     addon(9, QStringLiteral("30"), QStringLiteral("free"), QStringLiteral("Ice"),
                           QStringLiteral(" ")),
                     addon(5, QStringLiteral("22"), QStringLiteral("0.756"),
                           QStringLiteral("Bacon"), QStringLiteral("1"))};
        l.variablePrice = QStringLiteral("0.5");
        QCOMPARE(placement::buildPayNowItem(l, QStringLiteral("m-7")).dump(),
                 std::string(golden::payload2()));
    }

    // The unit price is the first usable one of normal, discounted and variable, where zero means
    // not set. With 3 and 2 given, 3 wins even though the discounted price is lower. Variable text
    // that is no number ends in 0.
    void unitPriceFallbacks_data() {
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("discounted");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("price");
        QTest::newRow("normal") << 3.0 << 2.0 << ""
                                << "3||0";
        QTest::newRow("discounted") << 0.0 << 2.0 << ""
                                    << "2||0";
        QTest::newRow("variable") << 0.0 << 0.0 << "7.5"
                                  << "7.5||0";
        QTest::newRow("nothing readable") << 0.0 << 0.0 << "kg"
                                          << "0||0";
    }
    void unitPriceFallbacks() {
        QFETCH(double, normal);
        QFETCH(double, discounted);
        QFETCH(QString, variable);
        QFETCH(QString, price);
        model::OnlineCartItem l;
        l.normalPrice = normal;
        l.discountedPrice = discounted;
        l.variablePrice = variable;
        // textForm() gives a string to compare. The line leaves its size fields at their defaults,
        // which is why each expected price ends in "||0".
        QCOMPARE(model::textForm(placement::buildPayNowItem(l, {})["price"]), price);
    }

    void fastOrderPayloadAndLine() {
        placement::FastOrderPayloadInput in;
        in.identity = {QStringLiteral("PK"),
                       QStringLiteral("m-7"),
                       QStringLiteral("u-3"),
                       QStringLiteral("TILL1"),
                       false,
                       QStringLiteral("takeaway")};
        in.paymentProvider = QStringLiteral("cod");
        // The amounts agree with each other: 10 plus 0.5 packaging is 10.5, 12.5 percent of that
        // is 1.3125, kept as 1.31, and the total is 11.81.
        in.subTotal = 10;
        in.taxRate = 12.5;
        in.packagingCharge = 0.5;
        in.tax = 1.31;
        in.total = 11.81;
        in.localCartId = QStringLiteral("c");
        in.localOrderId = QStringLiteral("o");
        QCOMPARE(placement::buildFastOrderPayload(in).dump(), std::string(golden::payload3()));
        placement::FastOrderLineInput l{QStringLiteral("11"),
                                        QStringLiteral("7"),
                                        QString(),
                                        QStringLiteral("10"),
                                        QStringLiteral("Regular"),
                                        1,
                                        QStringLiteral("m-7"),
                                        2};
        QCOMPARE(placement::buildFastOrderLine(l).dump(), std::string(golden::payload4()));
        // A zero discount is sent as empty text, not as "0".
        l.discount = 0;
        QCOMPARE(placement::buildFastOrderLine(l)["discount"], Json(""));
    }

    // The stored copy holds no key: the offline upload puts the signed-in user's key back.
    void storedCopyOrder() {
        const Json p = placement::buildCartPayload(fullCart());
        const Json items = Json::array({Json::object({{"item_id", "11"}})});
        const Json stored = placement::storedCopy(
            p, items, placement::QueuedExtras{QStringLiteral("offline_mode"), QStringLiteral("T")});
        // The stored copy must keep every payload key in its place and append its own after them.
        // pos_keys therefore stays as a key with an empty value instead of being erased.
        QStringList expected = keysOf(p);
        expected << "items"
                 << "queued_order"
                 << "queued_reason"
                 << "queued_at";
        QCOMPARE(keysOf(stored), expected);
        QCOMPARE(stored["pos_keys"], Json(""));
        // The payment detail stays a real array in the stored copy; it turns into text in
        // queryPairs().
        QCOMPARE(stored["payment_detail"],
                 Json::array({{{"amount", "10"}, {"payment_type", "cash"}}}));
        QCOMPARE(stored["queued_order"], Json(true));
        QCOMPARE(stored["items"], items);
        // storedCopy() must leave its argument alone, since the payload it was given still needs
        // its key after the copy is made.
        QCOMPARE(p["pos_keys"], Json("PK"));
        // Without the extras argument the copy is not marked as queued.
        const Json plain = placement::storedCopy(p, items);
        QVERIFY(!plain.contains("queued_order"));
    }

    // The pairs follow the payload's key order from first to last. A nested array has no form of
    // its own in a query, so it travels as compact Json text.
    void queryKeepsOrder() {
        const auto pairs = placement::queryPairs(placement::buildCartPayload(fullCart()));
        QCOMPARE(pairs.first().first, QStringLiteral("pos_keys"));
        QCOMPARE(pairs.last().first, QStringLiteral("payment_detail"));
        QCOMPARE(pairs.last().second,
                 QStringLiteral("[{\"amount\":\"10\",\"payment_type\":\"cash\"}]"));
    }

    // The column order needs care when adding rows: four inputs come first, then the four expected
    // results, and the last two columns, voucher and packaging, are inputs again.
    void fastOrderTotals_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("offer");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<double>("subTotal");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("lineDiscount");
        QTest::addColumn<double>("voucher");
        QTest::addColumn<double>("packaging");
        // The offer of 8 replaces the price of 10 and the difference of 2 is reported as the line
        // discount. In the other rows an offer of 0 means there is none.
        QTest::newRow("offer price")
            << 10.0 << 8.0 << 0.0 << false << 8.0 << 0.0 << 8.0 << 2.0 << 0.0 << 0.0;
        // With tax inside the price, 11 / 1.1 gives a subtotal of 10 and a tax of 1, and the total
        // stays 11. The next row adds the same tax on top of 10.
        QTest::newRow("inclusive tax")
            << 11.0 << 0.0 << 10.0 << true << 10.0 << 1.0 << 11.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("exclusive tax")
            << 10.0 << 0.0 << 10.0 << false << 10.0 << 1.0 << 11.0 << 0.0 << 0.0 << 0.0;
        // A voucher that takes all of the food: packaging is taxed only where tax is added.
        QTest::newRow("inclusive tax, no food left, packaging")
            << 11.0 << 0.0 << 10.0 << true << 0.0 << 0.0 << 2.0 << 0.0 << 20.0 << 2.0;
        // The voucher of 20 exceeds the food at 11, so the food stops at 0 instead of going
        // negative. Packaging of 2 then carries 10 percent tax, 0.2, for a total of 2.2; the
        // inclusive row above stays at 2 with no tax.
        QTest::newRow("exclusive tax, no food left, packaging")
            << 11.0 << 0.0 << 10.0 << false << 0.0 << 0.2 << 2.2 << 0.0 << 20.0 << 2.0;
    }
    void fastOrderTotals() {
        QFETCH(double, price);
        QFETCH(double, offer);
        QFETCH(double, rate);
        QFETCH(bool, inclusive);
        placement::FastOrderTotalsInput in;
        in.price = price;
        in.discountPrice = offer;
        in.taxRate = rate;
        in.pricesIncludeTax = inclusive;
        QFETCH(double, voucher);
        QFETCH(double, packaging);
        in.voucher = voucher;
        in.packaging = packaging;
        const placement::FastOrderTotals t = placement::computeFastOrderTotals(in);
        // QTEST compares with the column of that name. Doubles match within a small relative
        // tolerance, which is no help at zero: a result expected as 0 must be exactly 0.
        QTEST(t.subTotalSent, "subTotal");
        QTEST(t.tax, "tax");
        QTEST(t.total, "total");
        QTEST(t.lineDiscount, "lineDiscount");
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
POS_TEST_CLASS(OrderPayloadTest)
#include "tst_order_payload.moc"
