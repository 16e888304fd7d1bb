// Redrawing the desktop cart panel of a 100-line cart after one change (each line looks up its
// item in the local catalogue for its photo, as on screen), against building 100 plain labels in
// one column. Both offscreen, on a real database file with the application's schema. Three
// measures: the ready-to-pay switch with one pixel painted; the same with the layout pass the
// redraw posts and the whole panel painted; one line's quantity changed, laid out and painted.
// Usage: QT_QPA_PLATFORM=offscreen bench_cart_panel [runs] (default 30). Prints the medians and
// their ratio for each; asserts nothing.

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/cart.h"

#include "bench_stats.h"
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

    // The redraw after one announced change. `settled` also runs the layout pass the redraw posts
    // and paints the whole panel, as the next frame would; otherwise one pixel is painted.
    const auto redraw = [&](bool settled) {
        QElapsedTimer timer;
        timer.start();
        panel->rebuild();
        if (settled) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            panel->grab();
        } else {
            panel->grab(QRect(0, 0, 1, 1));
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        return ms;
    };
    const auto labels = [&](bool settled) {
        QElapsedTimer timer;
        timer.start();
        auto* plain = new QWidget(&window);
        auto* column = new QVBoxLayout(plain);
        for (int i = 0; i < kLines; ++i)
            column->addWidget(new QLabel(QStringLiteral("Dish number %1  $8.50").arg(i), plain));
        plain->resize(640, 800);
        if (settled) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            plain->grab();
        } else {
            plain->grab(QRect(0, 0, 1, 1));
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        delete plain;
        return ms;
    };
    const auto report = [runs](const char* what, const std::vector<double>& panelMs,
                               const std::vector<double>& labelsMs) {
        const double p = median(panelMs);
        const double l = median(labelsMs);
        std::printf("%s:\n  cart panel, %d lines: median %.2f ms over %d runs\n", what, kLines, p,
                    runs);
        std::printf("  %d plain labels:       median %.2f ms\n", kLines, l);
        std::printf("  ratio (panel / labels):  %.1f\n", l > 0 ? p / l : 0.0);
    };

    // Each run makes one change, then times the panel's redraw against the plain labels.
    const auto measure = [&](const char* what, bool settled, const auto& change) {
        std::vector<double> panelMs, labelsMs;
        for (int run = 0; run < runs; ++run) {
            change(run);
            panelMs.push_back(redraw(settled));
            labelsMs.push_back(labels(settled));
        }
        report(what, panelMs, labelsMs);
    };
    const auto switchReadyToPay = [&order](int run) { order.toggleReadyToPay(run % 2 == 0); };
    measure("ready to pay switched, one pixel painted", false, switchReadyToPay);
    measure("ready to pay switched, laid out and the whole panel painted", true, switchReadyToPay);
    const QString middleRow = order.onlineCartItems().at(kLines / 2).rowId;
    measure("one line's quantity changed, laid out and the whole panel painted", true,
            [&order, &middleRow](int run) {
                order.updateCartItemQuantityLocally(middleRow, run % 2 == 0 ? 2 : 1);
            });
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
