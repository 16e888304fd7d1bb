/*
 * Checks, mostly from tables, the rules that turn an order's raw status, money and discount texts
 * into actions, colours, categories, totals and labels. A slot with a `_data` partner runs once
 * per row of that table: the partner declares typed columns and named rows, and the slot fetches
 * the columns by name and compares. Values must be streamed into a row in column order and with
 * the column's own type, or Qt Test stops the run. Small helpers build the inputs or reduce the
 * results to something comparable. The slots share no state, so their order does not matter.
 */
#include "model/order_discount.h"
#include "providers/all_orders/order_money.h"
#include "utils/order_status_actions.h"

#include "constants/constant_colors.h"
#include "test_registry.h"

#include <QTest>

using constants::ConstantColors;

// Lets the enum travel through a test table, which stores its cells by meta type. It has to stand
// outside any namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(OrderStatusCategory)

namespace {

// Keeps only the keys, in the order of the actions, so one list comparison checks both which
// actions are offered and their sequence.
QStringList keysOf(const QList<OrderActionEntry>& actions) {
    QStringList keys;
    for (const OrderActionEntry& action : actions)
        keys << action.key;
    return keys;
}

// Builds an order with nothing but the two discount fields filled in, so a result can depend on no
// other data of the order.
model::OrderDataModel discountOrder(const QString& amount, const QString& percentage) {
    model::OrderDataModel order;
    // The record must be put in place first, because the writes below reach through it. An order
    // without one is the case of noRecordMeansNoDiscount.
    order.data = model::Data{};
    order.data->discountedAmount = amount;
    order.data->discountPercentage = percentage;
    return order;
}

} // namespace

class TestOrderRules : public QObject {
    Q_OBJECT
private slots:
    void actionsFor_data() {
        QTest::addColumn<bool>("requestCancel");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("keys");
        // The sequence in these four lists is part of the expectation: swapping two keys fails the
        // comparison just as a missing key does.
        const QStringList incoming{"accept", "decline"};
        const QStringList working{"food_is_done", "cancel_order", "delay_order",
                                  "manual_change_status"};
        const QStringList ready{"complete_order", "cancel_order"};
        const QStringList cancel{"approved_cancel_order", "decline_cancel_order"};
        QTest::newRow("pending") << false << "pending" << incoming;
        QTest::newRow("Paid") << false << "Paid" << incoming;
        QTest::newRow("new order") << false << "new order" << incoming;
        // Outer blanks must not hide a status: " Accepted " has to give the same four actions as
        // an order being worked on.
        QTest::newRow("blanks around Accepted") << false << " Accepted " << working;
        QTest::newRow("delayed") << false << "delayed" << working;
        QTest::newRow("ready for delivery") << false << "ready for delivery" << ready;
        QTest::newRow("Food is ready") << false << "Food is ready" << ready;
        QTest::newRow("ready") << false << "ready" << ready;
        // A cancel request wins over the status. The row above gives "ready" its completing
        // actions; with the flag set the same text gives only the answers to the request, and so
        // does an empty status below.
        QTest::newRow("ready, cancel asked") << true << "ready" << cancel;
        QTest::newRow("empty, cancel asked") << true << "" << cancel;
        QTest::newRow("completed") << false << "completed" << QStringList{};
        QTest::newRow("cancelled") << false << "cancelled" << QStringList{};
        QTest::newRow("empty") << false << "" << QStringList{};
        // A status of blanks alone counts as an empty one and offers nothing.
        QTest::newRow("blank") << false << "   " << QStringList{};
    }
    void actionsFor() {
        QFETCH(bool, requestCancel);
        QFETCH(QString, status);
        QFETCH(QStringList, keys);
        QCOMPARE(keysOf(orderActionsFor(requestCancel, status)), keys);
    }

    void actionLabelsAndLooks_data() {
        QTest::addColumn<QString>("key");
        // The icon is stored as int, so its enum needs no meta type declaration. The test casts
        // the function's result in the same way before comparing.
        QTest::addColumn<int>("icon");
        QTest::addColumn<quint32>("color");
        QTest::newRow("accept") << "accept" << int(OrderActionIcon::CheckCircle)
                                << ConstantColors::primaryOrange;
        QTest::newRow("decline") << "decline" << int(OrderActionIcon::CancelCircle)
                                 << ConstantColors::refusalRed;
        QTest::newRow("cancel") << "cancel_order" << int(OrderActionIcon::CancelCircle)
                                << ConstantColors::refusalRed;
        QTest::newRow("decline cancel")
            << "decline_cancel_order" << int(OrderActionIcon::Block) << ConstantColors::refusalRed;
        QTest::newRow("approve cancel")
            << "approved_cancel_order" << int(OrderActionIcon::CheckCircle)
            << ConstantColors::primaryOrange;
        QTest::newRow("delay") << "delay_order" << int(OrderActionIcon::Schedule)
                               << ConstantColors::warningAmber;
        QTest::newRow("food") << "food_is_done" << int(OrderActionIcon::Restaurant)
                              << ConstantColors::primaryOrange;
        QTest::newRow("change") << "manual_change_status" << int(OrderActionIcon::Sync)
                                << ConstantColors::primaryOrange;
        QTest::newRow("complete") << "complete_order" << int(OrderActionIcon::TaskDone)
                                  << ConstantColors::primaryOrange;
        // A key outside the known set still gets a look, the empty circle in orange, so a caller
        // need not check the key first.
        QTest::newRow("unknown") << "reopen" << int(OrderActionIcon::EmptyCircle)
                                 << ConstantColors::primaryOrange;
    }
    void actionLabelsAndLooks() {
        QFETCH(QString, key);
        QFETCH(int, icon);
        QFETCH(quint32, color);
        QCOMPARE(int(orderActionIcon(key)), icon);
        QCOMPARE(orderActionColor(key), color);
    }

    void statusCategory_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<OrderStatusCategory>("category");
        QTest::addColumn<quint32>("color");
        // Fixes the column order in one place and turns the plain status text into the QString its
        // column demands. A new row needs only its values in the order of the parameters.
        const auto row = [](const char* name, const char* status, OrderStatusCategory category,
                            quint32 color) {
            QTest::newRow(name) << QString::fromLatin1(status) << category << color;
        };
        using C = OrderStatusCategory;
        row("empty", "", C::other, ConstantColors::valueGrey);
        row("Pending", "Pending", C::incoming, ConstantColors::primaryOrange);
        row("new order", "new order", C::incoming, ConstantColors::primaryOrange);
        row("accept", "accept", C::accepted, ConstantColors::successGreen);
        // This table spells the status with one "l", while the table of actions uses two. Both
        // spellings occur in the inputs, so keep both in mind when changing the matching.
        row("Canceled", "Canceled", C::declinedOrCancelled, ConstantColors::refusalRed);
        row("declined", "declined", C::declinedOrCancelled, ConstantColors::refusalRed);
        row("blanks around food is ready", "  food is ready ", C::ready,
            ConstantColors::successGreen);
        // A delayed order falls into the ready category here, yet actionsFor expects the working
        // actions for it. Category and actions are thus two separate groupings, and neither can be
        // derived from the other.
        row("delayed", "delayed", C::ready, ConstantColors::successGreen);
        row("delivered", "Delivered", C::completed, ConstantColors::successGreen);
        row("successful", "successful", C::completed, ConstantColors::successGreen);
        // Text that matches no group ends up where an empty status does, in the grey "other"
        // category.
        row("unknown", "on the way", C::other, ConstantColors::valueGrey);
    }
    void statusCategory() {
        QFETCH(QString, status);
        QFETCH(OrderStatusCategory, category);
        QFETCH(quint32, color);
        QCOMPARE(categorizeOrderStatus(status), category);
        QCOMPARE(orderStatusColor(status), color);
    }

    void currencySigns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sign");
        // The two lookups agree on each row but the empty one: there the plain one returns an
        // empty sign and the list one falls back to "$".
        QTest::addColumn<QString>("listSign");
        QTest::newRow("reference") << "&#36;7.00"
                                   << "&#36;"
                                   << "&#36;";
        QTest::newRow("sign and blank") << "$ 7.00"
                                        << "$"
                                        << "$";
        // With neither a character reference nor a blank to end the sign, the whole text comes
        // back, so the result is not bound to be a currency sign.
        QTest::newRow("bare amount") << "7.00"
                                     << "7.00"
                                     << "7.00";
        QTest::newRow("empty") << ""
                               << ""
                               << "$";
        // Only the first reference is the sign; the second belongs to what follows it.
        QTest::newRow("two references") << "&#163;&#36;1"
                                        << "&#163;"
                                        << "&#163;";
    }
    void currencySigns() {
        QFETCH(QString, text);
        QFETCH(QString, sign);
        QFETCH(QString, listSign);
        QCOMPARE(allorders::currencySignOf(text), sign);
        QCOMPARE(allorders::listCurrencySignOf(text), listSign);
    }

    void moneyAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("reference") << "&#36;8.00" << 8.0;
        QTest::newRow("sign and blank") << "$ 1.50" << 1.5;
        QTest::newRow("blanks around") << "&#36; 2.25 " << 2.25;
        QTest::newRow("minus") << "&#36;-3" << -3.0;
        QTest::newRow("exponent") << "&#36;1e1" << 10.0;
        // An amount without a sign in front reads as zero, not as 8. This fits the sign rule
        // above, where a bare amount is taken as the sign as a whole.
        QTest::newRow("no sign") << "8.00" << 0.0;
        QTest::newRow("not a number") << "&#36;abc" << 0.0;
        // An infinite value must come out as zero, as otherwise it would swallow each sum it is
        // added to.
        QTest::newRow("infinity") << "&#36;Infinity" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void moneyAmounts() {
        QFETCH(QString, text);
        QFETCH(double, amount);
        // QCOMPARE allows doubles a tiny relative difference, but that shrinks to nothing at zero,
        // so the rows expecting 0.0 demand exactly zero.
        QCOMPARE(allorders::amountOfMoneyText(text), amount);
    }

    void lineTotals_data() {
        QTest::addColumn<QString>("itemTotal");
        QTest::addColumn<QStringList>("addons");
        QTest::addColumn<bool>("hasItem");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("total");
        QTest::newRow("item and two add-ons")
            << "&#36;8.00" << QStringList{"&#36;1.00", "&#36;0.50"} << true << ""
            << "9.50";
        QTest::newRow("no add-ons") << "$ 4.1" << QStringList{} << true << ""
                                    << "4.10";
        // The parts add up to 0.305, which has to show as 0.31. Rounding happens on the sum:
        // rounding 0.005 by itself first could give another result for other add-ons.
        QTest::newRow("cents rounded")
            << "&#36;0.1" << QStringList{"&#36;0.2", "&#36;0.005"} << true << ""
            << "0.31";
        // An add-on that cannot be read adds zero and leaves the rest of the line's total intact.
        QTest::newRow("unreadable add-on") << "&#36;3.00" << QStringList{"&#36;x"} << true << ""
                                           << "3.00";
        // With no item to add up, the fallback text is the total. Only when that is empty too, as
        // in the next row, does "0.00" appear.
        QTest::newRow("empty item list keeps the line's total")
            << "" << QStringList{} << false << "12.00"
            << "12.00";
        QTest::newRow("empty item list without a total") << "" << QStringList{} << false << ""
                                                         << "0.00";
    }
    void lineTotals() {
        QFETCH(QString, itemTotal);
        QFETCH(QStringList, addons);
        QFETCH(bool, hasItem);
        QFETCH(QString, fallback);
        QFETCH(QString, total);
        model::OrderDetail detail;
        // Without an item the detail exists but its list is empty, which is a different case from
        // the null detail in lineWithoutDetails.
        if (hasItem) {
            model::OrderDetailItem item;
            item.itemTotalPrice = itemTotal;
            model::OrderDetailSubItem group;
            for (const QString& addon : addons)
                group.item.append(
                    model::AddonSubItem{QStringLiteral("x"), QStringLiteral("1"), addon, addon});
            // The group is attached even when it holds no add-ons, so the "no add-ons" row covers
            // an empty group rather than an absent list.
            item.subItem = QList<model::OrderDetailSubItem>{group};
            detail.item.append(item);
        }
        QCOMPARE(allorders::lineTotalText(&detail, fallback), total);
    }

    // The cast gives the null pointer the detail type for the call. The fallback comes back
    // untouched: "7.5" is not padded to "7.50".
    void lineWithoutDetails() { QCOMPARE(allorders::lineTotalText(static_cast<const model::OrderDetail*>(nullptr), "7.5"), "7.5"); }

    void discountAmounts_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("has");
        QTest::newRow("reference") << "&#36;5.00" << 5.0 << true;
        // Amount and presence are separate answers: a negative amount keeps its value of -2.5 but
        // does not count as a discount.
        QTest::newRow("negative") << "-2.5" << -2.5 << false;
        QTest::newRow("text") << "abc" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
        // A text that is a number only in its first part is refused as a whole; it must not be
        // read as 1.2.
        QTest::newRow("two points") << "1.2.3" << 0.0 << false;
        // These two rows pin the smallest amount that counts: 0.0001 is still no discount, 0.0002
        // is one, though both are returned with their exact value.
        QTest::newRow("0.0001") << "0.0001" << 0.0001 << false;
        QTest::newRow("0.0002") << "0.0002" << 0.0002 << true;
    }
    void discountAmounts() {
        QFETCH(QString, amount);
        QFETCH(double, value);
        QFETCH(bool, has);
        const model::OrderDataModel order = discountOrder(amount, QString());
        QCOMPARE(model::orderMerchantDiscountAmount(order), value);
        QCOMPARE(model::orderHasMerchantDiscount(order), has);
    }

    void discountLabels_data() {
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("label");
        QTest::newRow("15") << "15"
                            << "15%";
        // The label is rebuilt from the number, not copied: the percent sign is taken off, 15.0 is
        // shown without decimals as a whole number, and one sign is put back. A broken number gets
        // two decimals, so 12.5 becomes "12.50%".
        QTest::newRow("15.0%") << "15.0%"
                               << "15%";
        QTest::newRow("referenced percent") << "10&#37;"
                                            << "10%";
        QTest::newRow("blank before percent") << "12.5 %"
                                              << "12.50%";
        QTest::newRow("7.25") << "7.25"
                              << "7.25%";
        // Text that is no number is kept, and it ends in exactly one percent sign whether or not
        // it came with one.
        QTest::newRow("abc") << "abc"
                             << "abc%";
        QTest::newRow("abc%") << "abc%"
                              << "abc%";
        // An empty percentage gives an empty label, not a lone percent sign.
        QTest::newRow("empty") << ""
                               << "";
    }
    void discountLabels() {
        QFETCH(QString, percentage);
        QFETCH(QString, label);
        QCOMPARE(model::orderMerchantDiscountLabel(discountOrder("1", percentage)), label);
    }

    // A default order has no record at all. The three functions must test for that before reading
    // a field and answer with zero, false and an empty text.
    void noRecordMeansNoDiscount() {
        const model::OrderDataModel none;
        QCOMPARE(model::orderMerchantDiscountAmount(none), 0.0);
        QVERIFY(!model::orderHasMerchantDiscount(none));
        QVERIFY(model::orderMerchantDiscountLabel(none).isEmpty());
    }
};

POS_TEST_CLASS(TestOrderRules)
#include "tst_order_rules.moc"
