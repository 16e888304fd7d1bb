/*
 * Tests the widgets that react to the connection: the status pill with its refresh slot, the
 * banner shown after a restoration and the guard that drops a voucher when the connection goes.
 * The pure rules (downloadStateOf, refreshSlotOf, voucherGuardClears) are checked row by row from
 * data tables, then the widgets are driven through the providers they listen to. Pills use a
 * GateFixture, while the guard needs only a ConnectivityProvider and the banner only a callback.
 * Some effects are checked straight after the call and others only once the event loop has run,
 * and that difference is part of what is tested.
 */
#include "gate_fixture.h"
#include "test_registry.h"

#include "view/connectivity/connectivity_restoration_banner.h"
#include "view/connectivity/online_offline_status.h"
#include "view/connectivity/voucher_offline_guard.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace gatetest;
using view::DownloadState;
using view::RefreshSlot;
using view::RefreshSlotKind;

namespace {

// The pill gets plain pointers into the fixture, so declare the fixture before the pill in a test;
// locals are destroyed in reverse and the pill then goes first.
view::StatusPillDeps pillDeps(GateFixture& f) {
    return {&f.connectivity, &f.progress, f.catalogue.get(), &f.feedback};
}

} // namespace

// The connectivity pill: what its refresh slot shows and what the refresh does.
class OnlineOfflineStatusTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs downloadState once for each row here and matches columns by name. Values must
    // have the column's exact type, so write -1.0 and not -1 for a double. A refresh counts only
    // when it has stages: 0.3 with 6 stages beats the download's 0.9, while 0.3 with 0 stages
    // leaves the 0.9 showing.
    void downloadState_data() {
        QTest::addColumn<double>("refresh");
        QTest::addColumn<int>("stages");
        QTest::addColumn<double>("download");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("progress"); // -1: none
        QTest::newRow("nothing runs") << -1.0 << 0 << -1.0 << false << -1.0;
        QTest::newRow("download at 40%") << -1.0 << 0 << 0.4 << false << 0.4;
        QTest::newRow("download at 0") << -1.0 << 0 << 0.0 << false << 0.0;
        QTest::newRow("download past full") << -1.0 << 0 << 1.7 << false << 1.0;
        QTest::newRow("refresh shows its own progress") << 0.3 << 6 << 0.9 << true << 0.3;
        QTest::newRow("refresh at 0") << 0.0 << 6 << -1.0 << true << 0.0;
        QTest::newRow("progress without stages is no refresh") << 0.3 << 0 << 0.9 << false << 0.9;
    }
    void downloadState() {
        QFETCH(double, refresh);
        QFETCH(int, stages);
        QFETCH(double, download);
        QFETCH(bool, active);
        QFETCH(double, progress);
        const DownloadState state = view::downloadStateOf(refresh, stages, download);
        QCOMPARE(state.isActive, active);
        // An expected -1 means the optional must be empty, which differs from 0.0, a run that has
        // just begun.
        QCOMPARE(state.progress.has_value(), progress >= 0);
        if (state.progress)
            QCOMPARE(*state.progress, progress);
    }

    void refreshSlot_data() {
        QTest::addColumn<bool>("showRefresh");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("progress"); // -1: none
        QTest::addColumn<bool>("catLoading");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value"); // -1: spins without a value
        const int none = int(RefreshSlotKind::None);
        const int spinner = int(RefreshSlotKind::Spinner);
        const int button = int(RefreshSlotKind::Button);
        // The rows fix the precedence: without showRefresh the slot is empty whatever runs, then a
        // known progress gives a spinner with that value, then loading categories give one without
        // a value. At 0.4 with categories loading, the 0.4 is shown.
        QTest::newRow("page bar, downloading") << false << true << 0.5 << false << none << -1.0;
        QTest::newRow("page bar, idle") << false << false << -1.0 << false << none << -1.0;
        QTest::newRow("idle: button") << true << false << -1.0 << false << button << -1.0;
        QTest::newRow("categories loading") << true << false << -1.0 << true << spinner << -1.0;
        QTest::newRow("download at 40%") << true << false << 0.4 << true << spinner << 0.4;
        QTest::newRow("refresh at 0") << true << true << 0.0 << false << spinner << 0.0;
    }
    void refreshSlot() {
        QFETCH(bool, showRefresh);
        QFETCH(bool, active);
        QFETCH(double, progress);
        QFETCH(bool, catLoading);
        QFETCH(int, kind);
        QFETCH(double, value);
        DownloadState state;
        state.isActive = active;
        if (progress >= 0)
            state.progress = progress;
        const RefreshSlot slot = view::refreshSlotOf(showRefresh, state, catLoading);
        QCOMPARE(int(slot.kind), kind);
        QCOMPARE(slot.value.has_value(), value >= 0);
        if (slot.value)
            QCOMPARE(*slot.value, value);
    }

    // A page bar's pill shows the dot and the word only, whatever downloads; the home's pill
    // turns its button into a spinner filling with the download and back at -1.
    void pillsFollowTheDownload() {
        GateFixture f;
        view::OnlineOfflineStatus page(pillDeps(f), false);
        view::OnlineOfflineStatus home(pillDeps(f), true);
        view::OnlineOfflineStatusMobile mobile(pillDeps(f));
        QCOMPARE(home.wordLabel()->text(), QStringLiteral("Online"));
        QVERIFY(home.refreshButton());
        QVERIFY(mobile.refreshButton());
        QVERIFY(!page.refreshButton() && !page.spinner());

        // The checks follow without running the event loop, so the pills have to update within
        // this call.
        f.progress.updateProgress(0.4);
        QVERIFY(!page.refreshButton() && !page.spinner());
        QVERIFY(!home.refreshButton());
        QVERIFY(home.spinner());
        QCOMPARE(*home.spinner()->value(), 0.4);
        QVERIFY(mobile.spinner());
        f.progress.updateProgress(0.75);
        QCOMPARE(*home.spinner()->value(), 0.75);
        // Announcing 0.75 a second time must not redraw, otherwise a chatty download would keep
        // repainting the pill.
        const int redraws = home.redraws();
        f.progress.updateProgress(0.75);
        QCOMPARE(home.redraws(), redraws);

        f.progress.updateProgress(-1);
        QVERIFY(home.refreshButton());
        QVERIFY(!home.spinner());

        f.connectivity.changeConnectivityStatus(false);
        QCOMPARE(page.wordLabel()->text(), QStringLiteral("Offline"));
        QVERIFY(!page.showsOnline());
        // The pill was never shown, so it gets its preferred size here before the picture is
        // taken.
        home.resize(home.sizeHint());
        saveShot(&home, QStringLiteral("pill-home-offline"));
    }

    // Refresh while offline refuses with its message and starts nothing; online it starts the
    // staged refresh, which turns the button into the refresh's spinner.
    void refreshTap() {
        GateFixture f;
        f.scriptMenu();
        view::OnlineOfflineStatus home(pillDeps(f), true);
        f.connectivity.changeConnectivityStatus(false);
        // The button is fetched again for each click because the slot swaps it for a spinner and
        // back, so a kept pointer could go stale.
        QTest::mouseClick(home.refreshButton(), Qt::LeftButton);
        QCOMPARE(f.feedback.lastMessage(), view::kRefreshNeedsConnection);
        QVERIFY(f.feedback.sounds.contains(feedback::Sound::Button));
        QVERIFY(!f.catalogue->isRefreshing());
        // Gives a request started by mistake time to reach the back end; counting at once would
        // find 0 either way.
        QTest::qWait(50);
        QCOMPARE(f.backend.requests().size(), 0);

        f.connectivity.changeConnectivityStatus(true);
        QTest::mouseClick(home.refreshButton(), Qt::LeftButton);
        QVERIFY(f.catalogue->isRefreshing());
        QVERIFY(home.spinner());
        // The refresh must have begun inside the click, as checked above; its end needs the event
        // loop, which QTRY_VERIFY runs while it polls.
        QTRY_VERIFY(!f.catalogue->isRefreshing());
        QVERIFY(!f.backend.requestsTo("/loadCategory").isEmpty());
    }
};

// The restoration banner and the voucher offline guard.
class OfflineGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void guardEdges_data() {
        QTest::addColumn<int>("was"); // -1: not seen yet
        QTest::addColumn<bool>("now");
        QTest::addColumn<bool>("clears");
        // Only the step from online to offline clears. A first sighting has no earlier state to
        // lose, so starting offline leaves the voucher alone.
        QTest::newRow("start offline") << -1 << false << false;
        QTest::newRow("start online") << -1 << true << false;
        QTest::newRow("online to offline") << 1 << false << true;
        QTest::newRow("offline to online") << 0 << true << false;
        QTest::newRow("stays online") << 1 << true << false;
        QTest::newRow("stays offline") << 0 << false << false;
    }
    void guardEdges() {
        QFETCH(int, was);
        QFETCH(bool, now);
        QFETCH(bool, clears);
        // Turns the column into the optional the rule takes: -1 becomes nullopt, 0 false and 1
        // true.
        const std::optional<bool> seen = was < 0 ? std::nullopt : std::optional<bool>(was == 1);
        QCOMPARE(view::voucherGuardClears(seen, now), clears);
    }

    // Losing the connection with a voucher clears it once and says so; regaining it, or losing
    // it with nothing to clear, says nothing.
    void guardClearsOnLoss() {
        // Starts offline, so the first change below is a gain of connection, which must leave the
        // voucher in place.
        ConnectivityProvider connectivity(nullptr, false);
        bool hasVoucher = true;
        int cleared = 0;
        view::VoucherGuardHooks hooks;
        hooks.hasVoucherToClear = [&] { return hasVoucher; };
        hooks.clearVoucher = [&] {
            ++cleared;
            hasVoucher = false;
        };
        auto* child = new QLabel(QStringLiteral("home"));
        view::VoucherOfflineGuard guard(child, &connectivity, hooks);
        guard.resize(800, 600);
        guard.show();
        QCOMPARE(guard.child(), child);

        connectivity.changeConnectivityStatus(true);
        QTest::qWait(20);
        QCOMPARE(cleared, 0);
        QVERIFY(!guard.snackBar());

        connectivity.changeConnectivityStatus(false);
        // The clearing is deferred: still 0 directly after the change, then 1 once QTRY_COMPARE
        // has let the event loop run.
        QCOMPARE(cleared, 0); // after the current frame
        QTRY_COMPARE(cleared, 1);
        QVERIFY(guard.snackBar()->isVisible());
        QCOMPARE(guard.snackBar()->text(), view::VoucherOfflineGuard::kVoucherRemoved);
        saveShot(&guard, QStringLiteral("voucher-guard"));

        // Hidden by hand so that a second message would be noticed below. The voucher is already
        // gone by then, so the next loss must leave the count at 1.
        guard.snackBar()->hide();
        connectivity.changeConnectivityStatus(true);
        connectivity.changeConnectivityStatus(false);
        QTest::qWait(20);
        QCOMPARE(cleared, 1);
        QVERIFY(!guard.snackBar()->isVisible());
    }

    // Closing hides the banner for good; taken away and added again, it shows again. "Sync
    // Now" opens the sync page and leaves the banner in place; without one it is greyed.
    void restorationBanner() {
        int opened = 0;
        view::ConnectivityRestorationBanner banner([&] { ++opened; });
        banner.resize(600, 90);
        QVERIFY(!banner.isVisible());
        banner.setPresent(true);
        QVERIFY(banner.isVisible());
        QTest::mouseClick(banner.syncNowButton(), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(banner.isVisible());
        saveShot(&banner, QStringLiteral("restoration-banner"));
        QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
        QVERIFY(!banner.isVisible());
        // Repeating setPresent(true) does not undo the closing; only going through false makes the
        // banner forget it and show again.
        banner.setPresent(true);
        QVERIFY(!banner.isVisible());
        banner.setPresent(false);
        banner.setPresent(true);
        QVERIFY(banner.isVisible());

        // An empty callback leaves the button nothing to open, so it must be disabled from the
        // start.
        view::ConnectivityRestorationBanner unbound({});
        QVERIFY(!unbound.syncNowButton()->isEnabled());
    }
};

// Both classes use Q_OBJECT inside a .cpp, so moc's output has to be included at the end of it for
// the slots to be found.
POS_TEST_CLASS(OnlineOfflineStatusTest)
POS_TEST_CLASS(OfflineGuardsTest)
#include "tst_connectivity_widgets.moc"
