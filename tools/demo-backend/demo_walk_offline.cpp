/*
 * Seeds offline orders, a split bill and open carts, then pictures the pages that list them, first
 * at desktop and then at phone width. One coroutine makes a single pass at a given width, and an
 * outer one seeds before the passes and tidies up after them. Each pass notes the navigator's
 * depth at the start and pops back to it, so the next page or width begins from the home again.
 */
#include "demo_walk_offline.h"

#include "demo_offline_seed.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"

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

// One pass at the given width; `form` goes only into the file names, as in
// "offline-orders-phone.png". The first thing that is missing ends the pass with false, without
// popping the pages it opened.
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
    // Two is the number of offline orders seeded before the passes. The wait's own result is
    // ignored, as the count is checked again below, where a shortfall can be printed.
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
    // Stops at the first match. The row stays -1 when the refused order is not listed, and that
    // ends the pass before openDetails() could be given a row that does not exist.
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
    // Popping to the noted depth works however many pages were opened on top of the home.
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
    // The lines load after the click, so an expanded card is not enough: the picture waits until
    // the loading is over too.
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

QCoro::Task<bool> walkOffline(QPointer<app::Home> home, const DemoMerchant* merchant, QString folder) {
    seedOfflineSamples(*merchant);
    std::printf("demo: seeded two offline orders, a split bill and two open carts\n");
    std::fflush(stdout);
    const bool desktop = co_await walkAt(home, 1280, QStringLiteral("desktop"), folder);
    // The phone pass is skipped once the desktop pass has failed, but the return to desktop width
    // and the end of the split bill below are still carried out.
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
    // The merchant travels as a pointer into the coroutine, so it is not copied and has to exist
    // when the samples are seeded.
    runGuardedWalk(walkOffline(home, &merchant, outputFolder), home, "offline", std::move(done));
}

} // namespace demobackend
