#pragma once

#include "app/connectivity_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "view/cart/cart_helper.h"
#include "view/home/drawer_entries.h"
#include "view/home/order_category_widget.h"
#include "view/settings/settings.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include <QAbstractButton>
#include <QCheckBox>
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

inline void settlePages() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The home's order category selector tapped, the radio option or at phone width the dropdown,
// with no event handled before it returns; false when neither is there.
inline bool tapCategorySelector(app::MyApp& root, OrderCategory to) {
    auto* selector = root.window()->findChild<view::OrderCategoryWidget*>();
    if (!selector)
        return false;
    for (view::RadioOption* option : selector->options()) {
        if (option->category() == to && option->isVisible()) {
            QTest::mouseClick(option, Qt::LeftButton);
            return true;
        }
    }
    view::OrderCategoryDropdown* dropdown = selector->dropdown();
    const int index = dropdown ? dropdown->findData(static_cast<int>(to)) : -1;
    if (index < 0)
        return false;
    emit dropdown->activated(index);
    return true;
}

// The home's order category selector tapped, and the switch waited for.
inline void switchCategory(app::MyApp& root, OrderCategory to) {
    QVERIFY(tapCategorySelector(root, to));
    QTRY_COMPARE(root.get<OrderProvider>().orderCategory(), to);
    settlePages();
}

// Settings' offline switch, tapped as the cashier taps it; the page is left afterwards.
inline void tapOfflineSwitch(app::MyApp& root, bool on) {
    QWidget* page = app::buildSettingsPage(root);
    root.navigator().push(page);
    settlePages();
    auto* settingsPage = qobject_cast<view::Settings*>(page);
    QVERIFY(settingsPage);
    QTRY_VERIFY(settingsPage->offlineSwitch() && settingsPage->offlineSwitch()->isEnabled());
    if (settingsPage->offlineSwitch()->isChecked() != on)
        QTest::mouseClick(settingsPage->offlineSwitch(), Qt::LeftButton);
    QTRY_COMPARE(root.appSettings().isOfflineMode(), on);
    QTRY_VERIFY(settingsPage->offlineSwitch()->isEnabled());
    while (root.navigator().depth() > 1)
        root.navigator().pop();
    settlePages();
}

// A tap on the widget where the cashier sees it; a button below the fold of a narrow panel is
// pressed as the cashier does after scrolling.
inline void tapInWindowOf(QWidget* target) {
    if (auto* button = qobject_cast<QAbstractButton*>(target);
        button && target->visibleRegion().isEmpty()) {
        button->click();
        return;
    }
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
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
    settlePages();
    return screen;
}

} // namespace apptest
