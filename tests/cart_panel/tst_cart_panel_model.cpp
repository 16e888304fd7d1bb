/*
 * Checks the decisions behind the cart panel without any widgets: what shows for each user and
 * cart, which rows make up the totals, and how a single cart line is priced, labelled, edited and
 * deleted. The functions under test take plain input values and return plain results, so the tests
 * need no provider, database or back end. The first class covers the panel as a whole and the
 * second one line. Most tests read their cases from a table filled by the slot of the same name
 * ending in _data.
 */
#include "providers/cart_panel/cart_line_model.h"
#include "providers/cart_panel/cart_panel_model.h"

#include "test_registry.h"

#include <QTest>

using cartpanel::PanelInput;
using cartpanel::PanelView;
using cartpanel::QueuedRule;
using cartpanel::TableHeader;
using cartpanel::TotalsRow;

// Test columns are stored as variants, and these declarations let a variant hold the panel's own
// types.
Q_DECLARE_METATYPE(PanelInput)
Q_DECLARE_METATYPE(QueuedRule)
Q_DECLARE_METATYPE(TableHeader)

namespace {

// The starting point for the situations: a loaded, connected cart with a line and no table chosen.
// The capital in "Cashier" is deliberate input, since user types are matched without regard to
// case.
PanelInput cashierWithLines() {
    PanelInput in;
    in.userType = QStringLiteral("Cashier");
    in.hasLines = true;
    in.selectedTableName = QStringLiteral("Select a table");
    in.voucherPointsAllowed = true;
    return in;
}

// A price row and what its amount is to the total.
TotalsRow row(const char* label, const char* value, TotalsRow::Money money) {
    // The texts are decoded as UTF-8 because some callers pass a pound sign, which takes more than
    // one byte.
    return {TotalsRow::Row, QString::fromUtf8(label), QString::fromUtf8(value), money};
}
TotalsRow divider() {
    // The money kind is left at its default, and so it is for the total row. A row that differed
    // just in that field would not compare equal.
    return {TotalsRow::Divider, {}, {}};
}
TotalsRow total(const char* value) {
    return {TotalsRow::Total, QStringLiteral("Total"), QString::fromUtf8(value)};
}

} // namespace

class TestCartPanelModel : public QObject {
    Q_OBJECT
private slots:
    // The situations of the panel: what shows for each user, cart and mode.
    void situations_data() {
        // An empty "green" text means that the green button is not shown. The "voucher" column is
        // true just for the input field, not for the row that removes an applied voucher.
        QTest::addColumn<PanelInput>("in");
        QTest::addColumn<QueuedRule>("rule");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<TableHeader>("header");
        QTest::addColumn<bool>("voucher");
        QTest::addColumn<QString>("green");
        QTest::addColumn<bool>("split");
        // The two rules differ in who may work in queued mode: on the desktop a cashier, on the
        // phone any user.
        const QueuedRule desk = QueuedRule::CashierOnly;
        const QueuedRule phone = QueuedRule::AnyUser;

        PanelInput in = cashierWithLines();
        QTest::newRow("cashier local online")
            << in << desk << false << true << TableHeader::None << true << "Pay Now" << true;
        in = cashierWithLines();
        in.offlineMode = true;
        in.voucherPointsAllowed = false;
        // Vouchers and points are switched off in the input as well, since the panel is told
        // whether they are allowed and does not work it out from the offline switch.
        QTest::newRow("cashier offline switch")
            << in << desk << true << true << TableHeader::None << false << "Pay Now" << true;
        in = cashierWithLines();
        in.connected = false;
        in.voucherPointsAllowed = false;
        // A lost connection has the same effect as the offline switch: the banner shows and
        // payment stays possible.
        QTest::newRow("cashier no link")
            << in << desk << true << true << TableHeader::None << false << "Pay Now" << true;
        in = cashierWithLines();
        in.selectedTableName = QStringLiteral("T4");
        // A real table name, unlike the placeholder, brings up the header with its clear button.
        QTest::newRow("cashier table cart")
            << in << desk << false << true << TableHeader::NameWithClear << true << "Pay Now"
            << true;
        in = cashierWithLines();
        in.isPhoneOrder = true;
        in.phoneCategory = true;
        // Until the order is marked ready to pay, the button reads "Proceed" and the customer
        // picker is hidden.
        QTest::newRow("phone order ready off")
            << in << desk << false << false << TableHeader::None << true << "Proceed" << true;
        // The input is not started afresh here: it is the phone order from the row above with the
        // ready switch turned on, which restores "Pay Now" and the picker.
        in.readyToPay = true;
        in.showReadyToPaySwitch = true;
        QTest::newRow("phone order ready on")
            << in << desk << false << true << TableHeader::None << true << "Pay Now" << true;
        in = cashierWithLines();
        in.userType = QStringLiteral("WAITER");
        in.voucherPointsAllowed = false;
        in.offlineMode = true;
        // The offline switch is on, yet no banner appears, because the desktop rule keeps a waiter
        // out of queued mode. The waiter therefore still gets the table picker.
        QTest::newRow("waiter desktop never queued")
            << in << desk << false << false << TableHeader::Picker << false << "Proceed" << false;
        // The same input as the row above with the phone's rule. Now the waiter is queued: the
        // banner shows and the table picker goes away.
        QTest::newRow("waiter phone queued")
            << in << phone << true << false << TableHeader::None << false << "Proceed" << false;
        in = cashierWithLines();
        in.splitInProgress = true;
        // The green button disappears while a split is under way, but the split button stays so
        // that the user can return to it.
        QTest::newRow("split in progress")
            << in << desk << false << true << TableHeader::None << true << "" << true;
        in = cashierWithLines();
        in.hasLines = false;
        // With no lines there is nothing to pay, split or reduce, while the customer can still be
        // picked.
        QTest::newRow("cart empty")
            << in << desk << false << true << TableHeader::None << false << "" << false;
    }
    void situations() {
        QFETCH(PanelInput, in);
        QFETCH(QueuedRule, rule);
        const PanelView view = cartpanel::decide(in, rule);
        QTEST(view.queuedBanner, "banner");
        QTEST(view.customerPicker, "picker");
        QTEST(view.tableHeader, "header");
        // The voucher row has more than two states, so it is reduced to whether the input field
        // shows. The removal state is tested separately below.
        QTEST(view.voucherRow == cartpanel::VoucherRow::VoucherInput, "voucher");
        QTEST(view.greenButton, "green");
        QTEST(view.splitButton, "split");
        // These two follow a single input each, so they are compared with it directly and need no
        // column.
        QCOMPARE(view.resetAndClear, in.hasLines);
        QCOMPARE(view.splitBanner, in.splitInProgress);
    }

    // Before the cart has loaded, the spinner replaces the rest even though the input claims to
    // have lines, so no payment can be started from a half-known cart.
    void notLoadedShowsOnlyTheSpinner() {
        PanelInput in = cashierWithLines();
        in.isLoaded = false;
        const PanelView view = cartpanel::decide(in, QueuedRule::CashierOnly);
        QVERIFY(view.spinnerOnly);
        QVERIFY(view.greenButton.isEmpty());
    }

    void clearLabelAndRemoveButtons() {
        // The label depends on the table alone: a real name gives "Save Table", while an empty
        // name counts as no table and gives "Clear Cart".
        PanelInput in = cashierWithLines();
        in.selectedTableName = QStringLiteral("T4");
        QCOMPARE(cartpanel::decide(in, QueuedRule::CashierOnly).clearLabel,
                 QStringLiteral("Save Table"));
        in.selectedTableName = QString();
        QCOMPARE(cartpanel::decide(in, QueuedRule::CashierOnly).clearLabel,
                 QStringLiteral("Clear Cart"));
        // With the cart empty, an applied voucher and redeemed points can still be taken off,
        // even with no customer chosen.
        in.hasLines = false;
        in.voucherType = QStringLiteral("SUMMER");
        in.pointsApply = QStringLiteral("40");
        const PanelView view = cartpanel::decide(in, QueuedRule::CashierOnly);
        // The removal button takes the place of the input field, although the input still allows
        // vouchers to be entered.
        QCOMPARE(view.voucherRow, cartpanel::VoucherRow::RemoveVoucher);
        QCOMPARE(view.pointsRow, cartpanel::PointsRow::RemovePoints);
    }

    // A phone order qualifies when it has a back-end cart id, meaning one that is neither empty
    // nor equal to the local id. Queued mode and the waiter type rule the fields out regardless of
    // the ids.
    void voucherPointsFields_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("cartId");
        QTest::addColumn<QString>("localId");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cashier") << "cashier" << false << false << ""
                                 << "" << true;
        QTest::newRow("queued") << "cashier" << true << false << ""
                                << "" << false;
        QTest::newRow("waiter") << "waiter" << false << false << ""
                                << "" << false;
        // Equal ids mean that the order exists on this device alone.
        QTest::newRow("phone local") << "cashier" << false << true << "L1"
                                     << "L1" << false;
        // The empty id does differ from "L1", so comparing the two is not enough: emptiness needs
        // its own check.
        QTest::newRow("phone no id") << "cashier" << false << true << ""
                                     << "L1" << false;
        QTest::newRow("phone server") << "cashier" << false << true << "77"
                                      << "L1" << true;
    }
    void voucherPointsFields() {
        QFETCH(QString, type);
        QFETCH(bool, queued);
        QFETCH(bool, phone);
        QFETCH(QString, cartId);
        QFETCH(QString, localId);
        QTEST(cartpanel::shouldShowVoucherPointsFields(type, queued, phone, cartId, localId),
              "shown");
    }

    // The order of rows and dividers is part of the expected result, and it differs between
    // desktop and phone.
    void totalsRows_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("reductions");
        QTest::addColumn<QList<TotalsRow>>("rows");
        // The desktop keeps its dividers even with no reductions between them, which is why three
        // stand in a row.
        QTest::newRow("desktop plain")
            << false << false
            << QList<TotalsRow>{row("Food Total", "$20.00", TotalsRow::FoodTotal),
                                divider(),
                                divider(),
                                divider(),
                                row("Subtotal", "$20.00", TotalsRow::Subtotal),
                                row("Delivery charge", "$0.00", TotalsRow::Charge),
                                divider(),
                                total("$20.00")};
        // The phone drops the empty sections and puts one divider after the total, so there the
        // total is not the last row.
        QTest::newRow("phone plain")
            << true << false
            << QList<TotalsRow>{row("Food Total", "$20.00", TotalsRow::FoodTotal),
                                row("Subtotal", "$20.00", TotalsRow::Subtotal),
                                row("Delivery charge", "$0.00", TotalsRow::Charge),
                                divider(),
                                total("$20.00"),
                                divider()};
        // The figures fit together: 20.00 - 2.00 - 1.50 - 4.00 = 12.50, and 12.50 + 0.50 + 0.00 +
        // 1.25 = 14.25. Reductions are put in brackets. The delivery charge shows even at zero,
        // while the packaging charge was absent from the plain rows above.
        QTest::newRow("desktop with every row")
            << false << true
            << QList<TotalsRow>{row("Food Total", "$20.00", TotalsRow::FoodTotal),
                                divider(),
                                row("Less Voucher (Tom & Co)", "($2.00)", TotalsRow::Voucher),
                                row("Offer (10%)", "($1.50)", TotalsRow::Discount),
                                row("Points (40)", "($4)", TotalsRow::Points),
                                divider(),
                                divider(),
                                row("Subtotal", "$12.50", TotalsRow::Subtotal),
                                row("Packaging charge", "$0.50", TotalsRow::Charge),
                                row("Delivery charge", "$0.00", TotalsRow::Charge),
                                row("GST:", "$1.25", TotalsRow::Tax),
                                divider(),
                                total("$14.25")};
    }
    // The subtotal and total are handed in ready-made. The function under test lays them out as
    // rows and is not asked to add them up.
    void totalsRows() {
        QFETCH(bool, phone);
        QFETCH(bool, reductions);
        cartpanel::TotalsInput in;
        in.sign = QStringLiteral("$");
        in.foodTotal = 20;
        in.deliveryLabel = QStringLiteral("Delivery charge");
        in.merchantDiscountLabel = QStringLiteral("Offer (10%)");
        in.totals.subtotal = 20;
        in.totals.total = 20;
        if (reductions) {
            in.totals.lessVoucher = 2;
            // The stored name carries an escaped ampersand, which has to appear as a plain "&" in
            // the label.
            in.totals.voucherType = QStringLiteral("Tom &amp; Co");
            in.totals.discountedAmount = 1.5;
            in.pointsApply = QStringLiteral("40");
            // The points amount is text and is shown as it stands, hence "($4)" without decimals,
            // next to amounts such as "($2.00)" that are formatted from numbers.
            in.pointsAmount = QStringLiteral("4");
            in.totals.subtotal = 12.5;
            in.totals.merchantPackagingCharge = 0.5;
            in.totals.taxableTotal = 1.25;
            in.totals.taxLabel = QStringLiteral("GST");
            in.totals.total = 14.25;
        }
        QTEST(cartpanel::totalsRows(in, phone), "rows");
    }

    // A missing amount counts as 0 rather than leaving its row empty.
    void missingAmountsCountAsZero() {
        cartpanel::TotalsInput in;
        in.sign = QStringLiteral("\u00a3");
        in.deliveryLabel = QStringLiteral("Delivery charge");
        // The desktop layout is used because its last row is the total, which the next check
        // relies on.
        const QList<TotalsRow> rows = cartpanel::totalsRows(in, false);
        QCOMPARE(rows.last(), total("\u00a30.00"));
        QVERIFY(rows.contains(row("Subtotal", "\u00a30.00", TotalsRow::Subtotal)));
    }

    // The add-ons come to 2 * 1.50 = 3.00; a quantity of "x" or a price of "abc" makes its add-on
    // count as 0. They are added once per line: 2 * 4 + 3 = 11 at the offer price and 2 * 5 + 3 =
    // 13 at the normal one.
    void lineTotals() {
        model::OnlineCartItem line;
        line.qty = 2;
        line.normalPrice = 5;
        line.discountedPrice = 4;
        line.subItem = {{.addonQty = QStringLiteral("2"), .addonPrice = QStringLiteral("1.50")},
                        {.addonQty = QStringLiteral("x"), .addonPrice = QStringLiteral("9")},
                        {.addonQty = QStringLiteral("1"), .addonPrice = QStringLiteral("abc")}};
        QCOMPARE(cartpanel::addonSum(line), 3.0);
        QCOMPARE(cartpanel::lineTotal(line), 11.0);
        QCOMPARE(cartpanel::fullLineTotal(line), 13.0);
    }

    // Points must be a whole decimal number above 0. Blanks around it are dropped, so " 40 "
    // passes, and "0x10" is refused because a hex prefix is not read.
    void redeemAndVoucherInput_data() {
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("letters") << "ten" << true;
        QTest::newRow("decimal") << "2.5" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("hex") << "0x10" << true;
        QTest::newRow("whole") << "40" << false;
        QTest::newRow("whole with blanks") << " 40 " << false;
    }
    // The same texts are put to the voucher check, where "ten" or "-5" is acceptable and nothing
    // but an empty or blank text is refused.
    void redeemAndVoucherInput() {
        QFETCH(QString, points);
        QFETCH(bool, refused);
        const std::optional<QString> refusal = cartpanel::redeemRefusal(points);
        QCOMPARE(refusal.has_value(), refused);
        if (refused)
            QCOMPARE(*refusal, cartpanel::kRedeemInvalid);
        // The voucher input only has to hold something.
        QCOMPARE(cartpanel::voucherRefusal(points).has_value(), points.trimmed().isEmpty());
    }

    void customerSummary() {
        model::OnlineCartDetails details;
        details.clientName = QStringLiteral("Ana");
        details.phones = QStringLiteral("021 555");
        // Left empty on purpose: with a phone number present, the order type still gets its row,
        // with an empty value.
        details.orderType = QString();
        details.address = QStringLiteral("12 HIGH street");
        const QList<cartpanel::CustomerRow> rows = cartpanel::customerSummaryRows(details);
        QCOMPARE(rows.size(), 4);
        // The extra brackets keep the macro from splitting the braces at their commas.
        QCOMPARE(rows[0], (cartpanel::CustomerRow{QStringLiteral("Name: "), "Ana", 18}));
        QCOMPARE(rows[2].label, QStringLiteral("Order Type: "));
        QCOMPARE(rows[2].value, QString());
        // Each word of the address gets one capital and lower case after it, whatever the stored
        // spelling.
        QCOMPARE(rows[3].value, QStringLiteral("12 High Street"));
        // No phone number: no order type, whatever it holds.
        details.phones.clear();
        details.orderType = QStringLiteral("delivery");
        // The rows are searched by label because their positions shift once the phone number is
        // gone.
        for (const cartpanel::CustomerRow& entry : cartpanel::customerSummaryRows(details))
            QVERIFY(entry.label != QLatin1String("Order Type: "));
        // No customer details at all give no rows, not a set of empty ones.
        QVERIFY(cartpanel::customerSummaryRows(std::nullopt).isEmpty());
    }
};

class TestCartLineModel : public QObject {
    Q_OBJECT
private slots:
    // A quantity must be a finite number above 0. An empty field is the one case that asks for the
    // failure sound.
    void quantityEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("quantity"); // -1: refused
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sound");
        QTest::newRow("empty") << "" << -1.0 << cartline::kQuantityEmpty << true;
        QTest::newRow("blanks") << "  " << -1.0 << cartline::kQuantityEmpty << true;
        QTest::newRow("letters") << "abc" << -1.0 << cartline::kQuantityInvalid << false;
        QTest::newRow("zero") << "0" << -1.0 << cartline::kQuantityZero << false;
        // Zero is recognised by value and not by spelling, so "0.00" gets the same message as "0".
        QTest::newRow("zero decimals") << "0.00" << -1.0 << cartline::kQuantityZero << false;
        // A negative number is reported as invalid, not as zero. The typed quantity of a product
        // selection follows its own messages, so the two checks cannot be swapped.
        QTest::newRow("negative") << "-2" << -1.0 << cartline::kQuantityInvalid << false;
        QTest::newRow("inf") << "inf" << -1.0 << cartline::kQuantityInvalid << false;
        QTest::newRow("Infinity") << "Infinity" << -1.0 << cartline::kQuantityInvalid << false;
        QTest::newRow("nan") << "NaN" << -1.0 << cartline::kQuantityInvalid << false;
        QTest::newRow("three with blanks") << " 3 " << 3.0 << "" << false;
        QTest::newRow("two and a half") << "2.5" << 2.5 << "" << false;
    }
    void quantityEntry() {
        QFETCH(QString, text);
        QFETCH(double, quantity);
        const cartline::QuantityCheck check = cartline::checkQuantity(text);
        // The -1 in the table marks a refusal and cannot clash with an accepted value, since
        // accepted quantities are above 0.
        if (quantity < 0) {
            QVERIFY(!check.quantity.has_value());
        } else {
            QVERIFY(check.quantity.has_value());
            QCOMPARE(*check.quantity, quantity);
        }
        QTEST(check.message, "message");
        QTEST(check.failureSound, "sound");
    }

    // The text repeats quantity and price as stored, while the amount is computed and shown with
    // two decimals: 3 * 0.1 reads "$0.30" beside a price of "$0.1".
    void addonRows_data() {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("two at 1.50") << "2"
                                     << "1.50"
                                     << "(2 x $1.50) Cheese"
                                     << "$3.00";
        QTest::newRow("fraction") << "3"
                                  << "0.1"
                                  << "(3 x $0.1) Cheese"
                                  << "$0.30";
        // An add-on quantity has to be whole. "1.5" counts as 0, so the amount is $0.00 and not
        // 1.5 * 2 = $3.00.
        QTest::newRow("quantity not whole") << "1.5"
                                            << "2"
                                            << "(1.5 x $2) Cheese"
                                            << "$0.00";
        // An unreadable price is still shown in the text, but it counts as 0 in the amount.
        QTest::newRow("price unreadable") << "2"
                                          << "n/a"
                                          << "(2 x $n/a) Cheese"
                                          << "$0.00";
    }
    void addonRows() {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        model::OnlineCartItem line;
        line.subItem = {
            {.addonName = QStringLiteral("Cheese"), .addonQty = qty, .addonPrice = price}};
        const QList<cartline::AddonRow> rows = cartline::addonRows(line, QStringLiteral("$"));
        QCOMPARE(rows.size(), 1);
        QTEST(rows[0].text, "text");
        QTEST(rows[0].amount, "amount");
    }

    void stripesAndPriceLayout() {
        // The colour depends on whether the line's index is even or odd, counted from 0, so a
        // line's stripe can change when one above it is removed.
        QCOMPARE(cartline::stripe(0), cartline::kStripeWhite);
        QCOMPARE(cartline::stripe(1), cartline::kStripeBlue);
        QCOMPARE(cartline::stripe(2), cartline::kStripeWhite);
        model::OnlineCartItem line;
        line.normalPrice = 5;
        line.discountedPrice = 5;
        // Equal prices mean no discount, so the layout stays plain whatever the second argument
        // says.
        QCOMPARE(cartline::priceLayout(line, true), cartline::PriceLayout::Plain);
        line.discountedPrice = 4;
        // The second argument chooses between the two ways of showing a discount: true stacks the
        // prices, false puts them on one row.
        QCOMPARE(cartline::priceLayout(line, true), cartline::PriceLayout::DiscountTwoLines);
        QCOMPARE(cartline::priceLayout(line, false), cartline::PriceLayout::DiscountOneRow);
        QVERIFY(cartline::showsStruckTotal(line));
        QVERIFY(cartline::showsEditPrice(QStringLiteral("CASHIER"), line));
        QVERIFY(!cartline::showsEditPrice(QStringLiteral("waiter"), line));
        // A line with a reference quantity above 0 is sold by measure. It then shows no struck
        // total, and even a cashier cannot edit its price.
        line.variablePrice = QStringLiteral("2.5");
        QVERIFY(!cartline::showsStruckTotal(line));
        QVERIFY(!cartline::showsEditPrice(QStringLiteral("cashier"), line));
        line.variablePrice = QStringLiteral("0");
        QVERIFY(!cartline::isVariable(line));
        line.variablePrice = QString();
        QVERIFY(!cartline::isVariable(line));
    }

    // Deleting: nothing on an empty cart, refused while points are redeemed, and a line without
    // a row id is not removed by its position.
    void deleteRule_data() {
        // The action is held as an int so that the enum needs no declaration as a column type.
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("rowId");
        QTest::addColumn<int>("action");
        // The empty cart is decided first: the line has a usable row id, yet nothing happens.
        QTest::newRow("empty cart") << true << ""
                                    << "r1" << int(cartline::DeleteAction::Nothing);
        QTest::newRow("no points") << false << ""
                                   << "r1" << int(cartline::DeleteAction::Remove);
        // The text "0" means no points redeemed, just like an empty text, so the line may be
        // removed.
        QTest::newRow("points 0") << false << "0"
                                  << "r1" << int(cartline::DeleteAction::Remove);
        QTest::newRow("points redeemed") << false << "40"
                                         << "r1" << int(cartline::DeleteAction::PointsRefused);
        QTest::newRow("no row id") << false << ""
                                   << "" << int(cartline::DeleteAction::NotFound);
        // A row id made of blanks counts as missing. Without an id the line is reported as not
        // found, since its position could point at a different line by then.
        QTest::newRow("blank row id") << false << "0"
                                      << "  " << int(cartline::DeleteAction::NotFound);
    }
    void deleteRule() {
        QFETCH(bool, empty);
        QFETCH(QString, points);
        QFETCH(QString, rowId);
        model::OnlineCartItem line;
        line.rowId = rowId;
        QTEST(int(cartline::deleteAction(empty, points, line)), "action");
    }
};

// Both classes are defined in this source file, so the moc output is included after them, where it
// can see their full definitions.
POS_TEST_CLASS(TestCartPanelModel)
POS_TEST_CLASS(TestCartLineModel)
#include "tst_cart_panel_model.moc"
