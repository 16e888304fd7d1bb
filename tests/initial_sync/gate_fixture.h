/*
 * Builds a complete device state for the sync tests: a scripted back end, a local database and the
 * settings, order, catalogue and check providers wired to one another. The constructor saves the
 * user and loads the settings before it creates the providers, and the destructor takes them down
 * in reverse. A test scripts its replies first, then runs the check and reads the recorded waits,
 * feedback and stored rows. LocalDatabase is reached through static calls, so two fixtures alive
 * at once would replace each other's database and credential store.
 */
#pragma once

#include "catalogue_fixture.h"

#include "data/shared_pref_helper.h"
#include "platform/connectivity_source.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/order/order_provider.h"
#include "providers/setting/setting_provider.h"

#include <QCoroTimer>
#include <QDir>
#include <QWidget>

#include <chrono>
#include <memory>

namespace gatetest {

using cataloguetest::categoryJson;
using cataloguetest::dataReply;
using cataloguetest::itemJson;
using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

class ScriptedLinks : public platform::ConnectivitySource {
public:
    // A test may change this list at any moment; the next call of currentLinks returns the new
    // content.
    QList<platform::LinkKind> current{platform::LinkKind::wifi};
    QList<platform::LinkKind> currentLinks() const override { return current; }
};

// Saves a picture of the widget under POS_TEST_OUTPUT (else the temporary folder).
inline void saveShot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/initial_sync");
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

inline FakeReply settingsReply() {
    return FakeReply::envelope(1, QStringLiteral("ok"),
                               FakeJson{{"is_fast_order", false},
                                        {"google_api_key", ""},
                                        {"country_set", "NZ"},
                                        {"currency_code", "$"}});
}

inline FakeJson categoryList(int count) {
    FakeJson list = FakeJson::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(categoryJson(QString::number(i), QStringLiteral("Category %1").arg(i)));
    return list;
}

// A signed-in cashier's device with a back end, the real state objects the check works with and
// a clock that records each wait and lets the event loop turn once instead of waiting.
class GateFixture {
public:
    // The random UUID in the store's name keeps two fixtures from working on the same credentials.
    GateFixture()
        : m_store(QStringLiteral("Mirtavo POS gate test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        // Database and credential store must be in place before saveUserDetails below. The
        // database is handed over, while the store stays a member and is only pointed to.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Sam");
        user.type = QStringLiteral("cashier");
        user.posKey = QStringLiteral("PK-gate");
        user.posUserId = QStringLiteral("u-3");
        await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        await(appSettings.load());
        // The order follows the dependencies: the catalogue takes the order provider's pointer,
        // and the check takes references to all three, so it is created last.
        settings = std::make_unique<SettingProvider>(&api, &appSettings, &feedback, &links);
        order = std::make_unique<OrderProvider>(feedback, api, connectivity, [] { return false; });
        catalogue = std::make_unique<CatItemProvider>(feedback, api, connectivity, order.get());
        catalogue->setDataSyncProgress(&progress);
        catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        provider = std::make_unique<IntegrityCheckProvider>(connectivity, *settings, appSettings,
                                                            *catalogue, *order, progress);
        // Five retry waits of one second are recorded as five entries but cost no real time. The
        // lambda holds this, so the fixture must stay at its address, which the deleted copy
        // operations ensure.
        provider->setWaiter([this](std::chrono::milliseconds duration) {
            waits.append(duration);
            return testsupport::sleep(std::chrono::milliseconds(0));
        });
    }
    // The check goes first because it refers to the others. The two static pointers are cleared
    // here because m_store, the last member, is destroyed right after this body.
    ~GateFixture() {
        provider.reset();
        catalogue.reset();
        order.reset();
        settings.reset();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }
    GateFixture(const GateFixture&) = delete;
    GateFixture& operator=(const GateFixture&) = delete;

    // A menu of `categories` categories with one item each, and the POS settings.
    void scriptMenu(int categories = 2) {
        backend.setReply("GET", "/getSettings", settingsReply());
        backend.setReply("GET", "/loadCategory", dataReply(categoryList(categories)));
        // One reply serves every category: with two categories, both requests get item 1, "Flat
        // white".
        backend.setReply("GET", "/loadItemByCategory",
                         dataReply(FakeJson::array({itemJson("1", "Flat white")})));
        backend.setReply("GET", "/getAllCategory", dataReply(FakeJson::array()));
    }

    static qint64 rows(const char* table) { return cataloguetest::CatalogueFixture::rows(table); }

    // Counts by duration alone, so a stage pause as long as kRetryDelay would be counted too.
    int retryWaits() const {
        return int(std::count(waits.begin(), waits.end(), IntegrityCheckProvider::kRetryDelay));
    }

    // Declared first, so it is set up before the other members and torn down after them.
    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    ScriptedLinks links;
    ConnectivityProvider connectivity{nullptr, true};
    DataSyncProgress progress;
    AppSettingsProvider appSettings;
    std::unique_ptr<SettingProvider> settings;
    std::unique_ptr<OrderProvider> order;
    std::unique_ptr<CatItemProvider> catalogue;
    std::unique_ptr<IntegrityCheckProvider> provider;
    QList<std::chrono::milliseconds> waits;

private:
    platform::CredentialStore m_store;
};

} // namespace gatetest
