/*
 * Drives the till's split-bill screens the way a cashier would and saves a picture at each stop,
 * first 1280 wide and then 438. walkSplit seeds the data once, then runs splitTableBill,
 * continueTableSplit and splitRecords for each width; after a failure the remaining steps are
 * skipped, but the seeded split is still ended. The steps share one pattern: tap something, poll a
 * condition with walkUntil up to a time limit, and go on once it holds. They find their state in
 * the app's providers and in CartHelper::lastSplitScreen(). Pages are held in QPointer, because
 * they can be deleted while a coroutine is suspended.
 */
#include "demo_walk_split.h"

#include "demo_offline_seed.h"
#include "demo_orders.h"
#include "demo_walk_card.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"

#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/order/order_provider.h"
#include "providers/split_bill/split_bill_engine.h"
#include "providers/table/table_provider.h"
#include "ui/message_bar.h"
#include "view/cart/cart_helper.h"
#include "view/checkout/checkout_overlay.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_person_amount_input.h"
#include "view/split_bill/split_share_dialog.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace demobackend {

namespace {

// The width decides more than the window size: splitTableBill treats 1000 and above as the desk,
// so 1280 pays the first share by card and 438 pays it in cash. The name ends up in the picture
// names, as in "split-equal-phone.png".
struct SplitForm {
    int width;
    const char* name;
};
constexpr SplitForm kSplitForms[] = {{1280, "desktop"}, {438, "phone"}};

// Returning false lets a bool coroutine report and leave in one statement, co_return
// splitFailed(...). Coroutines that return a pointer call it for the message alone and then return
// nullptr.
bool splitFailed(const char* what) {
    std::fprintf(stderr, "demo: split: %s\n", what);
    return false;
}

// The visible button of that name under `within`.
QPushButton* visibleButton(QWidget* within, const QString& name) {
    // A QPointer whose widget has been deleted converts to null and ends here, so callers may pass
    // one without testing it first.
    if (!within)
        return nullptr;
    // findChildren also returns hidden widgets, so a hidden button with the same name is passed
    // over and the search goes on to the next one.
    for (QPushButton* button : within->findChildren<QPushButton*>(name))
        if (button->isVisible())
            return button;
    return nullptr;
}

// Tiles are told apart by their "tableId" property and not by object name. Both sides are compared
// as text, so the id "8" has to match exactly.
QPushButton* tableTile(QWidget* grid, const QString& id) {
    if (!grid)
        return nullptr;
    for (QPushButton* button : grid->findChildren<QPushButton*>())
        if (button->property("tableId").toString() == id && button->isVisible())
            return button;
    return nullptr;
}

// A dialog on its way out can still be visible, so closing ones are left out. Otherwise the wait
// for person 3's dialog could be satisfied by the one person 2 has just confirmed.
view::SplitPaymentDialog* shareDialog(QWidget* window) {
    for (auto* dialog : window->findChildren<view::SplitPaymentDialog*>())
        if (dialog->isVisible() && !dialog->isClosing())
            return dialog;
    return nullptr;
}

// The success dialog of a placed order goes, and the bars that said something go before the next
// picture.
QCoro::Task<void> clearedScreen(QWidget* window) {
    for (auto* overlay : window->findChildren<view::CheckoutOverlay*>())
        if (overlay->isVisible() && !overlay->isClosing())
            overlay->dismiss();
    const std::function<bool()> barsGone = [window] {
        for (const ui::MessageBar* bar : window->findChildren<ui::MessageBar*>())
            if (bar->isVisible())
                return false;
        return true;
    };
    // The result is not checked: a bar that is still up after 8 seconds ends up in the next
    // picture but does not fail the walk.
    co_await walkUntil(barsGone, 8000);
    co_await walkSettled(window);
}

// Taps the button when it is there and enabled, then lets the screen redraw.
QCoro::Task<bool> tapOn(QPointer<QWidget> within, QString name) {
    // The button is looked up again on every poll, so one that the screen creates or replaces
    // during the wait is found too.
    const std::function<bool()> ready = [within, name] {
        QPushButton* b = visibleButton(within, name);
        return b && b->isEnabled();
    };
    if (!co_await walkUntil(ready, 5000) || !within) {
        std::fprintf(stderr, "demo: split: no enabled %s\n", qPrintable(name));
        co_return false;
    }
    visibleButton(within, name)->click();
    co_await walkPause(150);
    co_return true;
}

// Opens the table orders page and that table's bill; the page, once its checkout button is
// tappable.
QCoro::Task<view::ActiveOrdersPage*> openTableBill(QPointer<app::Home> home, QString id) {
    QPointer<view::ActiveOrdersPage> page =
        co_await openFromDrawer<view::ActiveOrdersPage>(home, view::DrawerEntry::TableOrders);
    if (!page)
        co_return nullptr;
    // The lambda holds the QPointer by value and tests it first, so a page that closes during the
    // wait makes the condition false instead of leaving a dangling pointer.
    const std::function<bool()> tile = [page, id] { return page && tableTile(page->grid(), id); };
    if (!co_await walkUntil(tile, 5000)) {
        splitFailed("the table's tile is not on the grid");
        co_return nullptr;
    }
    tableTile(page->grid(), id)->click();
    // An enabled button is not enough, since its state can still be busy; the callers tap it next,
    // so both have to hold.
    const std::function<bool()> billShown = [page] {
        return page && page->checkoutButton() && page->checkoutButton()->isEnabled() &&
               !page->checkoutButton()->state().busy;
    };
    if (!co_await walkUntil(billShown, 5000)) {
        splitFailed("the bill did not load");
        co_return nullptr;
    }
    // The result is a plain pointer, valid only until the page is deleted. Callers put it into a
    // QPointer at once, before they await anything else.
    co_return page.data();
}

// The split screen pushed by a launch, once it is on top.
QCoro::Task<view::SplitBillCheckoutBase*> splitScreenShown(view::SplitBillCheckoutBase* before) {
    // lastSplitScreen() can still name the screen of an earlier launch. The caller therefore reads
    // it before tapping and passes it in, and only a different, visible screen counts as the new
    // one.
    const std::function<bool()> shown = [before] {
        view::SplitBillCheckoutBase* screen = view::CartHelper::lastSplitScreen();
        return screen && screen != before && screen->isVisible();
    };
    if (!co_await walkUntil(shown, 8000)) {
        splitFailed("the split screen did not open");
        co_return nullptr;
    }
    co_return view::CartHelper::lastSplitScreen();
}

// The share dialog open over the screen: the method chosen and Confirm tapped.
QCoro::Task<bool> confirmShare(app::MyApp* root, QString code) {
    // Works for a dialog that is already open as well as for one a tap has just asked for, because
    // it waits for the dialog and the loaded methods together. True means only that Confirm was
    // tapped; callers wait for the recorded payment themselves.
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    const std::function<bool()> methods = [window, &order] {
        return shareDialog(window) && !order.paymentOptionsList().isEmpty() &&
               !order.isPaymentOptionsLoading();
    };
    if (!co_await walkUntil(methods, 8000))
        co_return splitFailed("the share dialog did not offer its methods");
    // The loop runs over its own copy, so its indexes stay valid even if choosing an option
    // changes the provider's list.
    const QList<model::PaymentOptionModel> options = order.paymentOptionsList();
    // The method is chosen through the provider and not by a tap in the dialog. An option without
    // a code counts as an empty string and so cannot match "cash" or the card code.
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i).paymentCode.value_or(QString()) == code)
            order.selectPaymentOption(i, options.at(i));
    co_await walkPause(150);
    view::SplitPaymentDialog* dialog = shareDialog(window);
    // This catches both a code that none of the options had and a choice that did not reach the
    // dialog. The dialog is fetched again because it may have closed during the pause.
    if (!dialog || dialog->selectedCode() != code)
        co_return splitFailed("the share dialog did not take the method");
    dialog->confirmButton()->click();
    co_return true;
}

// Pay Now for that person, in cash; true once the share is recorded.
QCoro::Task<bool> payInCash(app::MyApp* root, QPointer<view::SplitBillCheckoutBase> screen,
                            qint64 person) {
    // The person's number is part of the button's name, so person 2 is paid through "payButton_2".
    const QString pay = QStringLiteral("payButton_%1").arg(person);
    if (!co_await tapOn(screen.data(), pay))
        co_return false;
    const QString cash = QStringLiteral("cash");
    if (!co_await confirmShare(root, cash))
        co_return false;
    // The split's own state decides, not the closing of the dialog. The person is looked up on
    // each poll and tested before paid is read, as the lookup can find nobody.
    const std::function<bool()> paid = [screen, person] {
        return screen && screen->state().person(person) && screen->state().person(person)->paid;
    };
    // The message is printed only when the wait runs out, since || skips splitFailed after a
    // success. As splitFailed returns false, the result is false in that case.
    co_return co_await walkUntil(paid, 5000) || splitFailed("a cash share was not recorded");
}

// The split of table 8's bill at one width: the three modes, the share dialog, a card share at
// the desk, the refused placement placed by hand.
QCoro::Task<bool> splitTableBill(QPointer<app::Home> home, SplitForm form, QString folder) {
    // The form and the strings are taken by value because the coroutine outlives the full
    // expression that called it only through its own frame; references to temporaries would not
    // survive a suspension.
    app::MyApp* root = &home->root();
    app::Navigator* navigator = &root->navigator();
    QWidget* window = home->window();
    OrderProvider& order = root->get<OrderProvider>();
    const QString name = QString::fromLatin1(form.name);
    const bool desk = form.width >= 1000;
    // Taken before the drawer opens anything, this is the level the walk has to be back on once
    // the bill is in the cart, and again once the split is placed.
    const int depth = navigator->depth();
    const QString table = QStringLiteral("8");

    QPointer<view::ActiveOrdersPage> page = co_await openTableBill(home, table);
    if (!page)
        co_return false;
    page->checkoutButton()->click();
    // Both halves are needed: the depth shows that the orders page has closed, and the items show
    // that the bill has arrived in the cart.
    const std::function<bool()> inCart = [navigator, &order, depth] {
        return navigator->depth() == depth && !order.onlineCartItems().isEmpty();
    };
    if (!co_await walkUntil(inCart, 5000))
        co_return splitFailed("the bill did not reach the cart");
    co_await walkSettled(window);
    // This has to be read before the tap below. Read afterwards, it could already be the new
    // screen, and splitScreenShown would wait for another one until it timed out.
    view::SplitBillCheckoutBase* before = view::CartHelper::lastSplitScreen();
    const QString splitButton = QStringLiteral("splitPaymentButton");
    if (!co_await tapOn(window, splitButton))
        co_return false;
    QPointer<view::SplitBillCheckoutBase> screen = co_await splitScreenShown(before);
    if (!screen)
        co_return false;

    // Three friends, equal shares.
    const QString plus = QStringLiteral("peoplePlus");
    // One tap is enough to reach the three people whom the later steps address as persons 1, 2 and
    // 3.
    if (!co_await tapOn(screen.data(), plus))
        co_return false;
    const QString equalPicture = QStringLiteral("split-equal-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, equalPicture))
        co_return false;

    // By items: the lamb shanks to persons 1 and 2, the fish to person 3.
    const QString itemsTile = QStringLiteral("modeTile_") + split::kModeItems;
    if (!co_await tapOn(screen.data(), itemsTile))
        co_return false;
    const QString header = QStringLiteral("orderItemsHeader");
    // The header is tapped only on the narrow form and only when it is shown. The result of the
    // tap is ignored, since the loop below can assign items without visible buttons.
    if (!desk && visibleButton(screen, header))
        co_await tapOn(screen.data(), header);
    // The pairs are item, then person: {1, 1} and {1, 2} share item 1 between two people, and {2,
    // 3} gives item 2 to person 3. The pair {1, 2} becomes the button "assign_1_2".
    const QList<std::pair<int, int>> assignments{{1, 1}, {1, 2}, {2, 3}};
    for (const auto& [item, person] : assignments) {
        const QString assign = QStringLiteral("assign_%1_%2").arg(item).arg(person);
        // Where the button is not visible, the item is assigned directly in the screen's state, so
        // the picture shows the same split at both widths. If the screen has gone, nothing is
        // assigned and the test after the loop ends the step.
        if (visibleButton(screen, assign))
            co_await tapOn(screen.data(), assign);
        else if (screen)
            screen->state().assignItem(item, person);
    }
    const QString itemsPicture = QStringLiteral("split-items-%1.png").arg(name);
    if (!screen || !co_await saveSettledPicture(window, folder, itemsPicture))
        co_return false;

    // By amount: 40 and 35, the last person owes the rest.
    const QString amountTile = QStringLiteral("modeTile_") + split::kModeAmount;
    if (!co_await tapOn(screen.data(), amountTile))
        co_return false;
    // On table 8's bill of 100.00 these come to 75, which leaves 25 for person 3, who gets no
    // entry here.
    const QList<std::pair<int, QString>> amounts{{1, QStringLiteral("40")},
                                                 {2, QStringLiteral("35")}};
    for (const auto& [person, text] : amounts) {
        // The field is looked up for each person in turn, after the pause of the round before, so
        // it is not kept across a suspension.
        auto* input = screen ? screen->findChild<view::SplitPersonAmountInput*>(
                                   QStringLiteral("splitAmountInput_%1").arg(person))
                             : nullptr;
        if (!input)
            co_return splitFailed("no amount field");
        input->field()->setFocus();
        // With the old content selected, the typed digits replace it; otherwise "40" could be
        // added to an amount already in the field.
        input->field()->selectAll();
        walkTypeInto(input->field(), text);
        co_await walkPause(200);
    }
    const QString amountPicture = QStringLiteral("split-amount-%1.png").arg(name);
    if (!screen || !co_await saveSettledPicture(window, folder, amountPicture))
        co_return false;

    // Back to equal shares; person 1 pays: the share dialog.
    const QString equalTile = QStringLiteral("modeTile_") + split::kModeEqual;
    const QString payFirst = QStringLiteral("payButton_1");
    // The tile comes first and must succeed, because the share that person 1 pays depends on the
    // mode. Pay Now is tapped here and not through payInCash, so that the dialog can be pictured
    // before it is confirmed.
    if (!co_await tapOn(screen.data(), equalTile) || !co_await tapOn(screen.data(), payFirst))
        co_return false;
    const std::function<bool()> dialogOpen = [window] { return shareDialog(window) != nullptr; };
    if (!co_await walkUntil(dialogOpen, 4000))
        co_return splitFailed("Pay Now opened no share dialog");
    const QString dialogPicture = QStringLiteral("split-share-dialog-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, dialogPicture))
        co_return false;

    // At the desk person 1 pays by card on the card page; on the phone in cash.
    const QString firstCode = desk ? split::kCardCode : QStringLiteral("cash");
    // The dialog from the tap above is still open, so this goes straight on to choosing the
    // method.
    if (!co_await confirmShare(root, firstCode))
        co_return false;
    if (desk) {
        // The first card window starts the web engine: that takes a few seconds.
        const std::function<bool()> pageShown = [] {
            return cardView(QStringLiteral("Card payment")) != nullptr;
        };
        if (!co_await walkUntil(pageShown, 15000))
            co_return splitFailed("no card window with the share's card page");
        co_await walkPause(800);
        // The view is fetched again after the pause, in case the card window was closed in the
        // meantime.
        QWebEngineView* view = cardView(QStringLiteral("Card payment"));
        if (!view || !saveCardWindow(view->window(), folder, QStringLiteral("split-card-window.png")))
            co_return false;
        // The payment is approved by clicking the page's own "approve" element. runJavaScript
        // returns before the script has run, so the outcome is picked up by the wait below.
        view->page()->runJavaScript(QStringLiteral("document.getElementById('approve').click();"));
    }
    // For a card this waits until the window has gone as well, which keeps it out of the next
    // steps. For cash there is no such view, and the paid flag alone decides.
    const std::function<bool()> firstPaid = [screen] {
        return screen && screen->state().person(1) && screen->state().person(1)->paid &&
               !cardView(QStringLiteral("Card payment"));
    };
    if (!co_await walkUntil(firstPaid, 15000))
        co_return splitFailed("the first share was not recorded");

    // The back end is busy when the last share is in: the split waits, paid, for Place order.
    refuseNextPayNow();
    // The refusal is armed before this loop because person 3's payment completes the split, and
    // the placement follows without another tap.
    for (qint64 person : {2, 3})
        if (!co_await payInCash(root, screen, person))
            co_return false;
    // While isFinalizing() holds, the attempt is still running and its outcome is open. Only after
    // that does canPlaceOrder() show that the paid split is waiting to be placed by hand.
    const std::function<bool()> refused = [screen] {
        return screen && !screen->state().isFinalizing() && screen->state().canPlaceOrder();
    };
    if (!co_await walkUntil(refused, 10000))
        co_return splitFailed("the refused placement did not offer Place order");
    // The message of the refusal goes first.
    co_await walkPause(4500);
    const QString placePicture = QStringLiteral("split-place-order-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, placePicture))
        co_return false;
    const QString placeOrder = QStringLiteral("placeOrderButton");
    if (!co_await tapOn(screen.data(), placeOrder))
        co_return false;
    // A deleted screen counts as closed just like a finished one. The depth must match too, so
    // that the next step starts from the home.
    const std::function<bool()> closed = [screen, navigator, depth] {
        return (!screen || screen->isFinished()) && navigator->depth() == depth;
    };
    if (!co_await walkUntil(closed, 10000))
        co_return splitFailed("the split was not placed");
    co_await clearedScreen(window);
    co_return true;
}

// Table 7 with its seeded split: "Continue Split", which resumes it; back again.
QCoro::Task<bool> continueTableSplit(QPointer<app::Home> home, QString name, QString folder) {
    app::MyApp* root = &home->root();
    app::Navigator* navigator = &root->navigator();
    QWidget* window = home->window();
    const int depth = navigator->depth();
    const QString table = QStringLiteral("7");
    QPointer<view::ActiveOrdersPage> page = co_await openTableBill(home, table);
    if (!page)
        co_return false;
    // The same button serves plain checkout and continuing a split, so being enabled does not tell
    // them apart; its look does.
    const std::function<bool()> offered = [page] {
        return page && page->checkoutButton()->state().look ==
                           tables::CheckoutButtonState::ContinueSplit;
    };
    if (!co_await walkUntil(offered, 5000))
        co_return splitFailed("table 7 does not offer Continue Split");
    co_await clearedScreen(window);
    const QString picture = QStringLiteral("table-continue-split-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, picture))
        co_return false;
    view::SplitBillCheckoutBase* before = view::CartHelper::lastSplitScreen();
    page->checkoutButton()->click();
    QPointer<view::SplitBillCheckoutBase> screen = co_await splitScreenShown(before);
    if (!screen)
        co_return false;
    // The seeded split has one recorded share. Any other count means that the resumed screen did
    // not take over what was saved.
    if (screen->state().splitPayments().size() != 1)
        co_return splitFailed("the continued split lost its share");
    co_await walkSettled(window);
    screen->backTapped();
    // The target is one level above the start, because the orders page lies beneath the split
    // screen and stays open when that screen goes.
    const std::function<bool()> back = [screen, navigator, depth] {
        return !screen && navigator->depth() == depth + 1;
    };
    // Not checked, because the loop below pops whatever is still open down to the starting level.
    co_await walkUntil(back, 5000);
    while (navigator->depth() > depth)
        navigator->pop();
    // Opening the bill selected table 7. Without this the selection would carry over into the
    // steps that follow.
    root->get<TableProvider>().clearTableSelection();
    co_await clearedScreen(window);
    co_return true;
}

// The offline orders with the split in progress, and the details of an order paid by split.
QCoro::Task<bool> splitRecords(QPointer<app::Home> home, int width, QString name,
                               QString folder) {
    app::Navigator* navigator = &home->root().navigator();
    QWidget* window = home->window();
    const int depth = navigator->depth();
    QPointer<view::OfflineOrdersPage> orders =
        co_await openFromDrawer<view::OfflineOrdersPage>(home, view::DrawerEntry::OfflineOrders);
    if (!orders)
        co_return false;
    // The split in progress is recognised by its continue button, so one such button is enough to
    // go on.
    const std::function<bool()> listed = [orders] {
        return orders && !orders->continueButtons().isEmpty();
    };
    if (!co_await walkUntil(listed, 4000))
        co_return splitFailed("the split in progress is not listed");
    orders->tabBar()->setCurrentIndex(1);
    // The page's bar took the words off its Sync button once it knew it was on a phone; the
    // window gets back to the phone's width.
    walkAskSize(window, QSize(width, 800));
    const QSize phoneSize(width, 800);
    co_await walkSettled(window, phoneSize);
    const QString incomplete = QStringLiteral("split-incomplete-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, incomplete))
        co_return false;
    orders->tabBar()->setCurrentIndex(0);
    // The filter is set to all orders so that the one looked for is listed whatever its sync state
    // is.
    orders->filterChip(OfflineOrderSyncFilter::all)->click();
    // The row stays -1 until an order with the seeded id turns up, and the loop stops at the first
    // match. If the page has gone, the loop does not run and the -1 is reported as a failure.
    int row = -1;
    for (int i = 0; orders && i < orders->ordersModel()->rowCount() && row < 0; ++i)
        if (orders->ordersModel()->orderAt(i).localOrderId == seededSplitPaidOrderId())
            row = i;
    if (row < 0)
        co_return splitFailed("the order paid by split is not listed");
    orders->openDetails(row);
    const QString history = QStringLiteral("split-payment-history-%1.png").arg(name);
    if (!co_await saveSettledPicture(window, folder, history))
        co_return false;
    // Closes the details and the orders page beneath them, however many levels were opened.
    while (navigator->depth() > depth)
        navigator->pop();
    co_await walkSettled(window);
    co_return true;
}

// The seeds are planted once and serve both widths. That works because continueTableSplit only
// opens the split and goes back, without paying a share, so the phone round finds it unchanged.
QCoro::Task<bool> walkSplit(QPointer<app::Home> home, const DemoMerchant* merchant, QString folder) {
    app::MyApp* root = &home->root();
    OrderProvider& order = root->get<OrderProvider>();
    order.clearCartLocally();
    root->get<TableProvider>().clearTableSelection();
    seedTableSplit();
    seedSplitPaidOrder(*merchant);
    bool ok = true;
    for (const SplitForm& form : kSplitForms) {
        const QString name = QString::fromLatin1(form.name);
        // Once ok is false, && skips the awaits that follow. The home is tested again in each line
        // because it can be deleted during any of the waits before.
        ok = ok && home && co_await homeAt(home, form.width);
        ok = ok && home && co_await splitTableBill(home, form, folder);
        if (home)
            root->get<BottomBarProvider>().updateCurrentIndex(0);
        ok = ok && home && co_await homeAt(home, form.width);
        ok = ok && home && co_await continueTableSplit(home, name, folder);
        ok = ok && home && co_await splitRecords(home, form.width, name, folder);
    }
    // Table 7 settles the rest at the counter; a split left open would hold the logout back.
    endSeededSplitBill();
    if (!home)
        co_return false;
    order.clearCartLocally();
    root->get<TableProvider>().clearTableSelection();
    root->get<BottomBarProvider>().updateCurrentIndex(0);
    // homeAt stands on the left of && so that the window gets its desktop width back even after a
    // failed step.
    ok = co_await homeAt(home, 1280) && ok;
    co_return ok;
}

} // namespace

// The folder is copied into the coroutine, while the merchant is passed by address and read only
// for seeding, ahead of the first wait.
void runSplitWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                  std::function<void(bool)> done) {
    runGuardedWalk(walkSplit(home, &merchant, outputFolder), home, "split", std::move(done));
}

} // namespace demobackend
