/*
 * Builds the price texts of a product tile and decides whether the tile offers the fast order.
 * Each price entry is first put together as one text by entryText and then decoded, and isOnOffer
 * decides whether it yields one line or a struck and an offer line.
 */
#include "providers/order/product_tile_rules.h"

#include "model/html_entities.h"
#include "providers/order/product_selection.h"

namespace cart {

namespace {

QString entryText(const model::Price& entry, const QString& amount) {
    if (entry.isVariablePrice())
        return amount + QStringLiteral(" per ") + entry.variablePrice + QLatin1Char(' ') +
               entry.size.value_or(QString());
    return entry.size.value_or(QString()) + QLatin1Char(' ') + amount;
}

} // namespace

// Character references are decoded after the text is assembled, so those in the size are resolved
// as well as those in the price.
QList<PriceLine> priceLines(const QList<model::Price>& prices, bool trimmed) {
    const auto shown = [trimmed](const QString& text) {
        const QString decoded = model::decodeHtmlEntities(text);
        return trimmed ? decoded.trimmed() : decoded;
    };
    QList<PriceLine> lines;
    // The limit counts entries, not lines: four entries on offer give eight lines.
    for (int i = 0; i < prices.size() && i < 4; ++i) {
        const model::Price& entry = prices[i];
        const QString base =
            shown(entryText(entry, entry.formattedPrice.value_or(QStringLiteral("0.0"))));
        if (!isOnOffer(entry)) {
            lines.append({base, PriceLine::Style::regular});
            continue;
        }
        lines.append({base, PriceLine::Style::struck});
        lines.append(
            {shown(entryText(entry, entry.formattedDiscountPrice.value_or(QStringLiteral("0.0")))),
             PriceLine::Style::offer});
    }
    return lines;
}

// The user type is compared in lower case, so "Waiter" is excluded too. The empty check must come
// before first(), which needs a non-empty list.
bool isDirectOrderShown(const DirectOrderConditions& conditions, const model::ItemModel& item) {
    return conditions.settingsLoaded && conditions.fastOrderAllowed &&
           conditions.category != OrderCategory::phone &&
           conditions.userType.toLower() != QLatin1String("waiter") && item.singleItem == 2 &&
           !item.prices.isEmpty() && !item.prices.first().isVariablePrice();
}

} // namespace cart
