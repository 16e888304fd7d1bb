#pragma once

#include "model/item_model.h"
#include "view/retail/retail_deps.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace retail {
class BarcodeEntryController;
}

namespace view {

class RetailCart;
class RetailCustomerPanel;
class RetailSearchBar;

// One row of the retail results list: picture, name and the price text of the entry's only
// price (struck regular and red discounted texts while it is on offer). A tap hands the entry on.
class SearchListItemCard : public QWidget {
    Q_OBJECT
public:
    SearchListItemCard(int index, model::ItemModel entry, QWidget* homeContext,
                       QWidget* parent = nullptr);
    const model::ItemModel& entry() const { return m_entry; }
    QStringList priceTexts() const;

signals:
    void tapped(const model::ItemModel& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_index;
    model::ItemModel m_entry;
    QPointer<QWidget> m_home;
    QList<QWidget*> m_priceLabels;
};

// The body of the retail home: the scan field, the cart lines and, while a text search has
// matches, the results list over them on the left; the customer column on the right.
class RetailHomeProducts : public QWidget {
    Q_OBJECT
public:
    RetailHomeProducts(RetailDeps deps, QWidget* homeContext, QWidget* parent = nullptr);

    RetailSearchBar* searchBar() const { return m_bar; }
    RetailCart* cart() const { return m_cart; }
    RetailCustomerPanel* customerPanel() const { return m_customers; }
    retail::BarcodeEntryController& controller() const { return *m_controller; }
    // Null while no list is shown.
    QWidget* resultsList() const;
    QList<SearchListItemCard*> resultRows() const;
    void applySizes(double screenWidth, double screenHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSearch();
    void placeResults();

    RetailDeps m_deps;
    QPointer<QWidget> m_home;
    retail::BarcodeEntryController* m_controller = nullptr;
    QWidget* m_left = nullptr;
    RetailSearchBar* m_bar = nullptr;
    RetailCart* m_cart = nullptr;
    RetailCustomerPanel* m_customers = nullptr;
    QScrollArea* m_results = nullptr;
    double m_screenWidth = 0;
};

} // namespace view
