/*
 * Brings the home to a width and opens pages through its side drawer. The drawer's host is looked
 * up from the page the home shows at that moment, as another width brings another page. Success of
 * a tap is judged by the navigator's depth, so the caller has to read that depth before tapping.
 */
#include "demo_walk_drawer.h"

#include "app/first_screen.h"
#include "view/home/bottom_nav_bar_mobile.h"

namespace demobackend {

view::DrawerHost* drawerHost(app::Home* home) {
    if (!home)
        return nullptr;
    if (auto* shell = qobject_cast<view::HomeShell*>(home->currentPage()))
        return shell->drawerHost();
    if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(home->currentPage()))
        return bar->drawerHost();
    return nullptr;
}

QCoro::Task<bool> homeAt(QPointer<app::Home> home, int width) {
    walkAskSize(home->window(), QSize(width, 800));
    const app::FirstScreen wanted =
        width < 650 ? app::FirstScreen::MobileHome : app::FirstScreen::Homepage;
    const std::function<bool()> taken = [home, wanted] {
        // The right screen is not enough by itself: tapDrawerEntry also needs its drawer to be
        // reachable.
        return home && home->currentScreen() == wanted && drawerHost(home);
    };
    if (co_await walkUntil(taken, 5000)) {
        co_await walkSettled(home->window(), QSize(width, 800));
        co_return true;
    }
    std::fprintf(stderr, "demo: the home did not take the %d px form\n", width);
    co_return false;
}

QCoro::Task<bool> tapDrawerEntry(QPointer<app::Home> home, view::DrawerEntry entry, int depth) {
    view::DrawerHost* host = drawerHost(home);
    if (!host)
        co_return false;
    host->open();
    co_await walkSettled(home->window());
    view::SidebarMenuItem* item = host->drawer() ? host->drawer()->item(entry) : nullptr;
    // A missing entry and a disabled one both fail here, before a click that could open nothing.
    if (!item || !item->isEnabled()) {
        std::fprintf(stderr, "demo: the drawer has no usable entry for the page\n");
        co_return false;
    }
    item->click();
    const std::function<bool()> pushed = [home, depth] {
        // A home that is gone ends the wait early; the test after it tells that from a pushed
        // page.
        return !home || home->root().navigator().depth() > depth;
    };
    co_await walkUntil(pushed, 3000);
    if (home && home->root().navigator().depth() > depth)
        co_return true;
    std::fprintf(stderr, "demo: the drawer entry opened no page\n");
    co_return false;
}

} // namespace demobackend
