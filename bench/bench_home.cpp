// One typed letter in the restaurant home's search over a 100,000-item menu kept on this device:
// the time from the keystroke until the product grid has painted the results, against the search
// call alone, with the longest stall of the UI thread while the grid fills.
// Usage: dbus-run-session -- bash scripts/with-keyring build/bench/bench_home [items] [runs]
// (defaults 100000 and 15). Prints the median and worst of the runs; asserts nothing.
#include "await_task.h"
#include "bench_stats.h"
#include "recording_feedback.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "providers/table/table_provider.h"
#include "view/home/home_products.h"
#include "view/home/my_search_bar.h"
#include "view/home/tile_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kPerCategory = 1000;

void cacheMenu(int items) {
    const QString type = QStringLiteral("dinein");
    QList<model::CategoryModel> categories;
    for (int c = 0; c * kPerCategory < items; ++c) {
        model::CategoryModel category;
        category.catId = QString::number(100 + c);
        category.categoryName = QStringLiteral("Category %1").arg(c);
        categories.append(category);
        QList<model::ItemModel> list;
        for (int i = c * kPerCategory; i < std::min(items, (c + 1) * kPerCategory); ++i) {
            model::ItemModel item;
            item.itemId = QString::number(10000 + i);
            item.catId = category.catId;
            item.itemName = QStringLiteral("Dish %1 %2").arg(i).arg(i % 2 ? "salad" : "pasta");
            model::Price price;
            price.price = QStringLiteral("9.50");
            price.formattedPrice = QStringLiteral("$9.50");
            price.discountPrice = 0.0;
            price.size = QStringLiteral("Regular");
            price.sizeId = 1;
            item.prices = {price};
            list.append(item);
        }
        LocalDatabase::saveItems(category.catId, list, type);
    }
    LocalDatabase::saveCategories(categories, type);
}

// CPU time this thread has used, in ms: what a run cost the UI thread itself, which the load
// of other programs on the machine stretches far less than the time on the clock.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest gap between two beats of a 2 ms timer while it runs.
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_timer.start(2);
    }
    qint64 stop() {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.debug=false;pos.*.info=false");
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("home.db")));
    // Run it inside dbus-run-session with scripts/with-keyring, as the tests do.
    platform::CredentialStore store(QStringLiteral("Mirtavo POS bench home"));
    LocalDatabase::setCredentialStore(&store);
    std::printf("caching %d items...\n", items);
    std::fflush(stdout);
    cacheMenu(items);

    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    ConnectivityProvider connectivity(nullptr, false);
    OrderProvider order(feedback, api, connectivity, [] { return true; });
    TableProvider tables(
        feedback, api, connectivity, [] { return true; }, &order);
    CatItemProvider catalogue(feedback, api, connectivity, &order);
    order.setCatItemProvider(&catalogue);
    SearchProvider search;
    AppSettingsProvider settings;
    try {
        testsupport::await(settings.load());
    } catch (...) {
    }

    // The search call alone, after one search that reads the cached items into memory.
    testsupport::await(search.searchItems(QStringLiteral("p"), QStringLiteral("dinein")));
    search.stopSearching();
    QElapsedTimer clock;
    clock.start();
    testsupport::await(search.searchItems(QStringLiteral("s"), QStringLiteral("dinein")));
    const qint64 searchOnly = clock.elapsed();
    const qsizetype hits = search.searchedCount();
    search.stopSearching();

    view::HomeDeps deps;
    deps.appSettings = &settings;
    deps.order = &order;
    deps.catalogue = &catalogue;
    deps.search = &search;
    deps.connectivity = &connectivity;
    deps.tables = &tables;
    deps.feedback = &feedback;
    QWidget window;
    window.resize(1280, 800);
    auto* products = new view::HomeProducts(&window, deps, &window);
    products->resize(1280, 800);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents();

    // One letter typed into an empty field, again and again, each time alternating the letter so
    // that every answer is new; the field is cleared (and the grid back on the category) between.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    std::vector<double> typed;
    std::vector<double> stalls;
    std::vector<double> cpu;
    double firstTyped = 0;
    Heartbeat beat;
    for (int run = 0; run < runs; ++run) {
        products->searchBar()->field()->clear();
        settle.restart();
        while (settle.elapsed() < 200)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const QString letter = run % 2 ? QStringLiteral("p") : QStringLiteral("s");
        beat.start();
        const double cpuBefore = threadCpuMs();
        clock.restart();
        products->searchBar()->field()->setText(letter);
        while ((search.query() != letter || products->grid()->count() != search.searchedCount()) &&
               clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        products->grid()->viewport()->repaint();
        const double typedToPainted = double(clock.nsecsElapsed()) / 1e6;
        cpu.push_back(threadCpuMs() - cpuBefore);
        // Let the heartbeat see a block that ended before its first beat.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        stalls.push_back(double(beat.stop()));
        typed.push_back(typedToPainted);
        if (run == 0)
            firstTyped = typedToPainted;
    }
    const double typedMedian = median(typed);
    const double typedWorst = *std::max_element(typed.begin(), typed.end());
    const double stallWorst = *std::max_element(stalls.begin(), stalls.end());

    std::printf("search hits: %lld, tiles built: %d\n", static_cast<long long>(hits),
                products->grid()->builtTileCount());
    std::printf("search call alone: %lld ms\n", static_cast<long long>(searchOnly));
    std::printf("typed letter until painted: %.1f ms (first of %d)\n", firstTyped, runs);
    std::printf("typed letter until painted: median %.1f ms, worst %.1f ms over %d runs\n",
                typedMedian, typedWorst, runs);
    std::printf("UI-thread CPU time until painted: median %.1f ms, worst %.1f ms\n", median(cpu),
                *std::max_element(cpu.begin(), cpu.end()));
    std::printf("ratio: %.2f\n", searchOnly > 0 ? typedMedian / double(searchOnly) : 0.0);
    std::printf("longest UI-thread stall: median %.0f ms, worst %.0f ms\n", median(stalls),
                stallWorst);
    window.close();
    LocalDatabase::setDatabase(nullptr);
    LocalDatabase::setCredentialStore(nullptr);
    return 0;
}
