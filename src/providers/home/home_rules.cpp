/*
 * Turns plain values into the home's choices: each function answers from its arguments and
 * constants, keeps no state and leaves it to the caller to apply the result. bannerAfterChange
 * relies on bannerAsksPending to recognise a returning link. lowestPriceText takes its price from
 * lowestPrice, which ranks by effectivePrice, so a change to how an amount is chosen has to be
 * made in the ranking and the text together.
 */
#include "providers/home/home_rules.h"

#include "model/html_entities.h"

namespace home {

StartupLoads startupLoads(bool fromLogin, bool loadInitialData, bool initialSyncSucceeded) {
    StartupLoads loads;
    loads.printerStream = true;
    if (!loadInitialData)
        return loads;
    loads.tables = true;
    loads.customers = true;
    loads.merchantInfo = true;
    loads.paymentOptions = true;
    loads.refresh = fromLogin && !initialSyncSucceeded;
    return loads;
}

bool bannerAsksPending(bool wasOffline, bool connectedNow) {
    return wasOffline && connectedNow;
}

std::optional<bool> bannerAfterChange(bool wasOffline, bool connectedNow, bool pending,
                                      bool pendingPhone) {
    if (bannerAsksPending(wasOffline, connectedNow))
        return (pending || pendingPhone) ? std::optional<bool>(true) : std::nullopt;
    // The link has just dropped, so the banner is hidden. Still offline or still online leaves it
    // as it is, and so does a return with nothing pending, which gives nullopt and not false.
    if (!wasOffline && !connectedNow)
        return false;
    return std::nullopt;
}

CategoriesContent categoriesContent(bool loading, int categoryCount) {
    if (categoryCount > 0)
        return CategoriesContent::Chips;
    return loading ? CategoriesContent::Placeholders : CategoriesContent::EmptyText;
}

GridContent gridContent(int itemsCount, bool isItemListEmpty, bool isSearching, int searchedCount) {
    // Tested before the search, so 12 results with no items and the flag unset still give 6
    // placeholder cells. With the flag set and no search, zero items give an empty grid.
    if (itemsCount == 0 && !isItemListEmpty)
        return {kGridPlaceholders, true, false};
    if (isSearching)
        return {searchedCount, false, true};
    return {itemsCount, false, false};
}

bool compactListShowsNoItems(int itemsCount, int searchedCount) {
    return itemsCount == 0 && searchedCount == 0;
}

QString detailsCategoryId(bool isSearching, const QString& resultCatId,
                          const QString& selectedCatId) {
    return isSearching ? resultCatId : selectedCatId;
}

QList<OrderCategory> orderCategoryChoices() {
    return {OrderCategory::phone, OrderCategory::dinein, OrderCategory::takeaway};
}

bool selectorVisible(bool settingsLoaded, const QString& userType) {
    return settingsLoaded && userType.toLower() != QLatin1String("waiter");
}

bool selectorEnabled(bool editPhoneOrderSwitch, bool cartEmpty) {
    return editPhoneOrderSwitch && cartEmpty;
}

SelectorTap radioOptionTap(bool enabled, OrderCategory option, OrderCategory current,
                           RadioPart part) {
    const bool isCurrent = option == current;
    // A disabled option's mark takes no taps of its own: the pill gets them.
    if (!enabled)
        return {true, false, !isCurrent};
    // The mark of the current option does nothing, while its pill still plays the sound and asks
    // for a change to the same category.
    if (part == RadioPart::Mark && isCurrent)
        return {};
    return {true, true, false};
}

SelectorTap dropdownTap(bool editable) {
    if (editable)
        return {true, true, false};
    return {false, false, true};
}

double effectivePrice(const model::Price& price) {
    const double discount = price.discountPrice.value_or(0.0);
    if (discount > 0)
        return discount;
    bool ok = false;
    // A missing or unreadable price counts as 0, so lowestPrice ranks it below every positive
    // amount.
    const double regular = price.price.value_or(QStringLiteral("0.0")).toDouble(&ok);
    return ok ? regular : 0.0;
}

std::optional<model::Price> lowestPrice(const QList<model::Price>& prices) {
    if (prices.isEmpty())
        return std::nullopt;
    model::Price lowest = prices.first();
    // The negated test replaces the lowest unless it is strictly smaller: amounts 5, 4, 4 end on
    // the third price.
    for (qsizetype i = 1; i < prices.size(); ++i)
        if (!(effectivePrice(lowest) < effectivePrice(prices[i])))
            lowest = prices[i];
    return lowest;
}

std::optional<LowestPriceText> lowestPriceText(const QList<model::Price>& prices) {
    const std::optional<model::Price> lowest = lowestPrice(prices);
    if (!lowest)
        return std::nullopt;
    LowestPriceText out;
    // Has to stay the same test as in effectivePrice, or the text could name another amount than
    // the one that won.
    out.discounted = lowest->discountPrice.value_or(0.0) > 0;
    const QString amount = out.discounted
                               ? lowest->formattedDiscountPrice.value_or(QStringLiteral("0.0"))
                               : lowest->formattedPrice.value_or(QStringLiteral("0.0"));
    QString text = QStringLiteral("From ") + amount;
    const QString& variable = lowest->variablePrice;
    if (!variable.isEmpty() && variable != QLatin1String("0"))
        text += QStringLiteral(" per ") + variable + QLatin1Char(' ') +
                lowest->size.value_or(QString());
    // Decoding comes last so that entities in the amount and in the size are handled in one pass.
    out.text = model::decodeHtmlEntities(text);
    return out;
}

} // namespace home
