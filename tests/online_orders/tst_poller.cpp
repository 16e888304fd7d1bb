/*
 * Checks the poller against scripted replies and a clock that the tests move by hand. The first
 * class covers a single fetch: what is sent, how a reply is read, and what remains after a failure
 * or a logout. The second covers what follows over time: the delay to the next poll, sounds and
 * prints for new orders, and the final reminder. Replies are queued in the order the polls will
 * use them, so each test depends on knowing how many polls its time steps cause. Sounds run in
 * real time, which is why they are awaited with QTRY or a real wait.
 */
#include "poller_fixture.h"

#include "model/pos_settings_model.h"
#include "platform/device_info.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace pollertest;
using namespace std::chrono_literals;

namespace {

// The code is a FakeJson and not an int, so that a row can also send it as text.
FakeReply withDetails(const FakeJson& details, FakeJson code = 1) {
    return FakeReply::json({{"code", code}, {"msg", "ok"}, {"details", details}});
}

QStringList idsOf(const QList<NonPosOrderNotificationModel>& list) {
    QStringList ids;
    for (const auto& order : list)
        ids << order.orderId;
    return ids;
}

} // namespace

// These tests mostly call refreshNow and await it, so one call is one fetch and no timer is
// involved. Only the logout test goes through startPolling.
class TestPollerRequests : public QObject {
    Q_OBJECT
private slots:
    void requestCarriesTheIdentityInOrder() {
        Fixture f;
        f.backend.setReply("POST", kPoll, FakeReply::envelope(6, "none"));
        await(f.poller->refreshNow(f.context()));
        const auto sent = f.backend.requestsTo(kPoll);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].path, QStringLiteral("/pos/api/getallordersexceptposToday/"));
        // The identity travels in the query alone; the POST has no body.
        QVERIFY(sent[0].body.isEmpty());
        // The lists are compared element by element, so a changed order of the keys fails as well
        // as a missing one.
        QCOMPARE(sent[0].queryKeys(),
                 (QStringList{"pos_keys", "merchant_id", "pos_user_id", "device_id", "device_uiid",
                              "device_platform", "code_version", "lang"}));
        QCOMPARE(sent[0].queryValue("pos_keys"), QStringLiteral("PK-poll"));
        // Built from the machine's own name, so the test holds on any computer. Both device fields
        // carry the same value.
        const QString device = platform::getDeviceInfo().computerName + QStringLiteral("_u-3");
        QCOMPARE(sent[0].queryValue("device_id"), device);
        QCOMPARE(sent[0].queryValue("device_uiid"), device);
        QCOMPARE(sent[0].queryValue("device_platform"), QStringLiteral("windows"));
        QCOMPARE(sent[0].queryValue("code_version"), QStringLiteral("2.3"));
        QCOMPARE(sent[0].queryValue("lang"), QStringLiteral("en"));
    }

    // After a good reply with orders A and B, the reply under test: what the poller then holds.
    void replies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("orders");
        QTest::addColumn<int>("newOrders");
        QTest::addColumn<int>("backoff");
        // What a failed reply must leave in place: the two orders of the first reply, with their
        // count of 2. The back-off then goes from 60 to 120.
        const QStringList kept{"A", "B"};
        QTest::newRow("code 1") << unviewed({"A", "B", "C"}) << false << QStringList{"A", "B", "C"}
                                << 3 << 60;
        // Code 6 is a success without orders: it clears A and B, where a failure would keep them.
        QTest::newRow("code 6") << FakeReply::envelope(6, "none today") << false << QStringList{}
                                << 0 << 60;
        QTest::newRow("another code") << FakeReply::envelope(2, "no") << true << kept << 2 << 120;
        // The code has to be a number. The text "1" fails the whole reply, and its order Z is not
        // taken over.
        QTest::newRow("code as text")
            << withDetails({{"data", FakeJson::array({entry("Z")})}, {"total_new_orders", 1}}, "1")
            << true << kept << 2 << 120;
        // The count may come as text, and it is not derived from the list: one entry with a count
        // of "3" gives 3.
        QTest::newRow("count as text")
            << withDetails({{"data", FakeJson::array({entry("A")})}, {"total_new_orders", "3"}})
            << false << QStringList{"A"} << 3 << 60;
        QTest::newRow("count 3.0 reads 0")
            << withDetails({{"data", FakeJson::array({entry("A")})}, {"total_new_orders", 3.0}})
            << false << QStringList{"A"} << 0 << 60;
        // Missing details count as an empty success, while a data field of the wrong type, as in
        // the next two rows, is a failure.
        QTest::newRow("no details")
            << FakeReply::json({{"code", 1}}) << false << QStringList{} << 0 << 60;
        QTest::newRow("data not a list")
            << withDetails({{"data", "x"}}) << true << kept << 2 << 120;
        QTest::newRow("entry not an object")
            << withDetails({{"data", FakeJson::array({7})}}) << true << kept << 2 << 120;
        QTest::newRow("status 500")
            << FakeReply::json({{"code", 1}}, 500) << true << kept << 2 << 120;
        QTest::newRow("not JSON") << FakeReply::raw("<html>busy</html>", "text/html") << true
                                  << kept << 2 << 120;
        // The reply takes 1500 ms against a time-out of 400 ms, so C never reaches the list.
        QTest::newRow("slower than the time-out")
            << unviewed({"C"}).delayed(1500ms) << true << kept << 2 << 120;
    }
    void replies() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, failed);
        QFETCH(QStringList, orders);
        QFETCH(int, newOrders);
        QFETCH(int, backoff);
        Fixture f;
        // Served in this order: the first fetch gets A and B, the second gets the reply of the
        // row.
        f.backend.enqueueReply("POST", kPoll, unviewed({"A", "B"}));
        f.backend.enqueueReply("POST", kPoll, reply);
        await(f.poller->refreshNow(f.context()));
        QVERIFY(!f.poller->lastFetchFailed());
        // Short for the slow reply only: a slow machine (valgrind) may take longer than this
        // over the others.
        if (reply.delay > 0ms)
            f.api.setDefaultTimeout(400ms);
        // Created after the first fetch, so it counts only the second one. Listeners are told
        // exactly once, also when the fetch fails and the orders stay as they were.
        QSignalSpy changed(f.poller.get(), &NonPosOrderNotificationProvider::changed);
        await(f.poller->refreshNow());
        QCOMPARE(f.poller->lastFetchFailed(), failed);
        QVERIFY(!f.poller->isFetching());
        QCOMPARE(idsOf(f.poller->orders()), orders);
        QCOMPARE(f.poller->totalNewOrders(), newOrders);
        QCOMPARE(f.poller->errorBackoffSeconds(), backoff);
        QCOMPARE(changed.count(), 1);
    }

    // A fetch that was under way when the user signed out lands nowhere, and the next user's
    // first poll goes out at once and primes.
    void replyAfterLogoutIsDropped() {
        // The old session's reply is held back for 800 ms, so that it arrives when the next
        // session is already polling.
        Fixture f;
        f.backend.enqueueReply("POST", kPoll, unviewed({"OLD"}).delayed(800ms));
        f.backend.enqueueReply("POST", kPoll, unviewed({"NEW1"}));
        f.backend.enqueueReply("POST", kPoll, unviewed({"NEW1", "NEW2"}));
        f.poller->startPolling(f.context());
        // Moving the clock by nothing still fires a timer that is already due, and the first poll
        // is.
        f.timers.advance(0ms);
        QVERIFY(f.poller->isFetching());
        // The request has to reach the back end before the logout. Otherwise the queued reply for
        // OLD could go to the second session's poll.
        QTRY_COMPARE(f.pollsSent(), 1);
        f.poller->logout();
        QVERIFY(!f.poller->isPolling());
        f.poller->startPolling(f.context());
        f.timers.advance(0ms);
        QTRY_COMPARE(f.pollsSent(), 2);
        f.settle();
        QTest::qWait(1200); // the old reply has come and gone
        QCOMPARE(idsOf(f.poller->orders()), QStringList{"NEW1"});
        QVERIFY(f.poller->hasPrimed());
        // NEW1 came with the first reply of the new session, so it is neither played nor printed.
        QVERIFY(f.audio.record.events.isEmpty());
        QVERIFY(f.printed.isEmpty());
        // The new user's second poll announces only what is new to them.
        f.advance(30s);
        // NEW1 is waiting, so 30 s are enough for the next poll.
        QCOMPARE(f.pollsSent(), 3);
        QTRY_COMPARE(f.audio.record.only("play"), QStringList{"play success2"});
        QCOMPARE(f.printed, QStringList{"NEW2"});
    }
};

// These tests let the poller run on its own timers: startPolling makes the first fetch, and each
// advance has to be long enough for the polls it is meant to cause.
class TestPollerSchedule : public QObject {
    Q_OBJECT
private slots:
    // The first reply only primes; each later one announces and prints what is new, in order.
    void primingThenAnnouncing_data() {
        QTest::addColumn<FakeReply>("first");
        QTest::addColumn<FakeReply>("second");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("three, then one more")
            << unviewed({"A", "B", "C"}) << unviewed({"A", "B", "C", "D"}) << QStringList{"D"};
        QTest::newRow("code 6 primes empty")
            << FakeReply::envelope(6, "none") << unviewed({"A"}) << QStringList{"A"};
        QTest::newRow("two new in one reply")
            << unviewed({"A"}) << unviewed({"A", "B", "C"}) << QStringList{"B", "C"};
    }
    void primingThenAnnouncing() {
        QFETCH(FakeReply, first);
        QFETCH(FakeReply, second);
        QFETCH(QStringList, printed);
        Fixture f;
        f.audio.record.endAfter = 20ms;
        f.backend.enqueueReply("POST", kPoll, first);
        // This reply stays in force for all later polls. With orders waiting, the next minute
        // holds two polls, at 30 s and 60 s, and the second must not announce the same orders
        // again.
        f.backend.setReply("POST", kPoll, second);
        f.startPolling();
        QCOMPARE(f.pollsSent(), 1);
        QVERIFY(f.poller->hasPrimed());
        // Real time, longer than the 20 ms a sound lasts here, so a sound started by the first
        // reply would have been recorded by now.
        QTest::qWait(50);
        QVERIFY(f.audio.record.events.isEmpty());
        QVERIFY(f.printed.isEmpty());
        f.advance(60s);
        QCOMPARE(f.printed, printed);
        QStringList plays;
        for (int i = 0; i < printed.size(); ++i)
            plays << "play success2";
        QTRY_COMPARE(f.audio.record.only("play"), plays);
        // The limit of 340 leaves 10 ms of tolerance below the nominal pause.
        if (plays.size() == 2) // 350 ms apart, the second after the first ended
            QVERIFY(f.audio.record.at[2] - f.audio.record.at[1] >= 340);
    }

    // 30 s while new orders wait or the panel is open, else 60 s; failures 120, 240, 240; a
    // success comes back to the rhythm.
    void rhythmAndBackoff() {
        Fixture f;
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.startPolling();
        QCOMPARE(f.poller->secondsUntilNextPoll(), 60);
        f.poller->setPanelOpen(true);
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.advance(60s);
        QCOMPARE(f.poller->secondsUntilNextPoll(), 30);
        // Closed again, so that the open panel has no part in the delays measured next.
        f.poller->setPanelOpen(false);
        QList<int> delays;
        for (int i = 0; i < 3; ++i) {
            f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(0, "down"));
            const int before = f.pollsSent();
            // Advancing by the delay the poller itself reports makes each round cover exactly one
            // poll. The delay read afterwards is the one that this failure caused.
            f.advance(std::chrono::seconds(f.poller->secondsUntilNextPoll()));
            QCOMPARE(f.pollsSent(), before + 1);
            delays << f.poller->secondsUntilNextPoll();
        }
        QCOMPARE(delays, (QList<int>{120, 240, 240}));
        f.backend.enqueueReply("POST", kPoll, unviewed({"A"}));
        // 240 s is the last delay from the loop. The success resets the back-off to 60, but A is
        // waiting, so the next poll is due in 30.
        f.advance(240s);
        QCOMPARE(f.poller->errorBackoffSeconds(), 60);
        QCOMPARE(f.poller->secondsUntilNextPoll(), 30);
    }
    void restoreResetsTheBackoffAndFetchesAtOnce() {
        Fixture f;
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(0, "down"));
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(0, "down"));
        f.startPolling();
        // The first poll failed at the start and set 120 s; this second failure doubles it to 240.
        f.advance(120s);
        QCOMPARE(f.poller->secondsUntilNextPoll(), 240);
        f.connectivity.changeConnectivityStatus(false);
        f.connectivity.changeConnectivityStatus(true);
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(6, "none"));
        // Counted after the connection has gone and come back, so the one extra poll belongs to
        // handleConnectivityRestored.
        const int before = f.pollsSent();
        f.poller->handleConnectivityRestored(f.context());
        f.settle();
        QTRY_COMPARE(f.pollsSent(), before + 1);
        // The request has only just been seen at the back end; this lets the poller take in its
        // reply before the checks.
        f.settle();
        QVERIFY(!f.poller->lastFetchFailed());
        QCOMPARE(f.poller->errorBackoffSeconds(), 60);
        QCOMPARE(f.poller->secondsUntilNextPoll(), 60);
    }
    void offlineTicksSendNothing() {
        Fixture f;
        f.connectivity.changeConnectivityStatus(false);
        f.startPolling();
        f.advance(180s);
        QCOMPARE(f.pollsSent(), 0);
        QVERIFY(f.poller->isPolling());
        // Being offline is not a failed fetch: the delay stays at 60 and does not grow to 120.
        QCOMPARE(f.poller->secondsUntilNextPoll(), 60);
    }
    // For this role neither the start nor a restored connection may begin polling, so both are
    // tried.
    void waiterSendsNothing() {
        Fixture f(QStringLiteral("Waiter"));
        f.startPolling();
        f.advance(120s);
        f.poller->handleConnectivityRestored(f.context());
        f.settle();
        QVERIFY(!f.poller->isPolling());
        QCOMPARE(f.pollsSent(), 0);
    }

    // New orders at 12:00 with 2 minutes set: the reminder is due at 12:02; an order at 12:01
    // moves it to 12:03; it sounds once (three sounds by default) and not again.
    void finalReminder() {
        Fixture f;
        f.audio.record.endAfter = 10ms;
        f.backend.enqueueReply("POST", kPoll, unviewed({"A"}));
        f.backend.enqueueReply("POST", kPoll, unviewed({"A"}));
        f.backend.setReply("POST", kPoll, unviewed({"A", "B"}));
        f.startPolling();
        // The countdown starts with the first reply, although its order is not announced.
        QCOMPARE(f.poller->escalationStartedAt(), Fixture::start());
        QCOMPARE(f.poller->secondsUntilReminderSound(), std::optional<int>(120));
        f.advance(30s);
        QCOMPARE(f.poller->secondsUntilReminderSound(), std::optional<int>(90));
        // The third poll, after those at 0 s and 30 s, is the first to get the reply with B.
        f.advance(30s); // 12:01: B arrives
        QTRY_COMPARE(f.audio.record.only("play").size(), 1);
        QCOMPARE(f.poller->secondsUntilReminderSound(), std::optional<int>(120));
        // Past 12:02, when the reminder was due before B moved it. The one sound so far is the
        // announcement of B.
        f.advance(90s); // 12:02:30
        QCOMPARE(f.audio.record.only("play").size(), 1);
        QVERIFY(!f.poller->finalReminderFired());
        f.advance(30s); // 12:03
        QVERIFY(f.poller->finalReminderFired());
        // One announcement and three reminder sounds make four.
        QTRY_COMPARE(f.audio.record.only("play").size(), 4);
        QVERIFY(f.poller->hasReminderPlayedFor("A"));
        QVERIFY(f.poller->hasReminderPlayedFor("B"));
        QCOMPARE(f.poller->secondsUntilReminderSound(), std::nullopt);
        f.advance(300s);
        QTest::qWait(100);
        QCOMPARE(f.audio.record.only("play").size(), 4);
    }
    void reminderReadsTheAlertSettings() {
        Fixture f;
        f.audio.record.endAfter = 10ms;
        model::PosSettingsModel settings;
        settings.posUnattendedMinutes = 1;
        settings.posNumberOfAlert = 2;
        // Saved before polling starts. With one minute and two alerts, the reminder is due at 60
        // s, where the default would still be waiting.
        LocalDatabase::savePosSettings(settings);
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        f.startPolling();
        f.advance(60s);
        QVERIFY(f.poller->finalReminderFired());
        // A only primed the poller and made no sound, so both plays belong to the reminder.
        QTRY_COMPARE(f.audio.record.only("play").size(), 2);
    }
    // The back end's count drives the badge, the rhythm and the reminder; with every entry
    // viewed nothing is announced and no entry is marked as reminded.
    void countWithEveryEntryViewed() {
        Fixture f;
        f.audio.record.endAfter = 10ms;
        // Both entries are already viewed, while the count claims five new orders.
        FakeJson data = FakeJson::array({entry("A", "1"), entry("B", "1")});
        f.backend.setReply("POST", kPoll, withDetails({{"data", data}, {"total_new_orders", "5"}}));
        f.startPolling();
        f.advance(30s);
        QCOMPARE(f.poller->totalNewOrders(), 5);
        QCOMPARE(f.poller->secondsUntilNextPoll(), 30);
        QVERIFY(f.audio.record.events.isEmpty());
        // Together with the 30 s before, this reaches the default two minutes.
        f.advance(90s);
        QVERIFY(f.poller->finalReminderFired());
        QTRY_COMPARE(f.audio.record.only("play").size(), 3);
        QVERIFY(!f.poller->hasReminderPlayedFor("A"));
        QVERIFY(f.printed.isEmpty());
    }
    // A burst reads the count again before each sound: once nothing is new it stops, whether
    // it announces new orders or is the reminder.
    void burstStopsWhenNothingIsNew_data() {
        QTest::addColumn<bool>("reminder");
        QTest::newRow("new orders") << false;
        QTest::newRow("reminder") << true;
    }
    void burstStopsWhenNothingIsNew() {
        QFETCH(bool, reminder);
        Fixture f;
        // Long enough for the orders to be marked viewed while the first sound is still playing.
        f.audio.record.endAfter = 300ms;
        // A burst for new orders needs a poller that primed empty. For the reminder the three
        // orders come with the first reply, which is silent, so the first sound is the reminder's.
        if (!reminder)
            f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.backend.setReply("POST", kPoll, unviewed({"A", "B", "C"}));
        f.startPolling();
        f.advance(reminder ? 120s : 60s);
        QVERIFY(f.poller->finalReminderFired() == reminder);
        QTRY_COMPARE(f.audio.record.only("play").size(), 1);
        for (const char* id : {"A", "B", "C"})
            f.poller->markOrderViewedLocally(QString::fromLatin1(id));
        QCOMPARE(f.poller->totalNewOrders(), 0);
        // Two sounds of 300 ms and two pauses of 350 ms take 1300 ms, so 1500 ms would have shown
        // them.
        QTest::qWait(1500); // two more sounds and their gaps, had the burst gone on
        QCOMPARE(f.audio.record.only("play").size(), 1);
    }

    // The reminder's marks go with the orders that are no longer unviewed; a later order starts
    // the countdown again for the rows not yet reminded.
    void reminderMarksGoWithViewedOrders() {
        Fixture f;
        f.audio.record.endAfter = 10ms;
        f.backend.setReply("POST", kPoll, unviewed({"A", "B"}));
        f.startPolling();
        f.advance(120s);
        QVERIFY(f.poller->finalReminderFired());
        QVERIFY(f.poller->hasReminderPlayedFor("A"));
        QVERIFY(f.poller->hasReminderPlayedFor("B"));
        // A comes back as viewed and loses its mark; B is still unviewed and keeps it.
        FakeJson data = FakeJson::array({entry("A", "1"), entry("B")});
        f.backend.setReply("POST", kPoll, withDetails({{"data", data}, {"total_new_orders", 1}}));
        f.advance(30s);
        QVERIFY(!f.poller->hasReminderPlayedFor("A"));
        QVERIFY(f.poller->hasReminderPlayedFor("B"));
        // Nothing new: the escalation ends with the count, and the marks with the orders.
        f.backend.setReply("POST", kPoll, FakeReply::envelope(6, "none"));
        // B was waiting, so at least one poll falls into this minute and gets the empty reply.
        f.advance(60s);
        QVERIFY(!f.poller->hasReminderPlayedFor("B"));
        QCOMPARE(f.poller->escalationStartedAt(), std::nullopt);
        QVERIFY(!f.poller->finalReminderFired());
    }

    // Marked viewed and later reported unviewed again: announced again.
    void viewedThenUnviewedIsAnnouncedAgain() {
        Fixture f;
        f.audio.record.endAfter = 10ms;
        f.backend.enqueueReply("POST", kPoll, unviewed({"A"}));
        f.backend.enqueueReply("POST", kPoll, FakeReply::envelope(6, "none"));
        f.backend.setReply("POST", kPoll, unviewed({"A"}));
        f.startPolling();
        // The mark works without a fetch: the count falls to 0 and the order leaves the filtered
        // list at once.
        f.poller->markOrderViewedLocally("A");
        QCOMPARE(f.poller->totalNewOrders(), 0);
        QCOMPARE(f.poller->filteredOrders().size(), 0);
        // Time for both the empty reply, which takes A off the list, and the one that brings it
        // back. A was part of the first, silent reply, so this is the first time it is printed.
        f.advance(120s);
        QCOMPARE(f.printed, QStringList{"A"});
    }
};

POS_TEST_CLASS(TestPollerRequests)
POS_TEST_CLASS(TestPollerSchedule)
#include "tst_poller.moc"
