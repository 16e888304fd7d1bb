// Keeping a downloaded customer list: the "/ListCustomers" answer's text decoded through the
// bounded JSON reader, read into customer records and saved through LocalDatabase (100-row
// transactions), against a bare SQLiteCpp upsert of the same rows, values made beforehand, in one
// transaction; both on a fresh file. Prints the times and the ratio; asserts nothing.
// Usage: bench_customers [customers] [runs] (default 5000, 5).

#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/customer_info/customer_info_provider.h"
#include "utils/bounded_json.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// These strings serve as JSON keys, as column names pasted into the bare upsert's SQL, and as its
// bind order, so each must name a column of the customers table. The numeric available_points is
// left out and handled separately, after the texts.
const std::vector<std::string> kTextKeys = {
    "client_id", "merchant_id", "social_strategy", "first_name", "last_name", "email_address",
    "password", "street", "city", "state", "zipcode", "country_code", "location_name",
    "contact_phone", "lost_password_token", "date_created", "date_modified", "last_login",
    "ip_address", "status", "token", "mobile_verification_code", "mobile_verification_date",
    "custom_field1", "custom_field2", "avatar", "email_verification_code", "is_guest",
    "device_platform", "device_id", "enabled_push", "registration_type", "verify_code_requested",
    "single_app_merchant_id", "social_id", "payment_customer_id", "single_app_device_uiid",
    "payment_customer_type", "available_points_label"};

const char* const kFirst[] = {"Aroha", "Ben", "Carla", "Dev", "Ema", "Finn", "Grace", "Hemi",
                              "Isla", "Jack", "Kiri", "Liam", "Mere", "Noah", "Olive", "Priya"};
const char* const kLast[] = {"Ngata", "Smith", "Patel", "Wilson", "Chen", "Brown", "Taylor",
                             "Singh", "Walker", "Young", "King", "Martin", "Lee", "Hall"};

// Makes customer i purely from its index, so both sides of the comparison get the same rows. Names
// repeat in pairs only after 112 customers: i = 17 gives Ben Wilson (17 % 16 = 1, 17 % 14 = 3).
model::Json customerJson(int i) {
    model::Json c = model::Json::object();
    // Every text key gets a value first, because the bare side later reads each one as a string;
    // the lines below overwrite some of them.
    for (const std::string& key : kTextKeys)
        c[key] = "";
    // Distinct for each i, so no row replaces another within a run.
    c["client_id"] = std::to_string(10000 + i);
    c["merchant_id"] = "m-7";
    c["first_name"] = kFirst[i % 16];
    c["last_name"] = kLast[i % 14];
    c["email_address"] = std::string(kFirst[i % 16]) + "." + std::to_string(i) + "@example.co.nz";
    c["contact_phone"] = "021 " + std::to_string(1000000 + i);
    c["street"] = std::to_string(i % 300 + 1) + " Quay Street";
    c["city"] = "Auckland";
    c["country_code"] = "NZ";
    c["date_created"] = "2026-03-01 10:00:00";
    c["status"] = "active";
    c["available_points"] = i % 250;
    c["available_points_label"] = "Available points: " + std::to_string(i % 250);
    return c;
}

std::string answerText(int count) {
    model::Json list = model::Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(customerJson(i));
    model::Json answer = {{"code", 1}, {"msg", "ok"}, {"details", {{"customers", list}}}};
    return answer.dump();
}

// Leaves the new database installed in LocalDatabase: ours() saves through it, while bare() lets
// go of it and opens the file itself.
void freshSchema(const QString& path) {
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(path));
    LocalDatabase::database().executor(); // opens the file and creates the schema
}

// Both times count from the same start, so the saving alone is total minus decode.
struct Timing {
    double decode = 0; // the text decoded and read into records
    double total = 0;  // and saved
};

// Decode, read and save as the customer download does, on a fresh file.
Timing ours(const std::string& text, const QString& path) {
    freshSchema(path);
    QElapsedTimer timer;
    timer.start();
    // When parsing fails the optional is empty and the customer list stays empty, without touching
    // "details".
    const std::optional<model::Json> answer = boundedjson::parse(std::string_view(text));
    const QList<model::CustomerDetailsModel> customers =
        answer ? CustomerInfoProvider::parseCustomers(answer->at("details"))
               : QList<model::CustomerDetailsModel>{};
    Timing ms;
    ms.decode = double(timer.nsecsElapsed()) / 1e6;
    LocalDatabase::saveCustomersBatch(customers);
    ms.total = double(timer.nsecsElapsed()) / 1e6;
    LocalDatabase::setDatabase(nullptr);
    // With nothing to save the time would look very good, hence the message.
    if (customers.isEmpty())
        std::printf("  (no customers read: the measurement is void)\n");
    return ms;
}

// The same rows' values, made beforehand, upserted by one prepared statement in one
// transaction.
double bare(int count, const QString& path) {
    freshSchema(path);
    // LocalDatabase gives up the file before the plain connection below opens it.
    LocalDatabase::setDatabase(nullptr);
    std::vector<std::pair<std::vector<std::string>, double>> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The object is const, so looking up a key it lacks would be undefined behaviour;
        // customerJson() sets every key used here.
        const model::Json c = customerJson(i);
        std::vector<std::string> texts;
        for (const std::string& key : kTextKeys)
            texts.push_back(c[key].get<std::string>());
        rows.emplace_back(std::move(texts), c["available_points"].get<double>());
    }
    std::string columns;
    std::string marks;
    // Grows the column list and the placeholders together: 39 text keys give 39 marks, and the
    // statement adds the fortieth for available_points.
    for (const std::string& key : kTextKeys) {
        columns += key + ", ";
        marks += "?, ";
    }
    // Opened without the create flag, so the file and its table must already exist; freshSchema()
    // has made them.
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE);
    QElapsedTimer timer;
    timer.start();
    SQLite::Transaction transaction(database);
    SQLite::Statement upsert(database, "INSERT OR REPLACE INTO customers (" + columns +
                                           "available_points) VALUES (" + marks + "?)");
    for (const auto& [texts, points] : rows) {
        // SQLite numbers parameters from 1. After the 39 texts the counter stands at 40, the place
        // of the points.
        int at = 1;
        for (const std::string& text : texts)
            upsert.bind(at++, text);
        upsert.bind(at, points);
        upsert.exec();
        // A stepped statement must be reset before it can be bound again for the next row.
        upsert.reset();
    }
    // Committing is part of the timing, since this is where SQLite makes the rows durable.
    transaction.commit();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const std::string text = answerText(count);
    // Larger than any real time, so the first run always replaces it.
    Timing best{1e300, 1e300};
    double bestBare = 1e300;
    for (int run = 0; run < runs; ++run) {
        // A new file name for each run keeps every save an insert into an empty table; a reused
        // file would already hold the same ids.
        const Timing one = ours(text, dir.filePath(QStringLiteral("ours-%1.db").arg(run)));
        // The pair is taken whole, so decode and total come from the same run and can be
        // subtracted below.
        if (one.total < best.total)
            best = one;
        bestBare =
            std::min(bestBare, bare(count, dir.filePath(QStringLiteral("bare-%1.db").arg(run))));
    }
    std::printf("keeping %d downloaded customers (%.1f MB of answer), best of %d runs\n", count,
                double(text.size()) / 1e6, runs);
    std::printf("  decode, read, save in 100-row transactions %9.1f ms\n", best.total);
    std::printf("    of which decoding and reading             %9.1f ms\n", best.decode);
    std::printf("  bare upsert in one transaction             %9.1f ms (SQLite alone)\n",
                bestBare);
    std::printf("  ratio                                      %9.2f x\n", best.total / bestBare);
    std::printf("  ratio of the saving alone                  %9.2f x\n",
                (best.total - best.decode) / bestBare);
    return 0;
}
