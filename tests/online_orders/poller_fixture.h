/*
 * Gives the poller tests a world of their own, where nothing depends on real time. Two builders
 * make poll replies. The fixture signs a user in, points the API client at a fake back end and
 * gives the provider a clock and timers that move only when the test moves them. Requests still
 * travel asynchronously, so a test first moves the clock and then waits for the fetch to land
 * before it checks anything.
 */
#pragma once

#include "../platform/fake_audio_effect.h"
#include "../ui/manual_timers.h"
#include "await_task.h"
#include "fake_backend.h"
#include "temp_home.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"

#include <QTest>
#include <QUuid>

#include <memory>

namespace pollertest {

using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

inline const QString kPoll = QStringLiteral("/getallordersexceptposToday/");

// One entry of the poll's list.
inline FakeJson entry(const QString& id, const char* viewed = "0") {
    // The number is the id with "N" in front, so entry("A") is order "NA" and a test can tell the
    // two fields apart. The total carries an HTML entity for the dollar sign, as text that needs
    // decoding before display.
    return FakeJson{{"order_id", id.toStdString()},
                    {"order_number", ("N" + id).toStdString()},
                    {"viewed", viewed},
                    {"total", "&#36;12.50"},
                    {"transaction_type", "delivery"}};
}

// Unviewed entries with these ids, "total_new_orders" their number.
inline FakeReply unviewed(const QStringList& ids) {
    FakeJson data = FakeJson::array();
    for (const QString& id : ids)
        data.push_back(entry(id));
    return FakeReply::json({{"code", 1},
                            {"msg", "ok"},
                            {"details", {{"data", data}, {"total_new_orders", ids.size()}}}});
}

// A fresh home and database with a signed-in user, the back end, and a poller whose clock and
// timers the test moves.
class Fixture {
public:
    explicit Fixture(const QString& userType = QStringLiteral("cashier"))
        : m_store(QStringLiteral("Mirtavo POS poller test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        // The database and credential store are set on LocalDatabase for the whole process, so
        // they are in place before the user is saved and the destructor clears both again.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Sam");
        user.type = userType;
        user.posKey = QStringLiteral("PK-poll");
        user.posUserId = QStringLiteral("u-3");
        await(appSettings.setUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        poller = std::make_unique<NonPosOrderNotificationProvider>(
            api, timers, [this](QPointer<QObject> context, QString orderId) {
                // Records the order id instead of printing, and skips it when the context object
                // has been destroyed by then.
                if (context)
                    printed << orderId;
            });
        ManualTimers* clock = &timers;
        // Ties the provider's time of day to the manual timers: after 60 s of advance it reads
        // 12:01:00.
        poller->setClock([clock] { return start().addMSecs(clock->now().count()); });
    }
    ~Fixture() {
        // The poller goes first, while the database and the members it was given still exist.
        poller.reset();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    static QDateTime start() { return QDateTime(QDate(2026, 12, 15), QTime(12, 0)); }
    QDateTime now() const { return start().addMSecs(timers.now().count()); }

    NotificationContext context() { return {&screen, &connectivity, &appSettings}; }

    // Waits for the fetch under way, if any, to land.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!poller->isFetching(), 10000); }
    // Moves the clock, running every timer that falls due, and lets each poll land.
    void advance(std::chrono::seconds by) {
        // One second at a time, so a poll that falls due midway lands before the next second runs.
        for (qint64 s = 0; s < by.count(); ++s) {
            timers.advance(std::chrono::seconds(1));
            settle();
        }
    }
    void startPolling() {
        poller->startPolling(context());
        advance(std::chrono::seconds(0));
        timers.advance(std::chrono::milliseconds(0));
        settle();
    }
    int pollsSent() const { return int(backend.requestsTo(kPoll).size()); }

    // Members are destroyed in reverse order, so the home directory outlives everything that may
    // have files in it.
    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::FakeAudio audio;
    api::ApiClient api;
    ManualTimers timers;
    AppSettingsProvider appSettings;
    ConnectivityProvider connectivity{nullptr, true};
    QObject screen;
    QStringList printed;
    std::unique_ptr<NonPosOrderNotificationProvider> poller;

private:
    platform::CredentialStore m_store;
};

} // namespace pollertest
