// Adding one item to a cashier's 100-line cart kept on this device, through the cart engine's own
// local add (build the line, store it, rewrite the cart snapshot in one transaction, read the cart
// back and recompute the totals), against a bare SQLiteCpp transaction that writes the same rows:
// the cart header and every line of the cart. Both on real files with the application's schema
// and connection settings.
// Usage: bench_cart [runs] (default 200). Prints results; asserts nothing.
// The storage layer logs every stored line with qDebug; run it as `bench_cart 2>/dev/null` (or set
// QT_LOGGING_RULES="*.debug=false" to see what the logging itself costs).

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "utils/user_feedback.h"

#include "silent_feedback.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kCartLines = 100;
constexpr int kItems = 40; // distinct menu items the lines are drawn from
const QString kCategory = QStringLiteral("dinein");

// The cart engine reports to the person at the till through this; nothing is shown here.
model::ItemModel menuItem(int i) {
    model::ItemModel item;
    item.itemId = QString::number(500 + i);
    item.catId = QStringLiteral("7");
    item.itemName = QStringLiteral("Dish number %1").arg(i);
    item.photo = QStringLiteral("dish_%1.jpg").arg(i);
    item.singleItem = 0;
    model::Price price;
    price.price = QString::number(4 + i % 17) + QStringLiteral(".50");
    price.size = QStringLiteral("Regular");
    price.sizeId = 1;
    price.variablePrice = QStringLiteral("0");
    item.prices = {price};
    return item;
}

void cacheMenu() {
    for (int i = 0; i < kItems; ++i) {
        const model::ItemModel item = menuItem(i);
        model::ItemDetailsModel details = model::ItemDetailsModel::empty();
        details.merchantId = QStringLiteral("M-1");
        details.itemId = item.itemId;
        details.itemName = item.itemName;
        details.photo = item.photo;
        details.prices = item.prices;
        details.discount = QStringLiteral("0");
        LocalDatabase::saveItemDetails(details, kCategory);
    }
}

// One add as the sized add of a catalogue tile makes it: no details at hand, so they are read
// from the cached menu.
bool addOne(OrderProvider& order, const QString& cartId, int i) {
    const model::ItemModel item = menuItem(i % kItems);
    return order.addToCartLocally(item.catId, QString(), item.itemId, &item, cartId,
                                  QStringLiteral("no onions"), item.prices.first(),
                                  QStringLiteral("1"), nullptr, QString());
}

// ---- The bare transaction

using Cell = std::variant<std::monostate, long long, double, std::string>;
struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

Rows readRows(SQLite::Database& db, const std::string& table, const std::string& cartId) {
    Rows out;
    SQLite::Statement st(db, "SELECT * FROM \"" + table +
                                 "\" WHERE \"local_cart_id\" = ? ORDER BY rowid");
    st.bind(1, cartId);
    for (int c = 0; c < st.getColumnCount(); ++c) {
        const std::string name = st.getColumnName(c);
        if (name != "id") // the line's own row number is made by SQLite on insert
            out.columns.push_back(name);
    }
    while (st.executeStep()) {
        std::vector<Cell> row;
        for (int c = 0; c < st.getColumnCount(); ++c) {
            if (std::string(st.getColumnName(c)) == "id")
                continue;
            const SQLite::Column col = st.getColumn(c);
            if (col.isNull())
                row.emplace_back(std::monostate{});
            else if (col.isInteger())
                row.emplace_back(static_cast<long long>(col.getInt64()));
            else if (col.isFloat())
                row.emplace_back(col.getDouble());
            else
                row.emplace_back(col.getString());
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string insertSql(const std::string& table, const std::vector<std::string>& columns,
                      const std::string& conflictTarget) {
    std::string names, params, updates;
    for (const std::string& c : columns) {
        names += (names.empty() ? "\"" : ", \"") + c + "\"";
        params += params.empty() ? "?" : ", ?";
        updates += (updates.empty() ? "\"" : ", \"") + c + "\" = excluded.\"" + c + "\"";
    }
    std::string sql = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + params + ")";
    if (!conflictTarget.empty())
        sql += " ON CONFLICT (\"" + conflictTarget + "\") DO UPDATE SET " + updates;
    return sql;
}

void bindRow(SQLite::Statement& st, const std::vector<Cell>& row) {
    int p = 1;
    for (const Cell& cell : row) {
        if (std::holds_alternative<long long>(cell))
            st.bind(p, static_cast<int64_t>(std::get<long long>(cell)));
        else if (std::holds_alternative<double>(cell))
            st.bind(p, std::get<double>(cell));
        else if (std::holds_alternative<std::string>(cell))
            st.bind(p, std::get<std::string>(cell));
        else
            st.bind(p);
        ++p;
    }
}

// One transaction: the header upserted, the cart's lines deleted and written again.
double bareRewrite(SQLite::Database& db, const Rows& header, const Rows& lines,
                   const std::string& cartId) {
    QElapsedTimer timer;
    timer.start();
    SQLite::Statement upsert(db, insertSql("cart_headers", header.columns, "local_cart_id"));
    SQLite::Statement remove(db, "DELETE FROM \"cart_items\" WHERE \"local_cart_id\" = ?");
    SQLite::Statement insert(db, insertSql("cart_items", lines.columns, std::string()));
    db.exec("BEGIN");
    bindRow(upsert, header.rows.front());
    upsert.exec();
    remove.bind(1, cartId);
    remove.exec();
    for (const std::vector<Cell>& row : lines.rows) {
        bindRow(insert, row);
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Stats {
    double median = 0, mean = 0, best = 0;
};

Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.best = ms.front();
    s.median = ms[ms.size() / 2];
    double sum = 0;
    for (double m : ms)
        sum += m;
    s.mean = sum / double(ms.size());
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    QTemporaryDir dir;

    // ---- Through the cart engine
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("ours.db")));
    LocalDatabase::database().executor();
    cacheMenu();
    SilentFeedback feedback;
    api::ApiClient api;
    ConnectivityProvider connectivity(nullptr, true);
    OrderProvider order(feedback, api, connectivity, [] { return true; });
    const QString cartId = order.ensureLocalCartId();
    for (int i = 0; i < kCartLines; ++i) {
        if (!addOne(order, cartId, i)) {
            std::fprintf(stderr, "could not build the cart\n");
            return 1;
        }
    }

    std::vector<double> ours;
    ours.reserve(size_t(runs));
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        const bool added = addOne(order, cartId, run);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!added || order.cartItemList().size() != kCartLines + 1) {
            std::fprintf(stderr, "the add failed on run %d\n", run);
            return 1;
        }
        // Back to 100 lines for the next run, outside the measurement.
        if (!order.removeCartItemLocally(order.cartItemList().last().localLineId)) {
            std::fprintf(stderr, "the line could not be removed on run %d\n", run);
            return 1;
        }
    }
    // The rows a 101-line cart stores, for the bare writer.
    addOne(order, cartId, runs);
    Rows header, lines;
    {
        SQLite::Database ro(dir.filePath("ours.db").toStdString(), SQLite::OPEN_READONLY);
        header = readRows(ro, "cart_headers", cartId.toStdString());
        lines = readRows(ro, "cart_items", cartId.toStdString());
    }
    LocalDatabase::setDatabase(nullptr);

    // ---- Bare SQLiteCpp on a file with the same schema and settings
    const QString barePath = dir.filePath("bare.db");
    {
        db::AppDatabase schemaOnly(barePath);
        schemaOnly.executor();
    }
    std::vector<double> bare;
    bare.reserve(size_t(runs));
    {
        SQLite::Database db(barePath.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
        for (int run = 0; run < runs; ++run)
            bare.push_back(bareRewrite(db, header, lines, cartId.toStdString()));
    }

    const Stats o = stats(ours), b = stats(bare);
    std::printf("adding one item to a %d-line local cart, %d runs (%zu line rows, 1 header row)\n",
                kCartLines, runs, lines.rows.size());
    std::printf("                              median      mean      best   (ms)\n");
    std::printf("  cart engine local add    %9.3f %9.3f %9.3f\n", o.median, o.mean, o.best);
    std::printf("  bare SQLiteCpp rewrite   %9.3f %9.3f %9.3f\n", b.median, b.mean, b.best);
    std::printf("  ratio (median)           %9.2f x\n", o.median / b.median);
    std::printf("  ratio (mean)             %9.2f x\n", o.mean / b.mean);
    if (!feedback.messages.isEmpty())
        std::printf("  (the engine reported %d messages)\n", int(feedback.messages.size()));
    return 0;
}
