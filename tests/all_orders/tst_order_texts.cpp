/*
 * Checks the texts and colours that the order cards and the details page show, without creating a
 * widget. Each table builds an order or cart line from raw fields, passes it to a function of
 * orderview and compares the finished strings. Functions that return rows are flattened to
 * "label=value" texts first, so that one list comparison covers content, order and absence of
 * rows. The raw values are strings that may carry character references, blanks or unreadable
 * numbers, and many rows are about how these come out.
 */
#include "view/all_orders/order_texts.h"

#include "constants/constant_colors.h"
#include "test_registry.h"

#include <QTest>

using constants::ConstantColors;
using model::Json;

// Allows whole orders as cells of a table. The meta type system needs the type to be default
// constructible and copyable, and the declaration must come before the table uses it.
Q_DECLARE_METATYPE(model::OrdersModel)

namespace {

// Fills only the fields a card reads. The two payment texts differ in role: the raw one decides
// between paid and unpaid, the other is the label shown after it. The total is left empty unless a
// sales test passes one.
model::OrdersModel row(const QString& mode, const QString& status, qint64 qty,
                       const QString& customer, const QString& paymentRaw,
                       const QString& paymentType, const QString& total = QString()) {
    model::OrdersModel o;
    o.mode = mode;
    o.status = status;
    o.totalQty = qty;
    o.customer = customer;
    o.paymentTypeRaw = paymentRaw;
    o.paymentType = paymentType;
    o.totalWTax = total;
    return o;
}

} // namespace

class TestOrderTexts : public QObject {
    Q_OBJECT
private slots:
    void cardTexts_data() {
        QTest::addColumn<model::OrdersModel>("order");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<quint32>("badgeColor");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("payment");
        // The badge keeps the outer blanks and capitalises each word, while the colour is still
        // found, so the colour lookup has to ignore blanks and the badge text does not.
        QTest::newRow("web, food is ready with blanks")
            << row("web", " food is ready ", 1, "Ana", "ccr", "Card") << " Food Is Ready "
            << ConstantColors::successGreen << "Ana · 1 item"
            << "Paid · Card";
        // Missing parts take their separators with them: no customer gives "0 items" without a dot
        // in front, and no payment label gives a bare "Unpaid". An empty mode counts as web, and
        // without a status the badge names that.
        QTest::newRow("web without status")
            << row("", "", 0, "", "COD", "") << "Web" << ConstantColors::valueGrey << "0 items"
            << "Unpaid";
        // Mode and payment code are matched in any case, so "PyR" still marks the order as unpaid.
        QTest::newRow("web pick-up payment any case")
            << row("Web", "pending", 3, "", "PyR", "Pay later") << "Pending"
            << ConstantColors::primaryOrange << "3 items"
            << "Unpaid · Pay later";
        // A till order shows "POS" in grey whatever its status, and it counts as paid even with
        // the code "cod", which leaves a web order unpaid.
        QTest::newRow("till order") << row("POS", "completed", 2, "Walk-in", "cod", "Cash") << "POS"
                                    << ConstantColors::valueGrey << "Walk-in · 2 items"
                                    << "Paid · Cash";
        QTest::newRow("till order in lower case")
            << row("pos", "", 1, "", "", "") << "POS" << ConstantColors::valueGrey << "1 item"
            << "Paid";
    }
    void cardTexts() {
        QFETCH(model::OrdersModel, order);
        QFETCH(QString, badge);
        QFETCH(quint32, badgeColor);
        QFETCH(QString, quantity);
        QFETCH(QString, payment);
        QCOMPARE(orderview::cardBadgeText(order), badge);
        QCOMPARE(orderview::cardBadgeColor(order), badgeColor);
        QCOMPARE(orderview::cardQuantityText(order), quantity);
        QCOMPARE(orderview::paymentPillText(order), payment);
    }

    // The tab's sales decode each total first; a refund keeps its minus.
    void salesTotals_data() {
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two references") << QStringList{"&#36;10.00", "&#36;2.50"} << "$12.50";
        // The minus stands before the currency reference and must survive the decoding: 10.00 -
        // 2.50 = 7.50. Losing it would show 12.50.
        QTest::newRow("a refund") << QStringList{"&#36;10.00", "-&#36;2.50"} << "$7.50";
        // The thousands comma is dropped on reading and not put back in the output.
        QTest::newRow("sign and blank") << QStringList{"$ 1,200.40"} << "$1200.40";
        // A total that cannot be read adds zero, so one bad row does not spoil the tab's sum.
        QTest::newRow("unreadable") << QStringList{"n/a"} << "$0.00";
        QTest::newRow("none") << QStringList{} << "$0.00";
    }
    void salesTotals() {
        QFETCH(QStringList, totals);
        QFETCH(QString, shown);
        QList<model::OrdersModel> orders;
        for (const QString& total : totals)
            orders << row("web", "", 1, "", "", "", total);
        // The sign is passed as a reference and expected as "$", so signedAmount has to decode it
        // as well.
        QCOMPARE(orderview::signedAmount("&#36;", orderview::tabSalesTotal(orders)), shown);
    }

    void customerFallbacks_data() {
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<QStringList>("record");   // names, email, phones, address, instruction
        QTest::addColumn<QStringList>("expected"); // name, email, phone, address, instruction
        QTest::addColumn<bool>("hasAny");
        const QStringList empty{"", "", "", "", ""};
        // With both sources filled the record's values win, and the blanks around the name are cut
        // off.
        QTest::newRow("record wins")
            << true << QStringList{" Mia ", "m@x.test", "021", "7 Road", "Ring twice"}
            << QStringList{"Mia", "m@x.test", "021", "7 Road", "Ring twice"} << true;
        // The choice is made field by field, and a phone of blanks alone counts as missing. The
        // email stays empty because this order's header sets no value that could replace it.
        QTest::newRow("header fills the gaps")
            << true << QStringList{"", "", " ", "", ""}
            << QStringList{"Header Name", "", "09 555", "1 Header St", "Gate code"} << true;
        // The five empty entries only fill the cell; without a record they are not read.
        QTest::newRow("no record")
            << false << empty
            << QStringList{"Header Name", "", "09 555", "1 Header St", "Gate code"} << true;
    }
    void customerFallbacks() {
        QFETCH(bool, withRecord);
        QFETCH(QStringList, record);
        QFETCH(QStringList, expected);
        QFETCH(bool, hasAny);
        model::OrderDataModel order;
        order.orderData = model::OrderData{};
        order.orderData->customerName = "Header Name";
        order.orderData->contactPhone = "09 555";
        order.orderData->deliveryAddress = "1 Header St";
        order.orderData->deliveryInstruction = "Gate code";
        if (withRecord) {
            // The record must exist before its fields are written. Leaving this out is what makes
            // the "no record" case.
            order.data = model::Data{};
            // The entries are read by position, so each row used with a record must list all five
            // in the order given at the column.
            order.data->clientNames = record[0];
            order.data->email = record[1];
            order.data->phones = record[2];
            order.data->address = record[3];
            order.data->deliveryInstruction = record[4];
        }
        const orderview::CustomerTexts t = orderview::customerTexts(order);
        // The extra parentheses are needed: the preprocessor does not respect braces and would
        // split the list at its commas into separate macro arguments.
        QCOMPARE((QStringList{t.name, t.email, t.phone, t.address, t.instruction}), expected);
        QCOMPARE(t.hasAny(), hasAny);
    }

    // With neither header nor record nothing is filled, and hasAny must say so.
    void nobodyShowsNoCustomer() {
        QVERIFY(!orderview::customerTexts(model::OrderDataModel{}).hasAny());
    }

    void detailsRows_data() {
        QTest::addColumn<QStringList>("record"); // voucher type, code, points, discount, %,
                                                 // packaging, delivery, service fee
        QTest::addColumn<QString>("taxLabel");
        QTest::addColumn<QStringList>("rows");
        // Shows each kind of row and their fixed order. Reductions stand in parentheses, the
        // voucher's without a currency sign, while charges are plain numbers padded to two
        // decimals, 1.5 giving "1.50". The voucher's type is added to its label only when it is a
        // percentage.
        QTest::newRow("voucher in percent, points, discount, charges, tax")
            << QStringList{"10%", "LUNCH10", "2.00", "&#36;1.90", "10&#37;", "1.5", "4.5", "1.25"}
            << "GST 15%"
            << QStringList{"Less Voucher (LUNCH10) - 10%=(3.20)",
                           "Points =($2.00)",
                           "Discount (10%)=($1.90)",
                           "Subtotal=$32.00",
                           "Packaging charge=1.50",
                           "Delivery charge=4.50",
                           "Service fee=1.25",
                           "GST 15%=$4.00"};
        // Rows vanish when there is nothing to show: zero counts as nothing however it is written,
        // "0.0000" or "0", and so does text that is no number, such as "abc". The tax row goes
        // when its label is empty, although the amount is still set.
        QTest::newRow("fixed voucher, zero points, unreadable packaging")
            << QStringList{"fixed", "FIVE", "0.0000", "", "", "abc", "0", "0.00"} << ""
            << QStringList{"Less Voucher (FIVE)=(3.20)", "Subtotal=$32.00"};
        // The subtotal stays in each case. The voucher amount of 3.20 is set here too, but without
        // type and code no voucher row appears.
        QTest::newRow("nothing but the subtotal")
            << QStringList{"", "", "0", "0", "", "0", "", ""} << ""
            << QStringList{"Subtotal=$32.00"};
        QTest::newRow("points 0.0 hidden, empty points hidden")
            << QStringList{"", "", "0.0", "", "", "", "", "abc"} << ""
            << QStringList{"Subtotal=$32.00"};
    }
    void detailsRows() {
        QFETCH(QStringList, record);
        QFETCH(QString, taxLabel);
        QFETCH(QStringList, rows);
        model::OrderDataModel order;
        order.data = model::Data{};
        order.data->voucherType = record[0];
        order.data->voucherCode = record[1];
        order.data->pointsDiscount = record[2];
        order.data->discountedAmount = record[3];
        order.data->discountPercentage = record[4];
        order.data->packaging = record[5];
        order.data->deliveryCharge = record[6];
        order.data->serviceFee = record[7];
        order.totalDetails = model::TotalDetails{};
        // The totals are the same for each row of the table, so differences in the output come
        // from the record and the tax label alone.
        order.totalDetails->subtotal = "$32.00";
        order.totalDetails->lessVoucher = "3.20";
        order.totalDetails->tax.taxLabel = taxLabel;
        order.totalDetails->tax.taxableTotal = "&#36;4.00";
        QStringList got;
        for (const orderview::LabelValue& r : orderview::totalsRows(order, "$"))
            got << r.label + u'=' + r.value;
        QCOMPARE(got, rows);
    }

    // A line names its size as its printouts do; a weighed line its weight with the unit.
    void quantities_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("ordered");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The price is a text of parts split by "|", and the second part is the size, or the unit
        // for a weighed line. Here it is empty, so the name gets no addition.
        QTest::newRow("by count") << ""
                                  << "9.00||0"
                                  << "Pizza"
                                  << "Pizza"
                                  << "Qty : 2";
        QTest::newRow("by count, sized") << ""
                                         << "9.00|Large|12"
                                         << "Pizza &amp; Co"
                                         << "Pizza & Co (Large)"
                                         << "Qty : 2";
        // A name that already ends in its size must not get it twice. The "0" also shows that a
        // zero weight means the line is sold by count, just like an empty one.
        QTest::newRow("sized, named with its size already")
            << "0"
            << "9.00|Large|12"
            << "Pizza (Large)"
            << "Pizza (Large)"
            << "Qty : 2";
        // A weight above zero changes the role of the second part: "kg" goes to the quantity and
        // not into the name, and the count of 2 is not shown.
        QTest::newRow("by weight") << "0.5"
                                   << "9.00|kg|12"
                                   << "Salmon"
                                   << "Salmon"
                                   << "Qty : 0.5 kg";
    }
    void quantities() {
        QFETCH(QString, variable);
        QFETCH(QString, price);
        QFETCH(QString, ordered);
        model::CartItem line;
        line.qty = "2";
        line.price = price;
        line.variablePrice = variable;
        // QTEST fetches the expected column by its name itself, which is why "name" and "text"
        // have no QFETCH above.
        QTEST(orderview::lineNameText(line, ordered), "name");
        QTEST(orderview::lineQuantityText(line), "text");
    }

    void addonRows_data() {
        QTest::addColumn<Json>("subItem");
        QTest::addColumn<Json>("addonQty");
        QTest::addColumn<QStringList>("rows");
        // A choice is split at "|": the second part is the price and the third the name. Its
        // quantity sits under the same key "5" at the same position, so 2 x 1.50 gives 3.00.
        QTest::newRow("two of one at 1.50")
            << Json{{"5", {"51|1.50|Extra cheese"}}} << Json{{"5", {"2"}}}
            << QStringList{"2 x $1.50 Extra cheese=$3.00"};
        // The stray bracket is taken off the name. The sum is formatted to two decimals because 3
        // x 0.10 in binary floating point is not exactly 0.30.
        QTest::newRow("cents with two decimals, as every money row")
            << Json{{"5", {"51|0.10|Mint]"}}} << Json{{"5", {"3"}}}
            << QStringList{"3 x $0.10 Mint=$0.30"};
        // Choices and quantities are paired by position up to the shorter list, so the extra 4 is
        // dropped, as is choice B in the next row. The price on the left stays as written, "$1",
        // while the sum gets its decimals.
        QTest::newRow("more quantities than choices")
            << Json{{"5", {"51|1|A"}}} << Json{{"5", {"1", "4"}}} << QStringList{"1 x $1 A=$1.00"};
        QTest::newRow("more choices than quantities")
            << Json{{"5", {"51|1|A", "52|2|B"}}} << Json{{"5", {"2"}}}
            << QStringList{"2 x $1 A=$2.00"};
        // Missing parts are taken as empty, so the row still appears, with no price or name and a
        // sum of zero.
        QTest::newRow("a choice with too few parts")
            << Json{{"5", {"51"}}} << Json{{"5", {"2"}}} << QStringList{"2 x $ =$0.00"};
        // The inner values may also be maps, paired here under the same key "k". A quantity that
        // is no number is shown as it came but counts as zero in the sum.
        QTest::newRow("a map value and an unreadable quantity")
            << Json{{"5", {{"k", "51|2.5|Sauce"}}}} << Json{{"5", {{"k", "two"}}}}
            << QStringList{"two x $2.5 Sauce=$0.00"};
        // Without a quantity to pair with, a choice gives no row at all.
        QTest::newRow("no quantities")
            << Json{{"5", {"51|1|A"}}} << Json::object() << QStringList{};
    }
    void addonRows() {
        QFETCH(Json, subItem);
        QFETCH(Json, addonQty);
        QFETCH(QStringList, rows);
        model::CartItem line;
        line.subItem = subItem;
        line.addonQty = addonQty;
        QStringList got;
        for (const orderview::AddonRow& r : orderview::addonRows(line, "$"))
            got << r.left + u'=' + r.right;
        QCOMPARE(got, rows);
    }
};

POS_TEST_CLASS(TestOrderTexts)
#include "tst_order_texts.moc"
