/*
 * Pictures the cart's customer picker and the add-customer page, both at a desktop and a phone
 * width. The picker is shown in a cart window made for it, so the cart is filled first and emptied
 * again after those pictures. The add-customer page opens over the app's main window, which is
 * resized for it and gets its earlier size back at the end. A failed picture does not stop the
 * ones after it; the results are joined into one flag for the callback.
 */
#include "demo_walk_customers.h"

#include "app/customer_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "demo_walk_cart.h"
#include "demo_walk_common.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/customer_search_box.h"
#include "view/cart/cart.h"
#include "view/customer/add_customer.h"
#include "view/customer/customer_dropdown.h"
#include "view/customer/customer_picker_field.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <cstdio>

namespace demobackend {

namespace {

// The two widths lie on either side of the 650 limit in walkWidthSuffix: 1280 gives "desktop" and
// 438 gives "phone" in the file names.
constexpr int kDesktopWidth = 1280;
constexpr int kPhoneWidth = 438;

// The cart with its picker's menu open on "ar"; the menu is a window of its own, drawn where it
// stands over the cart.
QCoro::Task<bool> pickerAt(app::MyApp* root, QString folder, int width) {
    CartWindow shown(*root, width);
    QWidget* window = shown.window.get();
    co_await walkSettled(window, QSize(width, 800));
    auto* dropdown = shown.panel->findChild<view::CustomerDropdownBase*>();
    if (!dropdown) {
        std::fprintf(stderr, "demo: the cart shows no customer picker\n");
        co_return false;
    }
    // Guarded, because the search is awaited below and the picker could be gone by the time it
    // ends.
    QPointer<view::CustomerPickerField> picker = dropdown->picker();
    picker->openMenu();
    // Typed, as a person would: the menu searches what was edited.
    picker->searchField()->insert(QStringLiteral("ar"));
    // A named local: GCC 12 frees temporaries made inside a co_await expression twice.
    const std::function<bool()> searched = [picker] {
        // The text shows that the typing arrived, isWaiting() that no answer is pending, and the
        // entries that somebody was found. The text alone could match before the answer is there.
        return picker && picker->box().text() == QLatin1String("ar") &&
               !picker->box().isWaiting() && !picker->box().entries().isEmpty();
    };
    const bool found = co_await walkUntil(searched);
    if (!found || !picker) {
        std::fprintf(stderr, "demo: the customer search found nobody for \"ar\"\n");
        co_return false;
    }
    co_await walkSettled(window);
    QImage image = window->grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        // The difference of the two global origins is the menu's place inside the cart: a menu at
        // (300, 250) over a cart at (100, 50) is drawn at (200, 200).
        const QPoint at = picker->menu()->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, picker->menu()->grab());
    }
    const bool saved = saveImage(
        image, folder, QStringLiteral("customer-picker-%1.png").arg(walkWidthSuffix(width)), window,
        {picker->menu()});
    picker->menu()->hide();
    co_return saved;
}

// The add-customer page over the home, as its button opens it, with a name being typed.
QCoro::Task<bool> addCustomerAt(app::MyApp* root, QString folder, int width) {
    QWidget* window = root->window();
    const QSize size(width, 800);
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    app::Navigator& navigator = root->navigator();
    // The last argument picks the phone form by the same limit: false for 1280, true for 438.
    app::openAddCustomerPage(*root, navigator.currentPage(), width < 650);
    QPointer<view::AddCustomerPage> page =
        qobject_cast<view::AddCustomerPage*>(navigator.currentPage());
    if (!page) {
        std::fprintf(stderr, "demo: the add-customer page did not open\n");
        co_return false;
    }
    page->firstName()->setText(QStringLiteral("Aroha"));
    page->lastName()->setText(QStringLiteral("Ngata"));
    page->email()->setText(QStringLiteral("aroha.ngata@example.co.nz"));
    co_await walkSettled(window, size);
    const bool ok =
        savePicture(window, folder, QStringLiteral("add-customer-%1.png").arg(walkWidthSuffix(width)));
    // Left even when the picture failed, so that the next width does not start on top of this
    // page. The pointer is tested again because of the wait before.
    if (page)
        page->pressBack();
    co_await walkPause(50);
    co_return ok;
}

QCoro::Task<bool> walkCustomers(app::MyApp* root, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    CustomerInfoProvider& customers = root->get<CustomerInfoProvider>();
    QWidget* window = root->window();
    const QSize before = window->size();
    bool ok = true;
    // Starts from an empty cart and no chosen customer, whatever ran before.
    order.clearCartLocally();
    customers.clearSelectedCustomer();
    co_await fillCashierCart(order);
    // `&=` does not short-circuit, so the phone width is walked even after the desktop one failed.
    for (const int width : {kDesktopWidth, kPhoneWidth})
        ok &= co_await pickerAt(root, folder, width);
    order.clearCartLocally();
    customers.clearSelectedCustomer();
    for (const int width : {kDesktopWidth, kPhoneWidth})
        ok &= co_await addCustomerAt(root, folder, width);
    walkAskSize(window, before);
    co_await walkPause(50);
    co_return ok;
}

} // namespace

void runCustomersWalk(app::MyApp& root, const QString& outputFolder,
                      std::function<void(bool)> done) {
    // Root and folder are passed as parameters, so the coroutine keeps its own copy of the folder
    // after this function has returned.
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkCustomers(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the customers walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
