/*
 * Drives LocationProvider's address search through a real ApiClient against a fake backend. Each
 * test builds its own fixture, stores a key where one is needed, prepares replies and then awaits
 * onSearchChanged. The outcome is read from the task's result, the provider's list, the recorded
 * feedback and the requests the backend saw. Replies have to be prepared before the lookup that
 * consumes them, and preferences set before it starts.
 */
#include "test_registry.h"

#include "api/api_client.h"
#include "await_task.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/location/location_provider.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

const QString kPath = LocationProvider::kPath;

// Builds a successful answer in the given order; a null status leaves the field out altogether.
// The place_id uses only the first two characters, so "12 Quay Street" and "12 Queen Street" both
// get "p-12" and can be told apart only by description.
FakeReply predictions(const QStringList& descriptions, const char* status = "OK") {
    FakeJson list = FakeJson::array();
    for (const QString& d : descriptions)
        list.push_back({{"description", d.toStdString()},
                        {"place_id", "p-" + d.left(2).toStdString()},
                        {"reference", "r"},
                        {"types", FakeJson::array({"street_address"})}});
    FakeJson body{{"predictions", list}};
    if (status)
        body["status"] = status;
    return FakeReply::json(body);
}

// Everything logged while it lives, for asserting that no secret was.
QStringList* g_logged = nullptr;
// Qt's message handler is a plain function pointer, so the lambda cannot capture and reaches the
// list through g_logged. That pointer has a single target, so only one capture may live at a time.
struct LogCapture {
    QStringList lines;
    QtMessageHandler previous;
    LogCapture() {
        // The target is set before the handler is installed, because a message may arrive as soon
        // as it is.
        g_logged = &lines;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                             const QString& text) { g_logged->append(text); });
    }
    ~LogCapture() {
        // The old handler returns before the pointer is cleared; in the reverse order a message in
        // between would go through a null pointer.
        qInstallMessageHandler(previous);
        g_logged = nullptr;
    }
};

// The provider holds pointers to client and feedback and a callback into this object. It is
// therefore declared last, to be destroyed first, and the fixture must stay where it was built.
struct LookupFixture {
    testsupport::TempHome home;
    testsupport::FakeBackend service;
    testsupport::RecordingFeedback feedback;
    api::ApiClient client;
    int settingsDownloads = 0;
    // What the settings download writes into the preferences; none writes nothing.
    std::optional<QString> keyFromSettings;
    std::unique_ptr<LocationProvider> lookup;

    LookupFixture() {
        client.setSslConfiguration(service.clientSslConfiguration());
        client.setApiRoot(QString());
        client.setBaseAddress(service.baseAddress());
        LocationProvider::Services services;
        services.client = &client;
        services.feedback = &feedback;
        // Stands in for the settings download: it counts the call and stores the key, if there is
        // one, before returning a finished task, so the key is in place when the provider resumes.
        services.downloadSettings = [this] {
            ++settingsDownloads;
            if (keyFromSettings)
                SharedPrefHelper::setMapsApiKey(*keyFromSettings);
            return testsupport::finishedTask();
        };
        lookup = std::make_unique<LocationProvider>(services);
    }
    void keyed(const QString& country = QStringLiteral("NZ")) {
        SharedPrefHelper::setMapsApiKey(QStringLiteral("K-123"));
        SharedPrefHelper::setMapsCountry(country);
    }
    QStringList shown() const {
        QStringList out;
        for (const model::GooglePlacesModel& p : lookup->getList())
            out << p.description.value_or(QStringLiteral("<none>"));
        return out;
    }
};

} // namespace

class AddressLookupTest : public QObject {
    Q_OBJECT
private slots:
    // The expected keys are compared as a list, so their order in the query matters too.
    void request_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("keys");
        const QStringList all{"input", "key", "sessiontoken", "components"};
        QTest::newRow("with a country") << "NZ"
                                        << "12 Quay" << all;
        QTest::newRow("country \"\": no components")
            << ""
            << "12 Quay" << QStringList{"input", "key", "sessiontoken"};
        // Unescaped, the "&" would end the input parameter and the "#" would start a fragment, so
        // the backend would see only "12 Quay St ".
        QTest::newRow("reserved characters stay one input") << "NZ"
                                                            << "12 Quay St & Sons #2" << all;
    }

    void request() {
        QFETCH(QString, country);
        QFETCH(QString, typed);
        QFETCH(QStringList, keys);
        LookupFixture f;
        f.keyed(country);
        f.service.setReplyForPath("GET", kPath, predictions({"12 Quay Street"}));
        LogCapture logs;
        QVERIFY(await(f.lookup->onSearchChanged(typed)));
        // Without at least one logged line the loop below would pass without checking anything.
        QVERIFY(!logs.lines.isEmpty());
        for (const QString& line : logs.lines)
            QVERIFY2(!line.contains("K-123") && !line.contains("sessiontoken"), qPrintable(line));
        const QList<testsupport::RecordedRequest> sent = f.service.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, kPath);
        QCOMPARE(sent.first().queryKeys(), keys);
        QCOMPARE(sent.first().queryValue("input"), typed);
        QCOMPARE(sent.first().queryValue("key"), QStringLiteral("K-123"));
        QCOMPARE(sent.first().queryValue("sessiontoken").size(), 36);
        // For an empty country the key list compared above has already shown that components is
        // absent.
        if (!country.isEmpty())
            QCOMPARE(sent.first().queryValue("components"), "country:" + country);
        QCOMPARE(f.settingsDownloads, 0);
    }

    // Each row gives the list expected after a second lookup, the last feedback message and the
    // awaited result. A refusal by status still counts as success, but empties the list.
    void answers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeds");
        const QStringList before{"Before"};
        QTest::newRow("OK in the answer's order")
            << "ok" << QStringList{"12 Quay Street", "12 Queen Street", "<none>"} << QString()
            << true;
        QTest::newRow("ZERO_RESULTS: empty and silent")
            << "zero" << QStringList{} << QString() << true;
        QTest::newRow("refusal with error_message")
            << "denied" << QStringList{}
            << "Couldn't load address suggestions (REQUEST_DENIED): The key is invalid." << true;
        QTest::newRow("refusal without error_message repeats the status")
            << "denied bare" << QStringList{}
            << "Couldn't load address suggestions (OVER_QUERY_LIMIT): OVER_QUERY_LIMIT" << true;
        QTest::newRow("no status, predictions: success")
            << "no status" << QStringList{"1 Wharf Rd"} << QString() << true;
        // A 500 differs from the failures below: the list stays, yet the lookup reports success,
        // announces a change and leaves no error.
        QTest::newRow("500 keeps the list") << "500" << before << QString() << true;
        QTest::newRow("not JSON keeps the list") << "not json" << before << QString() << false;
        QTest::newRow("time-out keeps the list") << "slow" << before << QString() << false;
        QTest::newRow("predictions not a list") << "bad shape" << before << QString() << false;
    }

    // Runs two lookups: the first fills the list with "Before", the second receives the reply
    // under test. This shows whether that reply replaces, empties or keeps what was there.
    void answers() {
        QFETCH(QString, kind);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        QFETCH(bool, succeeds);
        LookupFixture f;
        f.keyed();
        f.service.enqueueReplyForPath("GET", kPath, predictions({"Before"}));
        QVERIFY(await(f.lookup->onSearchChanged("Bef")));
        FakeReply reply = predictions({"12 Quay Street", "12 Queen Street"});
        if (kind == "ok") {
            FakeJson body = FakeJson::parse(reply.body.toStdString());
            body["predictions"].push_back({{"place_id", "x"}});
            reply = FakeReply::json(body);
        } else if (kind == "zero")
            reply = predictions({}, "ZERO_RESULTS");
        else if (kind == "denied")
            reply = FakeReply::json({{"status", "REQUEST_DENIED"},
                                     {"error_message", "The key is invalid."},
                                     {"predictions", FakeJson::array()}});
        else if (kind == "denied bare")
            reply = FakeReply::json({{"status", "OVER_QUERY_LIMIT"}});
        else if (kind == "no status")
            reply = predictions({"1 Wharf Rd"}, nullptr);
        else if (kind == "500")
            reply = FakeReply::json({{"error", "down"}}, 500);
        else if (kind == "not json")
            reply = FakeReply::raw("<html>", "text/html");
        else if (kind == "slow")
            reply = reply.delayed(std::chrono::milliseconds(1500));
        else if (kind == "bad shape")
            reply = FakeReply::json({{"status", "OK"}, {"predictions", "none"}});
        f.service.enqueueReplyForPath("GET", kPath, reply);
        // The slow reply takes 1500 ms, five times this limit, so it must time out. The limit is
        // set after the first lookup, which therefore runs under the provider's own setting.
        f.lookup->setTimeout(std::chrono::milliseconds(300));
        // Created after the first lookup, so the change that "Before" caused is not counted.
        QSignalSpy announced(f.lookup.get(), &LocationProvider::changed);
        QCOMPARE(await(f.lookup->onSearchChanged("12 Qu")), succeeds);
        QCOMPARE(f.shown(), after);
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(announced.size(), succeeds ? 1 : 0);
        QCOMPARE(f.lookup->lastError().isEmpty(), succeeds);
    }

    // A first answer that arrives after a second lookup's is dropped.
    void supersededLookupDropped() {
        LookupFixture f;
        f.keyed();
        f.service.enqueueReplyForPath("GET", kPath,
                                      predictions({"Old"}).delayed(std::chrono::milliseconds(400)));
        f.service.enqueueReplyForPath("GET", kPath, predictions({"New"}));
        // Declared before the task that writes to it through a pointer, so it outlives that task.
        bool firstDone = false;
        auto first = testsupport::flagWhenDone(f.lookup->onSearchChanged("o"), &firstDone);
        // The second lookup waits until the first request has arrived; otherwise it could take the
        // delayed "Old" reply and the answers would be swapped.
        QTRY_COMPARE(f.service.requests().size(), 1);
        QVERIFY(await(f.lookup->onSearchChanged("n")));
        QCOMPARE(f.shown(), QStringList{"New"});
        // The list is checked again once the first lookup has finished, since only then could its
        // late answer have overwritten "New".
        QTRY_VERIFY(firstDone);
        QCOMPARE(f.shown(), QStringList{"New"});
    }

    // Without a key the settings are downloaded once in the run; then nothing is sent.
    void noKey_data() {
        QTest::addColumn<bool>("settingsGiveKey");
        QTest::addColumn<int>("requests");
        QTest::newRow("settings hold none") << false << 0;
        QTest::newRow("settings bring one") << true << 3;
    }

    // Leaves out keyed(), so the first lookup finds no key. With a key from the settings all three
    // texts are sent, giving 3 requests; without one all three lookups return false and nothing is
    // sent. Either way there is one download and no message to the user.
    void noKey() {
        QFETCH(bool, settingsGiveKey);
        QFETCH(int, requests);
        LookupFixture f;
        if (settingsGiveKey)
            f.keyFromSettings = QStringLiteral("K-new");
        f.service.setReplyForPath("GET", kPath, predictions({"12 Quay Street"}));
        for (const char* typed : {"1", "12", "12 Q"})
            QCOMPARE(await(f.lookup->onSearchChanged(typed)), settingsGiveKey);
        QCOMPARE(f.settingsDownloads, 1);
        QCOMPARE(f.service.requests().size(), requests);
        QVERIFY(f.feedback.messages.isEmpty());
    }

    // An empty text clears the list and asks nothing.
    void emptyTextClears() {
        LookupFixture f;
        f.keyed();
        f.service.setReplyForPath("GET", kPath, predictions({"A"}));
        // Fills the list first, so that finding it empty later proves it was cleared.
        QVERIFY(await(f.lookup->onSearchChanged("a")));
        QVERIFY(await(f.lookup->onSearchChanged("")));
        QVERIFY(f.lookup->getList().isEmpty());
        // The one request belongs to "a"; the empty text succeeded without adding another.
        QCOMPARE(f.service.requests().size(), 1);
    }
};

POS_TEST_CLASS(AddressLookupTest)
#include "tst_address_lookup.moc"
