#pragma once

#include "demo_walk_common.h"

#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "view/home/drawer_entries.h"
#include "view/home/sidebar_drawer.h"

#include <QPointer>

#include <QCoroTask>

#include <cstdio>
#include <functional>

namespace demobackend {

// The drawer of the home as it stands (the desktop shell's or the phone bar's); null when the
// home shows neither.
view::DrawerHost* drawerHost(app::Home* home);

// Sizes the window to `width` and waits until the home shows the screen of that width class.
QCoro::Task<bool> homeAt(QPointer<app::Home> home, int width);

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

} // namespace demobackend
