#include "demo_walk_phone_orders.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "data/local_database.h"
#include "demo_json.h"
#include "demo_walk_cart.h"
#include "demo_walk_common.h"
#include "demo_walk_printing.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/checkout/add_customer_dialog.h"
#include "view/dialogs/send_to_printer_dialog.h"
#include "view/phone_order/phone_orders_page.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace demobackend {

namespace {

int rowOf(const view::PhoneOrdersPage& page, const QString& cartId) {
    const QList<PhoneOrderModel> rows = page.shownRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].cartId == cartId)
            return i;
    return -1;
}

// The phone orders page opened as the drawer opens it; null when it did not show its rows.
QCoro::Task<view::PhoneOrdersPage*> openPage(app::MyApp* root, int minimumRows) {
    app::Navigator& navigator = root->navigator();
    navigator.push(app::makePhoneOrdersPage(*root));
    QPointer<view::PhoneOrdersPage> page =
        qobject_cast<view::PhoneOrdersPage*>(navigator.currentPage());
    PhoneOrderProvider* phone = &root->get<PhoneOrderProvider>();
    const std::function<bool()> loaded = [page, phone, minimumRows] {
        return page && !phone->isLoadingPhoneOrders() && page->shownRows().size() >= minimumRows;
    };
    const bool ok = co_await walkUntil(loaded);
    if (!ok || !page) {
        std::fprintf(stderr, "demo: the phone orders page showed no rows\n");
        co_return nullptr;
    }
    co_return page.data();
}

void closePages(app::MyApp* root) {
    while (root->navigator().depth() > 1)
        root->navigator().pop();
}

// A phone cart kept on this till for later upload, as a queued Proceed leaves it.
void seedPendingPhoneCart() {
    model::CartItem line;
    line.categoryId = QStringLiteral("3");
    line.itemId = QStringLiteral("101");
    line.itemName = QStringLiteral("Fish and Chips");
    line.price = QStringLiteral("18.50|Regular|1");
    line.qty = QStringLiteral("2");
    line.totalPrice = QStringLiteral("37.00");
    QList<model::CartItem> lines{line};
    model::CartHeaderSnapshot header;
    header.localCartId = QStringLiteral("demo-phone-cart-1");
    header.isPhoneOrder = true;
    header.orderCategory = QStringLiteral("phone");
    header.customerName = QStringLiteral("Hemi Walker");
    header.customerPhone = QStringLiteral("021 555 0188");
    const DemoTotals sums = demoTotals(37.00, 0, 0, 0, 0);
    header.itemSubtotal = sums.net;
    header.taxTotal = sums.tax;
    header.grandTotal = sums.total;
    LocalDatabase::saveCartSnapshot(header, lines);
    LocalDatabase::CartHeaderMeta meta;
    meta.status = QStringLiteral("phone_order_pending");
    meta.isPhoneOrder = true;
    meta.synced = false;
    LocalDatabase::updateCartHeaderMeta(header.localCartId, meta);
}

// The form on screen, the desktop dialog or its phone twin; null when none shows.
view::CustomerForm* shownForm(QWidget* window) {
    for (auto* form : window->findChildren<view::CustomerForm*>())
        if (form->isVisible())
            return form;
    return nullptr;
}

// A new phone order from the menu: Proceed finds no customer and opens the customer form; the
// cashier chooses Delivery and types the start of an address ("customer-form"); Save registers
// the customer, uploads the order and prints its phone-order ticket, which the demo printer keeps
// as "print-phone-ticket.txt" when `ticketName` is given.
QCoro::Task<bool> newPhoneOrderAt(app::MyApp* root, DemoPrinterPeer* printer, QString folder,
                                  QString end, QString ticketName) {
    QWidget* window = root->window();
    OrderProvider* order = &root->get<OrderProvider>();
    PhoneOrderProvider* phone = &root->get<PhoneOrderProvider>();
    const OrderCategory before = order->orderCategory();
    // A phone order from the start: its lines at the phone menu's prices.
    order->clearCartLocally();
    co_await order->handleOnCategoryChange(OrderCategory::phone, true);
    co_await fillCashierCart(*order);
    QCoro::connect(phone->phoneOrderHandlerOnCartProcessOnTap(), window, [] {});
    const std::function<bool()> formShown = [window] { return shownForm(window) != nullptr; };
    bool ok = co_await walkUntil(formShown);
    QPointer<view::CustomerForm> form = shownForm(window);
    if (!ok || !form) {
        std::fprintf(stderr, "demo: Proceed on the phone cart opened no customer form\n");
        co_return false;
    }
    form->deliverySegment()->click();
    form->firstName()->setText(QStringLiteral("Mia"));
    form->lastName()->setText(QStringLiteral("Chen"));
    form->email()->setText(QStringLiteral("mia.chen@example.com"));
    form->contact()->setText(QStringLiteral("021 555 0199"));
    // Typed, as a person would: the form looks up what was edited.
    form->address()->insert(QStringLiteral("12 Qu"));
    const std::function<bool()> suggested = [form] {
        return !form || !form->suggestionRows().isEmpty();
    };
    if (!co_await walkUntil(suggested, 4000) || !form)
        std::fprintf(stderr, "demo: the address lookup brought no suggestions\n");
    ok &= co_await saveSettledPicture(window, folder,
                                      QStringLiteral("customer-form-%1.png").arg(end));
    if (!form)
        co_return false;
    if (!form->suggestionRows().isEmpty())
        form->suggestionRows().first()->click();

    const int jobs = static_cast<int>(printer->jobs().size());
    form->saveButton()->click();
    // Two saved printers ask which one prints; the counter prints the ticket.
    const std::function<bool()> printedOrAsked = [printer, jobs, window] {
        if (int(printer->jobs().size()) > jobs)
            return true;
        for (auto* dialog : window->findChildren<view::SendToPrinterDialog*>())
            if (dialog->isVisible() && dialog->printerButton(0)) {
                dialog->printerButton(0)->click();
                return false;
            }
        return false;
    };
    if (co_await walkUntil(printedOrAsked, 20000)) {
        if (!ticketName.isEmpty())
            ok &= savePrintout(printer->jobs().at(jobs), QStringLiteral("phone-order ticket"),
                               folder, ticketName);
        // The chooser stays for another printer until it is closed; the order is done then.
        for (auto* dialog : window->findChildren<view::SendToPrinterDialog*>())
            if (dialog->isVisible())
                dialog->closeButton()->click();
    } else {
        std::fprintf(stderr, "demo: the new phone order printed no ticket\n");
        ok = false;
    }
    const std::function<bool()> sent = [order, phone] {
        return !phone->isBusy() && order->onlineCartItems().isEmpty();
    };
    ok &= co_await walkUntil(sent);
    co_await order->handleOnCategoryChange(before, true);
    co_await walkPause(100);
    co_return ok;
}

QCoro::Task<bool> pagesAt(app::MyApp* root, DemoPrinterPeer* printer, QString folder, int width) {
    QWidget* window = root->window();
    const QSize size(width, 800);
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    const QString end = walkWidthSuffix(width);
    bool ok = true;

    // The ticket is kept once: both widths print the same kind of ticket.
    const QString ticketName = width >= 650 ? QStringLiteral("print-phone-ticket.txt") : QString();
    ok &= co_await newPhoneOrderAt(root, printer, folder, end, ticketName);

    view::PhoneOrdersPage* page = co_await openPage(root, 3);
    if (!page)
        co_return false;
    ok &= co_await saveSettledPicture(window, folder,
                                      QStringLiteral("phone-orders-online-%1.png").arg(end));

    // The order open on another till: refused, the page stays.
    page->tapRow(rowOf(*page, QStringLiteral("PH-1002")));
    co_await walkPause(600);
    ok &= co_await saveSettledPicture(window, folder,
                                      QStringLiteral("phone-order-locked-%1.png").arg(end));

    QPointer<QWidget> question = page->askDelete(rowOf(*page, QStringLiteral("PH-1003")));
    ok &= co_await saveSettledPicture(window, folder,
                                      QStringLiteral("phone-order-delete-%1.png").arg(end));
    if (auto* frame = qobject_cast<view::ConfirmDialogFrame*>(question.data()))
        frame->finish();
    co_await walkPause(100);

    // Opened into the cart: the home shows it with its ready-to-pay switch.
    page->tapRow(rowOf(*page, QStringLiteral("PH-1001")));
    OrderProvider* order = &root->get<OrderProvider>();
    const std::function<bool()> opened = [order, root] {
        return root->navigator().depth() == 1 && !order->onlineCartItems().isEmpty();
    };
    if (!co_await walkUntil(opened)) {
        std::fprintf(stderr, "demo: the phone order did not open into the cart\n");
        ok = false;
    }
    ok &= co_await saveSettledPicture(window, folder,
                                      QStringLiteral("phone-order-opened-%1.png").arg(end));
    order->clearCartLocally();
    co_await walkPause(100);

    // Offline: the phone order waiting on this till, Sync enabled.
    AppSettingsProvider& settings = root->appSettings();
    settings.setIsOfflineMode(true);
    seedPendingPhoneCart();
    page = co_await openPage(root, 1);
    if (page) {
        // The bars of the openings above go first: the app bar's Sync shows uncovered.
        co_await walkPause(4200);
        co_await walkSettled(window);
        if (!page->syncButton()->isEnabled()) {
            std::fprintf(stderr, "demo: Sync is not enabled with a phone order waiting\n");
            ok = false;
        }
        ok &= co_await saveSettledPicture(window, folder,
                                          QStringLiteral("phone-orders-offline-%1.png").arg(end));
    } else {
        ok = false;
    }
    closePages(root);
    LocalDatabase::deleteCartSnapshot(QStringLiteral("demo-phone-cart-1"));
    settings.setIsOfflineMode(false);
    co_await walkPause(100);
    co_return ok;
}

QCoro::Task<bool> walkPhoneOrders(app::MyApp* root, DemoPrinterPeer* printer, QString folder) {
    QWidget* window = root->window();
    const QSize before = window->size();
    OrderProvider* order = &root->get<OrderProvider>();
    const OrderCategory category = order->orderCategory();
    order->clearCartLocally();
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (LocalDatabase::getPrintersListForASpecificUser(user.posUserId).isEmpty())
        seedDemoPrinters(user.posUserId);
    bool ok = true;
    for (const int width : {1280, 438})
        ok &= co_await pagesAt(root, printer, folder, width);
    // The phone order opened last is put away and the till goes back to its category, as the
    // cashier switches it back.
    order->clearCartLocally();
    co_await order->handleOnCategoryChange(category);
    walkAskSize(window, before);
    co_await walkPause(50);
    co_return ok;
}

} // namespace

void runPhoneOrdersWalk(app::MyApp& root, DemoPrinterPeer& printer, const QString& outputFolder,
                        std::function<void(bool)> done) {
    runGuardedWalk(walkPhoneOrders(&root, &printer, outputFolder), &root, "phone orders",
                   std::move(done));
}

} // namespace demobackend
