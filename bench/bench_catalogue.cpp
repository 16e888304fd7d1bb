// The menu stage of the staged refresh (categories, then every category's items and item details
// for the three order types, then the item counts) against the demo back end serving a generated
// menu from a thread of its own, compared with the same reply bodies, fetched beforehand, parsed
// with nlohmann::ordered_json and written as the same rows with plain SQLiteCpp, one transaction
// per body. While the refresh runs, a 1 ms timer on the UI thread measures the longest gap
// between its ticks, beside the same timer's longest gap when the thread is idle. On a busy
// machine one run's longest gap is noisy: the refresh runs several times and the median of the
// runs' longest gaps is the figure (each run's is printed, with its count of gaps over a frame).
// A wall-clock gap also holds the time the thread waited for a core while others ran; the most
// CPU time the thread used between two ticks is printed beside it, as the thread's own work.
// Usage: bench_catalogue [items] [runs] (default 100000, 3); with POS_BENCH_GAPS set, every gap
// over a frame is listed with its end. The signed-in user's key lives in the
// credential store: run it as `dbus-run-session -- bash scripts/with-keyring
// build/bench/bench_catalogue 2>/dev/null`. Prints results; asserts nothing.

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/data_sync/data_sync_progress.h"
#include "utils/user_feedback.h"

#include "await_task.h"
#include "bench_stats.h"
#include "demo_backend_thread.h"
#include "silent_feedback.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

using testsupport::await;

// The CPU time this thread has used, in ns.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest gap between the ticks of a 1 ms timer on this thread. Beside it, the most CPU time
// the thread used between two ticks: the wall-clock gap also counts the time the thread waited
// to be woken and given a core (on a loaded machine, other processes' turns), which is no work
// of this thread's. The CPU time is an upper bound of the thread's own work: the kernel's
// interrupt work done while the thread is on a core counts too.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.nsecsElapsed();
            const auto now = std::chrono::steady_clock::now();
            const qint64 cpu = threadCpuNs();
            if (cpu - m_cpuAtTick > m_longestCpu) {
                m_longestCpu = cpu - m_cpuAtTick;
                m_longestCpuEnd = now;
            }
            m_cpuAtTick = cpu;
            if (gap > kFrameNs) {
                ++m_overFrame;
                m_overFrameGaps.push_back({double(gap) / 1e6, seconds(now)});
            }
            if (gap > m_longest) {
                m_longest = gap;
                m_longestEnd = now;
            }
            m_clock.restart();
        });
    }
    static constexpr qint64 kFrameNs = 16'000'000;

    void start() {
        m_longest = 0;
        m_overFrame = 0;
        m_overFrameGaps.clear();
        m_longestCpu = 0;
        m_cpuAtTick = threadCpuNs();
        m_clock.start();
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        m_longestCpu = std::max(m_longestCpu, threadCpuNs() - m_cpuAtTick);
        return double(std::max(m_longest, m_clock.nsecsElapsed())) / 1e6;
    }
    // The most CPU time this thread used between two ticks from start() to stopMs().
    double longestCpuMs() const { return double(m_longestCpu) / 1e6; }
    double longestCpuEndSeconds() const { return seconds(m_longestCpuEnd); }

    // Gaps longer than a 60 Hz frame since start().
    int overFrame() const { return m_overFrame; }
    // When the longest gap ended, on the clock that `perf record -k CLOCK_MONOTONIC` stamps its
    // samples with, so that a profile shows what the thread did in it.
    double longestEndSeconds() const { return seconds(m_longestEnd); }
    // Each gap over a frame since start(): its length in ms and when it ended (as above).
    struct Gap {
        double ms;
        double endSeconds;
    };
    const std::vector<Gap>& overFrameGaps() const { return m_overFrameGaps; }

private:
    static double seconds(std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    }

    std::vector<Gap> m_overFrameGaps;
    std::chrono::steady_clock::time_point m_longestEnd;
    std::chrono::steady_clock::time_point m_longestCpuEnd;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    qint64 m_cpuAtTick = 0;
    int m_overFrame = 0;
};

std::string text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string jsonOrEmpty(const Json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_boolean())
        return fallback;
    return it->dump();
}

// Parses one "/loadItemByCategory" body and writes its items and details in one transaction.
void plainInsert(SQLite::Database& db, SQLite::Statement& item, SQLite::Statement& details,
                 const QByteArray& body, const std::string& orderType, double& parseMs,
                 double& insertMs) {
    QElapsedTimer clock;
    clock.start();
    const Json reply = Json::parse(body.begin(), body.end());
    parseMs += double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    const Json& d = reply["details"];
    const std::string catId = text(d, "cat_id");
    const int64_t now = std::time(nullptr);
    db.exec("BEGIN");
    for (const Json& m : d["data"]) {
        int p = 1;
        item.bind(p++, text(m, "item_id"));
        item.bind(p++, catId);
        item.bind(p++, orderType);
        for (const char* key : {"packaging_fee", "packaging_incremental", "item_name",
                                "item_name_trans", "item_description", "item_description_trans",
                                "discount", "dish", "photo", "photo_url", "icon_dish", "barcode"})
            item.bind(p++, text(m, key));
        item.bind(p++, m.value("single_item", 1));
        item.bind(p++, text(m, "cooking_ref"));
        item.bind(p++, m["prices"].dump());
        item.bind(p++, now);
        item.bind(p++, now);
        item.exec();
        item.reset();
        const Json& x = m["item_details"];
        if (!x.is_object())
            continue;
        p = 1;
        details.bind(p++, text(x, "merchant_id"));
        details.bind(p++, catId);
        details.bind(p++, orderType);
        details.bind(p++, x.value("single_item", 1));
        for (const char* key :
             {"packaging_fee", "packaging_incremental", "item_id", "item_name", "item_description",
              "item_name_trans", "item_description_trans", "discount", "photo"})
            details.bind(p++, text(x, key));
        details.bind(p++, x["prices"].dump());
        details.bind(p++, jsonOrEmpty(x, "cooking_ref", "{}"));
        details.bind(p++, text(x, "cooking_ref_trans"));
        details.bind(p++, jsonOrEmpty(x, "addon_item", "[]"));
        details.bind(p++, jsonOrEmpty(x, "ingredients", "{}"));
        for (const char* key :
             {"spicydish", "dish", "two_flavors", "gallery_photo", "not_available"})
            details.bind(p++, text(x, key));
        details.bind(p++, "[]");
        details.bind(p++, x.value("gallery", Json::array()).dump());
        details.bind(p++, x.value("multiple_price", false) ? 1 : 0);
        details.bind(p++, text(x, "barcode"));
        details.bind(p++, text(x, "is_variable_price"));
        details.bind(p++, now);
        details.bind(p++, now);
        details.exec();
        details.reset();
    }
    db.exec("COMMIT");
    insertMs += double(clock.nsecsElapsed()) / 1e6;
}

std::string placeholders(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int itemCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());

    DemoBackendThread server(itemCount);
    if (!server.valid()) {
        std::fprintf(stderr, "bench_catalogue: no certificate (is openssl installed?)\n");
        return 1;
    }
    const demobackend::DemoMerchant& merchant = server.merchant();
    const QString base = server.backend().baseAddress();
    const int categories = server.backend().catalogue().categoryCount();

    platform::CredentialStore store(QStringLiteral("Mirtavo POS catalogue bench ") +
                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
    LocalDatabase::setCredentialStore(&store);
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("ours.db")));
    model::UserDetailsModel user;
    user.merchantId = merchant.merchantId;
    user.name = merchant.users.first().name;
    user.type = merchant.users.first().type;
    user.posKey = merchant.users.first().posKey;
    user.posUserId = merchant.users.first().posUserId;
    await(LocalDatabase::saveUserDetails(user));

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificate(server.tls().ca);
    api::ApiClient api(ssl);
    api.setBaseAddress(base);
    ConnectivityProvider connectivity(nullptr, true);
    SilentFeedback feedback;
    DataSyncProgress progress;
    CatItemProvider catalogue(feedback, api, connectivity, nullptr);
    catalogue.setDataSyncProgress(&progress);

    Heartbeat heartbeat;
    heartbeat.start();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleGap = heartbeat.stopMs();
    const double idleCpuGap = heartbeat.longestCpuMs();

    // Ours: the whole menu stage, through the refresh's own code; the later runs replace the
    // menu the first stored.
    std::vector<double> oursRuns, gapRuns, cpuGapRuns;
    std::string gapList;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        heartbeat.start();
        clock.start();
        await(catalogue.refreshAllLocalData());
        oursRuns.push_back(double(clock.nsecsElapsed()) / 1e6);
        gapRuns.push_back(heartbeat.stopMs());
        cpuGapRuns.push_back(heartbeat.longestCpuMs());
        char line[240];
        std::snprintf(line, sizeof line,
                      "    run %d: %.1f ms, longest gap %.1f ms ending at %.6f s (monotonic), "
                      "%d gaps over 16 ms; most UI-thread CPU between ticks %.1f ms (ending at "
                      "%.6f s)\n",
                      run + 1, oursRuns.back(), gapRuns.back(), heartbeat.longestEndSeconds(),
                      heartbeat.overFrame(), cpuGapRuns.back(), heartbeat.longestCpuEndSeconds());
        gapList += line;
        // For a profile: where each of those gaps ended.
        if (qEnvironmentVariableIsSet("POS_BENCH_GAPS")) {
            for (const Heartbeat::Gap& gap : heartbeat.overFrameGaps()) {
                std::snprintf(line, sizeof line, "      gap %.1f ms ending at %.6f s\n", gap.ms,
                              gap.endSeconds);
                gapList += line;
            }
        }
    }
    const double oursMs = median(oursRuns);
    const double runGap = median(gapRuns);
    const int stored = LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive("phone") +
                       LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive("dinein") +
                       LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive("takeaway");
    for (const QString& message : feedback.messages)
        if (message != CatItemProvider::kSyncStarted && message != CatItemProvider::kSyncCompleted)
            std::printf("  message during the run: %s\n", qPrintable(message));

    // Reference: the same bodies, fetched first, then parsed and written plainly.
    {
        db::AppDatabase schema(dir.filePath("plain.db"));
        schema.executor();
    }
    SQLite::Database plain(dir.filePath("plain.db").toStdString(), SQLite::OPEN_READWRITE);
    plain.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -16384;");
    SQLite::Statement item(
        plain, "INSERT OR REPLACE INTO items (item_id, cat_id, order_cat_type, packaging_fee, "
               "packaging_incremental, item_name, item_name_trans, item_description, "
               "item_description_trans, discount, dish, photo, photo_url, icon_dish, barcode, "
               "single_item, cooking_ref, prices_json, created_at, updated_at) VALUES (" +
                   placeholders(20) + ")");
    SQLite::Statement details(
        plain, "INSERT OR REPLACE INTO item_details (merchant_id, cat_id, order_cat_type, "
               "single_item, packaging_fee, packaging_incremental, item_id, item_name, "
               "item_description, item_name_trans, item_description_trans, discount, photo, "
               "prices_json, cooking_ref_json, cooking_ref_trans, addon_item_json, "
               "ingredients_json, spicydish, dish, two_flavors, gallery_photo, not_available, "
               "dish_list_json, gallery_json, multiple_price, barcode, is_variable_price, "
               "created_at, updated_at) VALUES (" +
                   placeholders(30) + ")");
    double parseMs = 0, insertMs = 0;
    for (const char* type : {"phone", "dinein", "takeaway"}) {
        std::vector<QByteArray> bodies;
        for (int c = 0; c < categories; ++c) {
            api::Params query = {{QStringLiteral("cat_id"), QString::number(1000 + c)},
                                 {QStringLiteral("order_type"), QString::fromLatin1(type)},
                                 {QStringLiteral("pos_keys"), user.posKey},
                                 {QStringLiteral("merchant_id"), user.merchantId},
                                 {QStringLiteral("code_version"), QStringLiteral("2.3")}};
            const QString path = QStringLiteral("/loadItemByCategory");
            bodies.push_back(await(api.get(path, query)).body);
        }
        for (const QByteArray& body : bodies)
            plainInsert(plain, item, details, body, type, parseMs, insertMs);
    }
    const double plainMs = parseMs + insertMs;

    std::printf("bench_catalogue: %d generated items in %d categories, 3 order types "
                "(%d fetches)\n",
                itemCount, categories, 3 * categories);
    std::printf("  menu stage (ours, fetch + decode + store): %9.1f ms (median), %d item rows "
                "stored\n",
                oursMs, stored);
    std::printf("  plain nlohmann + SQLiteCpp (no fetch):     %9.1f ms (parse %.1f, insert %.1f)\n",
                plainMs, parseMs, insertMs);
    std::printf("  ratio ours / plain:                        %9.2f\n", oursMs / plainMs);
    std::printf("  UI heartbeat, longest gap: idle %.1f ms, during a run %.1f ms (median of %d "
                "runs; aim <= 16)\n",
                idleGap, runGap, runs);
    std::printf("  UI thread's own work, most CPU time between ticks: idle %.1f ms, during a run "
                "%.1f ms (median)\n%s",
                idleCpuGap, median(cpuGapRuns), gapList.c_str());

    LocalDatabase::setDatabase(nullptr);
    LocalDatabase::setCredentialStore(nullptr);
    return 0;
}
