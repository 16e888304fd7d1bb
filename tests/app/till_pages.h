#pragma once

#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "view/cart/cart_helper.h"
#include "view/home/drawer_entries.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace apptest {

// Table orders opened from the drawer as the root builds it, and the table's tile tapped; null
// when the page or the table did not come up.
inline view::ActiveOrdersPage* tapTableOnTableOrders(app::MyApp& root, const QString& tableId) {
    QWidget* opened = app::makeDrawerPage(root, view::DrawerEntry::TableOrders);
    root.navigator().push(opened);
    auto* page = qobject_cast<view::ActiveOrdersPage*>(opened);
    if (!page)
        return nullptr;
    QPushButton* tile = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QPushButton* b : page->grid()->findChildren<QPushButton*>())
                if (b->property("tableId").toString() == tableId)
                    tile = b;
            return tile != nullptr;
        },
        5000);
    if (!shown)
        return nullptr;
    QTest::mouseClick(tile, Qt::LeftButton);
    return page;
}

// The split screen opened last, once it waits for the cashier; null when none came up.
inline view::SplitBillCheckoutBase* waitingSplitScreen() {
    view::SplitBillCheckoutBase* screen = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            screen = view::CartHelper::lastSplitScreen();
            return screen && !screen->isFinished() && !screen->state().isProcessingPayment();
        },
        5000);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return screen;
}

} // namespace apptest
