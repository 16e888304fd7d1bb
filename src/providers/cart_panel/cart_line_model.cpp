/*
 * Decides what one cart line shows and which edits it accepts, in free functions that hold no
 * state. Whether a line is variable-priced or discounted is read from its own fields, and these
 * two tests drive the price layout, the struck total and the price pencil. Typed quantities and
 * delete taps are answered with a value or a refusal that the caller acts on.
 */
#include "providers/cart_panel/cart_line_model.h"

#include "model/money.h"
#include "model/number_text.h"

#include <cmath>

namespace cartline {

quint32 stripe(int index) {
    return index % 2 == 1 ? kStripeBlue : kStripeWhite;
}

bool isVariable(const model::OnlineCartItem& line) {
    // Unset, empty and "0" all mean a fixed price.
    const QString v = line.variablePrice.value_or(QString());
    return !v.isEmpty() && v != QLatin1String("0");
}

bool isDiscounted(const model::OnlineCartItem& line) {
    return line.normalPrice != line.discountedPrice;
}

PriceLayout priceLayout(const model::OnlineCartItem& line, bool phone) {
    if (!isDiscounted(line))
        return PriceLayout::Plain;
    return phone ? PriceLayout::DiscountTwoLines : PriceLayout::DiscountOneRow;
}

bool showsStruckTotal(const model::OnlineCartItem& line) {
    return isDiscounted(line) && !isVariable(line);
}

bool showsEditPrice(const QString& userType, const model::OnlineCartItem& line) {
    return userType.toLower() == QLatin1String("cashier") && !isVariable(line);
}

QString formatShortestDouble(double value) {
    return model::numberText(value);
}

QList<AddonRow> addonRows(const model::OnlineCartItem& line, const QString& sign, bool bracketed) {
    QList<AddonRow> rows;
    for (const model::OnlineCartSubItem& addon : line.subItem) {
        // An unreadable quantity or price counts as 0 in the amount, while the text keeps the
        // stored strings. Quantity "2" at "1.50" gives 2 * 1.5, shown as "3.00" after the sign.
        const double qty = static_cast<double>(model::readWholeNumber(addon.addonQty).value_or(0));
        const std::optional<double> price = model::readRealNumber(addon.addonPrice);
        const double amount = qty * (price && std::isfinite(*price) ? *price : 0.0);
        const QString times = addon.addonQty + QStringLiteral(" x ") + sign + addon.addonPrice;
        rows.append({bracketed ? QLatin1Char('(') + times + QStringLiteral(") ") + addon.addonName
                               : times + QLatin1Char(' ') + addon.addonName,
                     sign + model::fixedDecimals(amount, 2)});
    }
    return rows;
}

QuantityCheck checkQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, kQuantityEmpty, true};
    const std::optional<double> value = model::readRealNumber(trimmed);
    // "abc" and "-1" stop here, "0" goes on to its own message below, and " 2.5 " has been trimmed
    // and yields 2.5.
    if (!value || !std::isfinite(*value) || *value < 0)
        return {std::nullopt, kQuantityInvalid, false};
    if (*value == 0)
        return {std::nullopt, kQuantityZero, false};
    return {*value, QString(), false};
}

std::optional<QString> rowReference(const model::OnlineCartItem& line) {
    // Only the test trims; the id is returned exactly as stored.
    if (line.rowId.trimmed().isEmpty())
        return std::nullopt;
    return line.rowId;
}

DeleteAction deleteAction(bool cartEmpty, const QString& pointsApply,
                          const model::OnlineCartItem& line) {
    if (cartEmpty)
        return DeleteAction::Nothing;
    // Tested before the row id, so with points applied even a line without an id gets the points
    // refusal.
    if (!pointsApply.isEmpty() && pointsApply != QLatin1String("0"))
        return DeleteAction::PointsRefused;
    if (!rowReference(line))
        return DeleteAction::NotFound;
    return DeleteAction::Remove;
}

} // namespace cartline
