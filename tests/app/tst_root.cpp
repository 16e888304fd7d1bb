/*
 * Checks how the program comes up, in three layers: a registry that makes long-lived objects on
 * first request, the root window whose Home page picks a screen, and the start-up process that
 * reads what is stored and opens that window. The registry tests use small fixture classes that
 * write down their names as they are destroyed. The root tests build the root by hand from given
 * values and scripted links, while the start-up tests store values first and then let
 * MainProcess::start() run. Roots and processes are given the addresses of locals such as the
 * links, so those locals are declared first and outlive them.
 */
#include "../platform/fake_audio_effect.h"
#include "api/api_client.h"
#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/startup.h"
#include "app/state_objects.h"
#include "app_fixture.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "test_registry.h"
#include "view/connectivity/voucher_offline_guard.h"
#include "view/customer_display/customer_display_sync_listener.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using app::FirstScreen;
using apptest::AppFixture;

namespace {

// Writes "paint" into the sounds' record when the first widget of the process paints, so that the
// record tells which sounds came before the first frame.
class FirstPaintNote : public QObject {
public:
    explicit FirstPaintNote(testsupport::AudioRecord* record)
        : m_record(record) {
        // A filter on the application object sees an event before its receiver does, so "paint"
        // enters the record before the widget's own paint handler runs and before anything that
        // handler might start.
        qApp->installEventFilter(this);
    }
    ~FirstPaintNote() override { qApp->removeEventFilter(this); }

    // Runs for events throughout the application, so the m_seen test comes first and ends the work
    // early once the first paint is noted. Paint events sent to objects that are not widgets do
    // not count.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            m_record->add(QStringLiteral("paint"));
        }
        // False lets the event go on to its receiver; true would swallow it and the window would
        // never draw.
        return false;
    }

private:
    // Not owned: the record has to outlive this filter, so a test declares the filter after the
    // audio fake that holds the record.
    testsupport::AudioRecord* m_record;
    // Never set back, so a repaint adds no second "paint" and a later change in the filtered
    // record can only be a sound.
    bool m_seen = false;
};

// Runs the event loop as the program does, waiting for events between its turns.
void runEventLoopFor(int ms) {
    QEventLoop loop;
    // The quit is delivered by the loop itself, so it cannot come before exec(); a quit() called
    // on a loop that is not yet running has no effect, and exec() would then not return.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keeps the order of the record but drops entries of other kinds, so the comparisons depend on
// plays and the first paint alone. The space in "play " belongs to the prefix: "play button"
// stays, while an entry such as "player ready" would go.
QStringList playsAndPaints(const testsupport::AudioRecord& record) {
    QStringList out;
    for (const QString& event : record.events)
        if (event == QLatin1String("paint") || event.startsWith(QLatin1String("play ")))
            out << event;
    return out;
}

// Records the order in which instances of the fixture types below go away.
QStringList& destructionOrder() {
    // One list for the whole process, so it carries names over from one test step to the next; a
    // step that reads it clears it first.
    static QStringList names;
    return names;
}

// Needs no other object, so it can be made by a registry as well as stand on a test's stack and be
// handed in.
class Early : public QObject {
    Q_OBJECT
public:
    ~Early() override { destructionOrder().append(QStringLiteral("Early")); }
};

// Holds a reference to an Early, which makes the order matter: the Early must exist before this is
// built and must still be alive when this is destroyed.
class Late : public QObject {
    Q_OBJECT
public:
    explicit Late(Early& early)
        : early(early) {}
    ~Late() override { destructionOrder().append(QStringLiteral("Late")); }
    Early& early;
};

// Never added to a registry; asking for it has to throw.
class Unregistered : public QObject {
    Q_OBJECT
};

// Registered with a factory that asks the registry for this same type while it is being made.
class SelfAsking : public QObject {
    Q_OBJECT
};

// The long-lived state objects in the order the root registers them.
const QList<QByteArray> kRootOrder{"AppSettingsProvider",
                                   "ApiHandler",
                                   "LoginProvider",
                                   "OrderProvider",
                                   "IntegrityCheckProvider",
                                   "OfflineSyncProvider",
                                   "OfflineOrdersProvider",
                                   "PendingCartsProvider",
                                   "TableProvider",
                                   "SearchProvider",
                                   "RetailSearchProvider",
                                   "CatItemProvider",
                                   "PrinterSettingsProvider",
                                   "PrinterProvider",
                                   "AllOrdersProvider",
                                   "NonPosOrderNotificationProvider",
                                   "CustomerInfoProvider",
                                   "ProductDetailsService",
                                   "SoldOutDropdownService",
                                   "ConnectivityProvider",
                                   "PaymentMethodsDropdownService",
                                   "BottomBarProvider",
                                   "PhoneOrderProvider",
                                   "PhoneOrderSearchProvider",
                                   "LocationProvider",
                                   "InventoryProvider",
                                   "SettingProvider",
                                   "DataSyncProgress",
                                   "PriceOverrideProvider"};

// Writes a picture only when POS_TEST_OUTPUT names a folder; in a run without it the function
// returns before it touches the disk.
void saveShot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Gives the run-time class with its namespace, such as "view::LoginPage", as the meta-object knows
// it; a page class without Q_OBJECT would report its nearest base that has it. Empty when Home
// shows no page.
QByteArray pageClass(const app::Home& home) {
    return home.currentPage() ? QByteArray(home.currentPage()->metaObject()->className())
                              : QByteArray();
}

} // namespace

class TestStateObjects : public QObject {
    Q_OBJECT
private slots:
    // Made on first ask, once; an object may ask for one registered after it; what was handed
    // in is never destroyed here; the rest go last made first, so nothing outlives what it holds.
    void madeOnFirstAskAndDestroyedInReverse() {
        destructionOrder().clear();
        // Declared outside both blocks so that it outlives the registries. Its own destructor adds
        // "Early" to the list only when the function ends, after the last check has read it.
        Early handedIn;
        {
            app::StateObjects objects;
            // Late is registered before the Early it needs. That works because the factory runs at
            // the first get(), not here, and by then both are registered.
            objects.add<Late>([&objects] { return std::make_unique<Late>(objects.get<Early>()); });
            objects.add<Early>([] { return std::make_unique<Early>(); });
            // ifCreated() looks without making; if it made the object, the order of creation
            // checked below would come from this line instead of the get().
            QCOMPARE(objects.ifCreated<Late>(), nullptr);

            // This get() enters Late's factory, which asks for Early. Early is therefore finished
            // first, so the creation order is Early, Late although the registration order is Late,
            // Early.
            Late& late = objects.get<Late>();
            QCOMPARE(&objects.get<Late>(), &late);
            QCOMPARE(&late.early, &objects.get<Early>());
            QCOMPARE(objects.registeredNames(), (QList<QByteArray>{"Late", "Early"}));
            QCOMPARE(objects.createdNames(), (QList<QByteArray>{"Early", "Late"}));
        }
        // Read after the block has closed, since the registry destroys what it made when it goes
        // out of scope. Late goes first, while the Early it refers to still exists.
        QCOMPARE(destructionOrder(), (QStringList{"Late", "Early"}));

        destructionOrder().clear();
        {
            app::StateObjects objects;
            // The object lives on the stack, so a registry that deleted it would destroy it twice.
            // The empty list after the block shows that it was left alone.
            objects.addExisting(handedIn);
            QCOMPARE(&objects.get<Early>(), &handedIn);
        }
        QVERIFY(destructionOrder().isEmpty());
    }

    void misuseIsRefused() {
        app::StateObjects objects;
        // The inner get() asks for an object whose factory is still running. Without a check in
        // the registry this would recurse until the stack ran out; the exception passes out
        // through this factory instead.
        objects.add<SelfAsking>([&objects] {
            objects.get<SelfAsking>();
            return std::make_unique<SelfAsking>();
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, objects.get<Unregistered>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, objects.get<SelfAsking>());
        // The exception must come from add() itself, because the type already has a factory. The
        // new factory is never run, so its null result does not matter.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, objects.add<SelfAsking>([] { return nullptr; }));
    }
};

class TestRoot : public QObject {
    Q_OBJECT

    std::unique_ptr<app::MyApp> makeRoot(AppSettingsProvider& settings, bool signedIn,
                                         const QString& key, apptest::ScriptedLinks& links) {
        // Takes the settings and links by address and owns neither: a caller has to declare both
        // before the root it gets back, so that they are destroyed after it.
        app::RootValues values;
        values.appSettings = &settings;
        values.isSignedIn = signedIn;
        values.merchantKey = key;
        values.hasInitialConnection = false;
        values.connectivitySource = &links;
        return std::make_unique<app::MyApp>(std::move(values));
    }

private slots:
    // A state object added at the wrong place in the root's list fails here.
    void registersInTheFixedOrder() {
        AppFixture f;
        AppSettingsProvider settings;
        apptest::ScriptedLinks links;
        auto root = makeRoot(settings, false, QString(), links);
        const QList<QByteArray> registered = root->stateObjects().registeredNames();
        QCOMPARE(registered.first(), QByteArray("AppSettingsProvider"));
        qsizetype previous = -1;
        // Positions must rise strictly. Indexes 0, 1, 3 pass, while 0, 3, 1 fail at the last. A
        // class absent from kRootOrder gives -1, which is never above previous, so a new state
        // object fails here until it is added to the list; a name registered twice fails too.
        for (const QByteArray& name : registered) {
            const qsizetype position = kRootOrder.indexOf(name);
            QVERIFY2(position > previous, name.constData());
            previous = position;
        }
        // The settings belong to start-up: the root hands them out and leaves them alive.
        QCOMPARE(&root->get<AppSettingsProvider>(), &settings);
        // Reading the settings after the root is gone shows they are still a live object. They
        // were never loaded in this test, so false is the right answer.
        root.reset();
        QVERIFY(!settings.isLoaded());
    }

    // Home's start follows the network from the start-up result on.
    void homeStartsFollowingTheNetwork() {
        AppFixture f;
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        // Set before the root exists, so that it starts from a machine with no link and the later
        // change to connected comes from the report alone.
        links.current = {platform::LinkKind::none};
        auto root = makeRoot(settings, false, QString(), links);
        auto& connectivity = root->get<ConnectivityProvider>();
        QVERIFY(!connectivity.isConnected());
        // The result is checked with no turn of the event loop in between, so the change has to
        // reach the provider within this call.
        links.report({platform::LinkKind::ethernet});
        QVERIFY(connectivity.isConnected());
    }

    // Home wakes the audio output once its first frame is on screen, not on the way to it, and
    // once only; a sound asked before then plays at once, as ever.
    void silenceAfterTheFirstFrame_data() {
        QTest::addColumn<QStringList>("early");
        QTest::newRow("nothing asked before") << QStringList{};
        QTest::newRow("a sound asked before") << QStringList{"button"};
    }
    void silenceAfterTheFirstFrame() {
        QFETCH(QStringList, early);
        AppFixture f;
        testsupport::FakeAudio audio;
        // Installed before the window is shown, or the first paint would be missed. Declared after
        // audio, so the filter is removed before the record it writes to goes away.
        FirstPaintNote paints(&audio.record);
        AppSettingsProvider settings;
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = makeRoot(settings, false, QString(), links);
        QStringList expected;
        for (const QString& name : early) {
            apptest::await(platform::AudioFeedback::play(name));
            expected << QStringLiteral("play ") + name;
        }
        // Turns of the event loop without the window on screen.
        runEventLoopFor(100);
        // Nothing has been painted yet, so the record may hold just the sounds asked for above. A
        // wake-up tied to a timer or to the building of the root, not to the first frame, would
        // show up here as an extra "play silence".
        QCOMPARE(playsAndPaints(audio.record), expected);

        root->show();
        // For the row with an early sound the whole list is now "play button", "paint", "play
        // silence". Comparing lists checks the order and the number of plays together.
        expected << QStringLiteral("paint") << QStringLiteral("play silence");
        // Waits at most 50 turns of 100 ms, about 5 seconds, and stops as soon as the record
        // matches. The comparison after the loop reports the difference when it never does.
        for (int i = 0; i < 50 && playsAndPaints(audio.record) != expected; ++i)
            runEventLoopFor(100);
        QCOMPARE(playsAndPaints(audio.record), expected);

        // Showing the window again brings new frames. The filter notes no second paint, so just
        // another play could make the lists differ.
        root->window()->hide();
        root->window()->show();
        runEventLoopFor(200);
        QCOMPARE(playsAndPaints(audio.record), expected);
    }

    // Home chooses again when the window changes class or the settings change.
    void homeFollowsWidthAndSettings() {
        AppFixture f;
        apptest::await(LocalDatabase::saveUserDetails(apptest::user("cashier")));
        AppSettingsProvider settings;
        apptest::ScriptedLinks links;
        auto root = makeRoot(settings, true, QStringLiteral("MK-1"), links);
        root->show();
        app::Home* home = root->home();
        // The first page is the voucher offline guard around the customer display's listener
        // around Home.
        auto* guard = qobject_cast<view::VoucherOfflineGuard*>(root->navigator().currentPage());
        // qobject_cast gives null for another class, and this check ends the test before the next
        // line would use that null. The same holds for displaySync below.
        QVERIFY(guard);
        auto* displaySync = qobject_cast<view::CustomerDisplaySyncListener*>(guard->child());
        QVERIFY(displaySync);
        QCOMPARE(displaySync->child(), home);
        // Signed in and with a key, yet still Loading, because the settings have not been loaded
        // at this point.
        QCOMPARE(home->currentScreen(), FirstScreen::Loading);
        saveShot(root->window(), QStringLiteral("home-loading"));

        apptest::await(settings.load());
        QCOMPARE(home->currentScreen(), FirstScreen::Homepage);
        settings.setIsRetailMode(true);
        QCOMPARE(home->currentScreen(), FirstScreen::RetailHomepage);
        // Retail mode is still on, so the width is seen to win over it: 400 gives the phone home
        // and 250 gives the empty screen. A resize may take effect only after events are handled,
        // hence the waiting comparison.
        root->window()->resize(400, 800);
        QTRY_COMPARE(home->currentScreen(), FirstScreen::MobileHome);
        root->window()->resize(250, 800);
        QTRY_COMPARE(home->currentScreen(), FirstScreen::Empty);
    }

    // The window takes the phone width it is given although the page on top (or one under it)
    // still shows its wider desktop form: pages pick their phone form from that width.
    void windowNarrowsUnderAWidePage() {
        AppFixture f;
        apptest::await(LocalDatabase::saveUserDetails(apptest::user("cashier")));
        AppSettingsProvider settings;
        apptest::ScriptedLinks links;
        auto root = makeRoot(settings, true, QStringLiteral("MK-1"), links);
        root->show();
        apptest::await(settings.load());
        auto* wide = new QWidget;
        // Wider than the 400 asked for below: if the window took over this minimum, it would stay
        // at 600 or more.
        wide->setMinimumWidth(600);
        root->navigator().push(wide);
        QTRY_VERIFY(wide->isVisible());
        root->window()->resize(400, 800);
        // Lets any pending layout work run before the width is read. Without it the comparison
        // could see 400 at once and pass, although a later layout pass widened the window again.
        QCoreApplication::processEvents();
        QTRY_COMPARE(root->window()->width(), 400);
    }

    // Without a key the merchant-key page shows; with one, the login page; each in its phone form
    // below the width classes.
    void signedOutPages_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("width");
        QTest::addColumn<FirstScreen>("screen");
        // The page column is filled with explicit QByteArray values because a plain string literal
        // is stored as a QString in test data, which would not match this column's type.
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("merchant key")
            << "" << 1280 << FirstScreen::MerchantKey << QByteArray("view::AddMerchantKeyPage");
        QTest::newRow("merchant key, phone") << "" << 400 << FirstScreen::MerchantKeyMobile
                                             << QByteArray("view::AddMerchantKeyPageMobile");
        QTest::newRow("login") << "MK-1" << 1280 << FirstScreen::Login
                               << QByteArray("view::LoginPage");
        QTest::newRow("login, phone")
            << "MK-1" << 400 << FirstScreen::LoginMobile << QByteArray("view::LoginPageMobile");
    }
    void signedOutPages() {
        QFETCH(QString, key);
        QFETCH(int, width);
        QFETCH(FirstScreen, screen);
        QFETCH(QByteArray, page);
        AppFixture f;
        AppSettingsProvider settings;
        // Loaded before the root is built, so Home has no reason to stay on its loading screen.
        apptest::await(settings.load());
        apptest::ScriptedLinks links;
        auto root = makeRoot(settings, false, key, links);
        root->window()->resize(width, 800);
        root->show();
        QTRY_COMPARE(root->home()->currentScreen(), screen);
        // Checked apart from the screen value: currentScreen() could name the right screen while a
        // page of another class is showing.
        QCOMPARE(pageClass(*root->home()), page);
        saveShot(root->window(), QStringLiteral("home-") + app::firstScreenName(screen));
    }
};

// Notes what start-up had of the settings when it first read the links.
class WatchingLinks : public apptest::ScriptedLinks {
public:
    // Null until the test sets it, because the process takes these links in its constructor and so
    // has to be made after them. It must be set before start() for the first reading to be noted.
    const app::MainProcess* process = nullptr;
    // Mutable, like the two flags after it, because currentLinks() is const.
    mutable int asked = 0;
    mutable bool settingsMade = false;
    mutable bool settingsLoaded = false;

    QList<platform::LinkKind> currentLinks() const override {
        // The count goes up on each call, even with no process set, and only the first call may
        // set the flags. If that call came before the settings object existed, both flags would
        // stay false for good.
        if (asked++ == 0 && process && process->appSettings()) {
            settingsMade = true;
            settingsLoaded = process->appSettings()->isLoaded();
        }
        return ScriptedLinks::currentLinks();
    }
};

// The tests put values in the stores first, run start() to its end, and then look at the root or
// at the code start-up was refused with.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The credentials come from another process: start-up asks for them first and reads the links
    // while the answers are on their way, and the window opens with what they hold.
    void linksAreReadWhileTheCredentialsAreOnTheirWay() {
        AppFixture f;
        apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        LocalDatabase::saveBaseUrl(QStringLiteral("127.0.0.1:1"));
        apptest::await(LocalDatabase::saveUserDetails(apptest::user("cashier")));
        SharedPrefHelper::setIsSignedIn(true);
        // Asked of the credential store itself, as at a real start, not of this process's copy.
        f.credentials().clearCache();

        WatchingLinks links;
        app::MainProcess process({}, {QStringLiteral("mirtavo-pos")}, &links);
        links.process = &process;
        apptest::await(process.start());

        QVERIFY(links.asked > 0);
        // Gives the next check its meaning: settingsLoaded is also false when there were no
        // settings at all. Made but not loaded places the first reading of the links between the
        // two.
        QVERIFY(links.settingsMade);
        QVERIFY(!links.settingsLoaded);
        QVERIFY(process.appSettings()->isLoaded());
        QCOMPARE(process.root()->merchantKey(), QStringLiteral("MK-1"));
        QCOMPARE(process.appSettings()->userDetails().posKey, QStringLiteral("PK-1"));
        QCOMPARE(process.root()->home()->currentScreen(), FirstScreen::Homepage);
    }

    void firstScreenAfterStartup_data() {
        // Holds words that the test looks for with contains(), so a row can combine them;
        // "nothing" matches none. A row without "signed-in" or "signed-out" leaves the flag
        // unstored, which is a different case from a stored false.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<FirstScreen>("expected");
        QTest::newRow("fresh machine") << "nothing" << FirstScreen::MerchantKey;
        QTest::newRow("key, never signed in") << "key" << FirstScreen::Login;
        QTest::newRow("key, signed out") << "key signed-out" << FirstScreen::Login;
        QTest::newRow("key, signed in") << "key signed-in" << FirstScreen::Homepage;
        // The missing key decides before the sign-in flag does, so the person is asked for the key
        // and not shown the homepage.
        QTest::newRow("signed in, no key") << "signed-in" << FirstScreen::MerchantKey;
        // The settings cannot be read at all: still a window the person can act on.
        QTest::newRow("unreadable database") << "damaged signed-in" << FirstScreen::MerchantKey;
    }
    void firstScreenAfterStartup() {
        QFETCH(QString, stored);
        QFETCH(FirstScreen, expected);
        AppFixture f;
        if (stored.contains(QLatin1String("key"))) {
            apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
            // A closed port on this machine: a signed-in start asks it for the settings and is
            // refused at once.
            LocalDatabase::saveBaseUrl(QStringLiteral("127.0.0.1:1"));
            apptest::await(LocalDatabase::saveUserDetails(apptest::user("cashier")));
        }
        if (stored.contains(QLatin1String("signed-in")))
            SharedPrefHelper::setIsSignedIn(true);
        if (stored.contains(QLatin1String("signed-out")))
            SharedPrefHelper::setIsSignedIn(false);
        // Done after the stores are filled and before the process is made, so it is start-up that
        // meets the damage.
        if (stored.contains(QLatin1String("damaged")))
            f.damageDatabaseFile();

        apptest::ScriptedLinks links;
        app::MainProcess process({}, {QStringLiteral("mirtavo-pos")}, &links);
        apptest::await(process.start());

        app::MyApp* root = process.root();
        QVERIFY(root);
        QVERIFY(root->window()->isVisible());
        QCOMPARE(root->window()->windowTitle(), QStringLiteral("Mirtavo POS"));
        QCOMPARE(root->home()->currentScreen(), expected);
        QCOMPARE(root->hasInitialConnection(), true);
        // Only the rows with "key" store an address, so only they have one to compare.
        if (stored.contains(QLatin1String("key")) && !stored.contains(QLatin1String("damaged")))
            QCOMPARE(root->apiClient().baseAddress(), QStringLiteral("127.0.0.1:1"));
    }

    // A back end whose authority start-up was handed, in memory or in a file, is trusted; without
    // it the same request fails, so verification stays on.
    void extraAuthoritiesReachTheBackEnd_data() {
        QTest::addColumn<QString>("handedAs");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("authority handed in") << "certificate" << true;
        QTest::newRow("authority in a file") << "file" << true;
        QTest::newRow("authority in the second file") << "second file" << true;
        QTest::newRow("system authorities only") << "nothing" << false;
    }
    void extraAuthoritiesReachTheBackEnd() {
        QFETCH(QString, handedAs);
        QFETCH(bool, trusted);
        AppFixture f;
        testsupport::FakeBackend backend;
        QVERIFY(backend.isListening());
        backend.setReply("GET", "/getSettings", testsupport::FakeReply::envelope(1, "ok"));
        // Neither a key nor a sign-in is stored here, so start-up has no signed-in settings
        // request to make and the single request counted at the end is the test's own.
        LocalDatabase::saveBaseUrl(backend.baseAddress());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Another authority, which trusts nothing this back end shows.
        const QString other = writtenFile(folder, "other.pem", otherAuthorityPem());
        const QString fake =
            writtenFile(folder, "fake.pem", testsupport::FakeBackend::caCertificate().toPem());

        app::StartupOptions options;
        if (handedAs == QLatin1String("certificate"))
            options.extraCaCertificates = {testsupport::FakeBackend::caCertificate()};
        if (handedAs == QLatin1String("file"))
            options.extraCaFiles = {fake};
        // The unrelated authority comes first, so this row passes only if reading goes on to the
        // second file and adds its certificate.
        if (handedAs == QLatin1String("second file"))
            options.extraCaFiles = {other, fake};
        apptest::ScriptedLinks links;
        app::MainProcess process(options, {QStringLiteral("mirtavo-pos")}, &links);
        apptest::await(process.start());
        QVERIFY(process.root());
        QCOMPARE(process.refusedWith(), std::nullopt);

        const api::ApiResponse answer =
            apptest::await(process.root()->apiClient().get(QStringLiteral("/getSettings"), {}));
        // Without the authority the TLS handshake fails before the request is sent, so the back
        // end counts 0. The count tells this apart from a request that arrived and was answered
        // with an error.
        QCOMPARE(backend.requestsTo("/getSettings").size(), trusted ? 1 : 0);
        QCOMPARE(answer.isOk(), trusted);
    }

    // An authority file that cannot be used ends start-up before any window opens or anything is
    // sent: with the code the caller gives for that file, else 1.
    void unusableAuthorityFileEndsTheStart_data() {
        QTest::addColumn<QString>("files");
        QTest::addColumn<bool>("callerDecides");
        // Names the file the caller should be told of. The row without a caller's code leaves it
        // empty, and the test then expects no call at all.
        QTest::addColumn<QString>("unusable");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing file") << "missing.pem" << true << "missing.pem" << 2;
        QTest::newRow("missing file, no code given") << "missing.pem" << false << "" << 1;
        QTest::newRow("no certificate in the file") << "text.pem" << true << "text.pem" << 2;
        QTest::newRow("empty file") << "empty.pem" << true << "empty.pem" << 2;
        // The usable file stands first, so the check has to go through the whole list and name the
        // second file, not the first.
        QTest::newRow("good file, then one without a certificate")
            << "fake.pem text.pem" << true << "text.pem" << 2;
    }
    void unusableAuthorityFileEndsTheStart() {
        QFETCH(QString, files);
        QFETCH(bool, callerDecides);
        QFETCH(QString, unusable);
        QFETCH(int, exitCode);
        AppFixture f;
        testsupport::FakeBackend backend;
        QVERIFY(backend.isListening());
        apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        LocalDatabase::saveBaseUrl(backend.baseAddress());
        apptest::await(LocalDatabase::saveUserDetails(apptest::user("cashier")));
        // With a key, a user and the signed-in flag stored, a start that carried on would ask this
        // back end for the settings. That is what makes the count of 0 requests at the end tell
        // something.
        SharedPrefHelper::setIsSignedIn(true);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writtenFile(folder, "fake.pem", testsupport::FakeBackend::caCertificate().toPem());
        writtenFile(folder, "text.pem", "not a certificate\n");
        // No missing.pem is written, so the rows that name it point to a path that does not exist.
        writtenFile(folder, "empty.pem", "");

        app::StartupOptions options;
        for (const QString& name : files.split(QLatin1Char(' ')))
            options.extraCaFiles.append(folder.filePath(name));
        // An optional keeps "never called" apart from "called with an empty name". Declared before
        // the process, since the handler writes to it by reference during start().
        std::optional<QString> namedToCaller;
        if (callerDecides)
            options.unusableCaFile = [&namedToCaller](const QString& file) {
                namedToCaller = file;
                return 2;
            };
        apptest::ScriptedLinks links;
        app::MainProcess process(options, {QStringLiteral("mirtavo-pos")}, &links);
        apptest::await(process.start());

        QCOMPARE(process.refusedWith(), std::optional<int>(exitCode));
        QVERIFY(!process.root());
        // The handler gets the path just as it was put into extraCaFiles, with its folder, and not
        // the bare file name.
        QCOMPARE(namedToCaller,
                 callerDecides ? std::optional<QString>(folder.filePath(unusable)) : std::nullopt);
        QCOMPARE(backend.requests().size(), 0);
    }

private:
    static QString writtenFile(const QTemporaryDir& folder, const char* name,
                               const QByteArray& content) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        // When open() fails the write is not tried. A short write counts as a failure too, and
        // qFatal ends the whole run, since a half-written file would make the certificate rows
        // mean something else.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("the test could not write %s", name);
        // The file is closed as this function returns, which flushes what was buffered, so
        // start-up reads the full content.
        return path;
    }

    // A self-signed authority of its own (made once with openssl for these tests).
    static QByteArray otherAuthorityPem();
};

QByteArray TestStartup::otherAuthorityPem() {
    // The text starts right after the opening bracket, so the BEGIN line is the first line of the
    // file, and the raw string keeps the line breaks of the PEM form.
    return QByteArrayLiteral(R"(-----BEGIN CERTIFICATE-----
MIIBnTCCAUOgAwIBAgIUfllPr0whYJHVr1Ofbq2KE9ghQlUwCgYIKoZIzj0EAwIw
IzEhMB8GA1UEAwwYVW5yZWxhdGVkIHRlc3QgYXV0aG9yaXR5MCAXDTI2MTIxNjE2
MDAwMFoYDzIxMjYxMTIyMTYwMDAwWjAjMSEwHwYDVQQDDBhVbnJlbGF0ZWQgdGVz
dCBhdXRob3JpdHkwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAARCIc1qpvXYsItF
wrRp+FNUy+cN9MZc+3mDFhn+Qn3d7XfudHulaKHyMGx3XdQmFArfIYJM+JrbZZNW
hvkQaiNIo1MwUTAdBgNVHQ4EFgQU5SVZaUcp/pAgee4E/y07hU9tjCwwHwYDVR0j
BBgwFoAU5SVZaUcp/pAgee4E/y07hU9tjCwwDwYDVR0TAQH/BAUwAwEB/zAKBggq
hkjOPQQDAgNIADBFAiAj7ahtjWULJlk9A5Dhz7O1H3BmSIlJzj+70PwtnLPXmwIh
AMP9wHpX+xz4EoOPn1lTRWGSJSdrUctNHXbYJkaO+347
-----END CERTIFICATE-----
)");
}

// The moc include after these lines has to stay below the classes: they are declared in a source
// file with Q_OBJECT, and the generated code needs their full definitions.
POS_TEST_CLASS(TestStateObjects)
POS_TEST_CLASS(TestRoot)
POS_TEST_CLASS(TestStartup)
#include "tst_root.moc"
