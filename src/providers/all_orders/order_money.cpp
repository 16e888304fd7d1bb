/*
 * Splits the money texts of online orders into currency sign and amount, and works out the total
 * shown for an order line. The amount parser returns 0 for text it cannot read, so a bad price
 * adds nothing to a sum. The matching of details entries to cart lines keeps a null where a line
 * has no item, and the total then falls back to the caller's text.
 */
#include "providers/all_orders/order_money.h"

#include "model/money.h"
#include "model/number_text.h"

#include <cmath>

namespace allorders {

QString currencySignOf(const QString& moneyText) {
    const qsizetype semicolon = moneyText.indexOf(u';');
    if (semicolon >= 0)
        return moneyText.left(semicolon + 1);
    // "$ 12.50" has its blank at index 1 and gives "$"; "&#36;12.50" was already cut after its
    // semicolon.
    const qsizetype blank = moneyText.indexOf(u' ');
    return blank >= 0 ? moneyText.left(blank) : moneyText;
}

QString listCurrencySignOf(const QString& totalWithTax) {
    return totalWithTax.isEmpty() ? QStringLiteral("$") : currencySignOf(totalWithTax);
}

double amountOfMoneyText(const QString& moneyText) {
    qsizetype cut = moneyText.indexOf(u';');
    if (cut < 0)
        cut = moneyText.indexOf(u' ');
    if (cut < 0)
        return 0.0;
    const std::optional<double> amount = model::readRealNumber(moneyText.mid(cut + 1));
    return amount && std::isfinite(*amount) ? *amount : 0.0;
}

QString lineTotalText(const model::OrderDetail* detail, const QString& fallback) {
    // The conditional yields an item pointer, so this calls the other overload, not itself.
    return lineTotalText(detail && !detail->item.isEmpty() ? &detail->item.first() : nullptr,
                         fallback);
}

// The pointers refer into `order`, which must outlive the list and stay unmodified meanwhile.
QList<const model::OrderDetailItem*> orderedItems(const model::OrderDataModel& order) {
    QList<const model::OrderDetailItem*> items;
    // With three cart lines, three headings give one entry each, nulls included so that positions
    // still match; a single heading holding three items goes to the flattening loop below.
    if (order.data && order.orderDetails.size() == order.data->itemsDetailsList.size()) {
        for (const model::OrderDetail& group : order.orderDetails)
            items.append(group.item.isEmpty() ? nullptr : &group.item.first());
        return items;
    }
    for (const model::OrderDetail& group : order.orderDetails)
        for (const model::OrderDetailItem& item : group.item)
            items.append(&item);
    return items;
}

QString lineTotalText(const model::OrderDetailItem* found, const QString& fallback) {
    if (!found)
        return fallback.trimmed().isEmpty() ? QStringLiteral("0.00") : fallback;
    const model::OrderDetailItem& item = *found;
    // An item of 10.00 with add-ons of 1.50 and 0.25 gives "11.75"; rounding happens once, on the
    // sum.
    double total = amountOfMoneyText(item.itemTotalPrice);
    if (item.subItem)
        for (const model::OrderDetailSubItem& group : *item.subItem)
            for (const model::AddonSubItem& addon : group.item)
                total += amountOfMoneyText(addon.subItemTotal);
    return model::fixedDecimals(model::roundMoney(total), 2);
}

} // namespace allorders
