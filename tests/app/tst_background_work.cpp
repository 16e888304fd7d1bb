#include "app/background_work.h"
#include "app/startup.h"
#include "test_registry.h"

#include <QFontDatabase>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// What one piece of work saw: how often it ran, on which thread, and whether it was let finish.
struct WorkLog {
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::thread::id thread;
};

std::function<void()> loggedWork(WorkLog& log, std::chrono::milliseconds takes) {
    return [&log, takes] {
        log.thread = std::this_thread::get_id();
        ++log.runs;
        std::this_thread::sleep_for(takes);
        ++log.finished;
    };
}

} // namespace

class TestBackgroundWork : public QObject {
    Q_OBJECT
private slots:
    // The work runs once, off the calling thread, and has ended by the time its owner is gone,
    // however early the owner goes.
    void runsOnceOffThreadAndEndsWithItsOwner_data() {
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("workMs");
        QTest::addColumn<int>("ownerLivesMs");
        QTest::addColumn<int>("expectedRuns");
        QTest::newRow("owner goes while the work runs") << 1 << 150 << 0 << 1;
        QTest::newRow("owner goes after the work ended") << 1 << 0 << 100 << 1;
        QTest::newRow("started twice") << 2 << 50 << 0 << 1;
        QTest::newRow("never started") << 0 << 0 << 0 << 0;
    }
    void runsOnceOffThreadAndEndsWithItsOwner() {
        QFETCH(int, starts);
        QFETCH(int, workMs);
        QFETCH(int, ownerLivesMs);
        QFETCH(int, expectedRuns);
        WorkLog log;
        {
            app::BackgroundWork work;
            for (int i = 0; i < starts; ++i)
                work.start(loggedWork(log, std::chrono::milliseconds(workMs)));
            QCOMPARE(work.started(), starts > 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(ownerLivesMs));
        }
        QCOMPARE(log.runs.load(), expectedRuns);
        QCOMPARE(log.finished.load(), expectedRuns);
        if (expectedRuns > 0)
            QVERIFY(log.thread != std::this_thread::get_id());
    }

    // Work that fails leaves the process running; its owner still waits for it.
    void failingWorkEndsQuietly() {
        std::atomic<bool> ran{false};
        {
            app::BackgroundWork work;
            work.start([&ran] {
                ran = true;
                throw std::runtime_error("no fonts");
            });
        }
        QVERIFY(ran.load());
    }

    // The font list read on the other thread is the one the main thread then reads.
    void fontDatabaseLoadedOffThreadMatchesTheMainThreadsView() {
        QStringList offThread;
        {
            app::BackgroundWork work;
            work.start([&offThread] { offThread = QFontDatabase::families(); });
        }
        QVERIFY(!offThread.isEmpty());
        QCOMPARE(QFontDatabase::families(), offThread);
    }
};

POS_TEST_CLASS(TestBackgroundWork)
#include "tst_background_work.moc"
