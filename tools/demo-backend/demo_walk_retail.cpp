/*
 * Switches the running till to retail mode and works through its home screen: empty cart, scanned
 * lines with a customer, text search and an unknown code. Codes and typed text go straight into
 * the page's barcode controller, and the walk then polls the order, the results list or the
 * message bars to see their effect. Each state is pictured at two window sizes. The steps build on
 * each other, so a missing page, cart line, customer or search result ends the walk with false,
 * while a picture that could not be saved is only remembered. A separate timer turns the mode on
 * at startup.
 */
#include "demo_walk_retail.h"

#include "demo_walk_common.h"

#include "app/home.h"
#include "app/my_app.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/barcode_entry_controller.h"
#include "providers/search/retail_search_provider.h"
#include "ui/message_bar.h"
#include "view/retail/retail_customer_panel.h"
#include "view/retail/retail_home_products.h"
#include "view/retail/retail_homepage.h"
#include "view/retail/retail_search_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace demobackend {

namespace {

view::RetailHomepage* retailHome(QWidget* window) {
    return window->findChild<view::RetailHomepage*>();
}

// Returns the first visible bar, or null when none is shown. Hidden bars may still be among the
// window's children, hence the check.
ui::MessageBar* shownBar(QWidget* window) {
    for (ui::MessageBar* bar : window->findChildren<ui::MessageBar*>())
        if (bar->isVisible())
            return bar;
    return nullptr;
}

struct Size {
    int width;
    int height;
    const char* suffix;
};
// The suffix completes the picture's name: "retail-empty" becomes "retail-empty-1280.png" and
// "retail-empty-1024.png".
constexpr Size kSizes[] = {{1280, 800, "-1280.png"}, {1024, 768, "-1024.png"}};

// Leaves the window at the last size, 1024x768, which is why the walk asks for 1280x800 again
// before its next step.
QCoro::Task<bool> both(QWidget* window, QString folder, QString name) {
    bool ok = true;
    for (const Size& size : kSizes) {
        walkAskSize(window, QSize(size.width, size.height));
        co_await walkSettled(window, QSize(size.width, size.height));
        // The picture is saved before ok is looked at, so one failure does not skip the pictures
        // after it.
        ok = savePicture(window, folder, name + QLatin1String(size.suffix)) && ok;
    }
    co_return ok;
}

QCoro::Task<bool> walkRetail(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    AppSettingsProvider& settings = root->appSettings();
    OrderProvider& order = root->get<OrderProvider>();
    walkAskSize(window, QSize(1280, 800));
    settings.setIsRetailMode(true);
    const std::function<bool()> opened = [window] { return retailHome(window) != nullptr; };
    co_await walkUntil(opened, 4000);
    // Looked up again after the wait, so this pointer and not the wait's result decides whether
    // the walk can go on.
    view::RetailHomepage* page = retailHome(window);
    if (!page) {
        std::fprintf(stderr, "demo: the retail-mode switch opened no retail home\n");
        co_return false;
    }
    // The cart and customer left by earlier steps are removed first, as the first picture shows an
    // empty sale.
    order.clearCartLocally();
    root->get<CustomerInfoProvider>().clearSelectedCustomer();
    co_await walkSettled(window);
    bool ok = co_await both(window, folder, QStringLiteral("retail-empty"));

    // Two codes scanned back to back and a customer with points.
    walkAskSize(window, QSize(1280, 800));
    view::RetailHomeProducts* products = page->products();
    retail::BarcodeEntryController& scan = products->controller();
    // Nothing is awaited between the two codes, so the second is submitted without waiting for the
    // first to reach the cart.
    scan.submitted(QStringLiteral("2100000017035"));
    scan.submitted(QStringLiteral("9400000017041"));
    // Two different codes must end as two cart lines. Exactly two is asked for, so a lost code and
    // an extra line both fail the check below.
    const std::function<bool()> twoLines = [&order] { return order.onlineCartItems().size() == 2; };
    co_await walkUntil(twoLines, 5000);
    co_await walkSettled(window);
    if (order.onlineCartItems().size() != 2) {
        std::fprintf(stderr, "demo: two scanned codes gave %d lines\n",
                     int(order.onlineCartItems().size()));
        co_return false;
    }
    const QList<model::CustomerDetailsModel> found =
        co_await root->get<CustomerInfoProvider>().getFilteredCustomers(QStringLiteral("aroha"));
    // Checked before first() is called, which needs a list that is not empty.
    if (found.isEmpty()) {
        std::fprintf(stderr, "demo: the customer search found nobody\n");
        co_return false;
    }
    products->customerPanel()->choose(found.first());
    co_await walkSettled(window);
    ok = co_await both(window, folder, QStringLiteral("retail-lines")) && ok;

    // "Type to Search" with the shirt that comes in three sizes.
    walkAskSize(window, QSize(1280, 800));
    RetailSearchProvider& search = root->get<RetailSearchProvider>();
    products->searchBar()->modeBox()->setChecked(true);
    // Typed shortly after the switch, as a cashier would; waiting here for the screen to settle
    // left the search listing nothing in some runs.
    co_await walkPause(300);
    // Goes in as changed text, not as a submitted code, and only after the mode box was ticked.
    scan.textChanged(QStringLiteral("Cotton"));
    const std::function<bool()> listed = [products] { return products->resultsList() != nullptr; };
    co_await walkUntil(listed, 4000);
    co_await walkSettled(window);
    if (!products->resultsList()) {
        std::fprintf(stderr, "demo: the text search listed nothing\n");
        co_return false;
    }
    ok = co_await both(window, folder, QStringLiteral("retail-results")) && ok;
    // Ends the search and unticks the box before codes are submitted again below.
    search.stopSearching();
    products->searchBar()->modeBox()->setChecked(false);
    co_await walkSettled(window);

    // An unknown code: its red bar replaces the one before it.
    for (const Size& size : kSizes) {
        walkAskSize(window, QSize(size.width, size.height));
        co_await walkSettled(window, QSize(size.width, size.height));
        // At the second size the bar from the first may still be showing, so a visible bar alone
        // would prove nothing. The new one must differ from the one remembered here. QPointer
        // turns null when the old bar is deleted, so a new bar that happens to reuse its address
        // is still seen as new.
        const QPointer<ui::MessageBar> before = shownBar(window);
        scan.submitted(QStringLiteral("9999999999999"));
        const std::function<bool()> told = [window, before] {
            ui::MessageBar* bar = shownBar(window);
            return bar && bar != before;
        };
        co_await walkUntil(told, 4000);
        co_await walkSettled(window);
        ok = savePicture(window, folder,
                         QStringLiteral("retail-not-found") + QLatin1String(size.suffix)) &&
             ok;
    }
    // The walks after this one begin without it.
    const std::function<bool()> barGone = [window] { return shownBar(window) == nullptr; };
    co_await walkUntil(barGone, 5000);

    // Back as the walks after this one expect the till.
    order.clearCartLocally();
    root->get<CustomerInfoProvider>().clearSelectedCustomer();
    settings.setIsRetailMode(false);
    walkAskSize(window, QSize(1280, 800));
    co_await walkSettled(window, QSize(1280, 800));
    co_return ok;
}

} // namespace

void runRetailWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done) {
    // The root is the context object, so done is not called if it is destroyed before the walk
    // ends. The folder is copied into the coroutine.
    QCoro::connect(walkRetail(&root, outputFolder), &root, [done](bool ok) { done(ok); });
}

// Looks five times a second for a top-level window holding the home, which need not be visible or
// have a signed-in user yet.
void storeRetailModeOnStart() {
    auto* poll = new QTimer(qApp);
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* home = top->findChild<app::Home*>()) {
                home->root().appSettings().setIsRetailMode(true);
                // Deleted later, not at once, because this code runs inside the timer's own
                // signal.
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start();
}

} // namespace demobackend
