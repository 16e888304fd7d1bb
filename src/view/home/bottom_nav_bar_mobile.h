#pragma once

#include "view/home/sidebar_drawer.h"

#include <QWidget>

class BottomBarProvider;
class OrderProvider;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace view {

// The signed-in home of a desktop or tablet window: a top bar whose menu button opens the side
// drawer, over the home screen (an empty page where none is given).
class HomeShell : public QWidget {
    Q_OBJECT
public:
    // The shell keeps the drawer (made from `context`, whose closeDrawer it fills in).
    explicit HomeShell(DrawerContext context, QWidget* content = nullptr,
                       QWidget* parent = nullptr);
    QToolButton* menuButton() const { return m_menu; }
    SidebarDrawer* drawer() const { return m_host->drawer(); }
    DrawerHost* drawerHost() const { return m_host; }
    void openDrawer() { m_host->open(); }

private:
    QToolButton* m_menu = nullptr;
    DrawerHost* m_host = nullptr;
};

// The root screen of a signed-in user in a phone-size window: a top bar with the drawer's menu
// button, the current tab's page and the bottom bar with "Home" and "Cart" (with the number of
// cart lines as a badge). The tab shown is always BottomBarProvider's.
class BottomNavBarMobile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool fromLogin = false;
        bool loadData = false;
        bool isFromProced = false;
        int index = 0;
    };

    // homePage fills the "Home" tab (an empty page where none is given).
    BottomNavBarMobile(DrawerContext context, BottomBarProvider* bottomBar, OrderProvider* order,
                       Options options, QWidget* homePage = nullptr, QWidget* parent = nullptr);

    QToolButton* menuButton() const { return m_menu; }
    SidebarDrawer* drawer() const { return m_host->drawer(); }
    DrawerHost* drawerHost() const { return m_host; }
    void openDrawer() { m_host->open(); }
    QToolButton* homeTab() const { return m_homeTab; }
    QToolButton* cartTab() const { return m_cartTab; }
    // The badge on the cart tab; hidden while the cart is empty.
    QLabel* cartBadge() const { return m_badge; }
    int shownTab() const;
    // The "Cart" tab's page (CartMobile); the bar owns it.
    void setCartPage(QWidget* page);
    QWidget* cartPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCurrentTab();
    void updateBadge();

    BottomBarProvider* m_bottomBar;
    OrderProvider* m_order;
    Options m_options;
    QToolButton* m_menu = nullptr;
    DrawerHost* m_host = nullptr;
    QStackedWidget* m_pages = nullptr;
    QToolButton* m_homeTab = nullptr;
    QToolButton* m_cartTab = nullptr;
    QLabel* m_badge = nullptr;
};

} // namespace view
