#include "demo_walk_offline.h"

#include "demo_offline_seed.h"
#include "demo_walk_common.h"

#include "app/first_screen.h"
#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/drawer_pages/pending_carts_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"

#include <QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>

namespace demobackend {

namespace {

view::DrawerHost* drawerHost(app::Home* home) {
    if (auto* shell = qobject_cast<view::HomeShell*>(home->currentPage()))
        return shell->drawerHost();
    if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(home->currentPage()))
        return bar->drawerHost();
    return nullptr;
}

// Waits until the home shows the screen of that width class.
QCoro::Task<bool> homeAt(QPointer<app::Home> home, int width) {
    home->window()->resize(width, 800);
    const app::FirstScreen wanted =
        width < 650 ? app::FirstScreen::MobileHome : app::FirstScreen::Homepage;
    const std::function<bool()> taken = [home, wanted] {
        return home && home->currentScreen() == wanted && drawerHost(home);
    };
    if (co_await walkUntil(taken, 5000)) {
        co_await walkSettled(home->window(), QSize(width, 800));
        co_return true;
    }
    std::fprintf(stderr, "demo: the home did not take the %d px form\n", width);
    co_return false;
}

// Opens the drawer and taps the entry; the page it pushes, once it is on top.
template <class Page>
QCoro::Task<Page*> openFromDrawer(QPointer<app::Home> home, view::DrawerEntry entry) {
    view::DrawerHost* host = drawerHost(home);
    if (!host)
        co_return nullptr;
    host->open();
    co_await walkSettled(home->window());
    view::SidebarMenuItem* item = host->drawer() ? host->drawer()->item(entry) : nullptr;
    if (!item || !item->isEnabled()) {
        std::fprintf(stderr, "demo: the drawer has no usable entry for the page\n");
        co_return nullptr;
    }
    item->click();
    const std::function<bool()> pushed = [home] {
        return !home || qobject_cast<Page*>(home->root().navigator().currentPage());
    };
    co_await walkUntil(pushed, 3000);
    if (!home)
        co_return nullptr;
    if (auto* page = qobject_cast<Page*>(home->root().navigator().currentPage()))
        co_return page;
    std::fprintf(stderr, "demo: the drawer entry opened no page\n");
    co_return nullptr;
}

QCoro::Task<bool> walkAt(QPointer<app::Home> home, int width, QString form, QString folder) {
    if (!co_await homeAt(home, width))
        co_return false;
    app::Navigator& navigator = home->root().navigator();
    QWidget* window = home->window();
    const int depth = navigator.depth();

    auto* orders =
        co_await openFromDrawer<view::OfflineOrdersPage>(home, view::DrawerEntry::OfflineOrders);
    if (!orders)
        co_return false;
    co_await walkSettled(window);
    orders->filterChip(OfflineOrderSyncFilter::all)->click();
    const std::function<bool()> listed = [orders = QPointer(orders)] {
        return orders && orders->ordersModel()->rowCount() >= 2;
    };
    co_await walkUntil(listed, 3000);
    co_await walkSettled(window);
    if (orders->ordersModel()->rowCount() < 2) {
        std::fprintf(stderr, "demo: the offline orders page lists %d orders\n",
                     orders->ordersModel()->rowCount());
        co_return false;
    }
    if (!savePicture(window, folder, QStringLiteral("offline-orders-%1.png").arg(form)))
        co_return false;

    int refused = -1;
    for (int row = 0; row < orders->ordersModel()->rowCount() && refused < 0; ++row)
        if (orders->ordersModel()->orderAt(row).localOrderId == seededRefusedOrderId())
            refused = row;
    if (refused < 0) {
        std::fprintf(stderr, "demo: the refused order is not listed\n");
        co_return false;
    }
    orders->openDetails(refused);
    co_await walkSettled(window);
    if (!savePicture(window, folder, QStringLiteral("offline-order-details-%1.png").arg(form)))
        co_return false;
    while (navigator.depth() > depth)
        navigator.pop();
    co_await walkSettled(window);

    auto* carts =
        co_await openFromDrawer<view::PendingCartsPage>(home, view::DrawerEntry::PendingCarts);
    if (!carts)
        co_return false;
    const std::function<bool()> cartsListed = [carts = QPointer(carts)] {
        return carts && carts->cards().size() >= 2;
    };
    co_await walkUntil(cartsListed, 2000);
    if (carts->cards().size() < 2) {
        std::fprintf(stderr, "demo: the pending carts page lists %lld carts\n",
                     static_cast<long long>(carts->cards().size()));
        co_return false;
    }
    view::PendingCartCard* card = carts->cards().first();
    card->expandButton()->click();
    const std::function<bool()> expanded = [card = QPointer(card)] {
        return card && card->isExpanded() && !card->isLoadingLines();
    };
    co_await walkUntil(expanded, 3000);
    co_await walkSettled(window);
    if (!savePicture(window, folder, QStringLiteral("pending-carts-%1.png").arg(form)))
        co_return false;
    while (navigator.depth() > depth)
        navigator.pop();
    co_await walkSettled(window);
    co_return true;
}

QCoro::Task<bool> walk(QPointer<app::Home> home, const DemoMerchant* merchant, QString folder) {
    seedOfflineSamples(*merchant);
    std::printf("demo: seeded two offline orders, a split bill and two open carts\n");
    std::fflush(stdout);
    const bool desktop = co_await walkAt(home, 1280, QStringLiteral("desktop"), folder);
    const bool phone = desktop && co_await walkAt(home, 412, QStringLiteral("phone"), folder);
    const bool back = home && co_await homeAt(home, 1280);
    // The table settles the rest of its bill at the counter; a split left open would hold the
    // logout back.
    endSeededSplitBill();
    co_return desktop&& phone&& back;
}

} // namespace

void runOfflineWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                    std::function<void(bool)> done) {
    auto guarded = [](QPointer<app::Home> home, const DemoMerchant* merchant,
                      QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walk(home, merchant, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the offline walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(home, &merchant, outputFolder), home,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
