/*
 * Puts the running app's cart into a series of states and saves a picture of each, so that one run
 * shows the cart empty, filled, with dialogs, as a waiter's table order and on the desktop home.
 * The steps share the app's order, table, settings and customer providers, so their order matters:
 * each state is built on what the step before left, then cleared. Most failures only turn the
 * running `ok` to false and let the walk go on, and that result reaches the caller through `done`.
 */
#include "demo_walk_cart.h"

#include "app/cart_wiring.h"
#include "app/my_app.h"
#include "data/local_database.h"
#include "demo_vouchers.h"
#include "demo_walk_common.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/cart.h"
#include "view/cart/cart_helper.h"
#include "view/cart/cart_item_widget.h"

#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace demobackend {

namespace {

// Builds a fresh window per width and destroys it at the end of each pass. The cart itself lives
// in the app's providers, so both windows show the same lines. The name "cart-empty" gives
// "cart-empty-1280.png" and "cart-empty-400.png".
QCoro::Task<bool> bothWidths(app::MyApp* root, QString folder, QString name) {
    bool ok = true;
    for (const int width : {1280, 400}) {
        CartWindow shown(*root, width);
        co_await walkSettled(shown.window.get(), QSize(width, 800));
        ok &= savePicture(shown.window.get(), folder,
                          QStringLiteral("%1-%2.png").arg(name).arg(width));
        // Buffered output goes out after each picture rather than at exit, which matters when
        // stdout is a pipe or a file.
        std::fflush(stdout);
    }
    co_return ok;
}

// Opens a dialog over a cart window of each width, pictures it and closes it by its own frame.
QCoro::Task<bool> dialogAtBothWidths(app::MyApp* root, QString folder, QString name,
                                     std::function<void(view::CartHelper&, QWidget*)> open) {
    bool ok = true;
    for (const int width : {1280, 400}) {
        CartWindow shown(*root, width);
        co_await walkSettled(shown.window.get(), QSize(width, 800));
        // Declared after `shown`, so it is destroyed before the window and panel its dialog was
        // opened on.
        view::CartHelper helper(app::cartDeps(*root));
        open(helper, shown.panel);
        co_await walkSettled(shown.window.get());
        // A dialog that did not open fails the walk, but the picture is still taken and shows what
        // was there instead.
        ok &= helper.lastDialog() != nullptr;
        ok &= savePicture(shown.window.get(), folder,
                          QStringLiteral("%1-%2.png").arg(name).arg(width));
        if (helper.lastDialog())
            helper.lastDialog()->finish();
        // Gives the finished dialog a moment in the event loop before the helper and the window go
        // at the end of the pass.
        co_await walkPause(50);
    }
    co_return ok;
}

// The cart where a cashier sees it, beside the menu on the desktop home, at the two till sizes.
QCoro::Task<bool> homeCartAtTillSizes(app::MyApp* root, QString folder, QString name) {
    // Works on the app's own window, not a CartWindow, and leaves it at the last size, 1024x768.
    // walkHomeCart sets it back to 1280x800 once all its pictures are taken.
    QWidget* window = root->window();
    bool ok = true;
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        walkAskSize(window, size);
        co_await walkSettled(window, size);
        ok &= savePicture(window, folder, QStringLiteral("%1-%2.png").arg(name).arg(size.width()));
    }
    co_return ok;
}

// One line, three lines, and three lines after a voucher, on the desktop home.
QCoro::Task<bool> walkHomeCart(app::MyApp* root, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    bool ok = true;
    order.clearCartLocally();
    co_await fillCashierCart(order, 1);
    const QString oneLine = QStringLiteral("cart-1-line");
    ok &= co_await homeCartAtTillSizes(root, folder, oneLine);
    order.clearCartLocally();
    co_await fillCashierCart(order);
    const QString threeLines = QStringLiteral("cart-3-lines");
    ok &= co_await homeCartAtTillSizes(root, folder, threeLines);
    // The code has to be set first: the call that applies the voucher is given only the subtotal.
    order.setVoucherController(QStringLiteral("SAVE10"));
    const double subtotal = order.orderTotalModel().subtotal.value_or(0);
    const std::optional<model::VoucherModel> applied =
        co_await order.applyVoucherOfflineCashierOnly(subtotal);
    // A refused voucher is reported and fails the walk, yet the pictures still follow.
    if (!applied)
        std::fprintf(stderr, "demo: the voucher did not apply to the home's cart\n");
    ok &= applied.has_value();
    const QString voucher = QStringLiteral("cart-voucher");
    ok &= co_await homeCartAtTillSizes(root, folder, voucher);

    // The same cart with the loyal customer's points redeemed beside the voucher: the foot at
    // its fullest still leaves the lines room for whole lines.
    CustomerInfoProvider& customers = root->get<CustomerInfoProvider>();
    // The customer is made up here rather than fetched. The id and the points come from
    // DemoVouchers, so they stay in step with what the demo's vouchers define.
    model::CustomerDetailsModel ada;
    ada.clientId = DemoVouchers::kLoyalCustomerId;
    ada.firstName = QStringLiteral("Ada");
    ada.lastName = QStringLiteral("Lovelace");
    ada.availablePoints = DemoVouchers::kLoyalCustomerPoints;
    ada.availablePointsLabel = QStringLiteral("Ada has %1 points").arg(ada.availablePoints);
    customers.setSelectedCustomer(ada);
    const QString points = QStringLiteral("100");
    // Read again instead of reusing `subtotal`, because the voucher was applied in between.
    const double afterVoucher = order.orderTotalModel().subtotal.value_or(0);
    const auto redeemed = co_await order.redeemPointsOfflineCashierOnly(points, afterVoucher);
    if (!redeemed)
        std::fprintf(stderr, "demo: the points were not redeemed on the home's cart\n");
    ok &= redeemed.has_value();
    const QString voucherPoints = QStringLiteral("cart-voucher-points");
    ok &= co_await homeCartAtTillSizes(root, folder, voucherPoints);
    // Undone in reverse: the points, then the voucher, then the customer, and last the lines, so
    // nothing of this sale is left for the table's bill.
    co_await order.removeRedeemPoints();
    co_await order.removeVoucher();
    customers.clearSelectedCustomer();
    order.clearCartLocally();

    // Table 5's bill (its voucher and points) taken into the cart as "Proceed" on Table orders
    // takes it.
    TableProvider& tables = root->get<TableProvider>();
    model::TableDetailsModel table5;
    table5.id = QStringLiteral("5");
    table5.name = QStringLiteral("Table 5");
    tables.setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table5);
    // Lines alone are not enough: while an addition is still loading, the bill may be only partly
    // in the cart.
    const std::function<bool()> billInCart = [&order] {
        return !order.onlineCartItems().isEmpty() && !order.isAdditionLoading();
    };
    // Setting the table returns nothing to await, so the cart is watched instead. Running out of
    // time fails the walk but does not stop it.
    ok &= co_await walkWaitFor(billInCart, 5000, "table 5's bill in the cart");
    const QString tableBill = QStringLiteral("cart-table-bill");
    ok &= co_await homeCartAtTillSizes(root, folder, tableBill);
    order.clearCartLocally();
    tables.clearTableSelection();
    QWidget* window = root->window();
    walkAskSize(window, QSize(1280, 800));
    co_await walkSettled(window, QSize(1280, 800));
    co_return ok;
}

// Takes the merchant and the folder by value: the coroutine outlives the call that started it, and
// references to the caller's objects could dangle after the first suspension.
QCoro::Task<bool> walkCart(app::MyApp* root, DemoMerchant merchant, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    TableProvider& tables = root->get<TableProvider>();
    AppSettingsProvider& settings = root->appSettings();
    // A copy, kept to sign the cashier back in after the waiter's part has replaced the user
    // details.
    const model::UserDetailsModel cashier = settings.userDetails();
    bool ok = true;

    order.clearCartLocally();
    tables.clearTableSelection();
    // Arguments of awaited calls are named locals: GCC 12 frees temporaries made inside a
    // co_await expression twice.
    const QString emptyName = QStringLiteral("cart-empty");
    ok &= co_await bothWidths(root, folder, emptyName);

    // The cashier's cart with a table chosen from the back end's free tables.
    co_await tables.getTables();
    // Filled first: an add while a table is chosen goes to that table's cart on the back end.
    co_await fillCashierCart(order);
    tables.setTable(QStringLiteral("Table 4"));
    ok &= !order.onlineCartItems().isEmpty();
    const QString cashierName = QStringLiteral("cart-cashier");
    ok &= co_await bothWidths(root, folder, cashierName);
    // The dialogs below need a line to work on, and first() must not be called on an empty list.
    if (order.onlineCartItems().isEmpty())
        co_return false;

    using Open = std::function<void(view::CartHelper&, QWidget*)>;
    // A copy, so the price dialog and the override keep their values whatever happens to the cart
    // meanwhile.
    const model::OnlineCartItem first = order.onlineCartItems().first();
    const QList<std::pair<QString, Open>> withTable = {
        {QStringLiteral("dialog-save"),
         [](view::CartHelper& helper, QWidget* context) {
             // The same call as for "dialog-clear" further down. Only the chosen table differs, so
             // this list has to run before the table selection is cleared.
             helper.clearCartConfirmationPopup(context, context);
         }},
        {QStringLiteral("dialog-reset"),
         [](view::CartHelper& helper, QWidget* context) {
             helper.resetConfirmationPopup(context);
         }},
        {QStringLiteral("dialog-price-override"),
         [first](view::CartHelper& helper, QWidget* context) {
             // The popup gets the price of the whole line, not of one piece: 2 pieces at 4.50 give
             // 9.00.
             helper.createItemPriceUpdatePopup(context, false, QString::number(first.qty),
                                               first.rowId,
                                               first.discountedPrice * double(first.qty));
         }},
    };
    for (const auto& [name, open] : withTable) {
        const QString dialogName = name;
        const Open dialogOpen = open;
        ok &= co_await dialogAtBothWidths(root, folder, dialogName, dialogOpen);
    }
    // The override itself, on the cashier's own cart.
    const QString noCart = QStringLiteral("99999");
    const QString quantity = QString::number(first.qty);
    const QString row = first.rowId;
    const QString newPrice = QStringLiteral("12.00");
    const std::function<void()> noDialog;
    ok &= co_await root->get<PriceOverrideProvider>().updatePrice(noCart, false, quantity, row,
                                                                  newPrice, noDialog);
    // From here on no table is chosen, which the next list of dialogs relies on.
    tables.clearTableSelection();
    const QList<std::pair<QString, Open>> withoutTable = {
        {QStringLiteral("dialog-clear"),
         [](view::CartHelper& helper, QWidget* context) {
             helper.clearCartConfirmationPopup(context, context);
         }},
        {QStringLiteral("dialog-select-table"),
         [](view::CartHelper& helper, QWidget* context) { helper.selectTablePopup(context); }},
        {QStringLiteral("dialog-message"),
         [](view::CartHelper& helper, QWidget* context) {
             helper.customTextPopup(
                 context, QStringLiteral("No saved printers found. Please add a printer."));
         }},
    };
    for (const auto& [name, open] : withoutTable) {
        const QString dialogName = name;
        const Open dialogOpen = open;
        ok &= co_await dialogAtBothWidths(root, folder, dialogName, dialogOpen);
    }
    order.clearCartLocally();

    // The waiter's order on Table 3, as the back end keeps it.
    const DemoUser* waiter = merchant.userByName(QStringLiteral("waiter"));
    // The waiter's part signs in as the waiter, chooses the table and only then loads its cart.
    // Afterwards the cart, the table and the user are put back in that order, so the home pictures
    // are taken as the cashier.
    if (waiter) {
        // The demo user goes through JSON because that is the form UserDetailsModel is read from.
        const Json record = waiter->toJson(merchant.merchantId);
        const model::UserDetailsModel waiterUser = model::UserDetailsModel::fromJson(record);
        co_await settings.setUserDetails(waiterUser);
        model::TableDetailsModel table;
        table.id = QStringLiteral("3");
        table.name = QStringLiteral("Table 3");
        tables.selectInactiveTable(table);
        const OrderProvider::LoadCartOptions load{.tableNo = QStringLiteral("3")};
        co_await order.loadCart(load);
        if (order.onlineCartItems().isEmpty())
            std::fprintf(stderr, "demo: the waiter's table cart did not load\n");
        ok &= !order.onlineCartItems().isEmpty();
        const QString waiterName = QStringLiteral("cart-waiter");
        ok &= co_await bothWidths(root, folder, waiterName);
        order.clearCartLocally();
        tables.clearTableSelection();
        co_await settings.setUserDetails(cashier);
    } else {
        // Without a waiter among the merchant's users the walk counts as failed, but the home cart
        // is still pictured.
        ok = false;
    }
    ok &= co_await walkHomeCart(root, folder);
    co_await walkPause(100);
    co_return ok;
}

} // namespace

// The window already exists when the body runs, through its member initializer. It owns the panel
// at either width: Cart gets it as parent directly, CartMobile when the layout takes it in.
// `panel` is therefore a plain pointer, valid only as long as the window.
CartWindow::CartWindow(app::MyApp& root, int width) {
    window->setWindowTitle(QStringLiteral("Cart"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    walkAskSize(window.get(), QSize(width, 800));
    // The walk's two widths fall on either side: 400 gives the phone page, 1280 the desktop panel.
    if (width < 650)
        panel = new view::CartMobile(app::cartDeps(root));
    else
        panel = new view::Cart(app::cartDeps(root), window.get());
    layout->addWidget(panel);
    window->show();
}

QCoro::Task<void> fillCashierCart(OrderProvider& order, int count) {
    // The menu of the cart's own category: what the tiles beside the cart show and charge.
    const QString category = lowerCaseName(order.orderCategory());
    // Read from the till's local menu, so the menu must be stored there before the cart is filled.
    const QList<model::ItemModel> menu =
        LocalDatabase::getFilteredItemsFromHive(QString(), false, category);
    int added = 0;
    for (const model::ItemModel& item : menu) {
        if (added == count)
            break;
        // Items with no price or a variable one are passed over without counting, so `count` means
        // items added, not items looked at.
        if (item.prices.isEmpty() || item.prices.first().isVariablePrice())
            continue;
        // What the product details' "Add to order" adds: the first size, two of the first item,
        // a note on the second.
        const QString catId = item.catId;
        const QString itemId = item.itemId;
        // `added` is the place among the items taken so far. With a count of 3 the lines are two
        // pieces without a note, one with the note, and one without.
        const QString notes = added == 1 ? QStringLiteral("No onions, please") : QString();
        const QString quantity = added == 0 ? QStringLiteral("2") : QStringLiteral("1");
        const QString size = item.prices.first().size.value_or(QString());
        const QString noTable;
        const std::optional<model::ItemDetailsModel> noDetails;
        const std::optional<model::ItemModel> tapped = item;
        co_await order.addToCart(catId, QString(), itemId, notes, quantity, size, noTable,
                                 noDetails, tapped, false);
        ++added;
    }
    // Reports both a menu with too few usable items and adds that left fewer lines than expected.
    // The caller gets no result, so it has to check the cart itself.
    if (added < count || int(order.onlineCartItems().size()) < added)
        std::fprintf(stderr, "demo: %d of %d menu items came into the cart\n",
                     int(order.onlineCartItems().size()), count);
}

// Returns while the walk is still going on; the outcome comes later through `done`.
void runCartWalk(app::MyApp& root, const DemoMerchant& merchant, const QString& outputFolder,
                 std::function<void(bool)> done) {
    // Captures nothing and takes everything as parameters: those are copied into the coroutine's
    // frame, while captures would die with the lambda object when this function returns.
    auto guarded = [](app::MyApp* root, DemoMerchant merchant,
                      QString folder) -> QCoro::Task<bool> {
        // The walk is awaited inside the try, so an exception from any step lands here and becomes
        // false, and `done` still hears of it.
        try {
            co_return co_await walkCart(root, merchant, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the cart walk failed: %s\n", error.what());
            co_return false;
        }
    };
    // `root` is the context object: if it is destroyed before the walk ends, `done` is not called.
    QCoro::connect(guarded(&root, merchant, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
