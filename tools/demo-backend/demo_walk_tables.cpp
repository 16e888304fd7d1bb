/*
 * Takes the table pages through a cashier's round at both widths and then shows what a waiter sees
 * when the connection drops, saving pictures on the way. walkTables runs tableOrdersAt and
 * addTableAt for each width, then switches the signed-in user and runs waiterOfflineAt for each.
 * Every step waits on the providers' state and on the widgets before it taps or saves. The steps
 * share the cart, the selected table and the order category, so each cleans up what it changed,
 * and walkTables puts the user and the category back at the end.
 */
#include "demo_walk_tables.h"

#include "demo_backend.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"

#include "model/user_details_model.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "view/connectivity/waiter_connectivity_handler.h"
#include "view/table/active_orders_page.h"
#include "view/table/add_table_page.h"
#include "view/table/table_grid_view.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace demobackend {

namespace {

// The two window widths of the walk and the names their pictures end in.
struct Form {
    int width;
    const char* name;
};
constexpr Form kForms[] = {{1280, "desktop"}, {438, "phone"}};

// The table the walk adds and deletes again.
const QString kAddedTable = QStringLiteral("Terrace");

// The button under `within` that carries that table id (a grid tile or a delete icon).
QPushButton* buttonFor(QWidget* within, const QString& id, const QString& objectName = {}) {
    if (!within)
        return nullptr;
    // Without an object name the search covers buttons of any name, which suits the grid tiles.
    // The add table page passes "deleteTable", so that only the delete icon with that table's id
    // is found.
    for (QPushButton* button : within->findChildren<QPushButton*>(objectName))
        if (button->property("tableId").toString() == id && button->isVisible())
            return button;
    return nullptr;
}

// Returns false so that a coroutine can report and leave in one statement; waiterOfflineAt uses it
// for the message alone and goes on.
bool failed(const char* what) {
    std::fprintf(stderr, "demo: tables: %s\n", what);
    return false;
}

// Opens the occupied table from the grid and waits for its bill and its checkout button.
QCoro::Task<bool> openBill(QPointer<view::ActiveOrdersPage> page, QString id) {
    const std::function<bool()> tile = [page, id] { return page && buttonFor(page->grid(), id); };
    if (!co_await walkUntil(tile, 5000))
        co_return failed("the table's tile is not on the grid");
    buttonFor(page->grid(), id)->click();
    // The page and its button are tested on each poll, since the page can close during the wait
    // and the button may not be there yet.
    const std::function<bool()> billShown = [page] {
        return page && page->checkoutButton() && page->checkoutButton()->isEnabled();
    };
    if (!co_await walkUntil(billShown, 5000))
        co_return failed("the bill did not load");
    co_return true;
}

QCoro::Task<bool> tableOrdersAt(QPointer<app::Home> home, QString form, QString folder) {
    app::MyApp& root = home->root();
    app::Navigator& navigator = root.navigator();
    TableProvider& tables = root.get<TableProvider>();
    OrderProvider& order = root.get<OrderProvider>();
    QWidget* window = home->window();
    // The level before the drawer opened the page; being back on it later shows that "Proceed" has
    // closed the page.
    const int depth = navigator.depth();
    // Arguments of awaited calls are named locals: GCC 12 frees temporaries made inside a
    // co_await expression twice.
    const QString table3 = QStringLiteral("3");
    const QString table5 = QStringLiteral("5");

    QPointer<view::ActiveOrdersPage> page = co_await openFromDrawer<view::ActiveOrdersPage>(
        home, view::DrawerEntry::TableOrders);
    if (!page)
        co_return false;
    // The loading flag alone would pass before the tiles are built, so two of them have to be
    // visible on the grid as well.
    const std::function<bool()> loaded = [page, &tables] {
        return page && !tables.isLoadingActiveTables() && buttonFor(page->grid(), "3") &&
               buttonFor(page->grid(), "1");
    };
    if (!co_await walkUntil(loaded, 5000))
        co_return failed("the grid did not fill");
    const QString ordersPicture = QStringLiteral("table-orders-%1.png").arg(form);
    if (!co_await saveSettledPicture(window, folder, ordersPicture))
        co_return false;

    if (!co_await openBill(page, table3))
        co_return false;
    const QString billPicture = QStringLiteral("table-bill-%1.png").arg(form);
    if (!co_await saveSettledPicture(window, folder, billPicture))
        co_return false;

    page->changeTableButton()->click();
    // The dialog is looked up without a wait, so it has to exist by the time click() returns.
    QPointer<QDialog> move = window->findChild<QDialog*>(QStringLiteral("tableChangePopup"));
    if (!move)
        co_return failed("the move dialog did not open");
    co_await walkSettled(move);
    // The result is kept until the dialog has been rejected, so a picture that fails does not
    // leave the dialog open. Rejecting it also leaves table 3 where it is.
    const bool moveSaved = savePicture(
        window, folder, QStringLiteral("table-move-%1.png").arg(form), move);
    move->reject();
    if (!moveSaved)
        co_return false;

    // This goes from the bill back to the grid and not out of the page, which is used again for
    // table 5.
    page->back();
    const std::function<bool()> backOnGrid = [&tables] { return !tables.hasSelectedTable(); };
    // The wait keeps table 3's bill from being taken for table 5's, since openBill looks only for
    // an enabled checkout button. Running out of time is not a failure here.
    co_await walkUntil(backOnGrid, 2000);
    if (!co_await openBill(page, table5))
        co_return false;
    const QString offersPicture = QStringLiteral("table-bill-offers-%1.png").arg(form);
    if (!co_await saveSettledPicture(window, folder, offersPicture))
        co_return false;

    // "Proceed": the bill becomes the cart's, the page closes (a phone shows the cart tab).
    page->checkoutButton()->click();
    // The depth shows that the page has closed, and the items show that the bill has reached the
    // cart; the picture needs both.
    const std::function<bool()> inCart = [&navigator, &order, depth] {
        return navigator.depth() == depth && !order.onlineCartItems().isEmpty();
    };
    if (!co_await walkUntil(inCart, 5000))
        co_return failed("the bill did not reach the cart");
    const QString proceedPicture = QStringLiteral("table-proceed-%1.png").arg(form);
    if (!co_await saveSettledPicture(window, folder, proceedPicture))
        co_return false;
    // The order stays on its table at the back end; the till lets go of it.
    order.clearCartLocally();
    tables.clearTableSelection();
    // Goes back to the first tab, so that the next step does not start on the cart.
    root.get<BottomBarProvider>().updateCurrentIndex(0);
    co_await walkSettled(window);
    co_return true;
}

QCoro::Task<bool> addTableAt(QPointer<app::Home> home, QString form, QString folder) {
    app::Navigator& navigator = home->root().navigator();
    TableProvider& tables = home->root().get<TableProvider>();
    QWidget* window = home->window();
    const int depth = navigator.depth();
    QPointer<view::AddTablePage> page =
        co_await openFromDrawer<view::AddTablePage>(home, view::DrawerEntry::AddTable);
    if (!page)
        co_return false;
    // The delete icon of table 1 shows that the list has been built, which the two loading flags
    // do not tell.
    const std::function<bool()> listed = [page, &tables] {
        return page && !tables.isLoadingInactiveTables() && !tables.isLoadingActiveTables() &&
               buttonFor(page, "1", QStringLiteral("deleteTable"));
    };
    if (!co_await walkUntil(listed, 5000))
        co_return failed("the add table page did not list the tables");
    walkTypeInto(page->nameField(), kAddedTable);
    page->addButton()->click();
    // The walk knows only the name it typed, so the id is found by that name. An empty string
    // means that there is no such table, which serves the wait for adding and the one for deleting
    // alike.
    const auto addedId = [&tables] {
        for (const model::TableDetailsModel& table : tables.inactiveCartTables())
            if (table.name == kAddedTable)
                return table.id;
        return QString();
    };
    // The provider can know the table before the page shows it, so its delete icon is waited for
    // too; it is the button tapped next.
    const std::function<bool()> added = [page, &tables, addedId] {
        return page && !tables.isLoadingInactiveTables() && !addedId().isEmpty() &&
               buttonFor(page, addedId(), QStringLiteral("deleteTable"));
    };
    if (!co_await walkUntil(added, 5000))
        co_return failed("the table was not added");
    const QString addedPicture = QStringLiteral("add-table-%1.png").arg(form);
    if (!co_await saveSettledPicture(window, folder, addedPicture))
        co_return false;

    // Read while the table still exists and kept, so the icon is found by the table's own id.
    const QString id = addedId();
    buttonFor(page, id, QStringLiteral("deleteTable"))->click();
    const std::function<bool()> asked = [window] {
        return window->findChild<ui::ConfirmDialog*>() != nullptr;
    };
    if (!co_await walkUntil(asked, 3000))
        co_return failed("deleting did not ask first");
    QPointer<ui::ConfirmDialog> question = window->findChild<ui::ConfirmDialog*>();
    co_await walkSettled(question);
    if (!savePicture(window, folder,
                     QStringLiteral("table-delete-confirm-%1.png").arg(form), question))
        co_return false;
    question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // The loading flag is part of the test because the list may be empty for a moment during a
    // reload, which would look like a finished deletion.
    const std::function<bool()> deleted = [&tables, addedId] {
        return addedId().isEmpty() && !tables.isLoadingInactiveTables();
    };
    if (!co_await walkUntil(deleted, 5000))
        co_return failed("the added table was not deleted");
    // The bar that says so goes before the next picture.
    const std::function<bool()> barGone = [window] {
        for (const ui::MessageBar* bar : window->findChildren<ui::MessageBar*>())
            if (bar->isVisible())
                return false;
        return true;
    };
    // Not checked: a bar that stays longer than 4 seconds does not fail the step.
    co_await walkUntil(barGone, 4000);
    while (navigator.depth() > depth)
        navigator.pop();
    co_await walkSettled(window);
    co_return true;
}

QCoro::Task<bool> waiterOfflineAt(app::MyApp* root, QWidget* window, QString form,
                                  QString folder) {
    ConnectivityProvider& connectivity = root->get<ConnectivityProvider>();
    // There is no instance unless the guard is running, and without it nothing would answer the
    // change of status below.
    view::WaiterConnectivityHandler* guard = view::WaiterConnectivityHandler::instance();
    if (!guard)
        co_return failed("the waiter's guard is not running");
    // Only the provider's status is switched, so the app reacts as if offline without the network
    // being touched.
    connectivity.changeConnectivityStatus(false);
    // The lambda holds the guard in a QPointer, so a guard deleted during the wait makes the
    // condition false and is not used.
    const std::function<bool()> shown = [guard = QPointer(guard)] {
        return guard && guard->isDialogShowing() && guard->dialog()->isVisible();
    };
    const bool opened = co_await walkUntil(shown, 3000);
    // Starts from whether the dialog opened, and the picture's result replaces it only in that
    // case. A dialog that stayed away therefore still fails the step at the end.
    bool ok = opened;
    if (opened) {
        co_await walkSettled(guard->dialog());
        ok = savePicture(window, folder,
                         QStringLiteral("waiter-offline-%1.png").arg(form), guard->dialog());
    } else {
        failed("the waiter's dialog did not open");
    }
    // Reached whether or not the dialog opened, so the steps that follow do not run with the till
    // offline.
    connectivity.changeConnectivityStatus(true);
    // A guard that has gone counts as closed, since no dialog of its own is left to wait for.
    const std::function<bool()> closed = [guard = QPointer(guard)] {
        return !guard || !guard->isDialogShowing();
    };
    if (!co_await walkUntil(closed, 3000))
        co_return failed("the waiter's dialog did not close with the connection back");
    co_return ok;
}

QCoro::Task<bool> walkTables(QPointer<app::Home> home, const DemoMerchant* merchant, QString folder) {
    app::MyApp* root = &home->root();
    OrderProvider& order = root->get<OrderProvider>();
    AppSettingsProvider& settings = root->appSettings();
    // The user and the category are copied before anything changes them, because both are put back
    // at the end.
    const model::UserDetailsModel cashier = settings.userDetails();
    const OrderCategory category = order.orderCategory();
    order.clearCartLocally();
    TableProvider& tables = root->get<TableProvider>();
    tables.clearTableSelection();
    // The grid opened from the drawer reloads only the occupied tables.
    co_await tables.getTables();

    bool ok = true;
    for (const Form& form : kForms) {
        const QString name = QString::fromLatin1(form.name);
        // After the first failure && skips the remaining awaits, and the home is tested again each
        // time because it may have closed during the one before.
        ok = ok && home && co_await homeAt(home, form.width);
        ok = ok && home && co_await tableOrdersAt(home, name, folder);
        ok = ok && home && co_await addTableAt(home, name, folder);
    }
    if (!home)
        co_return false;

    // The waiter loses the connection.
    const DemoUser* waiter = merchant->userByName(QStringLiteral("waiter"));
    // The waiter's part runs only when the cashier's steps have worked. A merchant without a
    // waiter is reported in either case.
    if (ok && waiter) {
        // The sample user goes through its JSON form, so the settings get a model built by the
        // app's own parser.
        const model::UserDetailsModel waiterUser =
            model::UserDetailsModel::fromJson(waiter->toJson(merchant->merchantId));
        co_await settings.setUserDetails(waiterUser);
        for (const Form& form : kForms) {
            const QString name = QString::fromLatin1(form.name);
            ok = ok && home && co_await homeAt(home, form.width);
            ok = ok && home && co_await waiterOfflineAt(root, home->window(), name, folder);
        }
        // Follows the loop whatever its result, so a failed picture does not leave the waiter
        // signed in.
        co_await settings.setUserDetails(cashier);
    } else if (!waiter) {
        ok = failed("the sample merchant has no waiter");
    }
    // Taking a table's bill into the cart can change the category. The cart is emptied first, so
    // that the change back does not meet leftover items.
    if (order.orderCategory() != category) {
        order.clearCartLocally();
        co_await order.handleOnCategoryChange(category);
    }
    ok = ok && home && co_await homeAt(home, 1280);
    co_return ok;
}

} // namespace

// The merchant is passed by address and read again after the cashier's rounds, so it must stay
// alive until the walk is over. The folder is copied into the coroutine.
void runTablesWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                   std::function<void(bool)> done) {
    runGuardedWalk(walkTables(home, &merchant, outputFolder), home, "tables", std::move(done));
}

} // namespace demobackend
