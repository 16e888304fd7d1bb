// Redrawing the desktop cart panel of a 100-line cart after one change (each line looks up its
// item in the local catalogue for its photo, as on screen), against building 100 plain labels in
// one column. Both offscreen, on a real database file with the application's schema.
// Usage: QT_QPA_PLATFORM=offscreen bench_cart_panel [runs] (default 30). Prints the two medians
// and their ratio; asserts nothing.

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/cart.h"

#include "silent_feedback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kLines = 100;
const QString kCategory = QStringLiteral("dinein");

void cacheMenu() {
    QList<model::ItemModel> items;
    for (int i = 0; i < kLines; ++i) {
        model::ItemModel item;
        item.itemId = QString::number(500 + i);
        item.catId = QStringLiteral("7");
        item.itemName = QStringLiteral("Dish number %1").arg(i);
        item.photoUrl = QString();
        items.append(item);
    }
    LocalDatabase::saveItems(QStringLiteral("7"), items, kCategory);
}

void storeCart(OrderProvider& order) {
    QList<model::CartItem> lines;
    for (int i = 0; i < kLines; ++i) {
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QString::number(500 + i);
        line.itemName = QStringLiteral("Dish number %1").arg(i);
        line.price = QStringLiteral("8.50|Regular|1");
        line.qty = QStringLiteral("1");
        line.totalPrice = QStringLiteral("8.50");
        line.localLineId = QStringLiteral("line-%1").arg(i);
        if (i % 3 == 0)
            line.notes = QStringLiteral("No onions");
        lines.append(line);
    }
    const QString id = order.ensureLocalCartId();
    model::CartHeaderSnapshot header;
    header.localCartId = id;
    LocalDatabase::saveCartSnapshot(header, lines);
    order.loadCartLocally(id);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    QTemporaryDir dir;
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("bench.db")));

    SilentFeedback feedback;
    api::ApiClient api;
    ConnectivityProvider connectivity{nullptr, true};
    AppSettingsProvider settings;
    settings.setIsOfflineMode(false); // counts as loaded
    CustomerInfoProvider customers;
    OrderProvider order(feedback, api, connectivity, [] { return false; });
    TableProvider tables(
        feedback, api, connectivity, [] { return false; }, &order);
    order.setTableProvider(&tables);
    cacheMenu();
    storeCart(order);

    view::CartDeps deps;
    deps.appSettings = &settings;
    deps.order = &order;
    deps.tables = &tables;
    deps.customers = &customers;
    deps.connectivity = &connectivity;
    deps.feedback = &feedback;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new view::Cart(deps, &window);
    layout->addWidget(panel);
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> panelMs;
    std::vector<double> labelsMs;
    for (int run = 0; run < runs; ++run) {
        // One change (an announced state change), then the redraw it causes.
        order.toggleReadyToPay(run % 2 == 0);
        QElapsedTimer timer;
        timer.start();
        panel->rebuild();
        panel->grab(QRect(0, 0, 1, 1));
        panelMs.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();

        timer.restart();
        auto* plain = new QWidget(&window);
        auto* column = new QVBoxLayout(plain);
        for (int i = 0; i < kLines; ++i)
            column->addWidget(new QLabel(QStringLiteral("Dish number %1  $8.50").arg(i), plain));
        plain->resize(640, 800);
        plain->grab(QRect(0, 0, 1, 1));
        labelsMs.push_back(timer.nsecsElapsed() / 1e6);
        delete plain;
    }
    const double p = median(panelMs);
    const double l = median(labelsMs);
    std::printf("cart panel redraw, %d lines: median %.2f ms over %d runs\n", kLines, p, runs);
    std::printf("%d plain labels:              median %.2f ms\n", kLines, l);
    std::printf("ratio (panel / labels):         %.1f\n", l > 0 ? p / l : 0.0);
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
