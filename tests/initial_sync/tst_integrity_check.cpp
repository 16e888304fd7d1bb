/*
 * Tests the download of the data a device needs before it can sell, and the gate that shows its
 * progress, its failure or the home screen. IntegrityCheckTest runs the real provider against
 * scripted replies and looks at status, attempts, requests, waits, the stored flag and the
 * database rows. Several of its tests record a value at each changed signal, because the states in
 * between are gone once the run has ended. GateViewRulesTest needs no fixture: it calls the free
 * functions that turn the check's state into texts, bar values and the view to show.
 */
#include "gate_fixture.h"
#include "test_registry.h"

#include "view/initial_sync/initial_data_sync_gate.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace gatetest;

namespace {

using Status = IntegrityCheckStatus;

// Copies the statuses in timeline order, so a whole timeline can be compared with one list.
QList<StageProgressState> stageStates(const IntegrityCheckProvider& provider) {
    QList<StageProgressState> states;
    for (const IntegrityStageTimelineEntry& entry : provider.stageTimeline())
        states.append(entry.status);
    return states;
}

// Stores one customer, one table and one payment option, so a later count of 1 proves the row
// survived. The merchant and user ids are those of the fixture's signed-in user.
void seedReferenceData() {
    model::CustomerDetailsModel customer;
    customer.clientId = QStringLiteral("c-1");
    customer.merchantId = QStringLiteral("m-7");
    customer.firstName = QStringLiteral("Aroha");
    LocalDatabase::saveCustomer(customer);
    model::TableDetailsModel table{QStringLiteral("t-1"), QStringLiteral("m-7"),
                                   QStringLiteral("u-3"), QStringLiteral("Table 1"),
                                   QStringLiteral("2026-01-01")};
    LocalDatabase::saveActiveTable(table);
    model::PaymentOptionModel cash;
    cash.paymentCode = QStringLiteral("cash");
    cash.paymentName = QStringLiteral("Cash");
    LocalDatabase::savePaymentOptions({cash});
}

} // namespace

// The check behind the gate, against FakeBackend and a real database and preference file.
class IntegrityCheckTest : public QObject {
    Q_OBJECT
private slots:
    // With the flag stored the gate opens without a single request, and the home screen is built
    // once however often the check announces a change afterwards.
    void storedFlagOpensWithoutDownloading() {
        GateFixture f;
        SharedPrefHelper::setInitialDataSynced(true);
        int built = 0;
        view::InitialDataSyncGate gate(*f.provider, [&](QWidget*) {
            ++built;
            return new QLabel(QStringLiteral("home"));
        });
        // The gate begins on the progress view even with the flag stored, since the status is
        // still unknown. The test does not start the check itself: the gate does, and QTRY_COMPARE
        // runs the event loop until the home screen appears.
        QCOMPARE(gate.shownView(), view::GateView::Progress);
        QCOMPARE(gate.statusLabel()->text(), IntegrityCheckProvider::kPreparing);
        QCOMPARE(gate.attemptLabel()->text(), QStringLiteral("Preparing…"));
        gate.resize(800, 600);
        gate.show();
        QTRY_COMPARE(gate.shownView(), view::GateView::Home);
        QCOMPARE(f.provider->status(), Status::success);
        QCOMPARE(f.provider->progress(), 1.0);
        QCOMPARE(f.backend.requests().size(), 0);
        // No stage did any work, yet all three must read completed, so the timeline agrees with
        // the success status.
        QCOMPARE(stageStates(*f.provider),
                 QList<StageProgressState>(3, StageProgressState::completed));

        // A forced run shows the progress again and then the same home screen.
        f.scriptMenu();
        // The replies are scripted only now, because the first part had to pass without any. The
        // forced run and the plain call after it must both leave the builder's count at 1.
        await(f.provider->ensureIntegrity(true));
        QCOMPARE(f.provider->status(), Status::success);
        QCOMPARE(gate.shownView(), view::GateView::Home);
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(built, 1);
        QCOMPARE(gate.builderCalls(), 1);
    }

    // The first sign-in downloads settings, categories and items, validates them and stores
    // the flag; the overall progress never shows full before the success.
    void firstSignInDownloadsAndStoresTheFlag() {
        GateFixture f;
        f.scriptMenu(2);
        QList<double> progress;
        QList<Status> statuses;
        // Connected before the run so that no announcement is missed. Progress and status are
        // appended together, so the same index in both lists belongs to the same announcement.
        connect(f.provider.get(), &IntegrityCheckProvider::changed, f.provider.get(), [&] {
            progress.append(f.provider->progress());
            statuses.append(f.provider->status());
        });
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.provider->status(), Status::success);
        QCOMPARE(f.provider->attempt(), 1);
        QVERIFY(!f.provider->errorMessage().has_value());
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), true);
        QCOMPARE(f.backend.requestsTo("/getSettings").size(), 1);
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
        QVERIFY(f.rows("items") > 0);
        // Announcements made with the success status are left out, as only they may show 1.0.
        // Anything earlier has to stay at 0.99 or below.
        for (qsizetype i = 0; i < progress.size(); ++i)
            if (statuses.at(i) != Status::success)
                QVERIFY2(progress.at(i) <= 0.99, qPrintable(QString::number(progress.at(i))));
        // The limit must really be reached, and contains compares exactly, so a value such as
        // 0.9899 would not do.
        QVERIFY(progress.contains(0.99));
        QCOMPARE(progress.last(), 1.0);
        // The pauses between the stages; no retry wait.
        QCOMPARE(f.waits,
                 (QList<std::chrono::milliseconds>{IntegrityCheckProvider::kStagePause,
                                                   IntegrityCheckProvider::kStagePause,
                                                   IntegrityCheckProvider::kValidationPause}));
    }

    // Without a connection five attempts fail at once, each followed by a one-second wait,
    // and the gate locks with the offline text; nothing is asked of the back end.
    void offlineLocksAfterFiveAttempts() {
        GateFixture f;
        f.scriptMenu();
        f.connectivity.changeConnectivityStatus(false);
        QList<int> attempts;
        // Connected before the gate exists, so the list also holds what the gate's own start of
        // the check announces.
        connect(f.provider.get(), &IntegrityCheckProvider::changed, f.provider.get(),
                [&] { attempts.append(f.provider->attempt()); });
        view::InitialDataSyncGate gate(*f.provider, [](QWidget*) { return new QLabel; });
        gate.resize(1280, 800);
        gate.show();
        // The waiter returns almost at once, so five attempts with their waits fit easily into the
        // default timeout of QTRY_COMPARE.
        QTRY_COMPARE(f.provider->status(), Status::locked);
        QCOMPARE(f.provider->attempt(), 5);
        QCOMPARE(f.retryWaits(), 5);
        // Equal to the number of retry waits, so no stage pause took place: the attempts ended
        // before the first stage was done. The fifth attempt is followed by a wait too, before the
        // lock.
        QCOMPARE(f.waits.size(), 5);
        QCOMPARE(*f.provider->errorMessage(), IntegrityCheckProvider::kOffline);
        QCOMPARE(f.backend.requests().size(), 0);
        // Several announcements can come from one attempt. std::unique drops neighbouring repeats,
        // so 0, 1, 1, 2 becomes 0, 1, 2, and a return to an earlier number would still show up.
        // The leading 0 is announced before the first attempt.
        attempts.erase(std::unique(attempts.begin(), attempts.end()), attempts.end());
        QCOMPARE(attempts, (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(gate.shownView(), view::GateView::Locked);
        QCOMPARE(gate.lockedMessageLabel()->text(), IntegrityCheckProvider::kOffline);
        QCOMPARE(gate.attemptsUsedLabel()->text(), QStringLiteral("Attempts used: 5 / 5"));
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), false);
        saveShot(&gate, QStringLiteral("initial-sync-locked-1280"));
        // The same locked view at phone width, for a look at the narrow layout.
        gate.resize(420, 800);
        saveShot(&gate, QStringLiteral("initial-sync-locked-420"));
    }

    // What each attempt ends with when the back end leaves out part of what selling needs.
    void missingDataLocks_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        // An empty category list and a failed category request end with the same message. The rows
        // run in the order of the download, so each one lets the steps before it succeed.
        QTest::newRow("no settings") << "settings" << IntegrityCheckProvider::kNoSettings;
        QTest::newRow("no categories") << "categories" << IntegrityCheckProvider::kNoCategories;
        QTest::newRow("category request fails")
            << "category request" << IntegrityCheckProvider::kNoCategories;
        QTest::newRow("categories without items") << "items" << IntegrityCheckProvider::kNoItems;
    }
    void missingDataLocks() {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        GateFixture f;
        // Starts from a complete menu and then replaces one reply, so the row's missing part is
        // the only cause of the failure.
        f.scriptMenu();
        if (missing == QLatin1String("settings"))
            f.backend.setReply("GET", "/getSettings", FakeReply::json(FakeJson::object(), 500));
        if (missing == QLatin1String("categories"))
            f.backend.setReply("GET", "/loadCategory", cataloguetest::noDataReply());
        if (missing == QLatin1String("category request"))
            f.backend.setReply("GET", "/loadCategory", FakeReply::json(FakeJson::object(), 500));
        if (missing == QLatin1String("items"))
            f.backend.setReply("GET", "/loadItemByCategory", cataloguetest::noDataReply());
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.provider->status(), Status::locked);
        QCOMPARE(f.provider->attempt(), 5);
        QCOMPARE(*f.provider->errorMessage(), message);
        // One settings request per attempt, also in the rows where the settings arrive: a new
        // attempt starts from the first stage and does not resume at the one that failed.
        QCOMPARE(f.backend.requestsTo("/getSettings").size(), 5);
        QCOMPARE(f.retryWaits(), 5);
        // A locked check must not look finished, whichever stage it stopped in.
        QVERIFY(f.provider->progress() < 1.0);
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), false);
    }

    // A failed attempt keeps what was stored before: the menu stays until new categories
    // arrive, and tables, customers and payment options are never emptied by the check.
    void failedAttemptKeepsStoredData() {
        GateFixture f;
        f.scriptMenu(3);
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.provider->status(), Status::success);
        // Added after the successful run, so the counts further down show what the later runs do
        // to these rows.
        seedReferenceData();
        const qint64 categories = f.rows("categories");
        const qint64 items = f.rows("items");
        QVERIFY(categories > 0 && items > 0);

        // Only the category reply changes; settings and items still answer. The attempts therefore
        // fail before there is a new menu to store.
        f.backend.setReply("GET", "/loadCategory", FakeReply::json(FakeJson::object(), 500));
        // Uses retry and not ensureIntegrity(false), which would leave a check that has already
        // succeeded as it is.
        await(f.provider->retry());
        QCOMPARE(f.provider->status(), Status::locked);
        QCOMPARE(*f.provider->errorMessage(), IntegrityCheckProvider::kNoCategories);
        QCOMPARE(f.rows("categories"), categories);
        QCOMPARE(f.rows("items"), items);
        QCOMPARE(f.rows("customers"), qint64(1));
        QCOMPARE(f.rows("tables"), qint64(1));
        QCOMPARE(f.rows("payment_options"), qint64(1));

        // New categories arrive, but one category's items fail in every attempt: the menu stored
        // before stays whole, and the attempts say the items are missing.
        f.scriptMenu(1);
        // Has to come after scriptMenu, which sets the item reply as well and would overwrite this
        // one.
        f.backend.setReply("GET", "/loadItemByCategory", FakeReply::json(FakeJson::object(), 500));
        await(f.provider->retry());
        QCOMPARE(f.provider->status(), Status::locked);
        QCOMPARE(*f.provider->errorMessage(), IntegrityCheckProvider::kNoItems);
        QCOMPARE(f.rows("categories"), categories);
        QCOMPARE(f.rows("items"), items);
        // The back end now offers one category, so 3 shows that the old menu was neither replaced
        // nor mixed with the new one.
        QCOMPARE(LocalDatabase::getCategoriesFromHive(QStringLiteral("dinein")).size(), 3);

        // A successful refresh replaces the menu with the new one and still keeps the rest.
        f.scriptMenu(1);
        await(f.provider->retry());
        QCOMPARE(f.provider->status(), Status::success);
        QCOMPARE(f.rows("customers"), qint64(1));
        QCOMPARE(f.rows("tables"), qint64(1));
        QCOMPARE(f.rows("payment_options"), qint64(1));
        // Down from 3 to 1: the categories the back end no longer sends are removed, not merged
        // with the new one.
        QCOMPARE(LocalDatabase::getCategoriesFromHive(QStringLiteral("dinein")).size(), 1);
    }

    // The running state is taken before anything is awaited: a second call while the first
    // runs returns at once and sends nothing.
    void secondCallReturnsAtOnce() {
        GateFixture f;
        f.scriptMenu();
        // The delay keeps the first run waiting at its settings request, so the second call surely
        // falls into it.
        f.backend.setReply("GET", "/getSettings",
                           settingsReply().delayed(std::chrono::milliseconds(100)));
        auto first = f.provider->ensureIntegrity(false);
        // No event loop has run since the call, so the status must already have changed inside it.
        // If it changed only after a first wait, two calls in a row could both start a download.
        QCOMPARE(f.provider->status(), Status::running);
        auto second = f.provider->ensureIntegrity(false);
        // The second task is complete on return, without waiting for the first. A caller can't
        // take its end as the end of the check.
        QVERIFY(second.isReady());
        await(std::move(first));
        QCOMPARE(f.provider->status(), Status::success);
        // One request of each kind for two calls shows that the second one did not download
        // alongside the first.
        QCOMPARE(f.backend.requestsTo("/getSettings").size(), 1);
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
    }

    // "Retry Sync" clears the stored flag, starts the attempts at 1 with every stage pending, and
    // opens the home once the back end answers.
    void retryStartsAgain() {
        GateFixture f;
        f.scriptMenu();
        f.backend.setReply("GET", "/loadCategory", FakeReply::json(FakeJson::object(), 500));
        view::InitialDataSyncGate gate(*f.provider, [](QWidget*) { return new QLabel; });
        gate.resize(1280, 800);
        gate.show();
        QTRY_COMPARE(gate.shownView(), view::GateView::Locked);
        // Set by hand, as a locked check leaves the flag unset. Without this the test could not
        // tell whether the retry clears it.
        SharedPrefHelper::setInitialDataSynced(true);

        f.scriptMenu();
        QList<int> attempts;
        QList<QList<StageProgressState>> stages;
        bool flagClearedFirst = false;
        connect(f.provider.get(), &IntegrityCheckProvider::changed, f.provider.get(), [&] {
            // Reads the flag only at the first announcement after the click. By the end of the run
            // it is stored again, so a later look would miss that it had been cleared.
            if (attempts.isEmpty())
                flagClearedFirst = !SharedPrefHelper::getInitialDataSynced();
            attempts.append(f.provider->attempt());
            stages.append(stageStates(*f.provider));
        });
        QTest::mouseClick(gate.retryButton(), Qt::LeftButton);
        QTRY_COMPARE(gate.shownView(), view::GateView::Home);
        QVERIFY(flagClearedFirst);
        QCOMPARE(attempts.first(), 0);
        // The entry just before the first 1 must be 0, so the count went back to zero and did not
        // carry on from 5. The check of the first entry above ensures that there is an entry
        // before it.
        QCOMPARE(attempts.at(attempts.indexOf(1) - 1), 0);
        QVERIFY(!attempts.contains(2));
        // The first announcement of attempt 1 must show all three stages pending, with nothing
        // left over from the failed run.
        QCOMPARE(stages.at(attempts.indexOf(1)),
                 QList<StageProgressState>(3, StageProgressState::pending));
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), true);
    }

    // A reset (the login) reads the stored flag again: after a sign-out cleared it, the next
    // sign-in downloads everything again.
    void resetReadsTheFlagAgain() {
        GateFixture f;
        f.scriptMenu();
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
        SharedPrefHelper::signOut();
        // The flag is gone but the status is still success, so this call downloads nothing and the
        // count stays at 1. The stored flag alone does not restart a check that has finished.
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
        // Going back to unknown is what makes the next call read the flag. It finds it cleared and
        // downloads, which brings the count to 2.
        f.provider->reset();
        QCOMPARE(f.provider->status(), Status::unknown);
        QVERIFY(!f.provider->isInitialized());
        QCOMPARE(f.provider->attempt(), 0);
        await(f.provider->ensureIntegrity(false));
        QCOMPARE(f.provider->status(), Status::success);
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 2);
    }

    // The menu stage follows the download's own progress while it runs.
    void menuStageFollowsTheDownload() {
        GateFixture f;
        // With four categories the download has steps between its start and its end, so the
        // halfway value 0.5 can be expected below.
        f.scriptMenu(4);
        QList<double> menuProgress;
        connect(f.provider.get(), &IntegrityCheckProvider::changed, f.provider.get(), [&] {
            // The menu is the second of the three stages, hence index 1. Values are taken only
            // while it runs, so those of the pending and completed states stay out of the list.
            const IntegrityStageTimelineEntry& menu = f.provider->stageTimeline().at(1);
            if (menu.status == StageProgressState::running)
                menuProgress.append(menu.progress);
        });
        await(f.provider->ensureIntegrity(false));
        QVERIFY(menuProgress.contains(0.0));
        QVERIFY(menuProgress.contains(0.5));
        QVERIFY(menuProgress.contains(1.0));
        for (double value : menuProgress)
            QVERIFY(value >= 0 && value <= 1);
    }
};

// The gate's texts and values, decided from the check's state.
class GateViewRulesTest : public QObject {
    Q_OBJECT
private slots:
    void attemptTexts() {
        // Attempt 0 is the time before the first attempt and gets its own text in place of
        // "Attempt 0 of 5".
        QCOMPARE(view::attemptText(0), QStringLiteral("Preparing…"));
        QCOMPARE(view::attemptText(1), QStringLiteral("Attempt 1 of 5"));
        QCOMPARE(view::attemptText(5), QStringLiteral("Attempt 5 of 5"));
        QCOMPARE(view::attemptsUsedText(3), QStringLiteral("Attempts used: 3 / 5"));
        QCOMPARE(view::lockedMessage(std::nullopt),
                 QStringLiteral("Unable to sync required data."));
        QCOMPARE(view::lockedMessage(QStringLiteral("Menu items failed to download.")),
                 QStringLiteral("Menu items failed to download."));
        // Unknown and running share the progress view, so the gate looks the same before the check
        // starts and while it works.
        QCOMPARE(view::gateViewFor(Status::unknown), view::GateView::Progress);
        QCOMPARE(view::gateViewFor(Status::running), view::GateView::Progress);
        QCOMPARE(view::gateViewFor(Status::locked), view::GateView::Locked);
        QCOMPARE(view::gateViewFor(Status::success), view::GateView::Home);
    }

    void overallBar_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<double>("value");
        // At zero the rule gives no value and the bar runs endlessly; the value column is then not
        // compared. Above one it is capped, so 1.5 becomes 1.0.
        QTest::newRow("zero: endless") << 0.0 << true << 0.0;
        QTest::newRow("a third") << 1.0 / 3 << false << 1.0 / 3;
        QTest::newRow("0.99") << 0.99 << false << 0.99;
        QTest::newRow("above one") << 1.5 << false << 1.0;
    }
    void overallBar() {
        QFETCH(double, progress);
        QFETCH(bool, endless);
        QFETCH(double, value);
        const std::optional<double> shown = view::overallBarValue(progress);
        QCOMPARE(!shown.has_value(), endless);
        if (shown)
            QCOMPARE(*shown, value);
    }

    void stageDetail_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text"); // "" for no line
        const int menu = int(IntegrityStage::menu);
        const int running = int(StageProgressState::running);
        // Only a running menu stage with some progress gets a line. 0.456 is 45.6 percent and
        // rounds to 46, and 1.4 is capped at 100. At 0.0 there is no line at all, not "0%
        // complete".
        QTest::newRow("menu running 45.6%") << menu << running << 0.456 << "46% complete";
        QTest::newRow("menu running, none yet") << menu << running << 0.0 << "";
        QTest::newRow("menu running past full") << menu << running << 1.4 << "100% complete";
        QTest::newRow("menu completed") << menu << int(StageProgressState::completed) << 1.0 << "";
        QTest::newRow("settings running") << int(IntegrityStage::settings) << running << 0.5 << "";
    }
    void stageDetail() {
        QFETCH(int, stage);
        QFETCH(int, status);
        QFETCH(double, progress);
        QFETCH(QString, text);
        // The title "t" is a filler: the expected texts contain the percentage only.
        const IntegrityStageTimelineEntry entry{IntegrityStage(stage), QStringLiteral("t"),
                                                StageProgressState(status), progress};
        const std::optional<QString> line = view::stageDetailText(entry);
        // An empty text in the row stands for no line, so the optional itself must be empty and
        // not hold an empty string.
        QCOMPARE(line.has_value(), !text.isEmpty());
        if (line)
            QCOMPARE(*line, text);
    }

    void stageSpinner() {
        const auto entry = [](double progress) {
            return IntegrityStageTimelineEntry{IntegrityStage::menu, QStringLiteral("t"),
                                               StageProgressState::running, progress};
        };
        // The spinner has a value only above 0 and up to 1 inclusive. Past full it loses the
        // value, so 1.2 spins freely, whereas the detail text caps 1.4 at 100%. Keep the two rules
        // apart when changing either.
        QVERIFY(!view::stageSpinnerValue(entry(0)).has_value());
        QVERIFY(!view::stageSpinnerValue(entry(1.2)).has_value());
        QCOMPARE(*view::stageSpinnerValue(entry(0.3)), 0.3);
        QCOMPARE(*view::stageSpinnerValue(entry(1.0)), 1.0);
    }
};

POS_TEST_CLASS(IntegrityCheckTest)
POS_TEST_CLASS(GateViewRulesTest)
#include "tst_integrity_check.moc"
