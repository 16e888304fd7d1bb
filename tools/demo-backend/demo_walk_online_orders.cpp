/*
 * Walks through the day's orders at desktop and phone width, pictures the lists, the action
 * dialogs and the details page, and finally accepts the waiting order and checks what was printed.
 * The dialogs of the two picture passes are cancelled, so the order is still waiting when the last
 * part accepts it. Since the user interface can go away during any wait, pages, dialogs and
 * windows are held in QPointers and checked again after suspensions. Failed pictures and checks
 * are gathered in a flag, while a missing page or dialog ends the pass at once.
 */
#include "demo_walk_online_orders.h"

#include "demo_online_orders.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"
#include "demo_walk_printing.h"

#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include <cstdio>

namespace demobackend {

namespace {

// Null when no card on the page carries the id; callers use that both as "not loaded yet" and as
// "missing".
view::OrderCard* cardOf(view::AllOrdersPage* page, const QString& orderId) {
    for (view::OrderCard* card : page->cards())
        if (card->order().orderId == orderId)
            return card;
    return nullptr;
}

// findChildren() also returns hidden dialogs, so the visibility check is what tells an open one
// from one that was closed but still exists.
view::OrderActionDialog* shownDialog(QWidget* window) {
    for (auto* dialog : window->findChildren<view::OrderActionDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Taps the card's action labelled `label`; the dialog it opens, once it shows.
QCoro::Task<view::OrderActionDialog*> openAction(QPointer<view::AllOrdersPage> page,
                                                 QString orderId, QString label) {
    // A page that is gone gives no card, and no card gives an empty list of buttons, so both cases
    // end in the same message below.
    view::OrderCard* card = page ? cardOf(page, orderId) : nullptr;
    QPushButton* button = nullptr;
    for (QPushButton* action : card ? card->actionButtons() : QList<QPushButton*>{})
        if (action->text().endsWith(label)) // after the icon
            button = action;
    if (!button) {
        std::fprintf(stderr, "demo: order %s offers no \"%s\"\n", qPrintable(orderId),
                     qPrintable(label));
        co_return nullptr;
    }
    QPointer<QWidget> window(page->window());
    button->click();
    // A vanished window also ends the wait, which saves running out the three seconds; the line
    // after the wait then sorts out which of the two happened.
    const std::function<bool()> shown = [window] { return !window || shownDialog(window); };
    co_await walkUntil(shown, 3000);
    view::OrderActionDialog* dialog = window ? shownDialog(window) : nullptr;
    if (!dialog)
        std::fprintf(stderr, "demo: \"%s\" opened no dialog\n", qPrintable(label));
    co_return dialog;
}

// Waits until no status dialog is left on screen.
QCoro::Task<bool> dialogClosed(QPointer<QWidget> window) {
    // A window that no longer exists counts as closed. The result is false when a dialog is still
    // visible after five seconds.
    const std::function<bool()> gone = [window] { return !window || !shownDialog(window); };
    co_return co_await walkUntil(gone, 5000);
}

// Waits until the page lists the day (the drawer started its load as it opened the page).
QCoro::Task<bool> listed(QPointer<view::AllOrdersPage> page) {
    // The waiting order's card stands as the sign that the day has loaded. The condition is also
    // met when the page is gone, so the result is worked out afresh after the wait.
    const std::function<bool()> loaded = [page] {
        return !page || cardOf(page, DemoOnlineOrders::pendingOrderId());
    };
    co_await walkUntil(loaded, 5000);
    co_return page && cardOf(page, DemoOnlineOrders::pendingOrderId());
}

// Returns the page once it is loaded and settled, or null after printing a message. The caller
// puts it in a QPointer again before its next wait.
QCoro::Task<view::AllOrdersPage*> openAllOrders(QPointer<app::Home> home) {
    QPointer<view::AllOrdersPage> page(
        co_await openFromDrawer<view::AllOrdersPage>(home, view::DrawerEntry::AllOrders));
    if (!page || !co_await listed(page)) {
        std::fprintf(stderr, "demo: the day's orders were not listed\n");
        co_return nullptr;
    }
    co_await walkSettled(page->window());
    co_return page.data();
}

QCoro::Task<bool> walkAt(QPointer<app::Home> home, DemoBackend* backend, int width, QString form,
                         QString folder) {
    if (!co_await homeAt(home, width))
        co_return false;
    app::Navigator& navigator = home->root().navigator();
    const int depth = navigator.depth();
    QPointer<QWidget> window(home->window());
    // Joins the picture's name and the form: "accept-order" at phone width becomes
    // "accept-order-phone.png".
    const auto name = [form](const char* what) {
        return QStringLiteral("%1-%2.png").arg(QString::fromLatin1(what), form);
    };

    QPointer<view::AllOrdersPage> page(co_await openAllOrders(home));
    if (!page)
        co_return false;
    // The page must use its mobile layout below a width of 650: 438 expects it and 1280 does not.
    // A mismatch fails the walk but lets the remaining pictures be taken.
    bool ok = page->isMobile() == (width < 650);
    ok &= savePicture(window, folder, name("all-orders-online"));
    page->tabs()->setCurrentIndex(1);
    co_await walkSettled(window);
    // The picture is skipped when the tab has no cards, and the pass then counts as failed.
    ok &= page && !page->cards().isEmpty() && savePicture(window, folder, name("all-orders-pos"));
    if (!page)
        co_return false;
    // "POS orders today" counts what the till placed through the back end so far in this run.
    for (const QString& placed : backend->placedOrderIds())
        if (!cardOf(page, placed)) {
            std::fprintf(stderr,
                         "demo: the order %s the till placed is not among the POS orders "
                         "of the day (%d listed)\n",
                         qPrintable(placed), int(page->cards().size()));
            ok = false;
        }
    // Back to the first tab, since the actions below are looked up on the cards of the online
    // orders.
    page->tabs()->setCurrentIndex(0);
    co_await walkSettled(window);

    struct Shot {
        QString orderId;
        QString label;
        const char* picture;
    };
    // The waiting order appears twice, for accepting and for declining. That works because each
    // dialog is cancelled, which leaves the order as it was for the next entry.
    const QList<Shot> shots = {
        {DemoOnlineOrders::pendingOrderId(), QStringLiteral("Accept"), "accept-order"},
        {DemoOnlineOrders::pendingOrderId(), QStringLiteral("Decline"), "decline-order"},
        {QStringLiteral("50502"), QStringLiteral("Delay order"), "delay-order"},
        {QStringLiteral("50504"), QStringLiteral("Complete order"), "complete-order"},
    };
    for (const Shot& shot : shots) {
        QPointer<view::OrderActionDialog> dialog(
            co_await openAction(page, shot.orderId, shot.label));
        if (!dialog)
            co_return false;
        co_await walkSettled(window);
        // Dialog and window are checked again because either may have been destroyed while the
        // walk was suspended.
        if (!dialog || !window)
            co_return false;
        ok &= savePicture(window, folder, name(shot.picture), dialog);
        // Cancelled, never confirmed: the phone pass and the final accept need the same orders in
        // the same state.
        dialog->cancelButton()->click();
        ok &= co_await dialogClosed(window);
        if (!page)
            co_return false;
    }

    co_await page->openOrderDetails(DemoOnlineOrders::pendingOrderId());
    // The home is tested before the navigator is used, as the reference was obtained through the
    // home and the wait above may have outlived it.
    auto* details = home ? qobject_cast<view::OrderDetailsPage*>(navigator.currentPage()) : nullptr;
    if (!details || details->isMobile() != (width < 650)) {
        std::fprintf(stderr, "demo: the order's details did not open\n");
        co_return false;
    }
    co_await walkSettled(window);
    ok &= savePicture(window, folder, name("order-details"));
    while (home && navigator.depth() > depth)
        navigator.pop();
    co_await walkSettled(window);
    co_return ok;
}

// Accepts the waiting order with "20 minutes" from its card; the printers set to print accepted
// orders print it once.
QCoro::Task<bool> acceptWaitingOrder(QPointer<app::Home> home, DemoPrinterPeer* printer,
                                     QString folder) {
    app::Navigator& navigator = home->root().navigator();
    const int depth = navigator.depth();
    // Counted before accepting, so that only new jobs are looked at: with 4 jobs so far, the walk
    // waits for 6, one receipt and one docket.
    const int before = static_cast<int>(printer->jobs().size());
    QPointer<view::AllOrdersPage> page(co_await openAllOrders(home));
    if (!page)
        co_return false;
    QPointer<view::OrderActionDialog> dialog(
        co_await openAction(page, DemoOnlineOrders::pendingOrderId(), QStringLiteral("Accept")));
    QComboBox* times = dialog ? dialog->picker() : nullptr;
    // Without a dialog or picker, or without the entry, the index is -1, so one check covers all
    // three before the pointers are used.
    const int twenty = times ? times->findText(QStringLiteral("20 minutes")) : -1;
    if (twenty < 0) {
        std::fprintf(stderr, "demo: the accept dialog offers no \"20 minutes\"\n");
        co_return false;
    }
    times->setCurrentIndex(twenty);
    dialog->confirmButton()->click();
    bool ok = co_await dialogClosed(page ? page->window() : nullptr);
    // Missing prints fail the walk but do not end it here, so the pages are still popped below.
    if (co_await printedJobs(printer, before + 2))
        ok &= saveReceiptAndDocket(*printer, before, folder,
                                   QStringLiteral("print-accepted-receipt.txt"),
                                   QStringLiteral("print-accepted-docket.txt"));
    else {
        std::fprintf(stderr, "demo: the accepted order did not print on both printers\n");
        ok = false;
    }
    while (home && navigator.depth() > depth)
        navigator.pop();
    co_return ok && home;
}

QCoro::Task<bool> walkOnlineOrders(QPointer<app::Home> home, DemoBackend* backend,
                                   DemoPrinterPeer* printer, QString folder) {
    // A named local in the coroutine's frame, so it lives across every wait until this walk
    // returns; a temporary would end on this very line.
    const DemoDayKept kept(backend->onlineOrders());
    bool ok = co_await walkAt(home, backend, 1280, QStringLiteral("desktop"), folder);
    // Each part runs only if the ones before it succeeded. Accepting comes last because both
    // passes need the order still waiting.
    ok = ok && co_await walkAt(home, backend, 438, QStringLiteral("phone"), folder);
    ok = ok && home && co_await homeAt(home, 1280);
    ok = ok && co_await acceptWaitingOrder(home, printer, folder);
    if (home)
        co_await walkSettled(home->window());
    co_return ok;
}

} // namespace

void runOnlineOrdersWalk(app::Home* home, DemoBackend& backend, DemoPrinterPeer& printer,
                         const QString& outputFolder, std::function<void(bool)> done) {
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, whereas captures would live in the lambda object, which is gone
    // once this function returns and the walk is still running.
    auto guarded = [](QPointer<app::Home> home, DemoBackend* backend, DemoPrinterPeer* printer,
                      QString folder) -> QCoro::Task<bool> {
        try {
            // Awaited inside the try block, so that an exception from the walk surfaces here and
            // becomes a plain false; returning the task unawaited would let it pass by.
            co_return co_await walkOnlineOrders(home, backend, printer, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the online orders walk failed: %s\n", error.what());
            co_return false;
        }
    };
    // The home is the context of the callback, so `done` is not called once the home has been
    // destroyed. The back end and the printer are passed as plain pointers and must outlive the
    // walk.
    QCoro::connect(guarded(home, &backend, &printer, outputFolder), home,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
