#include "database/app_database.h"
#include "database/daos/item_details_dao.h"
#include "database/daos/items_dao.h"
#include "database/daos/settings_dao.h"
#include "database/schema/executor.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <string>

using storagetest::StorageFixture;

namespace {

std::string insertItem(const char* itemId) {
    return std::string("INSERT INTO items (item_id, cat_id, order_cat_type, packaging_fee, "
                       "packaging_incremental, item_name) VALUES ('") +
           itemId + "', '7', 'dinein', '0', '0', 'Item " + itemId + "');";
}

std::string insertSetting(const char* key) {
    return std::string("INSERT INTO settings (key, value) VALUES ('") + key + "', '1');";
}

// A background write that holds the write lock for a while: `started` is released once it is
// inside its transaction.
std::function<void(db::Executor&)> slowWrite(std::string sql, QSemaphore& started) {
    return [sql = std::move(sql), &started](db::Executor& ex) {
        ex.execute(sql);
        started.release();
        QThread::msleep(300);
    };
}

QStringList itemIds(StorageFixture& f) {
    QStringList ids;
    SQLite::Statement st(f.sqlite(), "SELECT item_id FROM items ORDER BY item_id");
    while (st.executeStep())
        ids << QString::fromStdString(st.getColumn(0).getString());
    return ids;
}

} // namespace

// Large writes run on a second connection on a thread of their own; the database object's own
// connection and the background one must never fail on each other, and what a wipe removed must
// not come back from a write queued before it.
class BackgroundWriteTest : public QObject {
    Q_OBJECT
private slots:
    void committedWriteIsAnnouncedOnce() {
        StorageFixture f;
        db::AppDatabase& d = f.db();
        QSignalSpy changes(&d, &db::AppDatabase::tablesChanged);
        const quint64 before = d.writeGeneration(QStringLiteral("items"));
        QFuture<void> written = d.writeInBackground([](db::Executor& ex) {
            ex.execute(insertItem("a"));
            ex.execute(insertItem("b"));
        });
        written.waitForFinished();
        // Visible on the other connection, but not announced from the writer's thread.
        QCOMPARE(itemIds(f), QStringList({"a", "b"}));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(d.writeGeneration(QStringLiteral("items")), before);

        d.announceBackgroundWrite([&] {
            d.itemsDao().upsertedElsewhere();
            d.itemDetailsDao().upsertedElsewhere();
        });
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<QSet<QString>>(),
                 QSet<QString>({QStringLiteral("items"), QStringLiteral("item_details")}));
        QVERIFY(d.writeGeneration(QStringLiteral("items")) > before);
    }

    void failedWriteStoresNothing() {
        StorageFixture f;
        db::AppDatabase& d = f.db();
        QFuture<void> failed = d.writeInBackground([](db::Executor& ex) {
            ex.execute(insertItem("a"));
            throw std::runtime_error("the disk is full");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failed.waitForFinished());
        QCOMPARE(itemIds(f), QStringList());
        // No transaction was left open on the background connection.
        QFuture<void> next =
            d.writeInBackground([](db::Executor& ex) { ex.execute(insertItem("b")); });
        next.waitForFinished();
        QCOMPARE(itemIds(f), QStringList({"b"}));
    }

    // A write under way when the items are wiped lands before the wipe; one not yet begun is
    // dropped; one asked for after the wipe is stored.
    void wipeDropsWritesNotYetBegun() {
        StorageFixture f;
        db::AppDatabase& d = f.db();
        QSemaphore started;
        QFuture<void> underWay = d.writeInBackground(slowWrite(insertItem("under-way"), started));
        QFuture<void> queued =
            d.writeInBackground([](db::Executor& ex) { ex.execute(insertItem("queued")); });
        started.acquire();
        QCOMPARE(d.itemsDao().deleteAllItems(), 1);
        QFuture<void> later =
            d.writeInBackground([](db::Executor& ex) { ex.execute(insertItem("later")); });

        underWay.waitForFinished();
        QVERIFY_THROWS_EXCEPTION(db::BackgroundWriteDropped, queued.waitForFinished());
        later.waitForFinished();
        QCOMPARE(itemIds(f), QStringList({"later"}));
    }

    // A write on the database object's own connection waits for the background transaction
    // instead of failing with "database is locked".
    void ownWritesWaitForTheBackgroundWrite() {
        StorageFixture f;
        db::AppDatabase& d = f.db();
        d.executor();
        QSemaphore started;
        QFuture<void> slow = d.writeInBackground(slowWrite(insertSetting("background"), started));
        started.acquire();
        d.settingsDao().saveString(QStringLiteral("own"), QStringLiteral("1"));
        slow.waitForFinished();
        QCOMPARE(f.number("SELECT count(*) FROM settings WHERE key IN ('background', 'own')"), 2);
    }

    // A transaction here that reads first and writes later must not find that the background
    // connection committed in between (SQLite would refuse its write): it holds the write lock
    // from its start, and the background write waits for it.
    void transactionsTakeTheWriteLockFirst() {
        StorageFixture f;
        db::AppDatabase& d = f.db();
        d.executor();
        QFuture<void> background;
        d.transaction([&] {
            QCOMPARE(f.number("SELECT count(*) FROM settings"), 0);
            background =
                d.writeInBackground([](db::Executor& ex) { ex.execute(insertSetting("bg")); });
            QThread::msleep(300);
            d.settingsDao().saveString(QStringLiteral("own"), QStringLiteral("1"));
        });
        background.waitForFinished();
        QCOMPARE(f.number("SELECT count(*) FROM settings WHERE key IN ('bg', 'own')"), 2);
    }

    void closingWaitsForQueuedWrites() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("queued.db"));
        {
            db::AppDatabase d(path);
            for (const char* id : {"1", "2", "3"})
                d.writeInBackground([id](db::Executor& ex) {
                    QThread::msleep(50);
                    ex.execute(insertItem(id));
                });
        }
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(raw, "SELECT count(*) FROM items");
        QVERIFY(st.executeStep());
        QCOMPARE(st.getColumn(0).getInt(), 3);
    }

    // The catalogue reads one category of one order type at a time; without an index each read
    // goes through the whole items table. Files written before the index get it when opened.
    void categoryReadsUseTheIndex_data() {
        QTest::addColumn<bool>("fileWithoutIndex");
        QTest::newRow("new file") << false;
        QTest::newRow("file from before the index") << true;
    }
    void categoryReadsUseTheIndex() {
        QFETCH(bool, fileWithoutIndex);
        StorageFixture f;
        f.db().executor();
        if (fileWithoutIndex) {
            f.exec("DROP INDEX items_by_type_and_category;");
            QCOMPARE(f.number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                              "'items_by_type_and_category'"),
                     0);
            LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        }
        QStringList plan;
        SQLite::Statement st(f.sqlite(), "EXPLAIN QUERY PLAN SELECT * FROM items WHERE cat_id = "
                                         "'7' AND order_cat_type = 'dinein' ORDER BY id");
        while (st.executeStep())
            plan << QString::fromStdString(st.getColumn(3).getString());
        QVERIFY2(plan.join(u' ').contains(QStringLiteral("items_by_type_and_category")),
                 qPrintable(plan.join(QStringLiteral("; "))));
    }
};

POS_TEST_CLASS(BackgroundWriteTest)
#include "tst_background_writes.moc"
