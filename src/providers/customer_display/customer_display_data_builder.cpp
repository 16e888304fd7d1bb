#include "providers/customer_display/customer_display_data_builder.h"

#include "model/html_entities.h"
#include "model/line_naming.h"
#include "model/money.h"
#include "model/number_text.h"
#include "providers/order/order_provider.h"

#include <algorithm>
#include <cmath>

CustomerDisplaySource customerDisplaySourceOf(const OrderProvider& order) {
    return {order.onlineCartItems(), cartpanel::totalsInputOf(order)};
}

namespace {

// The currency symbol and the amount with exactly two decimals, rounded to cents.
struct Money {
    QString symbol;
    QString operator()(std::optional<double> amount) const {
        return symbol + model::fixedDecimals(model::roundMoney(amount.value_or(0.0)), 2);
    }
    QString inParentheses(std::optional<double> amount) const {
        return QLatin1Char('(') + (*this)(amount) + QLatin1Char(')');
    }
};

bool above0(const std::optional<double>& amount) {
    return amount.value_or(0.0) > 0;
}

QString addonText(const model::OnlineCartSubItem& addon, const Money& money) {
    const qint64 qty = model::readWholeNumber(addon.addonQty).value_or(0);
    double price = model::readRealNumber(addon.addonPrice).value_or(0.0);
    if (!std::isfinite(price))
        price = 0.0;
    return addon.addonName + QStringLiteral(" x") + QString::number(qty) + QStringLiteral(" - ") +
           money(static_cast<double>(qty) * price);
}

} // namespace

CustomerDisplayCartData buildCustomerDisplayData(const CustomerDisplaySource& source) {
    const cartpanel::TotalsInput& in = source.totals;
    const Money money{in.sign};
    const model::OrderTotalModel& t = in.totals;
    CustomerDisplayCartData data;

    for (auto line = source.items.crbegin(); line != source.items.crend(); ++line) {
        CustomerDisplayCartItem item;
        const model::LineNaming naming =
            model::lineNaming(line->itemName, QString::number(line->qty),
                              line->variablePrice.value_or(QString()), line->sizeWords);
        item.name = naming.name;
        item.qty = line->qty;
        if (naming.weighed)
            item.weight = naming.amount;
        // What the line comes to before its add-ons (they show on their own rows): a unit
        // rounded to cents times the count would not be it for a total typed over a count it
        // does not divide by.
        const double unit = line->discountedPrice > 0 ? line->discountedPrice : line->normalPrice;
        item.price = money(unit * static_cast<double>(std::max<qint64>(line->qty, 1)));
        for (const model::OnlineCartSubItem& addon : line->subItem)
            item.addons.append(addonText(addon, money));
        item.notes = line->orderNotes;
        data.items.append(std::move(item));
    }

    auto row = [&data](QString label, QString value) {
        data.breakdown.append({std::move(label), std::move(value)});
    };
    row(QStringLiteral("Food Total"), money(in.foodTotal));
    if (above0(t.lessVoucher)) {
        // A voucher above the food takes off only the food.
        row(cartpanel::voucherLabel(t.voucherType.value_or(QString())),
            money.inParentheses(std::min(*t.lessVoucher, in.foodTotal)));
    }
    if (above0(t.discountedAmount))
        row(in.merchantDiscountLabel, money.inParentheses(t.discountedAmount));
    if (!in.pointsApply.isEmpty() && in.pointsApply != QLatin1String("0"))
        row(QStringLiteral("Points (") + model::decodeHtmlEntities(in.pointsApply) +
                QLatin1Char(')'),
            QLatin1Char('(') + in.sign + in.pointsAmount + QLatin1Char(')'));
    row(QStringLiteral("Subtotal"), money(t.subtotal));
    if (above0(t.merchantPackagingCharge))
        row(QStringLiteral("Packaging charge"), money(t.merchantPackagingCharge));
    // Always present: a cart without a delivery charge shows 0.00.
    row(in.deliveryLabel, money(in.deliveryCharge));
    // The service fee is part of the Total: the rows add up only with it.
    if (above0(t.serviceFee))
        row(QStringLiteral("Service fee"), money(t.serviceFee));
    if (above0(t.taxableTotal)) {
        const QString label = t.taxLabel.value_or(QString());
        row(label.isEmpty() ? QStringLiteral("Tax") : label, money(t.taxableTotal));
    }
    data.total = money(t.total);
    return data;
}
