#pragma once

#include "ui/common_helper.h"
#include "view/drawer_pages/drawer_pages_deps.h"

class QVBoxLayout;

namespace view {

// The grey body every drawer page is drawn on, with its bar on top: the back arrow plays the
// button sound and closes the page; the bar carries the connectivity pill when the root gives one.
// Returns the page's outer column, the bar already in it.
QVBoxLayout* startDrawerPage(QWidget* page, const DrawerPagesDeps& deps, const QString& title,
                             ui::AppBar** bar, const ui::AppBarOptions& options = {});

} // namespace view
