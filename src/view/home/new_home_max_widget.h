#pragma once

#include "model/item_model.h"
#include "view/home/home_deps.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace view {

class MySearchBar;
class TileGrid;

// One half of a compact item row: the name, or the lowest price ("From ...", red when it is
// discounted). The whole card runs the tap action.
class MaxProductCard : public QWidget {
    Q_OBJECT
public:
    MaxProductCard(const QString& name, const QList<model::Price>& prices, bool showPrice,
                   bool showName, std::function<void()> onTap, QWidget* parent = nullptr);
    QLabel* nameLabel() const { return m_name; }
    QLabel* priceLabel() const { return m_price; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QLabel* m_name = nullptr;
    QLabel* m_price = nullptr;
};

// The compact layout's category column: one row per category, the selected one filled orange.
class MaxCategoriesWidget : public QWidget {
    Q_OBJECT
public:
    explicit MaxCategoriesWidget(const HomeDeps& deps, QWidget* parent = nullptr);
    const QList<QPushButton*>& rows() const { return m_rows; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    void loadCategories();
    void redraw();
    void restyle();

    HomeDeps m_deps;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_empty = nullptr;
    QList<QWidget*> m_drawn;
    QList<QPushButton*> m_rows;
    QString m_loadedOrderCatType;
    QString m_drawnType;
    qsizetype m_drawnCount = -1;
    bool m_drawnLoading = false;
};

// The compact layout's item list: name and lowest price per row, the row of an item whose
// one-tap add runs filled orange.
class MaxHomeProductsList : public QWidget {
    Q_OBJECT
public:
    MaxHomeProductsList(QWidget* homeContext, const HomeDeps& deps, QWidget* parent = nullptr);
    TileGrid* list() const { return m_list; }
    QLabel* noItemsLabel() const { return m_noItems; }
    void tapRow(int index);

private:
    void redraw();
    QWidget* makeRow(int index);

    QPointer<QWidget> m_homeContext;
    HomeDeps m_deps;
    TileGrid* m_list = nullptr;
    QLabel* m_noItems = nullptr;
};

// The compact home: the search field over the category column and the item list.
class NewHomeMaxWidget : public QWidget {
    Q_OBJECT
public:
    NewHomeMaxWidget(QWidget* homeContext, const HomeDeps& deps, bool phone,
                     QWidget* parent = nullptr);
    MySearchBar* searchBar() const { return m_searchBar; }
    MaxCategoriesWidget* categories() const { return m_categories; }
    MaxHomeProductsList* products() const { return m_products; }

private:
    HomeDeps m_deps;
    MySearchBar* m_searchBar = nullptr;
    MaxCategoriesWidget* m_categories = nullptr;
    MaxHomeProductsList* m_products = nullptr;
};

} // namespace view
