#pragma once

#include "model/item_model.h"
#include "utils/enums.h"

#include <QList>
#include <QString>

#include <optional>

// The decisions of the restaurant home: what it loads when it opens, what its category strip,
// product grid and compact list show, what a tap on the order category selector does and which
// price the compact list names.
namespace home {

// ---- Start-up

// The loads the home starts when it is first shown; none is waited for.
struct StartupLoads {
    bool tables = false;
    bool customers = false;
    bool merchantInfo = false;
    bool paymentOptions = false;
    // The staged refresh of all local data (after a login whose initial sync did not succeed).
    bool refresh = false;
    bool printerStream = false;
    bool operator==(const StartupLoads&) const = default;
};
// fromLogin: opened by a successful login; loadInitialData: run the loads at all;
// initialSyncSucceeded: the initial data sync ended in success.
StartupLoads startupLoads(bool fromLogin, bool loadInitialData, bool initialSyncSucceeded);

// ---- Restoration banner

// Whether the pending-order questions are asked at a connectivity change: only when the link
// comes back after the view saw it gone.
bool bannerAsksPending(bool wasOffline, bool connectedNow);
// The banner after a connectivity change: shown, hidden, or left as it is (nullopt). pending and
// pendingPhone are read only when bannerAsksPending holds.
std::optional<bool> bannerAfterChange(bool wasOffline, bool connectedNow, bool pending,
                                      bool pendingPhone);

// ---- Category strip and compact category column

enum class CategoriesContent { Placeholders, EmptyText, Chips };
CategoriesContent categoriesContent(bool loading, int categoryCount);
inline constexpr int kCategoryPlaceholders = 5;

// ---- Product grid and compact item list

inline constexpr int kGridPlaceholders = 6;
// What the grid holds: placeholders until the category's items are fetched (also while a search
// runs), else the search results while searching, else the category's items.
struct GridContent {
    int cells = 0;
    bool placeholders = false;
    bool searchResults = false;
    bool operator==(const GridContent&) const = default;
};
GridContent gridContent(int itemsCount, bool isItemListEmpty, bool isSearching, int searchedCount);
// The compact list shows "No items" when it holds neither items nor search results.
bool compactListShowsNoItems(int itemsCount, int searchedCount);

// The category an item's details are asked under: a search result's own, else the selected one.
QString detailsCategoryId(bool isSearching, const QString& resultCatId,
                          const QString& selectedCatId);

// ---- Order category selector

inline const QString kCategoryLocked =
    QStringLiteral("You can't change order category when cart is not empty.");
// The choices in their fixed order.
QList<OrderCategory> orderCategoryChoices();
// Nobody sees the selector before the settings are loaded; waiters never do.
bool selectorVisible(bool settingsLoaded, const QString& userType);
bool selectorEnabled(bool editPhoneOrderSwitch, bool cartEmpty);

// What a tap on the selector does.
struct SelectorTap {
    bool sound = false;
    bool change = false;
    bool refusal = false;
    bool operator==(const SelectorTap&) const = default;
};
enum class RadioPart { Pill, Mark };
SelectorTap radioOptionTap(bool enabled, OrderCategory option, OrderCategory current,
                           RadioPart part);
// A tap on the drop-down: editable opens the list (a choice then changes with the sound); not
// editable refuses without a sound.
SelectorTap dropdownTap(bool editable);

// ---- Compact list prices

// The price with the smallest effective amount ("discount_price" when above 0, else "price"), the
// later one on a tie; none for an item without prices.
double effectivePrice(const model::Price& price);
std::optional<model::Price> lowestPrice(const QList<model::Price>& prices);
struct LowestPriceText {
    QString text;
    bool discounted = false;
    bool operator==(const LowestPriceText&) const = default;
};
// "From $5.00" (red when the lowest is discounted), "From $4.50 per 100 g" for a price sold by
// quantity; none without prices.
std::optional<LowestPriceText> lowestPriceText(const QList<model::Price>& prices);

} // namespace home
