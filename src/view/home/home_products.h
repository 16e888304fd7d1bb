#pragma once

#include "view/connectivity/connectivity_restoration_banner.h"
#include "view/home/home_deps.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace view {

class Categories;
class MySearchBar;
class NewHomeMaxWidget;
class TileGrid;

// The product area of the restaurant home: the search field, the category strip and the grid of
// the selected category's items or of the search results. A tap opens the product details, or in
// "Click to Add" mode adds the item at once.
class HomeProducts : public QWidget {
    Q_OBJECT
public:
    HomeProducts(QWidget* homeContext, const HomeDeps& deps, QWidget* parent = nullptr);

    MySearchBar* searchBar() const { return m_searchBar; }
    Categories* categories() const { return m_categories; }
    TileGrid* grid() const { return m_grid; }
    ConnectivityRestorationBanner* banner() const { return m_banner; }
    // The compact layout while it is switched on.
    NewHomeMaxWidget* compact() const { return m_compact; }
    bool showsRestorationBanner() const { return m_showRestorationBanner; }
    bool isPhone() const { return m_phone; }
    const HomeDeps& deps() const { return m_deps; }
    // The tap on a grid cell (what a tap on its tile runs).
    void tapCell(int index);

protected:
    HomeProducts(bool phone, QWidget* homeContext, const HomeDeps& deps, QWidget* parent);

private:
    void settingsChanged();
    void buildProductArea();
    void refreshGrid(bool force = false);
    QWidget* makeTile(int index);
    void handleConnectivityChange();

    bool m_phone;
    QPointer<QWidget> m_homeContext;
    HomeDeps m_deps;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_productArea = nullptr;
    NewHomeMaxWidget* m_compact = nullptr;
    MySearchBar* m_searchBar = nullptr;
    Categories* m_categories = nullptr;
    TileGrid* m_grid = nullptr;
    ConnectivityRestorationBanner* m_banner = nullptr;
    bool m_wasOffline = false;
    bool m_showRestorationBanner = false;
    // What the grid was last drawn from.
    struct GridKey {
        bool searching = false;
        quint64 searched = 0;
        qsizetype searchedCount = -1;
        qsizetype itemsCount = -1;
        bool itemListEmpty = false;
        int version = -1;
        bool operator==(const GridKey&) const = default;
    };
    GridKey m_gridKey;
    bool m_itemsLoading = false;
};

// The phone form: two columns of taller phone tiles, and the details as a page.
class HomeProductsMobile : public HomeProducts {
    Q_OBJECT
public:
    HomeProductsMobile(QWidget* homeContext, const HomeDeps& deps, QWidget* parent = nullptr);
};

} // namespace view
