#pragma once

#include "model/order_data_model.h"
#include "model/orders_model.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/drawer_pages/drawer_pages_deps.h"

#include <QWidget>

#include <QCoroTask>

class QScrollArea;
class QTabBar;
class QTimer;
class QVBoxLayout;
class QToolButton;

namespace view {

class OrderCard;

// The status action's dependencies as the drawer's pages have them.
OrderActionDeps orderActionDeps(const DrawerPagesDeps& deps, QWidget* dialogParent);

// The day's orders in two tabs (online, till), with the day's total, the tab's count and sales,
// and one card per order. It shows what AllOrdersProvider holds, redraws when it changes, and
// reloads the list every 20 s while open. Below 650 px the drawer opens AllOrdersPageMobile.
class AllOrdersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReloadMs = 20000;

    explicit AllOrdersPage(DrawerPagesDeps deps, QWidget* parent = nullptr);

    bool isMobile() const { return m_mobile; }
    QTabBar* tabs() const { return m_tabs; }
    QToolButton* refreshButton() const { return m_refresh; }
    QTimer* reloadTimer() const { return m_timer; }
    const QList<OrderCard*>& cards() const { return m_cards; }
    QWidget* content() const { return m_content; }

    QCoro::Task<void> openOrderDetails(QString orderId);
    QCoro::Task<void> runAction(QString key, model::OrdersModel order);

protected:
    AllOrdersPage(DrawerPagesDeps deps, bool mobile, QWidget* parent);

private:
    void build();
    void redraw();

    DrawerPagesDeps m_deps;
    bool m_mobile = false;
    QTabBar* m_tabs = nullptr;
    QToolButton* m_refresh = nullptr;
    QTimer* m_timer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QList<OrderCard*> m_cards;
};

class AllOrdersPageMobile : public AllOrdersPage {
    Q_OBJECT
public:
    explicit AllOrdersPageMobile(DrawerPagesDeps deps, QWidget* parent = nullptr);
};

// Starts the day's list load without waiting for it; its failures end in the log.
void startAllOrdersLoad(AllOrdersProvider* orders, feedback::UserFeedback* context);

} // namespace view
