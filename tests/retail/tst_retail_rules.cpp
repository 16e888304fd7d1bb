/*
 * Checks the retail rule functions as plain input to output, without a window or a back end. Each
 * test fills an input struct or model, calls a function of the retail namespace and compares what
 * it returns. Where a slot has a partner ending in _data, Qt runs that partner first to build a
 * table, then runs the slot once per row, fetching the columns by name. Enum results pass through
 * the tables as int, and lists of rows or actions are flattened to text, so a whole layout is
 * compared at once.
 */
#include "test_registry.h"

#include "providers/retail/retail_home_rules.h"

#include <QTest>

using cartpanel::PointsRow;
using cartpanel::TotalsRow;
using cartpanel::VoucherRow;

namespace {

// Gives the same 12.50 as food total, subtotal and total, so a test that sets one more field sees
// just the row that field adds. The delivery charge is left unset, and the tables expect it to
// show as $0.00 all the same.
cartpanel::TotalsInput plainTotals() {
    cartpanel::TotalsInput in;
    in.sign = QStringLiteral("$");
    in.foodTotal = 12.5;
    in.totals.subtotal = 12.5;
    in.totals.total = 12.5;
    in.deliveryLabel = QStringLiteral("Delivery Charges");
    in.merchantDiscountLabel = QStringLiteral("Discount");
    return in;
}

// Turns each row into text, "--" for a divider and label=value otherwise, such as
// "Subtotal=$12.50". Comparing the lists then checks order, dividers and formatting together.
QStringList labels(const QList<TotalsRow>& rows) {
    QStringList out;
    for (const TotalsRow& row : rows)
        out << (row.kind == TotalsRow::Divider ? QStringLiteral("--")
                                               : row.label + QLatin1Char('=') + row.value);
    return out;
}

} // namespace

// The class is declared in a .cpp file, so its moc output has to be included at the end of that
// file; without it the meta-object code would be missing at link time. Private slots are what Qt
// Test picks up as tests.
class RetailRulesTest : public QObject {
    Q_OBJECT
private slots:
    void totalsRows_data() {
        QTest::addColumn<QString>("pointsApply");
        QTest::addColumn<QString>("pointsAmount");
        QTest::addColumn<double>("lessVoucher");
        QTest::addColumn<QStringList>("rows");
        const QStringList base{"Item Total=$12.50",      "--", "Subtotal=$12.50",
                               "Delivery Charges=$0.00", "--", "Total=$12.50"};
        QTest::newRow("plain, delivery $0.00") << ""
                                               << "" << 0.0 << base;
        QStringList points = base;
        // Index 2 is the place right after the first divider, so the points are expected between
        // Item Total and Subtotal. The brackets mark an amount taken off.
        points.insert(2, "Points (50)=($5.00)");
        QTest::newRow("points redeemed") << "50"
                                         << "5.00" << 0.0 << points;
        // From here on one of the two point fields is zero or empty while the other is filled, and
        // the row must vanish each time. Both are strings, so "0.00", "0" and "" are separate
        // cases.
        QTest::newRow("points 0") << "0"
                                  << "5.00" << 0.0 << base;
        QTest::newRow("points amount 0.00") << "50"
                                            << "0.00" << 0.0 << base;
        QTest::newRow("points amount 0") << "50"
                                         << "0" << 0.0 << base;
        QTest::newRow("points amount empty") << "50"
                                             << "" << 0.0 << base;
        QStringList voucher = base;
        // The label carries the decoded voucher name: the input set in totalsRows holds a
        // character reference, and the expected text a plain "&".
        voucher.insert(2, "Less Voucher (Welcome & Co)=($2.00)");
        QTest::newRow("voucher") << ""
                                 << "" << 2.0 << voucher;
    }

    // The totals column under the retail labels; the points row needs points and an amount.
    void totalsRows() {
        QFETCH(QString, pointsApply);
        QFETCH(QString, pointsAmount);
        QFETCH(double, lessVoucher);
        QFETCH(QStringList, rows);
        cartpanel::TotalsInput in = plainTotals();
        in.pointsApply = pointsApply;
        in.pointsAmount = pointsAmount;
        // Rows with 0.0 leave the voucher type unset as well, so they run on a cart that has no
        // trace of a voucher.
        if (lessVoucher > 0) {
            in.totals.lessVoucher = lessVoucher;
            in.totals.voucherType = QStringLiteral("Welcome &amp; Co");
        }
        QCOMPARE(labels(retail::totalsRows(in)), rows);
    }

    void visibility_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("customerPoints");
        QTest::addColumn<QString>("pointsApply");
        QTest::addColumn<QString>("voucherType");
        // label, points row, voucher row, reset/clear, proceed, split
        QTest::addColumn<QString>("expected");
        QTest::newRow("settings not loaded")
            << false << "cashier" << false << true << "c1" << 10.0 << ""
            << ""
            << "- - - - - -";
        QTest::newRow("cart empty") << true << "cashier" << false << false << "c1" << 10.0 << ""
                                    << ""
                                    << "- - - - - -";
        // An applied voucher can still be taken off once the last line is gone, although reset,
        // proceed and split have disappeared with the lines.
        QTest::newRow("cart empty, voucher applied")
            << true << "cashier" << false << false << "" << 0.0 << ""
            << "WELCOME"
            << "- - removeVoucher - - -";
        QTest::newRow("cart empty, points redeemed, customer")
            << true << "cashier" << false << false << "c1" << 10.0 << "40"
            << ""
            << "- removePoints - - - -";
        // Same state as the row above but queued: the removal of redeemed points is no longer
        // offered.
        QTest::newRow("cart empty, points redeemed, queued")
            << true << "cashier" << true << false << "c1" << 10.0 << "40"
            << ""
            << "- - - - - -";
        // Queued mode takes away the points and voucher rows and leaves reset, proceed and split
        // as they are.
        QTest::newRow("lines, queued") << true << "cashier" << true << true << "c1" << 10.0 << ""
                                       << ""
                                       << "- - - reset proceed split";
        QTest::newRow("lines, no customer") << true << "cashier" << false << true << "" << 0.0 << ""
                                            << ""
                                            << "- - voucherInput reset proceed split";
        QTest::newRow("lines, customer with points")
            << true << "cashier" << false << true << "c1" << 10.0 << ""
            << ""
            << "label redeemInput voucherInput reset proceed split";
        // The label follows the customer and the input follows the points: with 0.0 available
        // points the label stays and the redeem input goes.
        QTest::newRow("lines, customer without points")
            << true << "cashier" << false << true << "c1" << 0.0 << ""
            << ""
            << "label - voucherInput reset proceed split";
        // Once points are redeemed, the removal row stands in for both the label and the input,
        // even though the customer still has 10 points available.
        QTest::newRow("lines, points redeemed, voucher applied")
            << true << "cashier" << false << true << "c1" << 10.0 << "40"
            << "WELCOME"
            << "- removePoints removeVoucher reset proceed split";
        // A waiter keeps reset and proceed, but gets no split payment and no points or voucher
        // rows.
        QTest::newRow("waiter with lines")
            << true << "waiter" << false << true << "c1" << 10.0 << ""
            << ""
            << "- - - reset proceed -";
    }

    // The action column's rows by state.
    void visibility() {
        QFETCH(bool, loaded);
        QFETCH(QString, user);
        QFETCH(bool, queued);
        QFETCH(bool, lines);
        QFETCH(QString, customer);
        QFETCH(double, customerPoints);
        QFETCH(QString, pointsApply);
        QFETCH(QString, voucherType);
        QFETCH(QString, expected);
        retail::ActionInput in;
        in.isLoaded = loaded;
        in.userType = user;
        in.queued = queued;
        in.hasLines = lines;
        // Worked out by the cart panels' own rule instead of being a table column, so the expected
        // strings hold for the two functions together. A change to that rule can therefore break
        // rows here.
        in.voucherPointsAllowed = cartpanel::shouldShowVoucherPointsFields(
            user, queued, false, std::nullopt, std::nullopt);
        in.customerClientId = customer;
        in.customerAvailablePoints = customerPoints;
        in.pointsApply = pointsApply;
        in.voucherType = voucherType;
        const retail::ActionView view = retail::decideActions(in);
        // The switch has no default label, so a compiler with switch warnings on can point out an
        // enumerator added later. None falls through to the dash after the switch.
        const auto points = [&] {
            switch (view.pointsRow) {
            case PointsRow::RemovePoints:
                return QStringLiteral("removePoints");
            case PointsRow::RedeemInput:
                return QStringLiteral("redeemInput");
            case PointsRow::None:
                break;
            }
            return QStringLiteral("-");
        };
        const auto voucher = [&] {
            switch (view.voucherRow) {
            case VoucherRow::RemoveVoucher:
                return QStringLiteral("removeVoucher");
            case VoucherRow::VoucherInput:
                return QStringLiteral("voucherInput");
            case VoucherRow::None:
                break;
            }
            return QStringLiteral("-");
        };
        // The order of the six parts must match the order of words in the expected column, since
        // the two are compared as one string.
        const QString got = QStringList{view.pointsLabel ? "label" : "-",
                                        points(),
                                        voucher(),
                                        view.resetAndClear ? "reset" : "-",
                                        view.proceed ? "proceed" : "-",
                                        view.splitPayment ? "split" : "-"}
                                .join(QLatin1Char(' '));
        QCOMPARE(got, expected);
    }

    void proceed_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("user");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("amountDue");
        QTest::addColumn<bool>("offline");
        using S = retail::ProceedStep;
        QTest::newRow("empty") << false << "cashier" << 9.0 << false << int(S::EmptyCart) << 0.0
                               << false;
        QTest::newRow("waiter") << true << "waiter" << 9.0 << false << int(S::NotCashier) << 0.0
                                << false;
        // The user type is matched without regard to case: "Cashier" has to reach Pay just as
        // "cashier" does.
        QTest::newRow("cashier in capitals")
            << true << "Cashier" << 9.0 << false << int(S::Pay) << 9.0 << false;
        // A total of exactly 0 is handled like a negative one: no payment step, and the amount due
        // stays 0.
        QTest::newRow("total 0") << true << "cashier" << 0.0 << false << int(S::NegativeTotal)
                                 << 0.0 << false;
        QTest::newRow("negative") << true << "cashier" << -2.0 << false << int(S::NegativeTotal)
                                  << 0.0 << false;
        // Being queued doesn't stop the payment. The amount due is still the whole total, 23.45,
        // and the offline flag is set.
        QTest::newRow("queued") << true << "cashier" << 23.45 << true << int(S::Pay) << 23.45
                                << true;
    }

    void proceed() {
        QFETCH(bool, lines);
        QFETCH(QString, user);
        QFETCH(double, total);
        QFETCH(bool, queued);
        QFETCH(int, step);
        QFETCH(double, amountDue);
        QFETCH(bool, offline);
        const retail::ProceedDecision decision = retail::decideProceed(lines, user, total, queued);
        QCOMPARE(int(decision.step), step);
        QCOMPARE(decision.amountDue, amountDue);
        QCOMPARE(decision.isOfflineMode, offline);
    }

    void resultPrice_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("regular");
        QTest::addColumn<QString>("discounted");
        QTest::addColumn<bool>("onOffer");
        // The text is the size, a space and the formatted price, with the reference &#36; decoded
        // to "$". A discount_price of 0 means no offer even though a formatted discount price is
        // present.
        QTest::newRow("plain") << R"({"formatted_price":"&#36;2.50","discount_price":0,
            "formatted_discount_price":"&#36;2.50","size":"1 L","variableprice":"0"})"
                               << "1 L $2.50"
                               << "1 L $2.50" << false;
        // A variableprice other than "0" changes the pattern to price, "per", amount and size:
        // "$4.00 per 100 g". There is no formatted discount price in this JSON, so the discounted
        // text starts with "0.0".
        QTest::newRow("variable per 100 g")
            << R"({"formatted_price":"&#36;4.00","discount_price":0,"size":"g",
                  "variableprice":"100"})"
            << "$4.00 per 100 g"
            << "0.0 per 100 g" << false;
        QTest::newRow("on offer") << R"({"formatted_price":"&#36;5.00","discount_price":4.0,
            "formatted_discount_price":"&#36;4.00","size":"Jar","variableprice":"0"})"
                                  << "Jar $5.00"
                                  << "Jar $4.00" << true;
        // Both discount keys are absent here. The discounted text falls back to "Jar 0.0", which
        // is why callers need onOffer to know whether it may be shown.
        QTest::newRow("no discount_price means no offer")
            << R"({"formatted_price":"&#36;5.00","size":"Jar","variableprice":"0"})"
            << "Jar $5.00"
            << "Jar 0.0" << false;
    }

    // The price text of a result row and whether it shows as on offer.
    void resultPrice() {
        QFETCH(QString, json);
        QFETCH(QString, regular);
        QFETCH(QString, discounted);
        QFETCH(bool, onOffer);
        model::ItemModel entry;
        // Goes through the JSON parser instead of setting fields, so the values the model gives to
        // absent keys are part of what the table checks.
        entry.prices = {model::Price::fromJson(model::Json::parse(json.toStdString()))};
        const retail::ResultPrice price = retail::resultPrice(entry);
        QCOMPARE(price.regular, regular);
        QCOMPARE(price.discounted, discounted);
        QCOMPARE(price.onOffer, onOffer);
    }

    void customerChanges_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("pointsApply");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("choose");
        QTest::addColumn<int>("clear");
        using C = retail::CustomerChange;
        // Without lines the redeemed points don't matter: with "40" still applied, both choosing
        // and clearing a customer just apply, with no reload.
        QTest::newRow("empty cart") << false << "40"
                                    << "c2" << int(C::Apply) << int(C::Apply);
        QTest::newRow("lines, no points")
            << true << ""
            << "c2" << int(C::ApplyAndReload) << int(C::ApplyAndReload);
        // "0" counts as no points redeemed, so the result is the same as for an empty string.
        QTest::newRow("lines, points 0")
            << true << "0"
            << "c2" << int(C::ApplyAndReload) << int(C::ApplyAndReload);
        QTest::newRow("lines, points, another customer")
            << true << "40"
            << "c2" << int(C::Refused) << int(C::Refused);
        // Choosing c1 again keeps the points with their owner and is allowed. Clearing would leave
        // 40 redeemed points without a customer, so it is refused in the same state.
        QTest::newRow("lines, points, the same customer")
            << true << "40"
            << "c1" << int(C::ApplyAndReload) << int(C::Refused);
    }

    // The current customer is c1.
    void customerChanges() {
        QFETCH(bool, lines);
        QFETCH(QString, pointsApply);
        QFETCH(QString, chosen);
        QFETCH(int, choose);
        QFETCH(int, clear);
        QCOMPARE(int(retail::chooseCustomer(lines, pointsApply, QStringLiteral("c1"), chosen)),
                 choose);
        QCOMPARE(int(retail::clearCustomer(lines, pointsApply)), clear);
    }

    void startupLoads() {
        using L = retail::StartupLoad;
        const QList<L> base{L::Tables, L::MerchantInfo, L::PaymentOptions, L::Categories};
        // Refresh is expected for true and false in this order, and not in the two cases below.
        // List equality goes by position, so the order of the loads is fixed too. The outer
        // parentheses keep the comma inside the braces from splitting the macro's argument.
        QCOMPARE(retail::startupLoads(true, false), (base + QList<L>{L::Refresh, L::Bluetooth}));
        QCOMPARE(retail::startupLoads(true, true), base + QList<L>{L::Bluetooth});
        QCOMPARE(retail::startupLoads(false, false), base + QList<L>{L::Bluetooth});
    }

    void detailRows() {
        model::CustomerDetailsModel c;
        c.clientId = QStringLiteral("c1");
        c.firstName = QStringLiteral("Ana");
        c.emailAddress = QStringLiteral("ana@example.com");
        // With the last name and phone still empty there are two rows; filling those two fields
        // below brings the count to four, so empty fields give no row.
        QCOMPARE(retail::customerDetailRows(c).size(), 2);
        // The expected text has two spaces before the bracket while the last name is empty.
        QCOMPARE(retail::customerLabel(c), QStringLiteral("Ana  (ana@example.com)"));
        c.lastName = QStringLiteral("Lee");
        c.contactPhone = QStringLiteral("0400");
        QCOMPARE(retail::customerDetailRows(c).size(), 4);
        // A customer with no fields set gives an empty label, not a pair of empty brackets.
        QCOMPARE(retail::customerLabel(model::CustomerDetailsModel{}), QString());
    }

    void quantityPrefill_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5 x 1") << "2.5" << 1 << "2.5";
        // The text is the variable amount times the quantity, 2.5 x 2, written with a decimal even
        // when the product is whole: "5.0", not "5".
        QTest::newRow("2.5 x 2") << "2.5" << 2 << "5.0";
        // Text that doesn't parse counts as zero, so a quantity of 3 still gives "0.0".
        QTest::newRow("not a number") << "abc" << 3 << "0.0";
    }

    void quantityPrefill() {
        QFETCH(QString, variable);
        QFETCH(int, qty);
        QFETCH(QString, text);
        model::OnlineCartItem line;
        line.variablePrice = variable;
        line.qty = qty;
        QCOMPARE(retail::quantityPrefill(line), text);
    }
};

POS_TEST_CLASS(RetailRulesTest)
#include "tst_retail_rules.moc"
