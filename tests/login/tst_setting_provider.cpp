/*
 * Checks how a settings download spreads its values to the shared preferences, the app settings,
 * the local database and the provider's own state. A test signs a sample user in, sets a fake
 * reply or breaks the connection, and awaits getSettingDetails, which returns the maps key and the
 * country as a pair. On a failure the expected values come from the copy stored earlier, if there
 * is one. The caller's context and the switches decide about messages and dialog closing, and the
 * context also about the currency update.
 */
#include "data/shared_pref_helper.h"
#include "login_fixture.h"
#include "platform/device_info.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using feedback::Sound;
using logintest::LoginFixture;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

// The country in the reply is fixed at "NZ", and defaultCountry decides whether it is used: with
// true the download yields "NZ", with false the country preference ends up as "".
FakeJson settingsJson(const QString& apiKey, bool defaultCountry, bool fastOrder) {
    return {{"is_fast_order", fastOrder},
            {"google_api_key", apiKey.toStdString()},
            {"google_default_country", defaultCountry ? "yes" : "no"},
            {"country_set", "NZ"},
            {"currency_code", "&#36;"},
            {"time_list_ready", FakeJson::array({{{"value", "10"}, {"label", "10 min"}}})}};
}

// A stored copy from an earlier download: key "stored-key", country "AU", fast order on.
void storeEarlierCopy() {
    // Key, country and fast order all differ from what the "ok" row downloads ("new-key", "NZ",
    // off), so each check can tell which copy was spread.
    auto earlier = model::PosSettingsModel::fromJson({{"is_fast_order", true},
                                                      {"google_api_key", "stored-key"},
                                                      {"google_default_country", "yes"},
                                                      {"country_set", "AU"}});
    LocalDatabase::savePosSettings(earlier);
}

// The request takes its pos_keys, merchant_id and pos_user_id from this user, as query() shows, so
// this comes before the download.
void signIn(LoginFixture& f) {
    logintest::await(f.appSettings->setUserDetails(logintest::sampleUser()));
}

} // namespace

class TestSettingProvider : public QObject {
    Q_OBJECT

private slots:
    // Only "ok", exactly, is a download; every failure spreads the stored copy.
    void outcomes_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("message"); // "" for none
        QTest::addColumn<bool>("failureSound");

        QTest::newRow("ok") << FakeReply::envelope(1, "ok", settingsJson("new-key", true, false))
                            << true << "" << false;
        // The reply is complete and its code is 1, yet the capitals make it a refusal: nothing of
        // "new-key" may be kept, and the text is shown with a full stop added.
        QTest::newRow("OK in capitals")
            << FakeReply::envelope(1, "OK", settingsJson("new-key", true, false)) << false << "OK."
            << true;
        QTest::newRow("refused") << FakeReply::envelope(2, "Invalid POS key") << false
                                 << "Invalid POS key." << true;
        QTest::newRow("500 with an HTML body")
            << FakeReply::raw("<html>Server Error</html>", "text/html", 500) << false
            << SettingProvider::kFailedFetchMessage << true;
        QTest::newRow("404 JSON") << FakeReply::json({{"code", 404}}, 404) << false
                                  << SettingProvider::kFailedFetchMessage << true;
        // This failure is silent: the stored copy is used with neither a message nor a sound,
        // unlike the other failing rows.
        QTest::newRow("details not an object")
            << FakeReply::envelope(1, "ok", FakeJson::array()) << false << "" << false;
        QTest::newRow("msg not text") << FakeReply::json({{"code", 1}, {"msg", 1}}) << false
                                      << SettingProvider::kFailedFetchMessage << true;
    }
    void outcomes() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, downloaded);
        QFETCH(QString, message);
        QFETCH(bool, failureSound);
        LoginFixture f;
        signIn(f);
        storeEarlierCopy();
        f.backend.setReply("GET", "/getSettings", reply);
        // A live owner is what allows messages: with a destroyed one, the "caller gone" row
        // further down expects none. The close callback stays empty, so a refusal under the
        // default switches has to cope with that.
        QObject owner;
        // Connected before the call, because the spy records only what is emitted after its
        // construction.
        QSignalSpy changed(f.settings.get(), &SettingProvider::changed);

        const auto result =
            logintest::await(f.settings->getSettingDetails(SettingsCallContext{&owner, {}}));

        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.sounds.contains(Sound::Failure), failureSound);
        // Stays empty after a failure although the stored copy reaches the preferences:
        // posSettings() holds a download, not the fallback.
        QCOMPARE(f.settings->posSettings().has_value(), downloaded);
        QCOMPARE(changed.size(), downloaded ? 1 : 0);
        if (downloaded) {
            QCOMPARE(result, std::make_pair(QStringLiteral("new-key"), QStringLiteral("NZ")));
            QCOMPARE(SharedPrefHelper::getMapsApiKey(), QStringLiteral("new-key"));
            QVERIFY(!f.appSettings->isFastOrderAllowed());
            QCOMPARE(LocalDatabase::getPosSettings()->googleApiKey, QStringLiteral("new-key"));
            // The reply carries no time of its own, so the stamp has to be added on the way into
            // the database.
            QVERIFY(LocalDatabase::getPosSettings()->updatedAt.has_value());
            QCOMPARE(f.settings->posSettings()->timeListReady.size(), 1);
        } else {
            // The stored copy is spread and left as it was.
            QCOMPARE(result, std::make_pair(QStringLiteral("stored-key"), QStringLiteral("AU")));
            QCOMPARE(SharedPrefHelper::getMapsCountry(), QStringLiteral("AU"));
            QVERIFY(f.appSettings->isFastOrderAllowed());
            QCOMPARE(LocalDatabase::getPosSettings()->googleApiKey, QStringLiteral("stored-key"));
        }
    }

    void query() {
        LoginFixture f;
        signIn(f);
        f.backend.setReply("GET", "/getSettings", FakeReply::envelope(2, "no"));
        logintest::await(f.settings->getSettingDetails({}));
        const auto requests = f.backend.requestsTo("/getSettings");
        // QCOMPARE leaves the test on a mismatch, so first() below is not called on an empty list.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        const QString computer = platform::getDeviceInfo().computerName;
        const testsupport::FakePairs expected{{"device_id", computer},
                                              {"device_uiid", computer},
                                              {"device_platform", "windows"},
                                              {"code_version", "2.3"},
                                              {"lang", "en"},
                                              {"pos_keys", "PK-secret-77"},
                                              {"merchant_id", "501"},
                                              {"pos_user_id", "31"}};
        QCOMPARE(requests.first().query, expected);
    }

    void noConnection_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored copy") << true;
        QTest::newRow("nothing stored") << false;
    }
    void noConnection() {
        QFETCH(bool, stored);
        LoginFixture f;
        signIn(f);
        if (stored)
            storeEarlierCopy();
        // With no link the download gives up before sending: no request, no sound. The stored copy
        // is still spread, and with nothing stored the key preference stays absent rather than
        // becoming "".
        f.links.links = {platform::LinkKind::none};
        const auto result = logintest::await(f.settings->getSettingDetails({}));
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(f.feedback.sounds.isEmpty());
        QCOMPARE(result.first, stored ? QStringLiteral("stored-key") : QString());
        QCOMPARE(SharedPrefHelper::getMapsApiKey().has_value(), stored);
    }

    void unreachableServer() {
        LoginFixture f;
        signIn(f);
        // The port is closed but the link is not switched off, so the request is tried and
        // refused. That is a different path from noConnection(), where nothing is sent.
        f.api.setBaseAddress(QStringLiteral("127.0.0.1:%1").arg(logintest::closedPort()));
        QObject owner;
        logintest::await(f.settings->getSettingDetails(SettingsCallContext{&owner, {}}));
        QCOMPARE(f.feedback.lastMessage(), SettingProvider::kUnableToConnectMessage);
    }

    // A failure closes the caller's own dialog, only while the caller is there and asked for it.
    void failureClosesOnlyTheCallersDialog_data() {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("shown");
        QTest::newRow("defaults") << true << true << true << 1 << 1;
        QTest::newRow("initial sync: both off") << true << false << false << 0 << 0;
        // Both switches are on in this row, so it is the destroyed owner alone that holds back the
        // closing and the message.
        QTest::newRow("caller gone") << false << true << true << 0 << 0;
    }
    void failureClosesOnlyTheCallersDialog() {
        QFETCH(bool, mounted);
        QFETCH(bool, dismiss);
        QFETCH(bool, messages);
        QFETCH(int, closed);
        QFETCH(int, shown);
        LoginFixture f;
        signIn(f);
        f.backend.setReply("GET", "/getSettings", FakeReply::envelope(2, "Refused"));
        // Held by pointer so that it can be destroyed after the context was made from it: the
        // context has to notice by itself that its owner is gone.
        auto owner = std::make_unique<QObject>();
        int closeCalls = 0;
        SettingsCallContext context{owner.get(), [&] { ++closeCalls; }};
        if (!mounted)
            owner.reset();
        logintest::await(f.settings->getSettingDetails(
            context, {.dismissActiveDialogs = dismiss, .showUserMessages = messages}));
        QCOMPARE(closeCalls, closed);
        QCOMPARE(f.feedback.messages.size(), shown);
        // The failure sound plays whatever the switches say.
        QCOMPARE(f.feedback.sounds, QList<Sound>{Sound::Failure});
    }

    // A success closes nothing, and updates the currency only for a caller that is still there.
    void successAndCurrency_data() {
        QTest::addColumn<bool>("mounted");
        QTest::newRow("caller there") << true;
        QTest::newRow("caller gone") << false;
    }
    void successAndCurrency() {
        QFETCH(bool, mounted);
        LoginFixture f;
        signIn(f);
        f.backend.setReply("GET", "/getSettings",
                           FakeReply::envelope(1, "ok", settingsJson("", false, true)));
        SharedPrefHelper::setMapsApiKey(QStringLiteral("kept-key"));
        int currencyUpdates = 0;
        // The updater returns a task that is already finished, so it cannot hold up the download.
        f.settings->setCurrencyUpdater([&] {
            ++currencyUpdates;
            return testsupport::finishedTask();
        });
        auto owner = std::make_unique<QObject>();
        int closeCalls = 0;
        SettingsCallContext context{owner.get(), [&] { ++closeCalls; }};
        if (!mounted)
            owner.reset();
        logintest::await(f.settings->getSettingDetails(context));
        QCOMPARE(closeCalls, 0);
        // A gone caller misses the currency update alone; the preferences, fast order and stored
        // copy below are expected in both rows.
        QCOMPARE(currencyUpdates, mounted ? 1 : 0);
        // An empty key leaves the stored one; a country switched off stores "".
        QCOMPARE(SharedPrefHelper::getMapsApiKey(), QStringLiteral("kept-key"));
        QCOMPARE(SharedPrefHelper::getMapsCountry(), QString(""));
        QVERIFY(f.appSettings->isFastOrderAllowed());
        QVERIFY(LocalDatabase::getPosSettings().has_value());
    }
};

POS_TEST_CLASS(TestSettingProvider)
#include "tst_setting_provider.moc"
