#pragma once

#include "providers/home/home_rules.h"
#include "view/home/home_deps.h"

#include <QWidget>

class QLabel;
class QListWidget;

namespace view {

class HomeProducts;
class OrderCategoryWidget;

// Starts the loads that the two flags ask for (home::startupLoads), none of them awaited; the
// phone layout runs the same ones. Returns what it started.
home::StartupLoads runHomeStartupLoads(bool fromLogin, bool loadInitialData, const HomeDeps& deps);

// The cart's lines and total, read only, until the cart panel takes this place.
class CartLinesPanel : public QWidget {
    Q_OBJECT
public:
    CartLinesPanel(OrderProvider& order, QWidget* parent = nullptr);
    QListWidget* lines() const { return m_lines; }
    QLabel* total() const { return m_total; }

private:
    void refresh();

    OrderProvider& m_order;
    QListWidget* m_lines = nullptr;
    QLabel* m_total = nullptr;
};

// The restaurant home on desktop and tablet windows: the top bar with the order category
// selector over the product area and the cart side by side. When first shown it starts the
// loads its two flags ask for (startupLoads), none of them awaited.
class Homepage : public QWidget {
    Q_OBJECT
public:
    Homepage(bool fromLogin, bool loadInitialData, const HomeDeps& deps, QWidget* parent = nullptr);

    bool fromLogin() const { return m_fromLogin; }
    bool loadInitialData() const { return m_loadInitialData; }
    // What the start-up started.
    const home::StartupLoads& startedLoads() const { return m_started; }
    HomeProducts* products() const { return m_products; }
    OrderCategoryWidget* orderCategoryWidget() const { return m_selector; }
    QWidget* cartPanel() const { return m_cart; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_fromLogin;
    bool m_loadInitialData;
    HomeDeps m_deps;
    home::StartupLoads m_started;
    HomeProducts* m_products = nullptr;
    OrderCategoryWidget* m_selector = nullptr;
    QWidget* m_cart = nullptr;
};

} // namespace view
