#include "demo_walk_phone_orders.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "data/local_database.h"
#include "demo_walk_common.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/phone_order/phone_orders_page.h"

#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace demobackend {

namespace {

QString suffix(int width) {
    return width < 650 ? QStringLiteral("phone") : QStringLiteral("desktop");
}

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
    header.grandTotal = 37;
    LocalDatabase::saveCartSnapshot(header, lines);
    LocalDatabase::CartHeaderMeta meta;
    meta.status = QStringLiteral("phone_order_pending");
    meta.isPhoneOrder = true;
    meta.synced = false;
    LocalDatabase::updateCartHeaderMeta(header.localCartId, meta);
}

QCoro::Task<bool> pagesAt(app::MyApp* root, QString folder, int width) {
    QWidget* window = root->window();
    const QSize size(width, 800);
    window->resize(size);
    co_await walkSettled(window, size);
    const QString end = suffix(width);
    bool ok = true;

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

QCoro::Task<bool> walk(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    const QSize before = window->size();
    root->get<OrderProvider>().clearCartLocally();
    bool ok = true;
    for (const int width : {1280, 438})
        ok &= co_await pagesAt(root, folder, width);
    window->resize(before);
    co_await walkPause(50);
    co_return ok;
}

} // namespace

void runPhoneOrdersWalk(app::MyApp& root, const QString& outputFolder,
                        std::function<void(bool)> done) {
    runGuardedWalk(walk(&root, outputFolder), &root, "phone orders", std::move(done));
}

} // namespace demobackend
