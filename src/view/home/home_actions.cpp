/*
 * Holds what the tile grid and the compact list share, so that both look up, tap and search items
 * in one way. homeItemAt turns a cell index into an item by the same home::gridContent rule the
 * grids use to count their cells. The callers pass that item to tapHomeItem, which either adds it
 * at once or selects it in the catalogue and opens its details. makeProductSearchBar feeds typed
 * text to the search provider, whose state decides which list homeItemAt reads.
 */
#include "view/home/home_actions.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/home/home_rules.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/home/my_search_bar.h"
#include "view/product/product_helper.h"

namespace view {

const model::ItemModel* homeItemAt(const HomeDeps& deps, int index) {
    const CatItemProvider& catalogue = *deps.catalogue;
    const SearchProvider& search = *deps.search;
    const home::GridContent content = home::gridContent(
        static_cast<int>(catalogue.itemsList().size()), catalogue.isItemListEmpty(),
        search.isSearching(), static_cast<int>(search.searchedCount()));
    if (content.placeholders)
        return nullptr;
    // While results are shown, the index counts into them, not into the category's items.
    if (content.searchResults)
        return search.searchedItemAt(index);
    const QList<model::ItemModel>& list = catalogue.itemsList();
    // Points into the list itself, so the result must not be kept past a change of the list.
    return index >= 0 && index < list.size() ? &list[index] : nullptr;
}

void tapHomeItem(const HomeDeps& deps, QWidget* context, QWidget* homeContext,
                 const model::ItemModel& item, bool phone) {
    const bool searching = deps.search->isSearching();
    if (deps.appSettings->isMaxHomeMode()) {
        if (deps.order->isAddToCartBlocked())
            return;
        // Stays empty outside a search; a search result hands over its own category, which may
        // differ from the selected one.
        std::optional<QString> searchCategory;
        if (searching)
            searchCategory = item.catId;
        deps.order->maxHomeModeCombinedAddToCart(item, searchCategory, phone);
        return;
    }
    // On the phone the page takes the focus away on any pointer-down.
    if (!phone)
        ui::hideKeyboard(context);
    if (deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    ProductHelper::prepareForNewItem(*deps.order, *deps.catalogue);
    const QString catId =
        home::detailsCategoryId(searching, item.catId, deps.catalogue->selectedCategoryId());
    deps.catalogue->selectItem(catId, item.itemId);
    ProductDetailsDeps details{deps.order, deps.catalogue, deps.feedback,
                               homeContext ? homeContext : context};
    ProductHelper::openProductDetails(details, phone ? deps.pushPage : ProductHelper::PagePusher{},
                                      deps.popPage);
}

MySearchBar* makeProductSearchBar(const HomeDeps& deps, QWidget* parent) {
    auto* bar = new MySearchBar({}, {}, parent);
    QObject::connect(bar->field(), &QLineEdit::textChanged, bar, [deps](const QString& text) {
        if (text.isEmpty())
            deps.search->stopSearching();
        else
            deps.search->searchItems(text, lowerCaseName(deps.order->orderCategory()));
    });
    QObject::connect(bar->clearButton(), &QToolButton::clicked, bar, [deps, bar] {
        if (deps.feedback)
            deps.feedback->playSound(feedback::Sound::Button);
        // Ended here as well as through textChanged: clearing a field that is already empty emits
        // no signal.
        deps.search->stopSearching();
        bar->field()->clear();
    });
    return bar;
}

} // namespace view
