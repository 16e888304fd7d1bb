/*
 * Holds the stateless arithmetic and comparisons behind a kiosk order. Prices arrive partly as
 * text, so readNumber() turns them into numbers, and its callers decide what an unreadable one
 * means: zero in a sum, a mismatch in a comparison. The confirmation helpers prefer what the
 * placed order reports and fall back to values held from the cart.
 */
#include "providers/kiosk/kiosk_order_rules.h"

#include "model/html_entities.h"
#include "model/money.h"

#include <cmath>
#include <optional>

namespace kiosk {

namespace {

// Prices of another order category count as equal within a tenth of a cent.
constexpr double kSamePrice = 0.001;

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool samePrice(const std::optional<QString>& text, double expected) {
    if (!text)
        return false;
    const std::optional<double> value = readNumber(*text);
    return value && std::abs(*value - expected) <= kSamePrice;
}

bool addonPricesMatch(const model::OnlineCartItem& line, const model::ItemModel& target) {
    if (line.subItem.isEmpty())
        return true;
    if (!target.itemDetails || !target.itemDetails->addonItem)
        return false;
    for (const model::OnlineCartSubItem& addon : line.subItem) {
        const std::optional<double> price = readNumber(addon.addonPrice);
        if (!price)
            return false;
        bool found = false;
        for (const model::AddonItem& group : *target.itemDetails->addonItem) {
            if (!group.subItem)
                continue;
            for (const model::AddonItemSubItem& option : *group.subItem) {
                if (option.subItemId.value_or(QString()) != addon.subItemId)
                    continue;
                // The search goes on after a match, so an option id listed in several groups must
                // carry the same price in each of them.
                if (!samePrice(option.price, *price))
                    return false;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// Add-on quantities are taken as they stand, not multiplied by the line's quantity: 2 x 5.25 with
// one add-on of "1" x "0.75" gives 11.25. Rounding happens once, on the full sum.
double lineTotal(const model::OnlineCartItem& line) {
    double total = line.discountedPrice * static_cast<double>(line.qty);
    for (const model::OnlineCartSubItem& addon : line.subItem) {
        const std::optional<double> qty = readNumber(addon.addonQty);
        const std::optional<double> price = readNumber(addon.addonPrice);
        total += qty.value_or(0.0) * price.value_or(0.0);
    }
    return model::roundMoney(total);
}

bool pricesMatchForTarget(const QList<model::OnlineCartItem>& lines,
                          const TargetItemLookup& lookup) {
    // Without a lookup no price can be confirmed, so only an empty cart matches.
    if (!lookup)
        return lines.isEmpty();
    for (const model::OnlineCartItem& line : lines) {
        const model::ItemModel target = lookup(line.itemId);
        if (target.itemId.isEmpty())
            return false;
        // Points into the local target, so it is valid only within this pass of the loop. The
        // first price with the line's size decides.
        const model::Price* sized = nullptr;
        for (const model::Price& price : target.prices) {
            if (price.sizeId && *price.sizeId == line.sizeId) {
                sized = &price;
                break;
            }
        }
        if (!sized || !samePrice(sized->price, line.normalPrice))
            return false;
        if (!addonPricesMatch(line, target))
            return false;
    }
    return true;
}

// The fallback applies only when the raw status is empty: a raw "pending" beside a record saying
// "paid" is not paid. With neither present the result is false.
bool isPaid(const model::OrderDataModel& order) {
    QString status;
    if (order.orderData && !order.orderData->statusRaw.isEmpty())
        status = order.orderData->statusRaw;
    else if (order.data)
        status = order.data->status;
    return status.compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0;
}

QString confirmationOrderNumber(const model::OrderDataModel& order, const QString& heldNumber) {
    if (order.orderData && !order.orderData->orderNumber.isEmpty())
        return order.orderData->orderNumber;
    return heldNumber;
}

QString confirmationTotal(const model::OrderDataModel& order,
                          const model::OnlineCartTotal& cartTotal) {
    if (order.orderData && !order.orderData->total.isEmpty())
        return model::decodeHtmlEntities(order.orderData->total);
    // Only the currency needs decoding here: "&#36;" with a total of 12.5 becomes "$12.50".
    return model::decodeHtmlEntities(cartTotal.curr) + model::fixedDecimals(cartTotal.total, 2);
}

// The discount text is filled in even when discounted is false, so callers must test the flags
// before showing either price.
MenuCardPrice menuCardPrice(const model::ItemModel& item) {
    MenuCardPrice shown;
    if (item.prices.isEmpty())
        return shown;
    const model::Price& first = item.prices.first();
    const auto decoded = [](const std::optional<QString>& text) {
        return text ? model::decodeHtmlEntities(*text) : QStringLiteral("0.0");
    };
    shown.shown = true;
    shown.discounted = first.discountPrice.has_value() && *first.discountPrice != 0.0;
    shown.price = decoded(first.formattedPrice);
    shown.discountPrice = decoded(first.formattedDiscountPrice);
    return shown;
}

} // namespace kiosk
