#include "demo_walk_drawer.h"

#include "app/first_screen.h"
#include "view/home/bottom_nav_bar_mobile.h"

namespace demobackend {

view::DrawerHost* drawerHost(app::Home* home) {
    if (auto* shell = qobject_cast<view::HomeShell*>(home->currentPage()))
        return shell->drawerHost();
    if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(home->currentPage()))
        return bar->drawerHost();
    return nullptr;
}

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

} // namespace demobackend
