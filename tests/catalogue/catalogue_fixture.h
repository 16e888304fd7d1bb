/*
 * Sets up a catalogue provider against a fake back end and builds the JSON replies that back end
 * serves. The builders nest: item or category maps go into an array, which a data reply wraps in
 * the envelope. The fixture installs its database and credential store in LocalDatabase, which is
 * global, so two fixtures must not be alive at once. Its destructor takes them out again in a
 * fixed order.
 */
#pragma once

#include "await_task.h"
#include "fake_backend.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/data_sync/data_sync_progress.h"

#include <QUuid>

#include "database/schema/executor.h"

#include <SQLiteCpp/Database.h>

#include <memory>

namespace cataloguetest {

const QString kDinein = QStringLiteral("dinein");

using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

// An item map as the back end sends it; `price` "" gives an item without prices.
inline FakeJson itemJson(const QString& id, const QString& name,
                         const QString& formatted = QStringLiteral("&#36;12.50"),
                         bool withDetails = true) {
    FakeJson item = FakeJson::object();
    item["item_id"] = id.toStdString();
    // Left empty, so the item itself does not say which category it belongs to.
    item["cat_id"] = "";
    item["item_name"] = name.toStdString();
    // Derived from the id: item "5" gets barcode "945".
    item["barcode"] = ("94" + id).toStdString();
    FakeJson prices = FakeJson::array();
    if (!formatted.isEmpty())
        prices.push_back({{"price", "12.50"},
                          {"formatted_price", formatted.toStdString()},
                          {"discount", ""},
                          {"discount_price", 0},
                          {"formatted_discount_price", formatted.toStdString()},
                          {"size", "Regular"},
                          {"size_id", 1},
                          {"variableprice", "0"}});
    // Set even without a price, so the key is then present with an empty array.
    item["prices"] = prices;
    item["single_item"] = 1;
    if (withDetails)
        item["item_details"] = {{"item_id", id.toStdString()},
                                {"item_name", name.toStdString()},
                                {"prices", prices},
                                {"addon_item", false}};
    return item;
}

inline FakeJson categoryJson(const QString& id, const QString& name) {
    return {{"cat_id", id.toStdString()},
            {"category_name", name.toStdString()},
            {"category_description", ""},
            {"photo", ""},
            {"dish", ""},
            {"category_name_trans", ""},
            {"category_description_trans", ""},
            {"photo_url", ""},
            {"dish_list", ""}};
}

// {"code": 1, "msg": "ok", "details": {"data": data}} plus any other details keys.
inline FakeReply dataReply(const FakeJson& data, FakeJson details = FakeJson::object()) {
    // Details is a copy, and a "data" key already in it is overwritten. Extra details {"cat_id":
    // 12} give {"cat_id": 12, "data": ...}.
    details["data"] = data;
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

// Answers with code 2 and no "data" key, just the two texts.
inline FakeReply noDataReply(const char* title = "Nothing here",
                             const char* subTitle = "Try again later") {
    return FakeReply::envelope(2, QStringLiteral("none"),
                               FakeJson{{"title", title}, {"sub_title", subTitle}});
}

// A fresh home, database, credential store, signed-in user, back end and catalogue.
class CatalogueFixture {
public:
    // The random UUID gives each fixture its own credential store name, so entries of different
    // runs do not mix.
    CatalogueFixture()
        : m_store(QStringLiteral("Mirtavo POS catalogue test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Sam");
        user.type = QStringLiteral("cashier");
        user.posKey = QStringLiteral("PK-cat");
        user.posUserId = QStringLiteral("u-3");
        // Waits for the save to end, so the user is stored before the catalogue is built.
        await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        catalogue = std::make_unique<CatItemProvider>(feedback, api, connectivity, nullptr);
        catalogue->setDataSyncProgress(&progress);
    }
    ~CatalogueFixture() {
        // The catalogue goes first, while the database and credential store are still installed.
        catalogue.reset();
        LocalDatabase::setDatabase(nullptr);
        // LocalDatabase holds a plain pointer to m_store, so it is cleared before that member is
        // destroyed.
        LocalDatabase::setCredentialStore(nullptr);
    }
    CatalogueFixture(const CatalogueFixture&) = delete;
    CatalogueFixture& operator=(const CatalogueFixture&) = delete;

    // Counts rows over all order types: one category stored for three types gives 3. The table
    // name is pasted into the SQL, so pass a fixed name.
    static qint64 rows(const char* table) {
        return LocalDatabase::database()
            .executor()
            .sqlite()
            .execAndGet(std::string("SELECT COUNT(*) FROM ") + table)
            .getInt64();
    }

    // Declared first, so it is made before the other members and destroyed after them.
    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    ConnectivityProvider connectivity{nullptr, true};
    DataSyncProgress progress;
    // Held by pointer so that the constructor can create it after the setup and the destructor can
    // drop it early.
    std::unique_ptr<CatItemProvider> catalogue;

private:
    platform::CredentialStore m_store;
};

} // namespace cataloguetest
