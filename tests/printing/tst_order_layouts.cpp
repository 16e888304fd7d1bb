/*
 * Checks the bytes that ReceiptLayout, DocketLayout and TicketLayout build, by calling them
 * directly with sample orders. The helpers at the top turn a few parameters into a full build
 * call; the tests then read the result back as printed lines through EscPosDecoder, or as raw
 * bytes where the encoding or a command matters. A slot ending in _data fills a table, and QtTest
 * runs the slot of the same name once per row. Many expected texts come from the values in
 * order_samples.h, so a change to a sample there also changes golden files and literals here.
 */
#include "escpos_decoder.h"
#include "order_samples.h"
#include "test_paths.h"
#include "test_registry.h"

#include "providers/printer/order_layouts.h"

#include <QFile>
#include <QTest>

using escpos::EscPosDecoder;
using escpos::EscPosItem;
using printing::PaperSize;

namespace {

// A printout as the golden files hold it: the printed lines, every command in order, and the
// bytes of each text run that is not plain ASCII (the money cells' code-page bytes).
QString goldenText(const QByteArray& bytes) {
    QString out = QStringLiteral("---- lines\n");
    // The bars make leading and trailing blanks visible, so a shifted column shows up in the
    // golden file.
    for (const QString& line : EscPosDecoder::lines(bytes))
        out += u'|' + line + QStringLiteral("|\n");
    out += QStringLiteral("---- commands\n") + EscPosDecoder::commands(bytes).join(u'\n') + u'\n';
    out += QStringLiteral("---- non-ASCII text bytes\n");
    for (const EscPosItem& item : EscPosDecoder::decode(bytes)) {
        // The high bit decides: A3 & 80 gives 80, so that run is listed with its hex bytes, while
        // ASCII bytes give 0 and a run of them is left out. The mask works whether char is signed
        // or not.
        if (item.kind == EscPosItem::Kind::Text &&
            std::any_of(item.raw.begin(), item.raw.end(), [](char c) { return (c & 0x80) != 0; }))
            out += item.text + QStringLiteral(" = ") + QString::fromLatin1(item.raw.toHex(' ')) +
                   u'\n';
    }
    return out;
}

// Gives the listed switches one common value. A key that is not in the list is absent from the
// hash rather than false, so a new switch has to be added here before the all-off printout covers
// it.
QHash<QString, bool> allSections(bool on) {
    QHash<QString, bool> sections;
    for (const char* key :
         {"cashierOrderDetailsHeading", "cashierPaidNotPaid", "cashierTransactionDate",
          "cashierOrderId", "cashierCustomerDetails", "cashierOrderType", "cashierPaymentType",
          "cashierLessVoucher", "cashierPoints", "cashierSubTotal", "cashierDeliveryFee",
          "cashierPackagingFee", "cashierTax", "cashierTotal", "cashierMerchantDetails",
          "cashierThankYou"})
        sections.insert(QString::fromLatin1(key), on);
    return sections;
}

// Builds a receipt with a fixed clock. A default-constructed QDateTime is invalid and selects 2
// March 2026, 12:31; without that, an order lacking a delivery date would change its New or Future
// wording with the day the tests run.
QByteArray receipt(const model::OrderDataModel& order, PaperSize paper = PaperSize::mm80,
                   bool sectionsOn = true, QDateTime now = {}) {
    ReceiptLayout::Options options;
    options.paper = paper;
    options.sections = allSections(sectionsOn);
    options.now = now.isValid() ? now : QDateTime(QDate(2026, 3, 2), QTime(12, 31));
    return ReceiptLayout::build(order, options);
}

// The format is the kitchen docket even where only the paper width matters, as in the 72mm receipt
// row, which hands the result to paperSizeForSoftSettings.
model::PrinterSoftSettings docketSettings(int foodSize, const QString& width) {
    model::PrinterSoftSettings settings;
    settings.printFormat = model::PrinterSoftSettings::kKitchenDocket;
    settings.foodFontSize = foodSize;
    settings.paperWidth = width;
    return settings;
}

// The phone flag picks both the details and isPhoneOrder, so the two cannot disagree. The total is
// filled in even when showTotal is false, which leaves that flag as the one difference between the
// two phone rows.
QByteArray ticket(bool phone, bool showTotal, int paper = 80) {
    TicketLayout::Input input;
    input.lines = printtest::tableLines();
    input.details = phone ? printtest::phoneDetails() : printtest::tableDetails();
    input.total.total = 24.5;
    input.currencySign = QStringLiteral("\u00a3");
    input.isPhoneOrder = phone;
    input.paperSizeMm = paper;
    input.showTotal = showTotal;
    return TicketLayout::build(input);
}

QStringList linesOf(const QByteArray& bytes) {
    return EscPosDecoder::lines(bytes);
}

// Looks inside one decoded line at a time and minds the case, so a text broken over two lines is
// not found. Callers pass short labels for that reason.
bool hasLineContaining(const QByteArray& bytes, const QString& text) {
    const QStringList lines = linesOf(bytes);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

// The ESC/POS drawer command ESC p (1b 70) with its three parameter bytes. It prints nothing, so
// the tests look for it in the raw bytes and not in the decoded lines.
const QByteArray kPulse = QByteArray::fromHex("1b70303330");

} // namespace

// A failed check returns from the slot for that row only, and the next row still runs. Tests that
// alter an order take a new sampleOrder first, so one row cannot affect another.
class OrderLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    // Every printout compared with its golden file, byte for byte through the decoder. With
    // POS_UPDATE_GOLDEN=1 the files are written instead (then read them before committing).
    void goldenPrintouts_data() {
        // The printouts are built while the table is filled, so a layout that throws does so here,
        // before any golden file is opened.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const auto order = printtest::sampleOrder();
        QTest::newRow("receipt 80mm") << "receipt-80mm" << receipt(order);
        // The paper size is derived from the settings text here, while the other receipt rows use
        // a PaperSize directly, so this file also depends on paperSizeForSoftSettings.
        QTest::newRow("receipt 72mm")
            << "receipt-72mm"
            << receipt(order, paperSizeForSoftSettings(docketSettings(1, "72mm")));
        QTest::newRow("receipt 58mm") << "receipt-58mm" << receipt(order, PaperSize::mm58);
        QTest::newRow("receipt, all switches off")
            << "receipt-all-off" << receipt(order, PaperSize::mm80, false);
        // The two docket rows differ in food size and in paper width, so a difference between
        // their golden files can come from either.
        QTest::newRow("docket, food size 0")
            << "docket-size0" << DocketLayout::build(order, docketSettings(0, "80mm"));
        QTest::newRow("docket, food size 12")
            << "docket-size12" << DocketLayout::build(order, docketSettings(12, "58mm"));
        QTest::newRow("table ticket, edited") << "ticket-table-edited" << ticket(false, true);
        QTest::newRow("phone ticket, total on") << "ticket-phone-total" << ticket(true, true);
        QTest::newRow("phone ticket, total off") << "ticket-phone-no-total" << ticket(true, false);
    }
    void goldenPrintouts() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString actual = goldenText(bytes);
        QFile file(testsupport::besideTest(POS_GOLDEN_DIR) + QStringLiteral("/") + name +
                   QStringLiteral(".txt"));
        // Only the presence of the variable counts: POS_UPDATE_GOLDEN=0 rewrites the files too. In
        // this mode the row ends without comparing anything.
        if (qEnvironmentVariableIsSet("POS_UPDATE_GOLDEN")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(actual.toUtf8());
            return;
        }
        // Opened without QIODevice::Text, so line ends are taken as stored: a golden file saved
        // with CRLF does not match.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString expected = QString::fromUtf8(file.readAll());
        // Compared as lists so that a failure names the first differing line instead of showing
        // two whole printouts.
        QCOMPARE(actual.split(u'\n'), expected.split(u'\n'));
    }

    // The receipt and the docket open the drawer; the ticket never does.
    void drawerPulse() {
        const auto order = printtest::sampleOrder();
        // endsWith also fixes the place, the pulse being the last thing sent, while contains rules
        // it out anywhere in a ticket.
        QVERIFY(receipt(order).endsWith(kPulse));
        QVERIFY(DocketLayout::build(order, docketSettings(1, "80mm")).endsWith(kPulse));
        QVERIFY(!ticket(false, true).contains(kPulse));
        QVERIFY(!ticket(true, true).contains(kPulse));
    }

    // Money cells reach the printer in the code page chosen at the top: one byte A3 for a
    // pound sign, never the two bytes of UTF-8; a dollar sign stays one byte; a character the
    // code page lacks prints as "?" and the rest still prints.
    void moneyCellsInTheCodePage_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is in two parts because a hex escape takes every hex digit that follows:
        // written in one piece, the 34 of the price would become part of the escape.
        QTest::newRow("pound") << "&#163;34.95"
                               << QByteArray("\xa3"
                                             "34.95");
        QTest::newRow("dollar") << "&#36;34.95" << QByteArray("$34.95");
        // Byte 80 is the euro sign in Windows-1252. Latin-1 has no euro, so this row tells the two
        // encodings apart where the pound row cannot.
        QTest::newRow("euro") << "&#8364;34.95"
                              << QByteArray("\x80"
                                            "34.95");
    }
    void moneyCellsInTheCodePage() {
        QFETCH(QString, total);
        QFETCH(QByteArray, bytes);
        auto order = printtest::sampleOrder();
        order.orderData->total = total;
        for (const QByteArray& printout :
             {receipt(order), DocketLayout::build(order, docketSettings(1, "80mm"))}) {
            QVERIFY(printout.contains(bytes));
            // The check above would accept UTF-8 as well, because the pound sign's second byte
            // there is also A3. This line is what excludes it.
            QVERIFY(!printout.contains(QByteArray("\xc2\xa3")));
        }
        // The note belongs to the sample order and the rows leave it alone, so it reads the same
        // for each currency.
        QVERIFY(hasLineContaining(receipt(order), QStringLiteral("Note: No basil ?")));
    }

    // The price columns: the line sign from the raw subtotal, price times quantity with two
    // decimals; add-ons quantity times price, also with two decimals.
    void priceCells_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("addonPrice");
        QTest::addColumn<QString>("itemCell");
        QTest::addColumn<QString>("addonCell");
        // The item cell is 6.25 times 2, 12.50; the add-on cell uses the add-on's own quantity, 2
        // times 1.5, 3.00.
        QTest::newRow("dollars") << "&#36;6.25"
                                 << "2"
                                 << "&#36;1.5"
                                 << "$12.50"
                                 << "$3.00";
        // A blank between sign and amount is accepted in the input but does not reach the cell: "$
        // 1.25" times 2 prints as $2.50.
        QTest::newRow("sign and blank") << "$ 6.25"
                                        << "2"
                                        << "$ 1.25"
                                        << "$12.50"
                                        << "$2.50";
        // A quantity that is no number counts as 1 for the item, which keeps 6.25, but as 0 for
        // the add-on, which becomes 0.00. The quantity text itself still prints as given, "x x
        // Pie".
        QTest::newRow("qty not a number") << "&#36;6.25"
                                          << "x"
                                          << "&#36;1.5"
                                          << "$6.25"
                                          << "$0.00";
    }
    void priceCells() {
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, addonPrice);
        QFETCH(QString, itemCell);
        QFETCH(QString, addonCell);
        auto order = printtest::sampleOrder();
        // The item cell takes its sign from here and not from the price, so both are in dollars to
        // match the expected cells.
        order.totalDetails->escapedSubtotal = QStringLiteral("&#36;12.50");
        order.orderDetails = {
            printtest::detailOf(QStringLiteral("Pie"), qty, price,
                                {printtest::addonOf(QStringLiteral("Sauce"), qty, addonPrice)})};
        const QStringList lines = linesOf(receipt(order));
        const auto item = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(qty + QStringLiteral(" x Pie"));
        });
        QVERIFY(item != lines.end());
        // The price is the last word of the line whatever the padding before it. This holds as
        // long as a cell has no blank of its own.
        QCOMPARE(item->split(u' ', Qt::SkipEmptyParts).last(), itemCell);
        const auto addon = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("  ") + qty + QStringLiteral(" x Sauce"));
        });
        QVERIFY(addon != lines.end());
        QCOMPARE(addon->split(u' ', Qt::SkipEmptyParts).last(), addonCell);
    }

    // Fees print only when charged; the voucher row whenever a voucher kind is set.
    void feesAndVoucher_data() {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<bool>("printed");
        QTest::newRow("zero with sign and blank") << "\u00a3 0.00" << false;
        QTest::newRow("0.00") << "0.00" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.0") << "0.0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("charged") << "\u00a33.50" << true;
        // With no blank after the sign, this text is not taken for a zero and the fee rows print,
        // unlike the first row of the table.
        QTest::newRow("charged, no blank before the zero") << "\u00a30.00" << true;
    }
    void feesAndVoucher() {
        QFETCH(QString, fee);
        QFETCH(bool, printed);
        auto order = printtest::sampleOrder();
        // Both fees get the same text, so one expected value serves for both rows.
        order.totalDetails->deliveryCharges = fee;
        order.totalDetails->packagingCharge = fee;
        order.totalDetails->lessVoucher = QStringLiteral("\u00a30.00");
        const QByteArray bytes = receipt(order);
        QCOMPARE(hasLineContaining(bytes, QStringLiteral("Delivery Fee:")), printed);
        QCOMPARE(hasLineContaining(bytes, QStringLiteral("Packaging Fee:")), printed);
        QVERIFY(hasLineContaining(bytes, QStringLiteral("Less Voucher(fixed):")));
        // Only the kind is cleared and the amount stays at zero, which shows that the kind alone
        // decides. The search text stops before the bracket, so a row with an empty kind would be
        // noticed too.
        order.data->voucherType.clear();
        QVERIFY(!hasLineContaining(receipt(order), QStringLiteral("Less Voucher")));
    }

    // "Paid (" for complete or paid orders in any case; "Future Order" when the delivery falls
    // on a later calendar day, a missing delivery date counting as the moment of printing.
    void paidAndFuture_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("line");
        const QDateTime sameDay(QDate(2026, 12, 31), QTime(9, 0));
        // 2 January is later than 31 December although its day and month numbers are smaller, so
        // the dates must be compared with their year. The delivery text has no time part here.
        QTest::newRow("across the year end") << "Complete"
                                             << "2026-12-31 20:00:00"
                                             << "2027-01-02" << sameDay << "Paid (Future Order):";
        // Delivery is fifteen hours after creation but on the same date, so the order is new: the
        // calendar day counts, not the hours between.
        QTest::newRow("same day") << "PAID"
                                  << "2026-12-31 08:00:00"
                                  << "2026-12-31 23:00:00" << sameDay << "Paid (New Order):";
        QTest::newRow("no delivery date, printed that day")
            << "pending"
            << "2026-12-31 08:00:00"
            << "" << sameDay << "Unpaid (New Order):";
        QTest::newRow("no delivery date, printed the next day")
            << "pending"
            << "2026-12-31 08:00:00"
            << "" << sameDay.addDays(1) << "Unpaid (Future Order):";
    }
    void paidAndFuture() {
        QFETCH(QString, status);
        QFETCH(QString, created);
        QFETCH(QString, delivery);
        QFETCH(QDateTime, now);
        QFETCH(QString, line);
        auto order = printtest::sampleOrder();
        order.orderData->status = status;
        order.data->dateCreated = created;
        order.data->deliveryDate = delivery;
        // Searching a QStringList compares whole lines, so the brackets and the colon have to
        // match as well.
        QVERIFY(linesOf(receipt(order, PaperSize::mm80, true, now)).contains(line));
    }

    // The docket's category label and paid mark.
    void docketLabel_data() {
        QTest::addColumn<QString>("transType");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("deliverLine");
        QTest::newRow("COD") << "delivery"
                             << "0"
                             << "COD"
                             << "DELIVERY (NOT PAID)" << true;
        QTest::newRow("cash") << "pickup"
                              << "0"
                              << "cash"
                              << "TAKEAWAY (PAID)" << false;
        // An empty payment type prints no paid mark at all, and the phone flag turns a pickup from
        // TAKEAWAY into PHONE PICKUP.
        QTest::newRow("empty") << "pickup"
                               << "1"
                               << ""
                               << "PHONE PICKUP" << false;
        // The type is matched with its case: "Delivery" gets the DINEIN label and no "Deliver to"
        // line.
        QTest::newRow("capital Delivery") << "Delivery"
                                          << "0"
                                          << "pyr"
                                          << "DINEIN (NOT PAID)" << false;
    }
    void docketLabel() {
        QFETCH(QString, transType);
        QFETCH(QString, phone);
        QFETCH(QString, payment);
        QFETCH(QString, label);
        QFETCH(bool, deliverLine);
        auto order = printtest::sampleOrder();
        order.data->transType = transType;
        order.data->isPhoneOrder = phone;
        order.orderData->paymentTypeRaw = payment;
        const QByteArray bytes = DocketLayout::build(order, docketSettings(1, "80mm"));
        // The label is the docket's second line. value() gives an empty string when there is no
        // such line, so a docket cut short fails the comparison instead of reading past the list.
        QCOMPARE(linesOf(bytes).value(1), label);
        QCOMPARE(hasLineContaining(bytes, QStringLiteral("Deliver to: 7 Kestrel Rd")), deliverLine);
    }

    // Orders that cannot make a receipt: nothing is built.
    void receiptRefusals_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("money text without a separator") << 0;
        QTest::newRow("line group without items") << 1;
        QTest::newRow("no header") << 2;
    }
    void receiptRefusals() {
        QFETCH(int, fault);
        auto order = printtest::sampleOrder();
        // A bare "6.25" has neither the entity of "&#36;6.25" nor the blank of "$ 6.25", the two
        // forms that priceCells prints.
        if (fault == 0)
            order.orderDetails[0].item[0].priceAfterDiscount = QStringLiteral("6.25");
        else if (fault == 1)
            order.orderDetails[0].item.clear();
        else
            order.orderData.reset();
        // The receipt is built inside the macro, so the setup above cannot satisfy it by throwing,
        // and an exception unrelated to LayoutError fails the row.
        QVERIFY_THROWS_EXCEPTION(LayoutError, receipt(order));
    }
};

// The moc include has to stay below the class: the generated code needs the full definition, which
// exists only in this source file.
POS_TEST_CLASS(OrderLayoutsTest)
#include "tst_order_layouts.moc"
