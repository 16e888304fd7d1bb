/*
 * Pins down the arithmetic of a locally computed cart with tables of inputs and expected amounts,
 * without a provider, database or fixture. Small builders make the lines, settings and voucher
 * that go into one input struct, and computeLocalCartTotals turns it into the amounts compared.
 * The rows together fix the order of the steps: voucher, offer, points, tax, then fees. Today's
 * date is part of the input, so results do not depend on the clock. Separate tables cover points
 * earned, labels and the reading of line totals.
 */
#include "providers/order/local_cart_totals.h"

#include "test_registry.h"

#include <QTest>

using cart::LocalCartTotalsInput;

// A QTest column stores its value in a QVariant, which needs the struct declared as a metatype.
// The macro must stand at global scope and before the first use as a column.
Q_DECLARE_METATYPE(LocalCartTotalsInput)

namespace {

const QDate kToday(2024, 5, 10);

model::CartItem lineOf(const QString& total) {
    model::CartItem l;
    l.itemId = QStringLiteral("1");
    l.qty = QStringLiteral("1");
    l.totalPrice = total;
    return l;
}

// Makes one line of quantity 1 for each text, so the subtotal is simply their sum. Assigning its
// result to a reused variable also clears the settings, voucher and carried amounts of the row
// before.
LocalCartTotalsInput cartOf(std::initializer_list<const char*> totals) {
    LocalCartTotalsInput in;
    for (const char* t : totals)
        in.lines.append(lineOf(QString::fromLatin1(t)));
    in.today = kToday;
    return in;
}

// With inclusive set, prices already contain the tax and it is taken out of them: 110 at 10
// percent holds 10. Otherwise it is added on top: 100 at 10 percent becomes 110.
model::PosSettingsModel taxed(double rate, bool inclusive) {
    model::PosSettingsModel s;
    s.tax = rate;
    s.taxEnabled = true;
    s.applyTax = inclusive;
    return s;
}

// Takes the settings by value and returns the changed copy, so it can wrap the result of another
// builder.
model::PosSettingsModel withPackaging(model::PosSettingsModel s, double charge) {
    s.merchantPackagingEnabled = true;
    s.merchantPackagingCharges = charge;
    return s;
}

// The end date is stored as midnight at the start of that day, yet the offer must still apply on
// the day itself, so validity has to be judged by date and not by time. Without an end date the
// offer stays open.
model::PosSettingsModel offer(double percent, double minimum, std::optional<QDate> validTo = {}) {
    model::PosSettingsModel s;
    s.isMerchantOfferActive = true;
    s.offerPercentage = percent;
    s.offerPrice = minimum;
    if (validTo)
        s.validTo = QDateTime(*validTo, QTime(0, 0));
    return s;
}

model::PosSettingsModel points(double base, double rate, double minSpend = 0) {
    model::PosSettingsModel s;
    s.pointsEnabled = true;
    s.pointsBaseAmount = base;
    s.pointsRate = rate;
    s.pointsMinSpend = minSpend;
    return s;
}

model::VoucherModel voucher(const char* type, double amount) {
    model::VoucherModel v;
    v.voucherType = QString::fromLatin1(type);
    v.amount = amount;
    return v;
}

} // namespace

class LocalCartTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void totals_data() {
        QTest::addColumn<LocalCartTotalsInput>("input");
        QTest::addColumn<double>("voucher");
        QTest::addColumn<double>("offerDiscount");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("total");

        LocalCartTotalsInput in = cartOf({});
        in.settings = withPackaging(taxed(10, false), 2.0);
        // Packaging is charged and taxed even with no food: 10 percent of 2.00 is 0.20, which
        // gives 2.20.
        QTest::newRow("empty cart, packaging taxed exclusive")
            << in << 0.0 << 0.0 << 0.0 << 0.2 << 0.0 << 2.2;
        in.settings = withPackaging(taxed(10, true), 2.0);
        // Prices that include tax carry it in the food: no food, no tax in what is charged.
        QTest::newRow("empty cart, prices include tax: no tax in the packaging")
            << in << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 2.0;

        in = cartOf({"60.00", "50.00"});
        in.settings = taxed(10, true);
        // The tax is 110 x 10 / 110 = 10. Net and total stay at 110, and only the subtotal drops
        // to 100.
        QTest::newRow("inclusive tax taken out of 110")
            << in << 0.0 << 0.0 << 110.0 << 10.0 << 100.0 << 110.0;

        in = cartOf({"100.00"});
        in.settings = withPackaging(taxed(10, false), 2.0);
        in.deliveryFee = 5.0;
        in.carried.serviceFee = 1.5;
        // Tax is 10 percent of 100 + 2 = 10.20. The total is 100 + 2 + 10.20 + 5 + 1.50 = 118.70,
        // with the delivery and service fees left out of the tax base.
        QTest::newRow("exclusive tax on items and packaging, fees untaxed")
            << in << 0.0 << 0.0 << 100.0 << 10.2 << 100.0 << 118.7;

        in = cartOf({"100.00"});
        in.settings = withPackaging(taxed(10, false), 2.0);
        in.carried.merchantPackagingCharge = 3.0;
        QTest::newRow("a carried packaging charge wins over the setting")
            << in << 0.0 << 0.0 << 100.0 << 10.3 << 100.0 << 113.3;

        in = cartOf({"40.00", "60.00"});
        in.voucher = voucher("fixed", 150);
        in.settings = offer(10, 0);
        // A fixed voucher is reported at its full 150 although the cart holds 100, while the net
        // stops at zero. Nothing is left for the 10 percent offer to work on.
        QTest::newRow("fixed voucher above the subtotal")
            << in << 150.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        in = cartOf({"100.00"});
        in.voucher = voucher("Percentage", 150);
        // Unlike a fixed voucher, a percentage is capped in the reported amount too: 100, not 150.
        // The capital letter in the type must not matter.
        QTest::newRow("150 percent voucher takes exactly the subtotal")
            << in << 100.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        in = cartOf({"80.00"});
        in.voucher = voucher("percentage", 12.5);
        QTest::newRow("percentage voucher") << in << 10.0 << 0.0 << 70.0 << 0.0 << 70.0 << 70.0;
        in = cartOf({"80.00"});
        in.voucher = voucher("fixed", -5);
        QTest::newRow("negative voucher raises nothing")
            << in << 0.0 << 0.0 << 80.0 << 0.0 << 80.0 << 80.0;
        in = cartOf({"80.00"});
        // No voucher is set, so the amount carried with the cart is used as it stands: 80 - 7 =
        // 73.
        in.carried.lessVoucher = 7.0;
        QTest::newRow("voucher of a restored cart without its voucher record")
            << in << 7.0 << 0.0 << 73.0 << 0.0 << 73.0 << 73.0;

        in = cartOf({"50.00"});
        in.settings = offer(10, 50);
        // The minimum must be exceeded, not just reached: 50.00 earns nothing, while 50.10 in the
        // next row earns 5.01.
        QTest::newRow("offer at exactly its minimum")
            << in << 0.0 << 0.0 << 50.0 << 0.0 << 50.0 << 50.0;
        in = cartOf({"50.10"});
        in.settings = offer(10, 50);
        QTest::newRow("offer just above its minimum")
            << in << 0.0 << 5.01 << 45.09 << 0.0 << 45.09 << 45.09;
        in = cartOf({"100.00"});
        in.settings = offer(10, 0, kToday);
        QTest::newRow("offer on its last day") << in << 0.0 << 10.0 << 90.0 << 0.0 << 90.0 << 90.0;
        in.settings = offer(10, 0, kToday.addDays(-1));
        QTest::newRow("offer the day after its last")
            << in << 0.0 << 0.0 << 100.0 << 0.0 << 100.0 << 100.0;
        in = cartOf({"100.00"});
        in.carried.merchantDiscountAmount = 5.0;
        QTest::newRow("restored offer rate without settings")
            << in << 0.0 << 5.0 << 95.0 << 0.0 << 95.0 << 95.0;

        in = cartOf({"100.00"});
        in.offlinePointsDiscount = 5.0;
        in.onlinePointsAmount = 8.0;
        // The two kinds of points are not added together: 5 is taken off, not 8 or 13.
        QTest::newRow("local points win over server points")
            << in << 0.0 << 0.0 << 95.0 << 0.0 << 95.0 << 95.0;
        in = cartOf({"100.00"});
        in.voucher = voucher("fixed", 20);
        in.settings = offer(10, 0);
        in.settings->tax = 10;
        in.settings->taxEnabled = true;
        in.offlinePointsDiscount = 2.0;
        // Each step works on what the one before left: 100 - 20 = 80, the offer takes 8 to leave
        // 72, points leave 70, and tax adds 7 for 77. An offer worked out before the voucher would
        // be 10 and change every later figure.
        QTest::newRow("voucher, then offer, then points, then tax")
            << in << 20.0 << 8.0 << 70.0 << 7.0 << 70.0 << 77.0;

        in = cartOf({"100.00"});
        in.carried.deliveryCharges = 6.0;
        // Delivery is charged from the input's own fee, which is unset here, so the carried 6.00
        // must not reach the total.
        QTest::newRow("a delivery charge the engine wrote before is not charged again")
            << in << 0.0 << 0.0 << 100.0 << 0.0 << 100.0 << 100.0;
    }

    void totals() {
        QFETCH(LocalCartTotalsInput, input);
        QFETCH(double, voucher);
        QFETCH(double, offerDiscount);
        QFETCH(double, net);
        QFETCH(double, tax);
        QFETCH(double, subtotal);
        QFETCH(double, total);
        const cart::LocalCartTotals t = cart::computeLocalCartTotals(input);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero. An
        // expected 0.0 therefore passes on an exact zero alone, and a tiny rounding remainder
        // would fail.
        QCOMPARE(t.voucher, voucher);
        QCOMPARE(t.offerDiscount, offerDiscount);
        QCOMPARE(t.net, net);
        QCOMPARE(t.tax, tax);
        QCOMPARE(t.subtotal, subtotal);
        QCOMPARE(t.grandTotal, total);
    }

    // Points count whole steps of the base amount, times the rate: 99.99 with a base of 10 has 9
    // full steps, 100.00 has 10.
    void pointsEarned_data() {
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("minSpend");
        QTest::addColumn<qint64>("earned");
        QTest::newRow("just below a step") << 99.99 << 10.0 << 1.0 << 0.0 << qint64(9);
        QTest::newRow("exactly a step") << 100.0 << 10.0 << 1.0 << 0.0 << qint64(10);
        // In binary floating point 0.3 / 0.1 comes out just under 3, and plain rounding down would
        // lose a point.
        QTest::newRow("a step the binary quotient misses") << 0.3 << 0.1 << 1.0 << 0.0 << qint64(3);
        QTest::newRow("below the minimum spend") << 99.99 << 10.0 << 1.0 << 100.0 << qint64(0);
        // The minimum spend is inclusive, unlike the offer's minimum: exactly 100 gives 10 steps
        // at 2 points, so 20.
        QTest::newRow("at the minimum spend") << 100.0 << 10.0 << 2.0 << 100.0 << qint64(20);
        // A base of zero must give no points instead of dividing by it.
        QTest::newRow("no base amount") << 100.0 << 0.0 << 1.0 << 0.0 << qint64(0);
    }
    void pointsEarned() {
        QFETCH(double, net);
        QFETCH(double, base);
        QFETCH(double, rate);
        QFETCH(double, minSpend);
        QFETCH(qint64, earned);
        QCOMPARE(cart::pointsEarned(points(base, rate, minSpend), net), earned);
    }

    // The label shows at least one decimal and as many as the rate needs, while the rate text has
    // two fixed decimals, so 8.875 stays whole in one and becomes 8.88 in the other.
    void labels() {
        cart::LocalCartTotals t;
        t.taxRate = 10;
        QCOMPARE(t.taxLabel(), QStringLiteral("Tax (10.0%)"));
        QCOMPARE(t.rateText(), QStringLiteral("10.00"));
        t.taxRate = 8.875;
        QCOMPARE(t.taxLabel(), QStringLiteral("Tax (8.875%)"));
        QCOMPARE(t.rateText(), QStringLiteral("8.88"));
    }

    // Currency signs and grouping commas are ignored when a line total is read. Text that is still
    // no number counts as 0, and "1.2.3" is not cut down to 1.2.
    void lineNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.50" << 12.5;
        QTest::newRow("currency and grouping") << "$1,234.50" << 1234.5;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
    }
    void lineNumbers() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // With a single line the subtotal equals the number read from its text, so parsing is
        // tested through the public sum.
        QCOMPARE(cart::cartSubtotal({lineOf(text)}), value);
    }
};

POS_TEST_CLASS(LocalCartTotalsTest)
#include "tst_cart_totals.moc"
