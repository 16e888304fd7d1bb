/*
 * Switches the customer display on through the settings page, then pictures it with an empty cart
 * and with two lines. The pictures come from a second display screen made here on the manager's
 * file path, since this process can grab its own widgets but not those of another. Cart changes go
 * in through the order provider, and the walk waits until that screen shows them. An exception on
 * the way becomes a false result for the callback.
 */
#include "demo_walk_customer_display.h"

#include "demo_walk_common.h"

#include "app/connectivity_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "data/local_database.h"
#include "providers/customer_display/customer_display_manager.h"
#include "providers/order/order_provider.h"
#include "view/customer_display/customer_display_screen.h"
#include "view/settings/settings.h"

#include <QCheckBox>
#include <QPointer>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace demobackend {

namespace {

// Two dine-in items that a tap adds at once (no details to choose).
QList<model::ItemModel> twoDirectItems() {
    // Skips items whose singleItem is 1 or that have no prices. The list may come back with fewer
    // than two, which the caller has to check.
    QList<model::ItemModel> chosen;
    for (const model::ItemModel& item :
         LocalDatabase::getFilteredItemsFromHive(QString(), false, QStringLiteral("dinein"))) {
        if (item.singleItem != 1 && !item.prices.isEmpty() && chosen.size() < 2)
            chosen.append(item);
    }
    return chosen;
}

// "Customer Display" switched on in the settings page; the page is closed again.
QCoro::Task<bool> switchOn(app::MyApp* root) {
    app::Navigator& navigator = root->navigator();
    navigator.push(app::buildSettingsPage(*root));
    auto* page = qobject_cast<view::Settings*>(navigator.currentPage());
    if (!page || !page->customerDisplaySwitch())
        co_return false;
    co_await walkSettled(root->window());
    // Clicked only while it is off, because a click on a checked switch would turn it off again.
    if (!page->customerDisplaySwitch()->isChecked())
        page->customerDisplaySwitch()->click();
    co_await walkSettled(root->window());
    navigator.pop();
    // The manager's own state decides, not the check mark of the switch.
    co_return root->customerDisplay().isOpen();
}

QCoro::Task<bool> walkCustomerDisplay(app::MyApp* root, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    CustomerDisplayManager& display = root->customerDisplay();
    order.clearCartLocally();
    if (!co_await switchOn(root)) {
        std::fprintf(stderr, "demo: the customer display did not start\n");
        co_return false;
    }
    std::printf("demo: the customer display runs as process %lld\n",
                static_cast<long long>(display.windowPid().value_or(0)));
    std::fflush(stdout);

    const QSize size(1280, 800);
    auto screen = std::make_unique<view::CustomerDisplayScreen>(display.filePath());
    walkAskSize(screen.get(), size);
    screen->show();
    // The condition below is looked at across several suspensions, so it holds a guarded pointer
    // that reads as null once the screen is gone.
    QPointer<view::CustomerDisplayScreen> shown = screen.get();
    // Builds a condition for an exact number of lines: hasLines(0) holds for the empty cart,
    // hasLines(2) once both added lines have arrived.
    const auto hasLines = [shown](qsizetype count) {
        return [shown, count] { return shown && shown->data().items.size() == count; };
    };
    bool ok = co_await walkWaitFor(hasLines(0), 5000, "the empty cart on the display");
    co_await walkSettled(screen.get());
    ok = ok &&
         savePicture(screen.get(), folder, QStringLiteral("customer-display-welcome-desktop.png"));

    const QList<model::ItemModel> items = twoDirectItems();
    if (items.size() < 2) {
        std::fprintf(stderr, "demo: the menu has no two items to add at once\n");
        ok = false;
    }
    // One item at a time: i = 0 waits for 1 line, i = 1 for 2. A wait that runs out sets `ok` to
    // false, which ends the loop.
    for (qsizetype i = 0; ok && i < items.size(); ++i) {
        co_await order.maxHomeModeCombinedAddToCart(items[i]);
        ok = co_await walkWaitFor(hasLines(i + 1), 10000, "the added line on the display");
    }
    co_await walkSettled(screen.get());
    ok = ok &&
         savePicture(screen.get(), folder, QStringLiteral("customer-display-cart-desktop.png"));

#ifdef Q_OS_UNIX
    if (const std::optional<qint64> pid = display.windowPid())
        ::kill(static_cast<pid_t>(*pid), SIGTERM);
#endif
    // Failures after the display has started only clear `ok` instead of returning, so this tidying
    // up still runs for them.
    order.clearCartLocally();
    CustomerDisplayManager::setAutoOpen(false);
    co_return ok;
}

} // namespace

void runCustomerDisplayWalk(app::MyApp& root, const QString& outputFolder,
                            std::function<void(bool)> done) {
    // The lambda captures nothing: its parameters are copied into the coroutine, while captures
    // would go with the lambda object when this function returns.
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkCustomerDisplay(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the customer display walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
