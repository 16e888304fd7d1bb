/*
 * Drives the home's notification bell through its real widgets and pictures each stage, as
 * coroutines that suspend while the window catches up. Widgets may go away during such a wait, so
 * they are held in QPointers and checked again after it, and the wait conditions also end when
 * their widget is gone. walkBell runs the phone width, the desktop width and then the new order,
 * each only if the one before succeeded. Some failures, such as a missing badge or print, only
 * turn the result false while the step goes on; a missing bell or row ends it.
 */
#include "demo_walk_bell.h"

#include "demo_online_orders.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"
#include "demo_walk_printing.h"

#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "ui/message_bar.h"
#include "view/all_orders/order_details_page.h"
#include "view/online_orders/non_pos_order_notification_bell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace demobackend {

namespace {

using Bell = view::NonPosOrderNotificationBell;
using Filter = NonPosOrderNotificationFilter;

// The bell of the home's top bar on screen.
Bell* shownBell(app::Home* home) {
    // Skips a waiter's bell and hidden ones, and gives null for a home that is gone.
    for (Bell* bell : home ? home->findChildren<Bell*>() : QList<Bell*>{})
        if (bell->isVisible() && !bell->isForWaiter())
            return bell;
    return nullptr;
}

QCoro::Task<Bell*> bellAt(QPointer<app::Home> home, int width) {
    if (!co_await homeAt(home, width))
        co_return nullptr;
    // Also ends the wait when the home is gone; the lookup after it then yields null, so the
    // caller sees one kind of failure.
    const std::function<bool()> shown = [home] { return !home || shownBell(home); };
    co_await walkUntil(shown, 3000);
    Bell* bell = shownBell(home);
    if (!bell)
        std::fprintf(stderr, "demo: the home at %d px shows no bell\n", width);
    co_return bell;
}

// Waits for the message bar (an earlier print's word) to leave the bell in sight, then pictures
// the window.
QCoro::Task<bool> saveBellPicture(QPointer<QWidget> window, QString folder, QString name) {
    // With the window gone the list is empty and none_of is true, so the wait ends at once and the
    // check below it decides. A bar that outlasts the wait does not stop the picture.
    const std::function<bool()> cleared = [window] {
        const auto bars = window ? window->findChildren<ui::MessageBar*>() : QList<ui::MessageBar*>{};
        return std::none_of(bars.begin(), bars.end(),
                            [](const ui::MessageBar* bar) { return bar->isVisible(); });
    };
    co_await walkUntil(cleared, 5000);
    if (!window)
        co_return false;
    co_return co_await saveSettledPicture(window, folder, name);
}

// Opens the panel as a tap on the bell does, on the filter chip given; true once it lists
// `orderId`.
QCoro::Task<bool> openPanelOn(QPointer<Bell> bell, Filter filter, QString orderId) {
    // Toggles only when there is no panel, so one that is already open is kept. The panel is asked
    // for again afterwards because the toggle may have just made it.
    if (!bell->panel())
        bell->togglePanel();
    if (QPushButton* chip = bell->panel() ? bell->panel()->chip(filter) : nullptr)
        chip->click();
    // True for a bell that is gone as well, so the end of the wait proves nothing by itself; the
    // row is looked up once more below.
    const std::function<bool()> listed = [bell, orderId] {
        return !bell || (bell->panel() && bell->panel()->row(orderId));
    };
    co_await walkUntil(listed, 10000);
    if (bell && bell->panel() && bell->panel()->row(orderId))
        co_return true;
    std::fprintf(stderr, "demo: the bell's panel does not list order %s\n", qPrintable(orderId));
    co_return false;
}

// The bell and its panel at one width.
QCoro::Task<bool> bellPictures(QPointer<app::Home> home, int width, QString form,
                               QString folder) {
    // Wrapped at once, since the bell has to be checked after each of the waits that follow.
    QPointer<Bell> bell(co_await bellAt(home, width));
    if (!bell)
        co_return false;
    QPointer<QWidget> window(home->window());
    // The badge counts what the back end holds now.
    co_await home->root().get<NonPosOrderNotificationProvider>().refreshNow(
        bell->controller()->context());
    if (!bell || !window)
        co_return false;
    // A missing badge fails the step but does not end it, so the pictures are still taken.
    bool ok = !bell->badge().isEmpty();
    if (!ok)
        std::fprintf(stderr, "demo: the bell shows no badge\n");
    ok &= co_await saveBellPicture(window, folder, QStringLiteral("bell-%1.png").arg(form));
    // The order of the two tests matters: openPanelOn uses the bell straight away and must not be
    // given one that is gone.
    if (!bell || !co_await openPanelOn(bell, Filter::unviewed, DemoOnlineOrders::pendingOrderId()))
        co_return false;
    ok &= co_await saveBellPicture(window, folder, QStringLiteral("bell-panel-%1.png").arg(form));
    if (bell)
        bell->closePanel();
    co_return ok && bell;
}

// A tap on the panel's row, as the pointer delivers it.
void tapRow(view::NotificationPanelRow* row) {
    // A point inside the row, in its own coordinates; the same point mapped to the screen gives
    // the global position both events carry.
    const QPointF at(20, 12);
    QMouseEvent press(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    // The release names the left button as its cause but no button as still held, as Qt reports a
    // real one. sendEvent delivers before it returns, so the events can live on the stack.
    QMouseEvent release(QEvent::MouseButtonRelease, at, row->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &release);
}

// A new order arrives, rings and prints; opened from the panel it moves to "Viewed".
QCoro::Task<bool> newOrder(QPointer<app::Home> home, DemoBackend* backend,
                           DemoPrinterPeer* printer, QString folder) {
    QPointer<Bell> bell(co_await bellAt(home, 1280));
    if (!bell)
        co_return false;
    QPointer<QWidget> window(home->window());
    app::Navigator& navigator = home->root().navigator();
    // The page depth and the job count are taken before the order is added, so that whatever comes
    // on top of them belongs to this order.
    const int depth = navigator.depth();
    const int before = static_cast<int>(printer->jobs().size());
    const QString id = backend->onlineOrders().addNewOrder();
    if (!co_await openPanelOn(bell, Filter::unviewed, id))
        co_return false;
    bool ok = true;
    // Two more jobs are due, the receipt and the docket: with 3 printed before, it waits for 5. If
    // they do not come, the walk notes the failure and still goes on to the panel.
    if (co_await printedJobs(printer, before + 2))
        ok &= saveReceiptAndDocket(*printer, before, folder,
                                   QStringLiteral("print-new-order-receipt.txt"),
                                   QStringLiteral("print-new-order-docket.txt"));
    else {
        std::fprintf(stderr, "demo: the new order did not print on both printers\n");
        ok = false;
    }
    if (!bell || !window)
        co_return false;
    ok &= co_await saveBellPicture(window, folder, QStringLiteral("bell-new-order-desktop.png"));

    // Looked up only after the picture has been saved, because the panel may rebuild its rows
    // during that wait. The plain pointer is used with no wait in between.
    view::NotificationPanelRow* row =
        bell && bell->panel() ? bell->panel()->row(id) : nullptr;
    if (!row)
        co_return false;
    tapRow(row);
    const std::function<bool()> opened = [home, depth] {
        return !home || home->root().navigator().depth() > depth;
    };
    co_await walkUntil(opened, 10000);
    // A deeper page stack alone does not show that the right page opened, so the type of the
    // current page is checked too.
    if (!home || !qobject_cast<view::OrderDetailsPage*>(navigator.currentPage())) {
        std::fprintf(stderr, "demo: the new order's details did not open from the panel\n");
        co_return false;
    }
    co_await walkSettled(window);
    // Pops back to the depth noted at the start, however many pages the tap opened: from 2 down to
    // 1 takes one pop.
    while (home && navigator.depth() > depth)
        navigator.pop();
    co_await walkSettled(window);
    // Finding the order under this filter is the proof that opening its details marked it as
    // viewed.
    if (!bell || !co_await openPanelOn(bell, Filter::viewed, id))
        co_return false;
    ok &= co_await saveBellPicture(window, folder,
                                   QStringLiteral("bell-panel-viewed-desktop.png"));
    if (bell) {
        // Puts the filter back on the unviewed orders before the panel closes, so the walk does
        // not leave it on the viewed ones.
        if (QPushButton* chip = bell->panel() ? bell->panel()->chip(Filter::unviewed) : nullptr)
            chip->click();
        bell->closePanel();
    }
    co_return ok && bell;
}

// The folder and the home pointer are taken by value, so the coroutine holds its own copies across
// its waits. The back end and printer are plain pointers and have to outlive the walk.
QCoro::Task<bool> walkBell(QPointer<app::Home> home, DemoBackend* backend, DemoPrinterPeer* printer,
                       QString folder) {
    // Lives in the coroutine until the walk ends, so it also covers the paths where a step fails.
    const DemoDayKept kept(backend->onlineOrders());
    bool ok = co_await bellPictures(home, 438, QStringLiteral("phone"), folder);
    ok = ok && co_await bellPictures(home, 1280, QStringLiteral("desktop"), folder);
    ok = ok && co_await newOrder(home, backend, printer, folder);
    // Done after a failed step too, so the window is given time to settle before the result is
    // reported.
    if (home)
        co_await walkSettled(home->window());
    co_return ok && home;
}

} // namespace

void runBellWalk(app::Home* home, DemoBackend& backend, DemoPrinterPeer& printer,
                 const QString& outputFolder, std::function<void(bool)> done) {
    runGuardedWalk(walkBell(home, &backend, &printer, outputFolder), home, "bell", std::move(done));
}

} // namespace demobackend
