/*
 * Turns order models into the strings, colours and rows the view shows; nothing here keeps state,
 * so the functions can be called in any order. For the details, detailsLines() walks the cart
 * lines, pairs each with the ordered item at its position and builds its texts through
 * lineNameText(), lineQuantityText() and addonRows(). Name and quantity both come from namingOf(),
 * so the two agree on how a line is sold. Missing optional parts of an order are read as empty
 * structs, and unreadable charges or add-on prices as 0. The sign parameters are put in front of
 * amounts as they come, except in signedAmount(), which decodes its own.
 */
#include "view/all_orders/order_texts.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "model/json_read.h"
#include "model/line_naming.h"
#include "model/money.h"
#include "model/number_text.h"
#include "model/order_discount.h"
#include "providers/all_orders/order_money.h"
#include "utils/order_status_actions.h"
#include "utils/price_format_util.h"
#include "utils/text_helpers.h"

#include <cmath>

namespace orderview {

namespace {

// Text that is no number, and NaN or infinity, all become 0. The "> 0" tests in totalsRows() then
// hide the row, and addonRows() multiplies by 0.
double numberOr0(const QString& text) {
    const std::optional<double> value = model::readRealNumber(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

// Both texts are trimmed before the choice, so a preferred text of blanks alone gives way to the
// fallback.
QString firstNonEmpty(const QString& preferred, const QString& fallback) {
    const QString p = preferred.trimmed();
    return p.isEmpty() ? fallback.trimmed() : p;
}

// The texts of an add-on group's value: a list gives its elements, a map its first value.
QStringList textsOf(const std::optional<model::Json>& map, const std::string& key) {
    QStringList texts;
    if (!map || !map->is_object() || !map->contains(key))
        return texts;
    // The map is const here, so the lookup cannot add a missing key; the contains() test above has
    // to come first.
    const model::Json& value = (*map)[key];
    if (value.is_array()) {
        // A null element still adds an empty text. Skipping it would shift the later ones, and
        // addonRows() pairs choices with quantities by position.
        for (const model::Json& element : value)
            texts << (element.is_null() ? QString() : model::textForm(element));
    } else if (value.is_object() && !value.empty()) {
        const model::Json& first = value.begin().value();
        texts << (first.is_null() ? QString() : model::textForm(first));
    }
    // A plain string or number as the value leaves the list empty, and the group then gives no
    // add-on rows.
    return texts;
}

} // namespace

QString cardBadgeText(const model::OrdersModel& order) {
    if (!order.isWebOrder())
        return QStringLiteral("POS");
    return order.status.isEmpty() ? QStringLiteral("Web") : toCapitalCase(order.status);
}

quint32 cardBadgeColor(const model::OrdersModel& order) {
    return order.isWebOrder() ? orderStatusColor(order.status)
                              : constants::ConstantColors::valueGrey;
}

QString cardQuantityText(const model::OrdersModel& order) {
    QString text = QString::number(order.totalQty) + QStringLiteral(" item");
    // Every quantity but 1 takes the plural, so 0 reads "0 items".
    if (order.totalQty != 1)
        text += u's';
    return order.customer.isEmpty() ? text : order.customer + QStringLiteral(" · ") + text;
}

QString paymentPillText(const model::OrdersModel& order) {
    const QString paid = order.isPaid() ? QStringLiteral("Paid") : QStringLiteral("Unpaid");
    return order.paymentType.isEmpty() ? paid : paid + QStringLiteral(" · ") + order.paymentType;
}

QString transTypeChipText(const QString& transType, bool isPhone) {
    return toCapitalCase(getOrderCategoryStringTranslatedToFormatedString(transType, isPhone));
}

bool cardHasChipRow(const model::OrdersModel& order) {
    return !order.isWebOrder() || !order.paymentTypeRaw.isEmpty() || !order.transType.isEmpty();
}

QString scheduleText(const QString& date, const QString& time) {
    QStringList parts;
    if (!date.isEmpty())
        parts << date;
    if (!time.isEmpty())
        parts << time;
    return parts.join(u' ');
}

// Rounds once, after the sum, so that the small binary errors of adding many amounts do not show.
// No orders give 0.
double tabSalesTotal(const QList<model::OrdersModel>& orders) {
    double total = 0;
    for (const model::OrdersModel& order : orders)
        total += parsePrettyPriceValue(model::decodeHtmlEntities(order.totalWTax));
    return model::roundMoney(total);
}

QString signedAmount(const QString& encodedSign, double amount) {
    return model::decodeHtmlEntities(encodedSign) + model::fixedDecimals(amount, 2);
}

bool CustomerTexts::hasAny() const {
    return !name.isEmpty() || !email.isEmpty() || !phone.isEmpty() || !address.isEmpty() ||
           !instruction.isEmpty();
}

CustomerTexts customerTexts(const model::OrderDataModel& order) {
    const model::OrderData header = order.orderData.value_or(model::OrderData{});
    const model::Data record = order.data.value_or(model::Data{});
    CustomerTexts t;
    t.name = firstNonEmpty(record.clientNames, header.customerName);
    // The email has no counterpart taken from the header, so it is the one text without a
    // fallback.
    t.email = record.email.trimmed();
    t.phone = firstNonEmpty(record.phones, header.contactPhone);
    t.address = firstNonEmpty(record.address, header.deliveryAddress);
    t.instruction = firstNonEmpty(record.deliveryInstruction, header.deliveryInstruction);
    return t;
}

QString orderTypeText(const model::OrderDataModel& order) {
    if (!order.data)
        return transTypeChipText(QString(), false);
    // Retail wins over whatever transType says, so it is tested first.
    if (order.data->isRetail)
        return QStringLiteral("Retail Order");
    return transTypeChipText(order.data->transType, order.data->isPhoneOrder == u"1");
}

QList<LabelValue> totalsRows(const model::OrderDataModel& order, const QString& sign) {
    QList<LabelValue> rows;
    const model::Data record = order.data.value_or(model::Data{});
    const model::TotalDetails totals = order.totalDetails.value_or(model::TotalDetails{});
    if (!record.voucherType.isEmpty()) {
        QString label = QStringLiteral("Less Voucher (") + record.voucherCode + u')';
        // The type is added only when it is a percentage: code "SAVE" with type "10%" reads "Less
        // Voucher (SAVE) - 10%".
        if (record.voucherType.contains(u'%'))
            label += QStringLiteral(" - ") + record.voucherType;
        rows.append({label, u'(' + totals.lessVoucher + u')'});
    }
    const QString points = record.pointsDiscount;
    // Compared as text, so the row is hidden for an empty value and for exactly these spellings of
    // zero.
    if (!points.isEmpty() && points != u"0.0000" && points != u"0.0" && points != u"0")
        rows.append({QStringLiteral("Points "), u'(' + sign + points + u')'});
    if (model::orderHasMerchantDiscount(order))
        rows.append({QStringLiteral("Discount (") + model::orderMerchantDiscountLabel(order) + u')',
                     u'(' + sign +
                         model::fixedDecimals(model::orderMerchantDiscountAmount(order), 2) +
                         u')'});
    // The one row without a condition, so the list is never empty.
    rows.append({QStringLiteral("Subtotal"), totals.subtotal});
    // The amount is written anew with two decimals, "1.5" as "1.50"; zero, negative and unreadable
    // charges give no row.
    if (const double packaging = numberOr0(record.packaging); packaging > 0)
        rows.append({QStringLiteral("Packaging charge"), model::fixedDecimals(packaging, 2)});
    if (const double delivery = numberOr0(record.deliveryCharge); delivery > 0)
        rows.append({QStringLiteral("Delivery charge"), model::fixedDecimals(delivery, 2)});
    // The fee is in the Total: without its row the rows would not add up to it.
    if (const double fee = numberOr0(record.serviceFee); fee > 0)
        rows.append({QStringLiteral("Service fee"), model::fixedDecimals(fee, 2)});
    // The label alone decides whether tax is shown, whatever its amount.
    if (!totals.tax.taxLabel.isEmpty())
        rows.append({totals.tax.taxLabel, model::decodeHtmlEntities(totals.tax.taxableTotal)});
    return rows;
}

QString orderTotalText(const model::OrderDataModel& order) {
    return order.totalDetails ? order.totalDetails->total : QStringLiteral("0.0");
}

namespace {

// The third argument of lineNaming() is the second "|" part of the price text: "a|b" gives "b",
// and a price without "|" gives an empty text.
model::LineNaming namingOf(const model::CartItem& line, const QString& name) {
    return model::lineNaming(name, line.qty, line.variablePrice.value_or(QString()),
                             line.price.section(u'|', 1, 1));
}

} // namespace

QString lineNameText(const model::CartItem& line, const QString& orderedName) {
    return namingOf(line, model::decodeHtmlEntities(orderedName)).name;
}

// Only the amount of the naming is used, so the name is passed empty.
QString lineQuantityText(const model::CartItem& line) {
    return QStringLiteral("Qty : ") + namingOf(line, QString()).amount;
}

QList<AddonRow> addonRows(const model::CartItem& line, const QString& sign) {
    QList<AddonRow> rows;
    if (!line.subItem || !line.subItem->is_object())
        return rows;
    for (auto group = line.subItem->begin(); group != line.subItem->end(); ++group) {
        const QStringList choices = textsOf(line.subItem, group.key());
        const QStringList quantities = textsOf(line.addonQty, group.key());
        const qsizetype count = std::min(choices.size(), quantities.size());
        for (qsizetype i = 0; i < count; ++i) {
            // Choice "x|1.50|Extra cheese]" with quantity "2" and sign "$" gives price "1.50" and
            // name "Extra cheese", so the row reads "2 x $1.50 Extra cheese" and "$3.00". value()
            // gives an empty text for a part that is not there.
            const QStringList parts = choices[i].split(u'|');
            const QString price = parts.value(1);
            QString name = parts.value(2);
            name.remove(u']');
            const QString& qty = quantities[i];
            // An unreadable quantity counts as 0 here, while the left text still shows it as it
            // came.
            const double amount = model::roundMoney(
                double(model::readWholeNumber(qty).value_or(0)) * numberOr0(price));
            rows.append({qty + QStringLiteral(" x ") + sign + price + u' ' + name,
                         sign + model::fixedDecimals(amount, 2)});
        }
    }
    return rows;
}

QList<DetailsLine> detailsLines(const model::OrderDataModel& order, const QString& sign) {
    QList<DetailsLine> out;
    if (!order.data)
        return out;
    const QList<model::CartItem>& lines = order.data->itemsDetailsList;
    const QList<const model::OrderDetailItem*> ordered = allorders::orderedItems(order);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const model::CartItem& line = lines[i];
        // value() gives null past the end of the list. The line then falls back to its own item
        // name and has no cooking reference.
        const model::OrderDetailItem* item = ordered.value(i);
        DetailsLine shown;
        shown.photo = line.photo;
        shown.name = lineNameText(line, item ? item->name : line.itemName);
        shown.quantity = lineQuantityText(line);
        // The line total is shown as it came, without rounding or reformatting.
        shown.amount = sign + line.totalPrice;
        shown.cookingRef = item ? item->cookingRef.value_or(QString()) : QString();
        shown.notes = line.notes;
        shown.addons = addonRows(line, sign);
        out.append(shown);
    }
    return out;
}

} // namespace orderview
