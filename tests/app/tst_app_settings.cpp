#include "app_fixture.h"
#include "data/local_database.h"
#include "database/daos/settings_dao.h"
#include "model/pos_settings_model.h"
#include "providers/app_settings/app_settings_provider.h"
#include "test_registry.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <stdexcept>

using apptest::AppFixture;

namespace {

// Opens when the test says so; a read waiting on it stands for a slow credential store.
class Gate : public QObject {
    Q_OBJECT
public:
    // Nothing remembers that the gate was opened: a coroutine that starts waiting afterwards stays
    // suspended until the next call.
    void open() { emit opened(); }
signals:
    void opened();
};

// The real store, counting the loads that reach it. A load whose merchant-key read finds a gate
// queued waits there after reading, so the test decides when its values come back.
class ObservedStore : public AppSettingsStore {
public:
    // Raised by getUserDetails() alone, so it equals the number of loads as long as a load asks
    // for the user once.
    int reads = 0;
    // Not owned. Merchant-key reads take gates from the front, one each; with the queue empty a
    // read goes straight through.
    std::deque<Gate*> gates;

    QCoro::Task<model::UserDetailsModel> getUserDetails() override {
        ++reads;
        return AppSettingsStore::getUserDetails();
    }
    QCoro::Task<QString> getMerchantKey() override {
        // The value is taken before the wait. A load held here therefore keeps the key as it was
        // when it read, even if another one is saved meanwhile.
        QString key = co_await AppSettingsStore::getMerchantKey();
        if (!gates.empty()) {
            Gate* gate = gates.front();
            // Taken off before suspending, so that a second read arriving during the wait gets the
            // next gate and not this one.
            gates.pop_front();
            co_await qCoro(gate, &Gate::opened);
        }
        co_return key;
    }
};

// The real store behind two slow credential reads: each waits at its own gate before it reads,
// and fails there instead when told to.
class SlowCredentialsStore : public AppSettingsStore {
public:
    // One gate per credential lets a test choose which of the two answers first.
    Gate userGate;
    Gate keyGate;
    int userReads = 0;
    int keyReads = 0;
    // Looked at only once the matching gate opens, so a failure arrives as a late answer and not
    // at the moment of asking.
    bool failUser = false;
    bool failKey = false;

    QCoro::Task<model::UserDetailsModel> getUserDetails() override {
        // Counted before the first suspension: the test can see that the read was asked for while
        // its gate is still shut.
        ++userReads;
        co_await qCoro(&userGate, &Gate::opened);
        if (failUser)
            throw std::runtime_error("The credential store did not answer.");
        co_return co_await AppSettingsStore::getUserDetails();
    }
    QCoro::Task<QString> getMerchantKey() override {
        ++keyReads;
        co_await qCoro(&keyGate, &Gate::opened);
        if (failKey)
            throw std::runtime_error("The credential store did not answer.");
        co_return co_await AppSettingsStore::getMerchantKey();
    }
};

// Lets one data-driven test run over five setters. A new value needs a case in set(), field() and
// storedKey(), and rows in the test's list.
enum class Switch { Retail, MaxHome, OnMaxHomePage, Offline, FastOrder };

void set(AppSettingsProvider& settings, Switch which, bool value) {
    switch (which) {
    case Switch::Retail:
        return settings.setIsRetailMode(value);
    case Switch::MaxHome:
        return settings.setIsMaxHomeMode(value);
    case Switch::OnMaxHomePage:
        return settings.setIsOnMaxHomePage(value);
    case Switch::Offline:
        return settings.setIsOfflineMode(value);
    case Switch::FastOrder:
        return settings.setIsFastOrderAllowed(value);
    }
}

bool field(const AppSettingsProvider& settings, Switch which) {
    switch (which) {
    case Switch::Retail:
        return settings.isRetailMode();
    case Switch::MaxHome:
        return settings.isMaxHomeMode();
    case Switch::OnMaxHomePage:
        return settings.isOnMaxHomePage();
    case Switch::Offline:
        return settings.isOfflineMode();
    case Switch::FastOrder:
        return settings.isFastOrderAllowed();
    }
    // Reached only by a value outside the enumeration; the cases above all return.
    return false;
}

// The stored key of the switch; none for the one that is never stored.
const char* storedKey(Switch which) {
    switch (which) {
    case Switch::Retail:
        return LocalDatabase::kIsRetailMode;
    case Switch::MaxHome:
        return LocalDatabase::kIsMaxHomeMode;
    case Switch::OnMaxHomePage:
        return LocalDatabase::kIsOnMaxHomePage;
    case Switch::Offline:
        return LocalDatabase::kIsOfflineMode;
    case Switch::FastOrder:
        // A null key tells the caller to skip the database checks for this switch.
        return nullptr;
    }
    return nullptr;
}

// Reads the raw text so that "no row" (an empty optional) can be told from a stored "false".
// Callers check for a null key first.
std::optional<QString> storedText(const char* key) {
    return LocalDatabase::database().settingsDao().getValue(QString::fromLatin1(key));
}

} // namespace

// Needed for test data columns to carry a Switch. It specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Switch)

class TestAppSettingsProvider : public QObject {
    Q_OBJECT
private slots:
    // Two callers before the first load ends share one read; once loaded, a plain load reads
    // nothing and a refresh reads again.
    void loadsOnceAndJoins() {
        AppFixture f;
        LocalDatabase::saveIsRetailMode(true);
        apptest::await(LocalDatabase::saveMerchantKey("MK-1"));
        ObservedStore store;
        Gate gate;
        // Only one gate is queued. It keeps the first load unfinished while the second caller
        // arrives; a second read of its own would find no gate and raise the count to 2.
        store.gates.push_back(&gate);
        AppSettingsProvider settings(store);
        QSignalSpy changes(&settings, &AppSettingsProvider::changed);

        auto first = apptest::start(settings.load());
        auto second = apptest::start(settings.load());
        QVERIFY(settings.isLoading());
        QVERIFY(!first->done && !second->done);
        gate.open();
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->error && !second->error);
        QCOMPARE(store.reads, 1);
        // Two callers were served, yet the values were applied and announced once.
        QCOMPARE(changes.count(), 1);
        QVERIFY(settings.isLoaded());
        QVERIFY(!settings.isLoading());
        QVERIFY(settings.isRetailMode());
        QCOMPARE(settings.merchantKey(), QStringLiteral("MK-1"));

        // Written past the provider, so database and memory now differ: a plain load that read
        // again would be caught by the switch turning false.
        LocalDatabase::saveIsRetailMode(false);
        apptest::await(settings.load());
        QCOMPARE(store.reads, 1);
        QVERIFY(settings.isRetailMode());
        apptest::await(settings.refresh());
        QCOMPARE(store.reads, 2);
        QVERIFY(!settings.isRetailMode());
    }

    // The user's key and the merchant key are asked for at once, not one after the other;
    // whichever answers first, the load applies both, and a failure of either fails the load
    // only once both have answered.
    void credentialReadsOverlap_data() {
        QTest::addColumn<bool>("keyAnswersFirst");
        QTest::addColumn<bool>("failUser");
        QTest::addColumn<bool>("failKey");
        QTest::newRow("user first") << false << false << false;
        QTest::newRow("merchant key first") << true << false << false;
        // In both failing rows the failing read answers first, which shows that the load still
        // waits for the other one before it reports the error.
        QTest::newRow("user read fails") << false << true << false;
        QTest::newRow("merchant key read fails, answering first") << true << false << true;
    }
    void credentialReadsOverlap() {
        QFETCH(bool, keyAnswersFirst);
        QFETCH(bool, failUser);
        QFETCH(bool, failKey);
        AppFixture f;
        apptest::await(LocalDatabase::saveMerchantKey("MK-7"));
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        SlowCredentialsStore store;
        store.failUser = failUser;
        store.failKey = failKey;
        AppSettingsProvider settings(store);

        auto load = apptest::start(settings.load());
        // Both gates are still shut here. Reads made one after the other would show 1 and 0.
        QCOMPARE(store.userReads, 1);
        QCOMPARE(store.keyReads, 1);
        (keyAnswersFirst ? store.keyGate : store.userGate).open();
        // Runs the event loop for a moment, so that a load ending after a single answer would have
        // the time to show itself.
        QTest::qWait(20);
        QVERIFY(!load->done);
        (keyAnswersFirst ? store.userGate : store.keyGate).open();
        QTRY_VERIFY(load->done);
        if (failUser || failKey) {
            QVERIFY(load->error);
            QVERIFY(!settings.isLoaded());
            QVERIFY(settings.lastLoadFailed());
            // Nothing is applied in part: when the user read fails, the key read still succeeds
            // with MK-7, but the provider keeps its empty key.
            QCOMPARE(settings.merchantKey(), QString());
            return;
        }
        QVERIFY2(!load->error, qPrintable(load->errorText()));
        QVERIFY(settings.isLoaded());
        QCOMPARE(settings.merchantKey(), QStringLiteral("MK-7"));
        QCOMPARE(settings.userDetails().posKey, QStringLiteral("PK-1"));
        QCOMPARE(settings.userDetails().name, QStringLiteral("Robin"));
    }

    void waiterNeverKeepsOfflineMode_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("storedOffline");
        QTest::addColumn<bool>("expectedOffline");
        QTest::newRow("Waiter, offline on") << "Waiter" << true << false;
        QTest::newRow("waiter, offline off") << "waiter" << false << false;
        QTest::newRow("cashier, offline on") << "cashier" << true << true;
        // An empty type means that no user is saved at all; the stored switch is then left as it
        // is.
        QTest::newRow("nobody signed in, offline on") << "" << true << true;
    }
    void waiterNeverKeepsOfflineMode() {
        QFETCH(QString, userType);
        QFETCH(bool, storedOffline);
        QFETCH(bool, expectedOffline);
        AppFixture f;
        if (!userType.isEmpty())
            apptest::await(LocalDatabase::saveUserDetails(apptest::user(userType)));
        LocalDatabase::saveIsOfflineMode(storedOffline);
        AppSettingsProvider settings;
        apptest::await(settings.load());
        QCOMPARE(settings.isOfflineMode(), expectedOffline);
        // The database is compared as well as memory: for a waiter the switch is also turned off
        // in storage, not merely hidden.
        QCOMPARE(LocalDatabase::getIsOfflineMode(), expectedOffline);

        // Every load applies the rule, a refresh too.
        if (!userType.isEmpty() && settings.userDetails().isWaiter()) {
            // Turned on again behind the provider, which gives the refresh something to correct,
            // also in the row that began with the switch off.
            LocalDatabase::saveIsOfflineMode(true);
            apptest::await(settings.refresh());
            QVERIFY(!settings.isOfflineMode());
            QVERIFY(!LocalDatabase::getIsOfflineMode());
        }
    }

    void switchSettersActOnChangeOrBeforeLoad_data() {
        QTest::addColumn<Switch>("which");
        QTest::addColumn<bool>("loadFirst");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("acts");
        const QList<std::pair<const char*, Switch>> switches{
            {"retail", Switch::Retail},
            {"click to add", Switch::MaxHome},
            {"compact home", Switch::OnMaxHomePage},
            {"offline", Switch::Offline},
            {"fast order", Switch::FastOrder}};
        // Three rows for each of five switches. For retail: setting false before a load acts,
        // setting false once loaded does nothing, and setting true once loaded stores "true" and
        // signals once.
        for (const auto& [name, which] : switches) {
            QTest::addRow("%s: same value before the load", name)
                << which << false << false << true;
            QTest::addRow("%s: same value when loaded", name) << which << true << false << false;
            QTest::addRow("%s: new value when loaded", name) << which << true << true << true;
        }
    }
    void switchSettersActOnChangeOrBeforeLoad() {
        QFETCH(Switch, which);
        QFETCH(bool, loadFirst);
        QFETCH(bool, value);
        QFETCH(bool, acts);
        AppFixture f;
        AppSettingsProvider settings;
        if (loadFirst)
            apptest::await(settings.load());
        // Attached after the optional load, so the load's own signal is not counted as the
        // setter's.
        QSignalSpy changes(&settings, &AppSettingsProvider::changed);

        set(settings, which, value);

        QCOMPARE(changes.count(), acts ? 1 : 0);
        QCOMPARE(field(settings, which), value);
        // A setter that acted leaves the provider counting as loaded, even when no load ever ran.
        QVERIFY(settings.isLoaded() || !acts);
        if (const char* key = storedKey(which)) {
            const auto stored = storedText(key);
            // No row exists beforehand, so the presence of one shows whether the setter wrote.
            QCOMPARE(stored.has_value(), acts);
            if (acts)
                QCOMPARE(*stored, value ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }

    void userAndKeySettersAlwaysStoreAndAnnounce() {
        AppFixture f;
        AppSettingsProvider settings;
        apptest::await(settings.load());
        QSignalSpy changes(&settings, &AppSettingsProvider::changed);
        const auto cashier = apptest::user("cashier");

        apptest::await(settings.setUserDetails(cashier));
        apptest::await(settings.setUserDetails(cashier));
        apptest::await(settings.setMerchantKey("MK-2"));
        apptest::await(settings.setMerchantKey("MK-2"));

        // Four calls give four signals although two of them repeat the value; unlike the switches,
        // these setters do not compare with what they hold.
        QCOMPARE(changes.count(), 4);
        QCOMPARE(settings.userDetails(), cashier);
        QCOMPARE(settings.merchantKey(), QStringLiteral("MK-2"));
        QCOMPARE(apptest::await(LocalDatabase::getUserDetails()), cashier);
        QCOMPARE(apptest::await(LocalDatabase::getMerchantKey()), QStringLiteral("MK-2"));
    }

    void fastOrderComesFromStoredPosSettings_data() {
        QTest::addColumn<int>("stored"); // -1: no record, else the record's flag
        QTest::addColumn<bool>("expected");
        QTest::newRow("no record") << -1 << false;
        QTest::newRow("record without fast order") << 0 << false;
        QTest::newRow("record with fast order") << 1 << true;
    }
    void fastOrderComesFromStoredPosSettings() {
        QFETCH(int, stored);
        QFETCH(bool, expected);
        AppFixture f;
        // With -1 no record is saved; 0 and 1 save one with the flag off or on.
        if (stored >= 0) {
            model::PosSettingsModel pos;
            pos.isFastOrder = stored == 1;
            LocalDatabase::savePosSettings(pos);
        }
        AppSettingsProvider settings;
        apptest::await(settings.load());
        QCOMPARE(settings.isFastOrderAllowed(), expected);
    }

    // An unreadable database file: every caller of the load hears the failure, nothing counts
    // as loaded, and a setter that cannot store changes nothing in memory.
    void failuresReachTheCallersAndChangeNothing() {
        AppFixture f;
        f.damageDatabaseFile();
        AppSettingsProvider settings;
        QSignalSpy changes(&settings, &AppSettingsProvider::changed);

        auto first = apptest::start(settings.load());
        auto second = apptest::start(settings.load());
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(first->error);
        QVERIFY(second->error);
        QVERIFY(!settings.isLoaded());
        // Tells a load that failed apart from one that was never tried, as isLoaded() is false in
        // both cases.
        QVERIFY(settings.lastLoadFailed());
        QVERIFY(!settings.isLoading());
        QCOMPARE(changes.count(), 0);

        // The setter has to store before it touches memory or signals; in the opposite order the
        // checks below would find retail mode on or a change announced.
        QVERIFY_THROWS_EXCEPTION(std::exception, settings.setIsRetailMode(true));
        QVERIFY(!settings.isRetailMode());
        QVERIFY(!settings.isLoaded());
        QCOMPARE(changes.count(), 0);
    }

    // A forced load that starts while a plain one runs reads later, so its values stand,
    // whichever of the two ends first.
    void newerLoadWinsOverlappingOlder_data() {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::newRow("older ends first") << true;
        QTest::newRow("newer ends first") << false;
    }
    void newerLoadWinsOverlappingOlder() {
        QFETCH(bool, olderEndsFirst);
        AppFixture f;
        apptest::await(LocalDatabase::saveMerchantKey("MK-OLD"));
        LocalDatabase::saveIsRetailMode(false);
        ObservedStore store;
        Gate olderGate, newerGate;
        // The order matters: the first key read takes olderGate and the second newerGate, so the
        // older load has to be started first.
        store.gates = {&olderGate, &newerGate};
        AppSettingsProvider settings(store);

        auto older = apptest::start(settings.load());
        // Saved between the two starts, so the older load waits with MK-OLD in hand while the
        // newer one picks up MK-NEW.
        apptest::await(LocalDatabase::saveMerchantKey("MK-NEW"));
        // Forcing makes this load read for itself; a plain one would join the older load and the
        // count would stay at 1.
        auto newer = apptest::start(settings.load(true));
        QCOMPARE(store.reads, 2);

        if (olderEndsFirst) {
            olderGate.open();
            // Waiting for this load to end before opening the other gate is what fixes the order
            // of finishing.
            QTRY_VERIFY(older->done);
            newerGate.open();
        } else {
            newerGate.open();
            QTRY_VERIFY(newer->done);
            olderGate.open();
        }
        QTRY_VERIFY(older->done && newer->done);
        QVERIFY(!older->error && !newer->error);
        // When the newer load ends first, MK-OLD arrives last and has to be dropped, not written
        // over MK-NEW.
        QCOMPARE(settings.merchantKey(), QStringLiteral("MK-NEW"));
        QVERIFY(settings.isLoaded());
    }

    // What a setter stored while a load was reading is not put back to the older value.
    void settersDuringALoadStand() {
        AppFixture f;
        apptest::await(LocalDatabase::saveMerchantKey("MK-OLD"));
        ObservedStore store;
        Gate gate;
        store.gates.push_back(&gate);
        AppSettingsProvider settings(store);

        auto loading = apptest::start(settings.load());
        // The load is still held at its gate with MK-OLD, so both setters finish before its values
        // come back.
        apptest::await(settings.setMerchantKey("MK-TYPED"));
        settings.setIsRetailMode(true);
        gate.open();
        QTRY_VERIFY(loading->done);
        QVERIFY(!loading->error);
        // Applying the load's own reading would bring back MK-OLD here and turn retail mode off
        // again.
        QCOMPARE(settings.merchantKey(), QStringLiteral("MK-TYPED"));
        QVERIFY(settings.isRetailMode());
    }
};

POS_TEST_CLASS(TestAppSettingsProvider)
#include "tst_app_settings.moc"
