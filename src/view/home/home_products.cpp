/*
 * Builds the product area of the home and swaps it with a loading page or the compact layout, all
 * pages of one stacked layout. settingsChanged picks the page, at construction and when the
 * settings change. The product area is built once, when first needed, and kept. Signals of the
 * catalogue and the search lead to refreshGrid, which compares a key of what the grid shows and,
 * if needed, has the tiles made again through makeTile. Connectivity changes take a separate path
 * to the restoration banner, whose state is kept here so that it is known before the banner
 * exists.
 */
#include "view/home/home_products.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/home/home_rules.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/loading_view.h"
#include "ui/paint_mark.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/home/categories.h"
#include "view/home/home_actions.h"
#include "view/home/my_search_bar.h"
#include "view/home/new_home_max_widget.h"
#include "view/home/tile_grid.h"
#include "view/product/product_card.h"
#include "view/product/product_helper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcHomeProducts, "pos.home.products")

QWidget* gridPlaceholder() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("gridPlaceholder"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#gridPlaceholder { background: #E8E8E8; border-radius: 9px; }"));
    return box;
}

// Runs the given check, or the fallback when none is set. A check that throws a standard exception
// counts as nothing pending, so a failed read does not stop the connectivity handler.
bool askPending(const std::function<bool()>& given, bool (*fallback)()) {
    try {
        return given ? given() : fallback();
    } catch (const std::exception& error) {
        qCWarning(lcHomeProducts) << "pending orders could not be read:" << error.what();
        return false;
    }
}
} // namespace

HomeProducts::HomeProducts(QWidget* homeContext, const HomeDeps& deps, QWidget* parent)
    : HomeProducts(false, homeContext, deps, parent) {}

HomeProducts::HomeProducts(bool phone, QWidget* homeContext, const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_phone(phone)
    , m_homeContext(homeContext)
    , m_deps(deps) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_stack = new QStackedLayout(this);
    m_loading = new QWidget;
    auto* centre = new QGridLayout(m_loading);
    centre->addWidget(ui::loading(this, 60.0, 60.0), 0, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    connect(m_deps.appSettings, &AppSettingsProvider::changed, this,
            &HomeProducts::settingsChanged);
    settingsChanged();

    // After the first frame: follow the connection from the state it has then.
    QTimer::singleShot(0, this, [this] {
        if (!m_deps.connectivity)
            return;
        // The starting state is taken before the signal is connected, so the first change is
        // compared with a real state rather than the default false.
        m_wasOffline = !m_deps.connectivity->isConnected();
        connect(m_deps.connectivity, &ConnectivityProvider::changed, this,
                &HomeProducts::handleConnectivityChange);
    });
}

void HomeProducts::settingsChanged() {
    if (!m_deps.appSettings->isLoaded()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (m_deps.appSettings->isOnMaxHomePage()) {
        // The compact layout comes with its own, empty search field each time it is switched on.
        if (!m_compact) {
            m_compact = new NewHomeMaxWidget(this, m_deps, m_phone);
            m_stack->addWidget(m_compact);
        }
        m_stack->setCurrentWidget(m_compact);
        return;
    }
    // Read before the compact layout goes: removing it puts the product area in view.
    const bool inView = m_productArea && m_stack->currentWidget() == m_productArea;
    // The compact list listens to the same settings signal that may be running this method, so its
    // deletion waits for the event loop. The null pointer makes the next switch build a new one.
    if (m_compact) {
        m_stack->removeWidget(m_compact);
        m_compact->deleteLater();
        m_compact = nullptr;
    }
    if (!m_productArea)
        buildProductArea();
    m_stack->setCurrentWidget(m_productArea);
    // The tiles follow the settings themselves: a grid already in view is drawn again only when
    // what it shows changed.
    refreshGrid(!inView);
}

void HomeProducts::buildProductArea() {
    m_productArea = new QWidget;
    auto* column = new QVBoxLayout(m_productArea);
    column->setContentsMargins(m_phone ? 10 : 16, 12, m_phone ? 10 : 16, 0);
    column->setSpacing(0);
    m_banner = new ConnectivityRestorationBanner(m_deps.openPhoneOrders, m_productArea);
    // The banner may be built after a connectivity change has already been handled; the stored
    // flag hands it that result.
    m_banner->setPresent(m_showRestorationBanner);
    column->addWidget(m_banner);
    column->addSpacing(m_phone ? 6 : 10);
    m_searchBar = makeProductSearchBar(m_deps, m_productArea);
    column->addWidget(m_searchBar);
    column->addSpacing(m_phone ? 10 : 20);
    m_categories = new Categories(m_deps, m_productArea);
    column->addWidget(m_categories);
    column->addSpacing(10);
    m_grid = m_phone ? new TileGrid(2, 300, 25, 15, m_productArea)
                     : new TileGrid(3, 310, 28, 28, m_productArea);
    column->addWidget(m_grid, 1);
    m_stack->addWidget(m_productArea);

    // Connected here, not in the constructor, since there is no grid to refresh before this point.
    connect(m_deps.catalogue, &CatItemProvider::changed, this, [this] { refreshGrid(); });
    connect(m_deps.search, &SearchProvider::changed, this, [this] { refreshGrid(); });
}

// Redraws only when what the grid shows may have changed, not on every announcement of the
// catalogue (opening an item's details announces too).
void HomeProducts::refreshGrid(bool force) {
    if (!m_grid)
        return;
    const CatItemProvider& catalogue = *m_deps.catalogue;
    const SearchProvider& search = *m_deps.search;
    GridKey key;
    key.searching = search.isSearching();
    key.searched = search.resultsVersion();
    key.searchedCount = search.searchedCount();
    key.itemsCount = catalogue.itemsList().size();
    key.itemListEmpty = catalogue.isItemListEmpty();
    key.version = catalogue.itemsListVersion();
    // True for the one call that sees loading go from true to false. It brings a redraw even when
    // the key is equal, for example 12 items before and after a reload with the version unchanged.
    const bool loadingEnded = m_itemsLoading && !catalogue.isLoadingItems();
    // Stored ahead of the early return, or a load that starts without changing the key would be
    // missed and its end not noticed.
    m_itemsLoading = catalogue.isLoadingItems();
    if (!force && key == m_gridKey && !loadingEnded)
        return;
    m_gridKey = key;
    const home::GridContent content =
        home::gridContent(static_cast<int>(key.itemsCount), key.itemListEmpty, key.searching,
                          static_cast<int>(key.searchedCount));
    m_grid->reset(content.cells, [this](int index) { return makeTile(index); });
}

QWidget* HomeProducts::makeTile(int index) {
    const model::ItemModel* found = homeItemAt(m_deps, index);
    if (!found)
        return gridPlaceholder();
    const model::ItemModel& item = *found;
    ProductTileDeps tileDeps;
    tileDeps.order = m_deps.order;
    tileDeps.catalogue = m_deps.catalogue;
    tileDeps.appSettings = m_deps.appSettings;
    tileDeps.placement = m_deps.placement;
    // The tile's tap keeps the index, not the item: tapCell looks the item up again at the tap, so
    // no pointer into a list that has since changed is followed.
    auto onTap = [this, index] { tapCell(index); };
    const QString photo = item.photoUrl.value_or(QString());
    QWidget* tile = nullptr;
    if (m_phone)
        tile = new ProductCardMobile(photo, item.itemName, item.prices, onTap, item, m_homeContext,
                                     tileDeps);
    else
        tile = new ProductCard(photo, item.itemName, item.prices, item, onTap, m_homeContext,
                               tileDeps);
    // The start-up bench's end: the home has painted with the menu in its grid.
    ui::markFirstPaint(tile, "home");
    return tile;
}

void HomeProducts::tapCell(int index) {
    // Copied: the tap may change the lists the item came from.
    if (const model::ItemModel* item = homeItemAt(m_deps, index))
        tapHomeItem(m_deps, this, m_homeContext, model::ItemModel(*item), m_phone);
}

void HomeProducts::handleConnectivityChange() {
    const bool now = m_deps.connectivity->isConnected();
    bool pending = false;
    bool pendingPhone = false;
    // The pending checks may read the local database, so they run just for the changes whose
    // banner depends on them; otherwise both stay false.
    if (home::bannerAsksPending(m_wasOffline, now)) {
        pending = askPending(m_deps.hasPendingOrders, &LocalDatabase::hasPendingOrders);
        pendingPhone =
            askPending(m_deps.hasPendingPhoneOrders, &LocalDatabase::hasPendingPhoneOrders);
    }
    const std::optional<bool> show =
        home::bannerAfterChange(m_wasOffline, now, pending, pendingPhone);
    // No value means the banner stays as it is. The flag is stored even without a banner, for
    // buildProductArea to read.
    if (show) {
        m_showRestorationBanner = *show;
        if (m_banner)
            m_banner->setPresent(*show);
    }
    // Updated last, since both rules above need the earlier state. Going from offline to online
    // calls them with true and true, and leaves false here for the next change.
    m_wasOffline = !now;
}

HomeProductsMobile::HomeProductsMobile(QWidget* homeContext, const HomeDeps& deps, QWidget* parent)
    : HomeProducts(true, homeContext, deps, parent) {}

} // namespace view

#include "moc_home_products.cpp"
