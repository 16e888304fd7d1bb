/*
 * Builds the back end's JSON answers for orders and a ready environment to load them in. The free
 * functions nest into each other: rows go into listReply(), while cart lines and detail entries go
 * through detailsWith() into detailsReply(). Fixture then signs in a cashier, points an ApiClient
 * at a FakeBackend and hands both that client and a recording feedback to the provider under test.
 * LocalDatabase holds its database and credential store globally, so one Fixture should be alive
 * at a time.
 */
#pragma once

#include "await_task.h"
#include "demo_printing.h"
#include "fake_backend.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "model/item_model.h"
#include "platform/credential_store.h"
#include "platform/device_info.h"
#include "providers/all_orders/all_orders_provider.h"
#include "utils/text_helpers.h"

#include <QUuid>

#include <memory>

namespace allorderstest {

using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

inline const QString kList = QStringLiteral("/getallOrderslisttodaybycashier");
inline const QString kDetails = QStringLiteral("/getOrderDetails");
inline const QString kOnlineDetails = QStringLiteral("/getOrderDetails_exceptpos/");
inline const QString kAccept = QStringLiteral("/AcceptOrder");
inline const QString kOptions = QStringLiteral("/OrderOptions");

// One row of the day's list as the back end sends it.
inline FakeJson listRow(const char* id, const char* total, const char* mode = "web",
                        const char* status = "pending") {
    // Ids and flags are texts here; total_qty is the one number. total_w_tax carries sign and
    // amount together, as in "$ 7.00", and the sign the provider reports for the list is read from
    // such a text.
    return FakeJson{{"order_id", id},
                    {"order_number", std::string("N-") + id},
                    {"customer", "Ana"},
                    {"date_created", "2026-12-15 12:00:00"},
                    {"merchant_name", "Bistro"},
                    {"status", status},
                    {"total_w_tax", total},
                    {"total_qty", 2},
                    {"mode", mode},
                    {"request_cancel", "0"},
                    {"trans_type", "delivery"},
                    {"is_phone_order", "0"},
                    {"delivery_date", ""},
                    {"delivery_time", ""},
                    {"pre_order", "0"},
                    {"payment_type_raw", "cod"},
                    {"payment_type", "Cash"}};
}

// totalSale is JSON rather than a double so that a test can also send a value of the wrong type.
inline FakeReply listReply(FakeJson rows, FakeJson totalSale = 12.5) {
    FakeJson details = {{"total_sale", totalSale}, {"data", std::move(rows)}};
    return FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", details}});
}

// A cart line of an order record's "json_details".
inline FakeJson cartLine(const char* itemId, const char* total = "") {
    // The name differs from the "Menu <id>" that stockMenu() files, so a test can tell whether a
    // line kept its own name or took the catalogue's. Category "7" is the one stockMenu() uses.
    return FakeJson{{"category_id", "7"},  {"item_id", itemId},         {"item_name", "as ordered"},
                    {"photo", ""},         {"price", "8.00|Regular|1"}, {"qty", "1"},
                    {"total_price", total}};
}

// An order's details with the given cart lines (as "json_details") and "order_details".
inline FakeJson detailsWith(const QString& orderId, FakeJson lines, FakeJson orderDetails) {
    FakeJson order = demobackend::sampleOnlineOrder();
    // The id stands in two places of the record; both are set so that they agree.
    order["order_data"]["order_id"] = orderId.toStdString();
    order["data"]["order_id"] = orderId.toStdString();
    // The lines travel as a text that itself holds JSON, hence dump() instead of nesting the
    // array.
    order["data"]["json_details"] = lines.dump();
    order["order_details"] = std::move(orderDetails);
    return order;
}

// One amount serves as price, discounted price and item total; each add-on total becomes an add-on
// of quantity 1. With 8.00 and add-ons of 1.00 and 0.50 the provider should arrive at 9.50 for the
// line.
inline FakeJson detailEntry(const char* itemTotal, FakeJson addonTotals = FakeJson::array()) {
    FakeJson addons = FakeJson::array();
    for (const auto& total : addonTotals)
        addons.push_back(
            {{"name", "Extra"}, {"qty", "1"}, {"price", total}, {"sub_item_total", total}});
    FakeJson item = {
        {"name", "Dish"},
        {"qty", "1"},
        {"price", itemTotal},
        {"discount", "0"},
        {"price_after_discount", itemTotal},
        {"item_total_price", itemTotal},
        {"variable_price", "0"},
        {"cooking_ref", ""},
        {"order_notes", ""},
        {"ingredients", FakeJson::array()},
        {"promo_id", ""},
        {"sub_item", FakeJson::array({{{"addon_category", "Extras"}, {"item", addons}}})}};
    return {{"category_name", "Mains"}, {"item", FakeJson::array({item})}};
}

inline FakeReply detailsReply(const FakeJson& order) {
    return FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", {{"data", order}}}});
}

// A fresh home, database, signed-in user, back end and provider.
class Fixture {
public:
    // The random part of the store's name keeps the credentials of one fixture apart from
    // another's.
    Fixture()
        : m_store(QStringLiteral("Mirtavo POS orders test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        // Both globals are set before saveUserDetails() below goes through LocalDatabase.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Sam");
        user.type = QStringLiteral("cashier");
        user.posKey = QStringLiteral("PK-orders");
        user.posUserId = QStringLiteral("u-3");
        await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        provider = std::make_unique<AllOrdersProvider>(feedback, api);
        // No artificial wait, so the tests take only as long as the back end's answers.
        provider->setLoadingPause(std::chrono::milliseconds(0));
    }
    ~Fixture() {
        // The provider goes first, while the database still exists. The globals are cleared here
        // in the body because m_store, the last member declared, is the first one destroyed and
        // LocalDatabase would be left pointing at it.
        provider.reset();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // The signed-in user becomes `user` and the back end the one at `baseAddress`.
    void useBackend(const model::UserDetailsModel& user, const QString& baseAddress,
                    const QSslConfiguration& ssl) {
        await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(ssl);
        api.setBaseAddress(baseAddress);
    }

    // The suffix repeats the posUserId set in the constructor; after useBackend() with another
    // user id this value no longer fits.
    static QString deviceId() {
        return platform::getDeviceInfo().computerName + QStringLiteral("_u-3");
    }

    // Items of the delivery menu in the local catalogue.
    static void stockMenu(const QList<std::pair<const char*, const char*>>& items) {
        QList<model::ItemModel> models;
        for (const auto& [id, photo] : items) {
            FakeJson json = {{"item_id", id},
                             {"cat_id", "7"},
                             {"item_name", std::string("Menu ") + id},
                             {"photo_url", photo},
                             {"prices", FakeJson::array()},
                             {"single_item", 1}};
            models.append(model::ItemModel::fromJson(json));
        }
        // Filed under the delivery key, matching the trans_type of the delivery orders in these
        // tests.
        LocalDatabase::saveItems(
            QStringLiteral("7"), models,
            getOrderCategoryStringTranslated(QStringLiteral("delivery"), false));
    }

    // Declaration order counts: home is built first and removed last, and the provider comes after
    // the feedback and client it is constructed with.
    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    std::unique_ptr<AllOrdersProvider> provider;

private:
    platform::CredentialStore m_store;
};

} // namespace allorderstest
