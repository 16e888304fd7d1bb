/*
 * Turns orders into the bytes of ESC/POS print jobs in three layouts: the receipt, the kitchen
 * docket and the ticket for online cart lines. Each build makes its own generator, selects the
 * code page before any text, adds its parts from top to bottom and returns the bytes, so nothing
 * carries over from one job to the next. The helpers before them split money texts into sign and
 * amount, recover an item's size and decide which fees deserve a row. The receipt throws
 * LayoutError when the order lacks what it must have.
 */
#include "providers/printer/order_layouts.h"

#include "model/html_entities.h"
#include "model/iso_date.h"
#include "model/line_naming.h"
#include "model/money.h"
#include "model/number_text.h"
#include "model/order_discount.h"
#include "printing/escpos_generator.h"
#include "utils/text_helpers.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcOrderLayouts, "pos.printing.layouts")

using printing::Align;
using printing::EscPosGenerator;
using printing::PaperSize;
using printing::RowCell;
using printing::TextStyle;

namespace {

const QString kLayoutProfile = QStringLiteral("default");
const QString kCodePage = QStringLiteral("CP1252");
const QString kUtf8 = QStringLiteral("UTF-8");

constexpr TextStyle kPlain{};
constexpr TextStyle kCentred{.align = Align::Center};
constexpr TextStyle kHeading{.bold = true, .align = Align::Center};
constexpr TextStyle kItem{.bold = true};

// Names and money texts can hold HTML references, which paper would show literally: "Fish &amp;
// Chips" becomes "Fish & Chips".
QString decoded(const QString& text) {
    return model::decodeHtmlEntities(text);
}

// The receipts' and dockets' rule: 42 dashes on 80 mm paper, a full line on 58 mm.
void divider(EscPosGenerator& out) {
    if (out.paperSize() == PaperSize::mm80)
        out.rule(u'-', 42);
    else
        out.rule(u'-');
}

// Money cells travel as UTF-8 and are printed in the code page selected at the top, so that a
// pound sign reaches the printer as its one CP1252 byte.
RowCell moneyCell(const QString& text, int columns, TextStyle style = {}) {
    RowCell cell{.columns = columns, .style = style};
    // The bytes and their charset name belong together; the cell's plain text stays empty.
    cell.encoded = text.toUtf8();
    cell.encodedCharset = kUtf8;
    return cell;
}

// The cells of each row in these layouts add up to 12 columns, for example 8 + 4 or 7 + 1 + 4.
// Keep that sum when changing a width.
RowCell textCell(const QString& text, int columns, TextStyle style = {}) {
    return RowCell{.text = text, .columns = columns, .style = style};
}

// The currency of a money text: up to and including the first ";" of an HTML reference, else the
// part before the first blank.
QString currencySignOf(const QString& moneyText) {
    const qsizetype semicolon = moneyText.indexOf(u';');
    // The semicolon must stay in the cut text, or the reference would be incomplete: "&#36; 12.50"
    // is cut to "&#36;" and decodes to "$". Without a semicolon, "$ 12.50" is cut at the blank. A
    // text with neither comes back whole, amount included.
    if (semicolon >= 0)
        return decoded(moneyText.left(semicolon + 1));
    const qsizetype blank = moneyText.indexOf(u' ');
    return decoded(blank >= 0 ? moneyText.left(blank) : moneyText);
}

// The amount after the currency; 0 when it does not read as a number.
double amountOf(const QString& moneyText) {
    // Uses the same separators as currencySignOf. "&#36; 12.50" splits at the semicolon into
    // "&#36;" and " 12.50", and the trimmed second piece gives 12.5.
    const QChar separator = moneyText.contains(u';') ? u';' : u' ';
    const QStringList pieces = moneyText.split(separator);
    // A text such as "12.50" has one piece only. It is refused with an exception instead of being
    // counted as 0, because sign and amount cannot be told apart.
    if (pieces.size() < 2)
        throw LayoutError("a money text without a separator between currency and amount");
    const auto amount = model::readRealNumber(pieces.at(1).trimmed());
    return amount && std::isfinite(*amount) ? *amount : 0.0;
}

qint64 wholeNumberOr(const QString& text, qint64 fallback) {
    return model::readWholeNumber(text).value_or(fallback);
}

// A number text with two decimals, the text itself when it is not a number, "0.0" when empty.
QString twoDecimalsOrText(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("0.0");
    // "3.5" becomes "3.50", while a text that does not read as a finite number passes through
    // untouched.
    const auto number = model::readRealNumber(text);
    return number && std::isfinite(*number) ? model::fixedDecimals(*number, 2) : text;
}

// A fee worth printing: set and not a zero amount.
bool isChargedFee(const QString& text) {
    static const QStringList zeros = {QStringLiteral("0.0"), QStringLiteral("0"),
                                      QStringLiteral("0.00")};
    // The list catches bare zeros, and the search for " 0.00" with its leading blank catches a
    // zero after a currency sign. So "$ 0.00" is dropped while "$ 10.00" is kept, since there the
    // blank is followed by a 1.
    return !text.isEmpty() && !zeros.contains(text) && !text.contains(QStringLiteral(" 0.00"));
}

// Takes the fallback both when the text does not parse and when it parses to an invalid date.
QDateTime dateOr(const QString& text, const QDateTime& fallback) {
    const auto parsed = model::parseIsoDateTime(text);
    return parsed && parsed->dateTime.isValid() ? parsed->dateTime : fallback;
}

QString orderCategoryLabel(const QString& transType, bool isPhone) {
    return toCapitalCase(getOrderCategoryStringTranslatedToFormatedString(transType, isPhone));
}

// The size of the k-th ordered line. The back end names a line without its size and keeps the
// size in the order's cart lines ("json_details", in the same order); a record built on this
// device names the line as its cart line's name followed by " (size)". A cart line that names
// another item is not taken.
QString orderedLineSize(const model::OrderDataModel& order, qsizetype k,
                        const model::OrderDetailItem& item) {
    // The index can run past the cart lines when the two lists differ in length; such a line
    // simply has no size.
    if (!order.data || k >= order.data->itemsDetailsList.size())
        return QString();
    const model::CartItem& line = order.data->itemsDetailsList.at(k);
    const QString ordered = decoded(item.name);
    const QString carted = decoded(line.itemName);
    // Both names are decoded before the comparison, so that differing HTML references do not make
    // equal items look different. An empty cart name cannot contradict the ordered one and is let
    // through.
    if (!carted.isEmpty() && !ordered.startsWith(carted))
        return QString();
    // The size is the second field of the cart line's price text: "12.50|Large" gives "Large", and
    // "12.50" gives an empty text.
    const QString size = line.price.section(u'|', 1, 1);
    if (!size.isEmpty() || carted.isEmpty())
        return size;
    const QString rest = ordered.mid(carted.size());
    if (rest.startsWith(QLatin1String(" (")) && rest.endsWith(u')'))
        return rest.mid(2, rest.size() - 3);
    return QString();
}

// One order line of the receipt: its name, quantity or weight and price row, its note and
// cooking reference, then its add-ons.
void receiptItem(EscPosGenerator& out, const model::OrderDetailItem& item, const QString& size,
                 const QString& lineSign) {
    const QString variablePrice = item.variablePrice.value_or(QString());
    qCDebug(lcOrderLayouts).noquote() << "variable_price: " + variablePrice + ", qty: " + item.qty +
                                             ", price_after_discount: " + item.priceAfterDiscount;
    // The discounted price is for one unit: "$ 4.20" with quantity "3" prints 12.60. A quantity
    // that does not read as a whole number counts as 1, so the line keeps its unit price.
    const double price =
        model::roundMoney(amountOf(item.priceAfterDiscount) * wholeNumberOr(item.qty, 1));
    const RowCell priceCell = moneyCell(lineSign + model::fixedDecimals(price, 2), 4, kItem);
    const model::LineNaming line =
        model::lineNaming(decoded(item.name), item.qty, variablePrice, size);
    // A weighed line gives its text one column more; a counted line keeps that column blank as a
    // gap before the price. Both leave 4 columns for the money.
    if (line.weighed) {
        out.row({textCell(line.amount + QStringLiteral(" x ") + line.name, 8, kItem), priceCell});
    } else {
        out.row({textCell(line.amount + QStringLiteral(" x ") + line.name, 7, kItem),
                 textCell(QString(), 1, kItem), priceCell});
    }
    // The test for a non-empty text also proves that the optional holds a value, so it may be
    // dereferenced afterwards.
    if (!item.orderNotes.value_or(QString()).isEmpty())
        out.text(QStringLiteral("Note: ") + *item.orderNotes, kPlain);
    if (!item.cookingRef.value_or(QString()).isEmpty())
        out.text(QStringLiteral("Cooking Ref: ") + *item.cookingRef, kPlain);
    for (const model::OrderDetailSubItem& group :
         item.subItem.value_or(QList<model::OrderDetailSubItem>{})) {
        for (const model::AddonSubItem& addon : group.item) {
            // An add-on is priced by its own quantity alone, not multiplied by the quantity of the
            // line above it: "2" at "$ 0.50" prints 1.00. Unlike the line's quantity, an
            // unreadable one counts as 0 here.
            const double addonPrice = wholeNumberOr(addon.qty, 0) * amountOf(addon.price);
            out.row({textCell(QStringLiteral("  ") + addon.qty + QStringLiteral(" x ") +
                                  decoded(addon.name),
                              8),
                     textCell(lineSign + model::fixedDecimals(addonPrice, 2), 4)});
        }
    }
}

} // namespace

// Any width other than the 58 mm value is treated as 80 mm paper.
PaperSize paperSizeForSoftSettings(const model::PrinterSoftSettings& settings) {
    return settings.paperWidth == model::PrinterSoftSettings::kPaper58 ? PaperSize::mm58
                                                                       : PaperSize::mm80;
}

// Builds the receipt from top to bottom. The section switches cover headings, customer, payment,
// most totals and the merchant block; the item lines, the merchant discount, the service fee and
// the drawer pulse are printed whatever the switches say.
QByteArray ReceiptLayout::build(const model::OrderDataModel& order, const Options& options) {
    if (!order.orderData)
        throw LayoutError("the order has no header");
    const model::OrderData& header = *order.orderData;
    // Stands in for a missing record, so the code below can read its fields without testing each
    // time. It must live as long as the reference to it.
    const model::Data empty;
    const model::Data& record = order.data ? *order.data : empty;
    const auto on = [&](const char* key) {
        // A section missing from the map counts as switched on, so a new key prints until someone
        // turns it off.
        return options.sections.value(QString::fromLatin1(key), true);
    };

    // Two signs are in use: the one from the order's total goes before the totals, and the one
    // from the escaped subtotal goes before item prices. Without total details the item prices
    // fall back to the dollar sign.
    const QString orderSign = currencySignOf(header.total);
    const QString lineSign = order.totalDetails
                                 ? currencySignOf(order.totalDetails->escapedSubtotal)
                                 : decoded(QStringLiteral("&#36;"));
    // A missing or unreadable date becomes options.now. When both are missing they are equal, and
    // the order counts as new and not as future.
    const QDateTime created = order.data ? dateOr(record.dateCreated, options.now) : options.now;
    const QDateTime delivery = order.data ? dateOr(record.deliveryDate, options.now) : options.now;
    const bool isPhoneOrder = record.isPhoneOrder == QLatin1String("1");

    EscPosGenerator out(options.paper, kLayoutProfile);
    out.codeTable(kCodePage);

    if (on("cashierOrderDetailsHeading")) {
        out.emptyLines(1);
        out.text(QStringLiteral("Order Details:"), kPlain);
    }
    if (on("cashierPaidNotPaid")) {
        out.emptyLines(1);
        const QString status = header.status.toLower();
        const bool paid = status == QLatin1String("paid") || status == QLatin1String("complete");
        // Only the calendar days are compared. An order made at 09:00 for 19:00 the same day is a
        // new order; one for the next morning is a future order.
        const bool future = delivery.date() > created.date();
        out.text((paid ? QStringLiteral("Paid (") : QStringLiteral("Unpaid (")) +
                     (future ? QStringLiteral("Future Order") : QStringLiteral("New Order")) +
                     QStringLiteral("):"),
                 kHeading);
        divider(out);
    }
    if (on("cashierTransactionDate"))
        out.row({textCell(QStringLiteral("TRN Date: ") + header.dateCreated, 12)});
    if (on("cashierOrderId")) {
        out.row({textCell(QStringLiteral("Order: ") + header.orderNumber, 12)});
        divider(out);
    }
    if (on("cashierCustomerDetails")) {
        out.text(QStringLiteral("Customer Details:"), kHeading);
        if (isPhoneOrder) {
            out.text(QStringLiteral("Name: ") + record.clientNames, kPlain);
            out.text(QStringLiteral("Phone: ") + record.phones, kPlain);
            if (!record.email.isEmpty())
                out.text(QStringLiteral("Email: ") + record.email, kPlain);
            if (!record.address.isEmpty())
                out.text(QStringLiteral("Address: ") + record.address, kPlain);
        } else {
            out.text(header.customerName.trimmed().isEmpty() ? QStringLiteral("Guest")
                                                             : header.customerName,
                     kCentred);
            if (!record.customerEmail.trimmed().isEmpty())
                out.text(record.customerEmail, kCentred);
            if (!record.customerPhone.trimmed().isEmpty())
                out.text(record.customerPhone, kCentred);
        }
        divider(out);
    }
    if (on("cashierOrderType")) {
        out.text(QStringLiteral("Order Type:"), kHeading);
        // Without a record the order is labelled as dine-in, as on the docket.
        const QString transType = order.data ? record.transType : QStringLiteral("dinein");
        const QString label = record.isRetail ? QStringLiteral("Retail Order")
                                              : orderCategoryLabel(transType, isPhoneOrder);
        out.text(label + QStringLiteral(" - ") + header.deliveryDate + u' ' + header.deliveryTime,
                 kCentred);
        // The address is held back only for pickup; other order types print it when it is set.
        if (!header.deliveryAddress.isEmpty() && transType != QLatin1String("pickup"))
            out.text(header.deliveryAddress, kCentred);
        out.emptyLines(1);
    }
    if (on("cashierPaymentType")) {
        out.text(QStringLiteral("Payment Type:"), kHeading);
        // The header is const, so the replacement works on a copy: "credit_card" prints as "credit
        // card".
        out.text(QString(header.paymentType).replace(u'_', u' '), kCentred);
        divider(out);
    }

    qCDebug(lcOrderLayouts).noquote() << "line sign: " + lineSign;
    // A server order groups the lines of one category under one detail; every line of the group
    // is printed, each with its own notes and add-ons, so the paper agrees with the totals.
    qsizetype k = 0;
    for (const model::OrderDetail& detail : order.orderDetails) {
        // An empty group means the order is malformed, so the whole receipt is given up and no
        // incomplete one is returned.
        if (detail.item.isEmpty())
            throw LayoutError("an order line group without items");
        for (const model::OrderDetailItem& item : detail.item)
            receiptItem(out, item, orderedLineSize(order, k++, item), lineSign);
        out.emptyLines(1);
    }
    divider(out);

    const model::TotalDetails noTotals;
    const model::TotalDetails& totals = order.totalDetails ? *order.totalDetails : noTotals;
    const auto totalRow = [&](const QString& label, const QString& value) {
        out.row({textCell(label, 8), moneyCell(value, 4)});
    };
    if (on("cashierLessVoucher") && !record.voucherType.isEmpty()) {
        // A type holding a percent sign, such as "10%", is printed as it is; the word "percentage"
        // is shortened to "%", and everything else is labelled "fixed".
        const QString kind = record.voucherType.contains(u'%') ? record.voucherType
                             : record.voucherType == QLatin1String("percentage")
                                 ? QStringLiteral("%")
                                 : QStringLiteral("fixed");
        totalRow(QStringLiteral("Less Voucher(") + decoded(kind) + QStringLiteral("):"),
                 u'(' + decoded(totals.lessVoucher) + u')');
    }
    // The fourth-decimal zero is tested separately because isChargedFee does not list it.
    if (on("cashierPoints") && isChargedFee(record.pointsDiscount) &&
        record.pointsDiscount != QLatin1String("0.0000"))
        totalRow(QStringLiteral("Points:"), u'(' + orderSign + u' ' +
                                                decoded(twoDecimalsOrText(record.pointsDiscount)) +
                                                u')');
    // Deductions stand in brackets, as with the voucher and the points, so the reader can tell
    // them from charges.
    if (model::orderHasMerchantDiscount(order))
        totalRow(QStringLiteral("Discount (") + model::orderMerchantDiscountLabel(order) +
                     QStringLiteral("):"),
                 u'(' + orderSign + u' ' +
                     model::fixedDecimals(model::orderMerchantDiscountAmount(order), 2) + u')');
    if (on("cashierSubTotal"))
        totalRow(QStringLiteral("Sub Total:"),
                 orderSign + u' ' + decoded(twoDecimalsOrText(header.subTotal)));
    if (on("cashierDeliveryFee") && isChargedFee(totals.deliveryCharges))
        totalRow(QStringLiteral("Delivery Fee:"), decoded(totals.deliveryCharges));
    if (on("cashierPackagingFee") && isChargedFee(totals.packagingCharge))
        totalRow(QStringLiteral("Packaging Fee:"), decoded(totals.packagingCharge));
    // A service fee is part of the Total: the receipt adds up only with it.
    if (isChargedFee(record.serviceFee))
        totalRow(QStringLiteral("Service Fee:"),
                 orderSign + u' ' + decoded(twoDecimalsOrText(record.serviceFee)));
    if (on("cashierTax") && isChargedFee(totals.tax.taxableTotal))
        totalRow(totals.tax.taxLabel + u':',
                 orderSign + u' ' + decoded(twoDecimalsOrText(record.taxableTotal)));
    if (on("cashierTotal"))
        totalRow(QStringLiteral("Total:"),
                 header.total.isEmpty() ? QStringLiteral("0.0") : decoded(header.total));

    if (on("cashierMerchantDetails")) {
        divider(out);
        out.text(QStringLiteral("Merchant Detail:"), kHeading);
        if (!header.merchantName.trimmed().isEmpty())
            out.text(header.merchantName, kCentred);
        if (!header.merchantAddress.trimmed().isEmpty())
            out.text(header.merchantAddress, kCentred);
        if (!record.merchantTaxNumber.trimmed().isEmpty())
            out.text(QStringLiteral("GST: ") + record.merchantTaxNumber, kCentred);
        if (!header.merchantContactPhone.trimmed().isEmpty())
            out.text(QStringLiteral("Phone: ") + header.merchantContactPhone, kCentred);
        divider(out);
    }
    if (on("cashierThankYou"))
        out.text(QStringLiteral("Thanks for visiting us."), kHeading);
    // The pulse comes last in the byte stream, after all of the text.
    out.drawerPulse();
    return out.bytes();
}

// Keeps a stored size outside the allowed range from reaching the generator, where it sets both
// the width and the height of the item lines.
int DocketLayout::foodTextSize(const model::PrinterSoftSettings& settings) {
    return std::clamp(settings.foodFontSize, model::PrinterSoftSettings::kMinFoodFontSize,
                      model::PrinterSoftSettings::kMaxFoodFontSize);
}

// Builds the kitchen's paper. Unlike the receipt it accepts an order without a header and prints
// empty fields in its place, and it shows no price but the total.
QByteArray DocketLayout::build(const model::OrderDataModel& order,
                               const model::PrinterSoftSettings& settings) {
    const model::OrderData noHeader;
    const model::OrderData& header = order.orderData ? *order.orderData : noHeader;
    const QString transType = order.data ? order.data->transType : QStringLiteral("dinein");
    const bool isPhoneOrder = order.data && order.data->isPhoneOrder == QLatin1String("1");

    QString mark;
    // The raw payment type is compared in lower case. The three listed codes give "(NOT PAID)",
    // any other code gives "(PAID)", and an empty type leaves the heading without a mark.
    const QString payment = header.paymentTypeRaw.toLower();
    if (!payment.isEmpty()) {
        static const QStringList unpaid = {QStringLiteral("cod"), QStringLiteral("ocr"),
                                           QStringLiteral("pyr")};
        mark = unpaid.contains(payment) ? QStringLiteral(" (NOT PAID)") : QStringLiteral(" (PAID)");
    }

    EscPosGenerator out(paperSizeForSoftSettings(settings), kLayoutProfile);
    out.codeTable(kCodePage);
    out.text(QStringLiteral("Order: ") + header.orderNumber,
             {.bold = true, .width = 2, .height = 2, .align = Align::Center});
    out.text(getOrderCategoryStringTranslatedToFormatedString(transType, isPhoneOrder).toUpper() +
                 mark,
             kHeading);
    divider(out);
    if (!header.customerName.trimmed().isEmpty())
        out.text(QStringLiteral("Customer: ") + header.customerName, kPlain);
    if (order.data && !order.data->customerPhone.isEmpty())
        out.text(QStringLiteral("Phone: ") + order.data->customerPhone, kPlain);
    // Stricter than the receipt: the address appears only when the type is exactly "delivery".
    if (transType == QLatin1String("delivery") && !header.deliveryAddress.isEmpty())
        out.text(QStringLiteral("Deliver to: ") + header.deliveryAddress, kPlain);
    if (!header.deliveryDate.isEmpty() || !header.deliveryTime.isEmpty())
        out.text((QStringLiteral("Wanted: ") + header.deliveryDate + u' ' + header.deliveryTime)
                     .trimmed(),
                 kPlain);
    divider(out);

    const int food = foodTextSize(settings);
    // Must advance once for each item, across groups, so that orderedLineSize looks at the
    // matching cart line.
    qsizetype k = 0;
    for (const model::OrderDetail& detail : order.orderDetails) {
        for (const model::OrderDetailItem& item : detail.item) {
            // The kitchen weighs out a weighed line and cuts a sized one: both are on the docket.
            const model::LineNaming line =
                model::lineNaming(decoded(item.name), item.qty,
                                  item.variablePrice.value_or(QString()),
                                  orderedLineSize(order, k++, item));
            // A counted line reads "2x Burger", with no blank before the x; a weighed one keeps
            // the blank so that the x stands apart from the amount.
            out.text(line.amount + (line.weighed ? QStringLiteral(" x ") : QStringLiteral("x ")) +
                         line.name,
                     {.bold = true, .width = food, .height = food});
            if (!item.cookingRef.value_or(QString()).isEmpty())
                out.text(QStringLiteral("   Ref: ") + *item.cookingRef, kPlain);
            for (const model::OrderDetailSubItem& group :
                 item.subItem.value_or(QList<model::OrderDetailSubItem>{})) {
                for (const model::AddonSubItem& addon : group.item)
                    out.text(QStringLiteral("   ") + addon.qty + QStringLiteral(" x ") +
                                 decoded(addon.name),
                             kPlain);
            }
            // Notes follow the add-ons here, whereas the receipt prints them before the add-ons.
            if (!item.orderNotes.value_or(QString()).isEmpty())
                out.text(QStringLiteral("## ") + *item.orderNotes, kPlain);
        }
    }
    divider(out);
    out.row({textCell(QStringLiteral("TOTAL"), 8, kItem),
             moneyCell(decoded(header.total), 4, {.bold = true, .align = Align::Right})});
    out.drawerPulse();
    return out.bytes();
}

// Picks the lines whose isPrinted is 0 and keeps their order. The result holds copies, so nothing
// is marked as printed here.
QList<model::OnlineCartItem> TicketLayout::linesToPrint(const QList<model::OnlineCartItem>& lines) {
    QList<model::OnlineCartItem> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const model::OnlineCartItem& line) { return line.isPrinted == 0; });
    return out;
}

// One line with a non-empty isPrintedAlready text is enough; an empty list is not edited.
bool TicketLayout::isEdited(const QList<model::OnlineCartItem>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const model::OnlineCartItem& line) {
        return !line.isPrintedAlready.isEmpty();
    });
}

// Builds the ticket for a table or a phone order. Only lines not yet printed appear on it, so a
// second ticket for the same cart carries just the additions.
QByteArray TicketLayout::build(const Input& input) {
    const model::OnlineCartDetails& details = input.details;
    // Here every width other than 80 means 58 mm paper, the opposite default to
    // paperSizeForSoftSettings.
    EscPosGenerator out(input.paperSizeMm == 80 ? PaperSize::mm80 : PaperSize::mm58,
                        kLayoutProfile);
    out.codeTable(kCodePage);
    out.emptyLines(1);
    out.row({textCell(QStringLiteral("TRN Date: ") + details.dateModified, 12, kCentred)});
    out.emptyLines(1);

    const TextStyle boldLeft{.bold = true};
    if (input.isPhoneOrder) {
        out.row({textCell(orderCategoryLabel(details.orderType, true), 12, kHeading)});
        divider(out);
        out.row({textCell(QStringLiteral("Customer Details"), 12, kHeading)});
        out.text(QStringLiteral("Name: ") + details.clientName, boldLeft);
        out.text(QStringLiteral("Phone: ") + details.phones, boldLeft);
        if (!details.email.isEmpty())
            out.text(QStringLiteral("Email: ") + details.email, boldLeft);
        if (!details.address.isEmpty())
            out.text(QStringLiteral("Address: ") + details.address, boldLeft);
    } else {
        // The edited mark looks at all lines, not only those about to be printed, so a change
        // noted on an already printed line still shows beside the table name.
        out.row({textCell(QStringLiteral("# ") + details.tableName +
                              (isEdited(input.lines) ? QStringLiteral(" - EDITED") : QString()),
                          12, {.bold = true, .width = 2, .height = 2})});
    }
    divider(out);

    for (const model::OnlineCartItem& line : linesToPrint(input.lines)) {
        // The size comes straight from the cart line's sizeWords, so no lookup by position is
        // needed as on the other two layouts.
        const model::LineNaming printed =
            model::lineNaming(decoded(line.itemName), model::wholeText(line.qty),
                              line.variablePrice.value_or(QString()), line.sizeWords);
        if (printed.weighed)
            out.row(
                {textCell(printed.amount + QStringLiteral(" x ") + printed.name, 12, boldLeft)});
        else
            out.text(printed.amount + QStringLiteral(" x ") + printed.name, boldLeft);
        out.emptyLines(1);
        if (!line.orderNotes.isEmpty())
            out.text(QStringLiteral("Note: ") + line.orderNotes, kPlain);
        if (!line.cookingRef.isEmpty())
            out.text(QStringLiteral("Cooking Ref: ") + line.cookingRef, kPlain);
        // Prints the text that also makes isEdited true, set between stars so that it stands out
        // from the notes.
        if (!line.isPrintedAlready.isEmpty())
            out.text(QStringLiteral("*** ") + line.isPrintedAlready + QStringLiteral(" ***"),
                     kPlain);
        for (const model::OnlineCartSubItem& addon : line.subItem)
            out.row({textCell(QStringLiteral("  ") + addon.addonQty + QStringLiteral(" x ") +
                                  decoded(addon.addonName),
                              12)});
        out.emptyLines(1);
    }
    divider(out);
    // Amounts appear only on phone orders, and only on request; a table's ticket never shows them.
    // Without them the two dividers follow each other directly.
    if (input.isPhoneOrder && input.showTotal) {
        const auto amountRow = [&](const QString& label, double amount) {
            out.row({textCell(label, 8),
                     moneyCell(input.currencySign + u' ' + model::fixedDecimals(amount, 2), 4)});
        };
        // Whoever delivers collects the Total: the fee in it is on the paper.
        if (input.total.deliveryCharges > 0)
            amountRow(QStringLiteral("Delivery Fee:"), input.total.deliveryCharges);
        // The total is printed as handed in. The fee row above only shows a part of it, and
        // nothing is added up here.
        amountRow(QStringLiteral("Total:"), input.total.total);
    }
    divider(out);
    // No drawer pulse is sent, unlike the receipt and the docket.
    return out.bytes();
}
