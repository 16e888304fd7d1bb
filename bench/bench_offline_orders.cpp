// One full refresh of the offline orders page's "Orders" tab over 5,000 stored orders (the
// query, the view of each row with its amount and currency, the tiles' model and the list's
// repaint), against a bare read of the same rows (one SQLiteCpp statement stepping through every
// column). Offscreen, on a real database file with the application's schema.
// Usage: QT_QPA_PLATFORM=offscreen bench_offline_orders [orders] [runs] (default 5000, 20). Prints
// the two medians and their ratio; asserts nothing.

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/schema/executor.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "view/drawer_pages/offline_orders_page.h"

#include "bench_rows.h"
#include "bench_stats.h"
#include "silent_feedback.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Stores each order twice over: as the snapshot's own fields and as the JSON payload inside it.
// Name, amount and id come from the same index in both, so change them together. Order 41, for
// instance, has "11.50" in the payload and "$11.50" in the snapshot.
void storeOrders(int count) {
    const char* names[] = {"Aroha Ngata", "Walk-in", "Tom Fielding", "Mere Paki", "Sam Lee"};
    for (int i = 0; i < count; ++i) {
        const std::string id = "bench-" + std::to_string(i);
        Json payload = Json::object();
        payload["device_id"] = "till-1_31";
        payload["merchant_id"] = "501";
        payload["pos_user_id"] = "31";
        payload["transaction_type"] = "pickup";
        payload["payment_provider"] = "cod";
        payload["customer_name"] = names[i % 5];
        payload["grand_total"] = std::to_string(10 + i % 40) + ".50";
        payload["local_order_id"] = id;
        payload["currency_sign"] = "$";
        payload["items"] = Json::array({Json{{"item_id", "101"},
                                             {"qty", "2"},
                                             {"price", "5.25|Regular|1"},
                                             {"item_name", "Flat white"}}});
        LocalDatabase::OrderSnapshot order;
        order.localOrderId = QString::fromStdString(id);
        order.orderType = QStringLiteral("pickup");
        order.orderCategory = QStringLiteral("takeaway");
        order.customer = QString::fromLatin1(names[i % 5]);
        order.status = QStringLiteral("queued");
        order.totalWithTax = QStringLiteral("$%1.50").arg(10 + i % 40);
        order.currencySign = QStringLiteral("$");
        // The payload is moved, not copied; it is built anew on each pass, so nothing reads it
        // afterwards.
        order.payload = std::move(payload);
        LocalDatabase::saveOrUpdateOrderSnapshot(order);
    }
}

// Every column of every row, read as the statement gives it.
qint64 bareRead() {
    // Runs on LocalDatabase's own connection, and prepares the statement on each call, so
    // preparing it counts towards the bare time.
    SQLite::Statement query(LocalDatabase::database().executor().sqlite(),
                            "SELECT * FROM orders WHERE synced = 0 ORDER BY created_at DESC");
    return readEveryColumn(query);
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin. It
    // also overrides a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir dir;
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("bench.db")));
    // The orders are stored before the page exists, and the row count check further down relies on
    // that.
    storeOrders(orders);

    SilentFeedback feedback;
    api::ApiClient api;
    OfflineSyncProvider sync(api);
    OfflineOrdersProvider list;
    view::DrawerPagesDeps deps;
    // The page is given plain pointers, so the providers and the feedback object must outlive it.
    deps.offlineOrders = &list;
    deps.offlineSync = &sync;
    deps.feedback = &feedback;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new view::OfflineOrdersPage(deps, &window);
    layout->addWidget(page);
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // A page that shows fewer or more rows than were stored would make the comparison meaningless,
    // so the program stops here.
    if (page->ordersModel()->rowCount() != orders) {
        std::fprintf(stderr, "expected %d tiles, got %d\n", orders,
                     page->ordersModel()->rowCount());
        return 1;
    }

    std::vector<double> pageMs;
    std::vector<double> bareMs;
    qint64 sink = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Runs an event loop until the refresh task has finished, so its asynchronous steps fall
        // inside the timing.
        QCoro::waitFor(page->refreshAll());
        // Grabbing renders the viewport at once, where an ordinary update would wait for a later
        // paint event outside the timing. The picture itself is thrown away.
        page->ordersList()->viewport()->grab();
        pageMs.push_back(timer.nsecsElapsed() / 1e6);
        // Events left over from the refresh are handled between the two measurements and charged
        // to neither.
        QCoreApplication::processEvents();

        timer.restart();
        // The sum gives the reads a visible result. Each run reads the same rows, so dividing by
        // the number of runs gives the size of one read.
        sink += bareRead();
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double p = median(pageMs);
    const double b = median(bareMs);
    std::printf("orders tab full refresh, %d orders: median %.2f ms over %d runs\n", orders, p,
                runs);
    std::printf("bare read of the same rows:         median %.2f ms (%lld bytes)\n", b,
                static_cast<long long>(sink / runs));
    std::printf("ratio (refresh / bare read):          %.1f\n", b > 0 ? p / b : 0.0);
    // The page goes before the database is taken away. Deleting it also removes it from its
    // parent, so the window does not delete it a second time.
    delete page;
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
