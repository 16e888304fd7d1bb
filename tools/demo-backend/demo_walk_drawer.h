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

// The side drawer of the home on screen (desktop shell or phone bottom bar); none elsewhere.
view::DrawerHost* drawerHost(app::Home* home);

// Resizes the window to that width (800 high) and waits until the home shows the screen of that
// width class with its drawer, settled; false when it does not.
QCoro::Task<bool> homeAt(QPointer<app::Home> home, int width);

// Opens the drawer and taps the entry; true once a page is pushed above `depth`.
QCoro::Task<bool> tapDrawerEntry(QPointer<app::Home> home, view::DrawerEntry entry, int depth);

// Opens the drawer and taps the entry; the page it pushes, once it is on top.
template <class Page>
QCoro::Task<Page*> openFromDrawer(QPointer<app::Home> home, view::DrawerEntry entry) {
    if (!home)
        co_return nullptr;
    const int depth = home->root().navigator().depth();
    if (!co_await tapDrawerEntry(home, entry, depth) || !home)
        co_return nullptr;
    if (auto* page = qobject_cast<Page*>(home->root().navigator().currentPage()))
        co_return page;
    std::fprintf(stderr, "demo: the drawer entry opened another page\n");
    co_return nullptr;
}

} // namespace demobackend
