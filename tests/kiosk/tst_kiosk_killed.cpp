/*
 * Has a child process place a kiosk order, kills it at the "answered" point, then starts the app
 * in this process on what was left behind. The app must come up on the welcome page with an empty
 * cart, and the back end must still have seen just one placement.
 */
#include "kiosk_order_bench.h"
#include "test_paths.h"
#include "test_registry.h"

#include "app/home.h"

// A kiosk killed once the back end had answered its order starts again on the first page with
// an empty cart, and sends nothing more.
class TestKioskKilled : public QObject {
    Q_OBJECT
private slots:
    void killedAfterTheAnswer() {
        placementtest::PlacementFixture f;
        // The preferences are read again for this fixture before the kiosk flag is set; the flag
        // must be stored before the child starts.
        platform::PreferenceStore::instance().reload();
        KioskModeStore::setKioskMode(true);
        f.loadTwoLineCart();
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());
        QVERIFY(placementtest::killChildAt(f, testsupport::besideTest(KIOSK_CHILD_PATH),
                                           QStringLiteral("answered")));
        // Fixes the count before the restart, so a later increase can only come from the restarted
        // app.
        QCOMPARE(f.sent("/payNow_pos"), 1);

        f.restart();
        platform::PreferenceStore::instance().reload();
        // Stores a signed-in, synced device, so that the start leads to the kiosk's pages.
        testsupport::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        SharedPrefHelper::setIsSignedIn(true);
        SharedPrefHelper::setInitialDataSynced(true);
        for (const QString& path :
             {QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")})
            f.backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
        apptest::ScriptedLinks links;
        AppSettingsProvider settings;
        testsupport::await(settings.load());
        app::RootValues values;
        values.appSettings = &settings;
        values.isSignedIn = true;
        values.merchantKey = QStringLiteral("MK-1");
        values.hasInitialConnection = true;
        values.connectivitySource = &links;
        values.baseAddress = f.backend.baseAddress();
        values.ssl = f.backend.clientSslConfiguration();
        values.kioskTimers = std::make_shared<kiosktest::FakeTimers>()->factory();
        {
            // The root holds pointers to links and settings, so both are declared before it and
            // outlive it. The inner block destroys the app before kiosk mode is switched off.
            app::MyApp root(std::move(values));
            root.window()->resize(1280, 800);
            root.show();
            QTRY_VERIFY(qobject_cast<view::KioskAppRoot*>(root.home()->currentPage()));
            auto* shell = qobject_cast<view::KioskAppRoot*>(root.home()->currentPage());
            QCOMPARE(shell->navigator()->count(), 1);
            QCOMPARE(shell->navigator()->currentWidget()->objectName(),
                     QStringLiteral("kioskWelcomePage"));
            QVERIFY(root.get<OrderProvider>().onlineCartItems().isEmpty());
            // A full second of real time, so that a resend started late would still be counted.
            QTest::qWait(1000);
            QCOMPARE(f.sent("/payNow_pos"), 1);
        }
        KioskModeStore::setKioskMode(false);
    }
};

POS_TEST_CLASS(TestKioskKilled)
#include "tst_kiosk_killed.moc"
