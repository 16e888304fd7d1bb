/*
 * Builds at most three cart lines in one pass over the menu, the number of lines already made
 * deciding the quantity, note and local id of the next; fewer priced items give a shorter cart.
 */
#include "demo_cashier_cart.h"

namespace demobackend {

QList<model::CartItem> demoCashierCartLines(const QList<model::ItemModel>& menu) {
    QList<model::CartItem> lines;
    for (const model::ItemModel& item : menu) {
        if (item.prices.isEmpty() || lines.size() == 3)
            continue;
        const model::Price& price = item.prices.first();
        const double unit = price.price.value_or(QStringLiteral("0")).toDouble();
        const double offer = price.discountPrice.value_or(0.0);
        const int qty = lines.size() == 0 ? 2 : 1;
        // For two at 14.50 with an offer price of 12.00 the discount is 5.00 and the total 24.00,
        // while the line's price text keeps the full 14.50. An offer of zero means none.
        const double discount = offer > 0 ? (unit - offer) * qty : 0.0;
        model::CartItem line;
        line.categoryId = item.catId;
        line.itemId = item.itemId;
        line.itemName = item.itemName;
        line.price = QString::number(unit, 'f', 2) + QLatin1Char('|') +
                     price.size.value_or(QString()) + QLatin1Char('|') +
                     QString::number(price.sizeId.value_or(0));
        line.qty = QString::number(qty);
        line.discount = QString::number(discount, 'f', 2);
        line.totalPrice = QString::number(unit * qty - discount, 'f', 2);
        line.localLineId = QStringLiteral("demo-line-%1").arg(lines.size() + 1);
        if (lines.size() == 1)
            line.notes = QStringLiteral("No onions, please");
        lines.append(line);
    }
    return lines;
}

} // namespace demobackend
