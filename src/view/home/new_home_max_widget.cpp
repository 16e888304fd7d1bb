/*
 * Builds the compact home: a search field on top, a narrow scrolled column of category buttons on
 * the left and a one-column list of items beside it. Column and list do not call each other; they
 * meet in the shared catalogue and search. A category button ends the search and has the catalogue
 * fetch that category, and the list redraws when either provider announces a change. The column
 * also loads the categories when the order category changes and selects the first one when none is
 * selected. A tap on a row goes through homeItemAt to tapHomeItem, as in the tile grid.
 */
#include "view/home/new_home_max_widget.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/home/home_rules.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/home/home_actions.h"
#include "view/home/home_style.h"
#include "view/home/my_search_bar.h"
#include "view/home/tile_grid.h"
#include "view/product/product_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

namespace {
constexpr int kRowHeight = 56;
} // namespace

MaxProductCard::MaxProductCard(const QString& name, const QList<model::Price>& prices,
                               bool showPrice, bool showName, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(2);
    if (showName) {
        m_name = new QLabel(model::decodeHtmlEntities(name), this);
        m_name->setWordWrap(true);
        m_name->setMaximumHeight(40);
        m_name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; background: "
                                             "transparent;"));
        column->addWidget(m_name);
    }
    if (showPrice) {
        m_price = new QLabel(this);
        // Without a lowest price the label stays empty but keeps its place in the card. A
        // discounted price turns red, others grey.
        if (const auto text = home::lowestPriceText(prices)) {
            m_price->setText(text->text);
            m_price->setStyleSheet(
                QStringLiteral("font-size: 12px; background: transparent; "
                               "color: %1;")
                    .arg(text->discounted ? QStringLiteral("red") : QStringLiteral("grey")));
        }
        column->addWidget(m_price);
    }
}

void MaxProductCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press dragged off the card and released outside counts as no tap.
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// The label and the stretch are put in first; redraw inserts its rows from index 0 onward, above
// them. The load is asked for before the first draw, which reads whether a load is running.
MaxCategoriesWidget::MaxCategoriesWidget(const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(deps) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(4, 0, 4, 0);
    m_column->setSpacing(4);
    m_empty = new QLabel(QStringLiteral("Empty data"), this);
    m_empty->hide();
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    connect(m_deps.catalogue, &CatItemProvider::changed, this, &MaxCategoriesWidget::redraw);
    connect(m_deps.order, &OrderProvider::changed, this, &MaxCategoriesWidget::redraw);
    loadCategories();
    redraw();
}

// Asks the catalogue for the categories of the order category in force; the same type again
// returns early. The type is stored before the request, so an announcement made during the call
// does not start it a second time.
void MaxCategoriesWidget::loadCategories() {
    const QString type = lowerCaseName(m_deps.order->orderCategory());
    if (type == m_loadedOrderCatType)
        return;
    m_loadedOrderCatType = type;
    m_deps.catalogue->getCategories(false, false, type, false, true);
}

void MaxCategoriesWidget::redraw() {
    const CatItemProvider& catalogue = *m_deps.catalogue;
    const QString type = lowerCaseName(m_deps.order->orderCategory());
    const qsizetype count = catalogue.categoryList().size();
    const bool loading = catalogue.isLoadingCategories();
    // True when the last pass saw a load and this one does not. With 8 categories reloaded as 8,
    // type and count are equal, and this flag alone brings changed names into the column.
    const bool loadEnded = m_drawnLoading && !loading;
    // Only the order category, the number of categories or the end of a load redraw the column.
    if (type == m_drawnType && count == m_drawnCount && !loadEnded) {
        // The start of a load is noted even when nothing is redrawn, or its end would go
        // unnoticed. The selection may have moved, so the colours are set again.
        m_drawnLoading = loading;
        restyle();
        return;
    }
    m_drawnType = type;
    m_drawnCount = count;
    m_drawnLoading = loading;
    // m_rows holds some of the same widgets as m_drawn, so both lists are emptied together;
    // restyle would otherwise touch deleted buttons.
    qDeleteAll(m_drawn);
    m_drawn.clear();
    m_rows.clear();
    const home::CategoriesContent content =
        home::categoriesContent(loading, static_cast<int>(count));
    m_empty->setVisible(content == home::CategoriesContent::EmptyText);
    int at = 0;
    if (content == home::CategoriesContent::Placeholders) {
        for (int i = 0; i < home::kCategoryPlaceholders; ++i) {
            auto* box = new QWidget(this);
            box->setFixedHeight(45);
            box->setAttribute(Qt::WA_StyledBackground);
            box->setStyleSheet(QStringLiteral("background: #E0E0E0; border-radius: 4px;"));
            m_column->insertWidget(at++, box);
            m_drawn.append(box);
        }
    } else if (content == home::CategoriesContent::Chips) {
        const QList<model::CategoryModel> list = catalogue.categoryList();
        for (int i = 0; i < list.size(); ++i) {
            auto* row = new QPushButton(homestyle::buttonText(list[i].categoryName), this);
            row->setFixedHeight(45);
            row->setCursor(Qt::PointingHandCursor);
            const QString catId = list[i].catId;
            connect(row, &QPushButton::clicked, this, [this, i, catId] {
                // The search ends; the typed text stays in the field.
                m_deps.search->stopSearching();
                ui::hideKeyboard(this);
                if (m_deps.feedback)
                    m_deps.feedback->playSound(feedback::Sound::Button);
                m_deps.catalogue->selectCategoryAndFetchItems(i, catId);
            });
            m_column->insertWidget(at++, row);
            m_drawn.append(row);
            m_rows.append(row);
        }
    }
    restyle();
    // Put off to the event loop because both calls may make the catalogue announce a change, which
    // would enter redraw again while it runs. A changed order category gets its list loaded, and
    // the first category is picked if none is selected.
    QTimer::singleShot(0, this, [this] {
        if (lowerCaseName(m_deps.order->orderCategory()) != m_loadedOrderCatType)
            loadCategories();
        const CatItemProvider& c = *m_deps.catalogue;
        if (c.selectedCategoryId().isEmpty() && !c.categoryList().isEmpty())
            m_deps.catalogue->selectCategoryAndFetchItems(0, c.categoryList().first().catId);
    });
}

// Row i stands for category i, as redraw appends them in list order, so the selected index can be
// compared directly. With placeholders or the empty text there are no rows and nothing is styled.
void MaxCategoriesWidget::restyle() {
    const int selected = m_deps.catalogue->selectedCategoryIndex();
    const QString orange = homestyle::css(constants::ConstantColors::primaryOrange);
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool on = i == selected;
        m_rows[i]->setProperty("selected", on);
        m_rows[i]->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                "border: none; text-align: left; padding: 0 8px; font-size: "
                                "15px; }")
                     .arg(orange)
               : QStringLiteral("QPushButton { background: rgba(255,87,34,51); color: black; "
                                "border: 1px solid #333; text-align: left; padding: 0 8px; "
                                "font-size: 15px; }"));
    }
}

MaxHomeProductsList::MaxHomeProductsList(QWidget* homeContext, const HomeDeps& deps,
                                         QWidget* parent)
    : QWidget(parent)
    , m_homeContext(homeContext)
    , m_deps(deps) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_noItems = new QLabel(QStringLiteral("No items"), this);
    m_noItems->setAlignment(Qt::AlignCenter);
    m_noItems->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    column->addWidget(m_noItems);
    m_list = new TileGrid(1, kRowHeight, 0, 0, this);
    column->addWidget(m_list, 1);
    connect(m_deps.catalogue, &CatItemProvider::changed, this, &MaxHomeProductsList::redraw);
    connect(m_deps.search, &SearchProvider::changed, this, &MaxHomeProductsList::redraw);
    connect(m_deps.appSettings, &AppSettingsProvider::changed, this, &MaxHomeProductsList::redraw);
    redraw();
}

void MaxHomeProductsList::redraw() {
    const CatItemProvider& catalogue = *m_deps.catalogue;
    const SearchProvider& search = *m_deps.search;
    const int items = static_cast<int>(catalogue.itemsList().size());
    const int searched = static_cast<int>(search.searchedCount());
    const bool none = home::compactListShowsNoItems(items, searched);
    m_noItems->setVisible(none);
    m_list->setVisible(!none);
    const home::GridContent content =
        home::gridContent(items, catalogue.isItemListEmpty(), search.isSearching(), searched);
    // With the label in view the list gets no cells, whatever gridContent would have given. The
    // count it is compared with below is still that of the old rows: 20 rows drawn again as 20
    // keep their scroll position, 20 becoming 12 do not.
    const int cells = none ? 0 : content.cells;
    // Rows are drawn again on every announcement (the highlighted row follows the add); the list
    // stays where it was scrolled to while it holds as many rows.
    m_list->reset(
        cells, [this](int index) { return makeRow(index); }, cells == m_list->count());
}

QWidget* MaxHomeProductsList::makeRow(int index) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("maxRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    const model::ItemModel* found = homeItemAt(m_deps, index);
    // A placeholder row has no cards inside, so a tap on it adds and opens nothing.
    if (!found) {
        row->setStyleSheet(QStringLiteral("#maxRow { background: #EEEEEE; border: 1px solid "
                                          "white; }"));
        return row;
    }
    const model::ItemModel& item = *found;
    const CatItemProvider& catalogue = *m_deps.catalogue;
    // The catalogue names the highlighted item by id, so an item keeps its colour when its place
    // in the list changes.
    const bool highlighted = item.itemId == catalogue.selectedItemIdForColor();
    row->setProperty("highlighted", highlighted);
    row->setStyleSheet(QStringLiteral("#maxRow { background: %1; border: 1px solid #E0E0E0; }")
                           .arg(highlighted
                                    ? homestyle::css(constants::ConstantColors::primaryOrange)
                                    : QStringLiteral("white")));
    auto* halves = new QHBoxLayout(row);
    halves->setContentsMargins(0, 0, 0, 0);
    auto tap = [this, index] { tapRow(index); };
    // Two cards of equal stretch, one with the name and one with the price, share one tap handler,
    // so both halves act the same.
    halves->addWidget(new MaxProductCard(item.itemName, item.prices, false, true, tap, row), 1);
    halves->addWidget(new MaxProductCard(item.itemName, item.prices, true, false, tap, row), 1);
    return row;
}

void MaxHomeProductsList::tapRow(int index) {
    // The copy keeps the item valid if the tap changes the list it came from. Whether the details
    // open as a page is asked of the window at the tap, not taken from the phone flag the layout
    // was built with.
    if (const model::ItemModel* item = homeItemAt(m_deps, index))
        tapHomeItem(m_deps, this, m_homeContext, model::ItemModel(*item),
                    ui::Responsive::isMobile(this));
}

NewHomeMaxWidget::NewHomeMaxWidget(QWidget* homeContext, const HomeDeps& deps, bool phone,
                                   QWidget* parent)
    : QWidget(parent)
    , m_deps(deps) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(phone ? 10 : 16, 12, phone ? 10 : 16, 0);
    column->setSpacing(0);
    m_searchBar = makeProductSearchBar(m_deps, this);
    column->addWidget(m_searchBar);
    column->addSpacing(20);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categories = new MaxCategoriesWidget(m_deps);
    scroller->setWidget(m_categories);
    // HomeProducts creates this widget without a parent, so the home context is asked for the
    // screen width; the widget itself serves when there is none.
    const double width = ui::screenWidth(homeContext ? homeContext : this);
    // The width is set once, here: a screen of 1280 gives 128, one of 800 would give 80 and is
    // raised to 90, and a phone of 400 gets 120.
    scroller->setFixedWidth(std::max(90, static_cast<int>(width * (phone ? 0.30 : 0.10))));
    row->addWidget(scroller);
    auto* divider = new QWidget(this);
    divider->setFixedWidth(2);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: red;"));
    row->addWidget(divider);
    m_products = new MaxHomeProductsList(homeContext, m_deps, this);
    row->addWidget(m_products, 1);
    column->addLayout(row, 1);
}

} // namespace view

#include "moc_new_home_max_widget.cpp"
