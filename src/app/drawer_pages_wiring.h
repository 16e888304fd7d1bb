#pragma once

#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/home/drawer_entries.h"

class QWidget;

namespace app {

class MyApp;

// What the offline orders, order details and saved-carts pages need of the root.
view::DrawerPagesDeps drawerPagesDeps(MyApp& root);

// The online-order bell of a home's top bar, hosted by `host`.
QWidget* makeNotificationBell(MyApp& root, QWidget* host);

// The page a drawer entry opens, when the root has one for it; null otherwise.
QWidget* makeDrawerPage(MyApp& root, view::DrawerEntry entry);

} // namespace app
