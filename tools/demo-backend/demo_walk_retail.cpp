#include "demo_walk_retail.h"

#include "demo_walk_common.h"

#include "app/home.h"
#include "app/my_app.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/barcode_entry_controller.h"
#include "providers/search/retail_search_provider.h"
#include "view/retail/retail_customer_panel.h"
#include "view/retail/retail_home_products.h"
#include "view/retail/retail_homepage.h"
#include "view/retail/retail_search_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace demobackend {

namespace {

view::RetailHomepage* retailHome(QWidget* window) {
    return window->findChild<view::RetailHomepage*>();
}

struct Size {
    int width;
    int height;
    const char* suffix;
};
constexpr Size kSizes[] = {{1280, 800, "-1280.png"}, {1024, 768, "-1024.png"}};

QCoro::Task<bool> both(QWidget* window, QString folder, QString name) {
    bool ok = true;
    for (const Size& size : kSizes) {
        window->resize(size.width, size.height);
        co_await walkPause(400);
        ok = savePicture(window, folder, name + QLatin1String(size.suffix)) && ok;
    }
    co_return ok;
}

QCoro::Task<bool> walk(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    AppSettingsProvider& settings = root->appSettings();
    OrderProvider& order = root->get<OrderProvider>();
    window->resize(1280, 800);
    settings.setIsRetailMode(true);
    view::RetailHomepage* page = nullptr;
    for (int i = 0; i < 40 && !page; ++i) {
        co_await walkPause(100);
        page = retailHome(window);
    }
    if (!page) {
        std::fprintf(stderr, "demo: the retail-mode switch opened no retail home\n");
        co_return false;
    }
    order.clearCartLocally();
    root->get<CustomerInfoProvider>().clearSelectedCustomer();
    co_await walkPause(500);
    bool ok = co_await both(window, folder, QStringLiteral("retail-empty"));

    // Two codes scanned back to back and a customer with points.
    window->resize(1280, 800);
    view::RetailHomeProducts* products = page->products();
    retail::BarcodeEntryController& scan = products->controller();
    scan.submitted(QStringLiteral("2100000017035"));
    scan.submitted(QStringLiteral("9400000017041"));
    co_await walkPause(1200);
    if (order.onlineCartItems().size() != 2) {
        std::fprintf(stderr, "demo: two scanned codes gave %d lines\n",
                     int(order.onlineCartItems().size()));
        co_return false;
    }
    const QList<model::CustomerDetailsModel> found =
        co_await root->get<CustomerInfoProvider>().getFilteredCustomers(QStringLiteral("aroha"));
    if (found.isEmpty()) {
        std::fprintf(stderr, "demo: the customer search found nobody\n");
        co_return false;
    }
    products->customerPanel()->choose(found.first());
    co_await walkPause(800);
    ok = co_await both(window, folder, QStringLiteral("retail-lines")) && ok;

    // "Type to Search" with the shirt that comes in three sizes.
    window->resize(1280, 800);
    RetailSearchProvider& search = root->get<RetailSearchProvider>();
    products->searchBar()->modeBox()->setChecked(true);
    co_await walkPause(300);
    scan.textChanged(QStringLiteral("Cotton"));
    co_await walkPause(400);
    if (!products->resultsList()) {
        std::fprintf(stderr, "demo: the text search listed nothing\n");
        co_return false;
    }
    ok = co_await both(window, folder, QStringLiteral("retail-results")) && ok;
    search.stopSearching();
    products->searchBar()->modeBox()->setChecked(false);
    co_await walkPause(300);

    // An unknown code.
    for (const Size& size : kSizes) {
        window->resize(size.width, size.height);
        co_await walkPause(400);
        scan.submitted(QStringLiteral("9999999999999"));
        co_await walkPause(250);
        ok = savePicture(window, folder,
                         QStringLiteral("retail-not-found") + QLatin1String(size.suffix)) &&
             ok;
        co_await walkPause(2100); // the message bar goes
    }

    // Back as the walks after this one expect the till.
    order.clearCartLocally();
    root->get<CustomerInfoProvider>().clearSelectedCustomer();
    settings.setIsRetailMode(false);
    window->resize(1280, 800);
    co_await walkPause(600);
    co_return ok;
}

} // namespace

void runRetailWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done) {
    QCoro::connect(walk(&root, outputFolder), &root, [done](bool ok) { done(ok); });
}

void storeRetailModeOnStart() {
    auto* poll = new QTimer(qApp);
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* home = top->findChild<app::Home*>()) {
                home->root().appSettings().setIsRetailMode(true);
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start();
}

} // namespace demobackend
