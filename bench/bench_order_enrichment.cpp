// Naming and pricing the lines of a 60-line online order from the local catalogue, as an order's
// details load does after the answer has arrived (one catalogue lookup per line, the line total
// from its details entry), against a bare read of the same rows (one prepared SQLiteCpp
// statement, bound and stepped once per line, every column read). On a real database file with
// the application's schema and a catalogue of 2,000 items.
// Usage: bench_order_enrichment [lines] [runs] (default 60, 200). Prints the two medians and
// their ratio; asserts nothing.

#include "data/local_database.h"
#include "database/app_database.h"
#include "database/schema/executor.h"
#include "model/item_model.h"
#include "model/order_data_model.h"
#include "providers/all_orders/all_orders_provider.h"
#include "utils/text_helpers.h"

#include "bench_rows.h"
#include "demo_printing.h"
#include "bench_stats.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kCatalogueItems = 2000;

QString deliveryCategory() {
    return getOrderCategoryStringTranslated(QStringLiteral("delivery"), false);
}

void stockCatalogue() {
    QList<model::ItemModel> items;
    for (int i = 0; i < kCatalogueItems; ++i) {
        const std::string id = std::to_string(1000 + i);
        items.append(model::ItemModel::fromJson(
            Json{{"item_id", id},
                 {"cat_id", "7"},
                 {"item_name", "Menu item " + id},
                 {"photo_url", i % 3 ? "https://img.test/" + id + ".jpg" : ""},
                 {"prices", Json::array()},
                 {"single_item", 1}}));
    }
    LocalDatabase::saveItems(QStringLiteral("7"), items, deliveryCategory());
}

// The item ids of the order's lines, spread over the catalogue; every seventh one it lacks.
std::vector<std::string> lineItemIds(int lines) {
    std::vector<std::string> ids;
    for (int i = 0; i < lines; ++i)
        ids.push_back(i % 7 == 6 ? "99" + std::to_string(i) : std::to_string(1000 + i * 31 % 2000));
    return ids;
}

model::OrderDataModel sampleOrder(const std::vector<std::string>& ids) {
    Json cart = Json::array();
    Json details = Json::array();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        cart.push_back({{"category_id", "7"},
                        {"item_id", ids[i]},
                        {"item_name", "as ordered"},
                        {"photo", ""},
                        {"price", "8.00|Regular|1"},
                        {"qty", "1"},
                        {"total_price", ""}});
        Json addons = Json::array({{{"name", "Extra"},
                                    {"qty", "1"},
                                    {"price", "&#36;1.00"},
                                    {"sub_item_total", "&#36;1.00"}},
                                   {{"name", "Sauce"},
                                    {"qty", "1"},
                                    {"price", "&#36;0.50"},
                                    {"sub_item_total", "&#36;0.50"}}});
        Json item = {{"name", "Dish"},
                     {"qty", "1"},
                     {"price", "&#36;8.00"},
                     {"discount", "0"},
                     {"price_after_discount", "&#36;8.00"},
                     {"item_total_price", "&#36;8.00"},
                     {"variable_price", "0"},
                     {"cooking_ref", ""},
                     {"order_notes", ""},
                     {"ingredients", Json::array()},
                     {"promo_id", ""},
                     {"sub_item", Json::array({{{"addon_category", "Extras"}, {"item", addons}}})}};
        details.push_back({{"category_name", "Mains"}, {"item", Json::array({item})}});
    }
    // The demo's sample online order, with these lines.
    Json order = demobackend::sampleOnlineOrder();
    order["data"]["trans_type"] = "delivery";
    order["data"]["is_phone_order"] = "0";
    order["data"]["json_details"] = cart.dump();
    order["order_details"] = details;
    return model::OrderDataModel::fromJson(order);
}

// The same rows as the lookups, read bare.
qint64 bareRead(SQLite::Statement& query, const std::vector<std::string>& ids,
                const std::string& category) {
    qint64 bytes = 0;
    for (const std::string& id : ids) {
        query.reset();
        query.bind(1, id);
        query.bind(2, category);
        bytes += readEveryColumn(query);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    QTemporaryDir dir;
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("bench.db")));
    stockCatalogue();
    const std::vector<std::string> ids = lineItemIds(lines);
    const model::OrderDataModel order = sampleOrder(ids);
    const std::string category = deliveryCategory().toStdString();

    {
        model::OrderDataModel check = order;
        enrichOrderLines(check);
        const model::CartItem& first = check.data->itemsDetailsList.first();
        if (check.data->itemsDetailsList.size() != lines || first.totalPrice != u"9.50" ||
            first.itemName.isEmpty()) {
            std::fprintf(stderr, "the order did not enrich as expected\n");
            return 1;
        }
    }
    // Finalised before the database closes.
    auto query = std::make_unique<SQLite::Statement>(
        LocalDatabase::database().executor().sqlite(),
        "SELECT * FROM items WHERE item_id = ? AND order_cat_type = ? ORDER BY id LIMIT 1");

    std::vector<double> enrichMs;
    std::vector<double> bareMs;
    qint64 sink = 0;
    for (int run = 0; run < runs; ++run) {
        model::OrderDataModel copy = order;
        QElapsedTimer timer;
        timer.start();
        enrichOrderLines(copy);
        enrichMs.push_back(timer.nsecsElapsed() / 1e6);
        sink += copy.data->itemsDetailsList.size();

        timer.restart();
        sink += bareRead(*query, ids, category);
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double e = median(enrichMs);
    const double b = median(bareMs);
    std::printf("enriching a %d-line order:   median %.3f ms over %d runs\n", lines, e, runs);
    std::printf("bare read of the same rows: median %.3f ms (%lld)\n", b,
                static_cast<long long>(sink / runs));
    std::printf("ratio (enrich / bare read): %.1f\n", b > 0 ? e / b : 0.0);
    query.reset();
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
