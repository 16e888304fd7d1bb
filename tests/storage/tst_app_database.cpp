/*
 * Checks how AppDatabase opens its file, upgrades or refuses it, and runs transactions, using real
 * SQLite files in a temporary home. The opening tests write a file at a chosen user_version
 * through a raw connection, then let AppDatabase open it and inspect versions, tables or bytes.
 * Opening waits for the first real use, so a migration has to be installed before that. The
 * transaction tests write through the DAOs and watch the stored values, the tablesChanged signal
 * and the write generation.
 */
#include "database/app_database.h"
#include "database/daos/cart_dao.h"
#include "database/daos/settings_dao.h"
#include "storage_fixture.h"
#include "temp_home.h"
#include "test_registry.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSignalSpy>
#include <QTest>

using storagetest::StorageFixture;

namespace {

int userVersion(SQLite::Database& db) {
    SQLite::Statement st(db, "PRAGMA user_version");
    st.executeStep();
    return st.getColumn(0).getInt();
}

// Row order in sqlite_master follows creation here, so callers can compare positions as well as
// names. SQLite's own tables are left out.
QStringList tableNames(SQLite::Database& db) {
    QStringList names;
    SQLite::Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                             "LIKE 'sqlite_%' ORDER BY rowid");
    while (st.executeStep())
        names << QString::fromStdString(st.getColumn(0).getString());
    return names;
}

// Writes a file with the given version and one foreign table, as another build might leave it.
void writeFileAtVersion(const QString& path, int version) {
    // The connection closes when the function returns, so the file is complete before a test reads
    // its bytes or opens it again.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE keep_me (x TEXT); INSERT INTO keep_me VALUES ('precious');");
    raw.exec("PRAGMA user_version = " + std::to_string(version) + ";");
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAppDatabase : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and data row, even a failed one. The migration is
    // shared by all AppDatabase objects, and one test installs a lambda that refers to its own
    // locals, so leaving it set would let a later test call into dead variables.
    void cleanup() { db::AppDatabase::setMigration({}); }

    void freshFileGetsAllTablesAtCurrentVersion() {
        StorageFixture f;
        QVERIFY(!f.db().isOpen()); // nothing happens before the first statement
        QVERIFY(!QFile::exists(f.dbPath()));
        f.db().settingsDao().saveString("baseUrl", "pos.example.test");
        QVERIFY(QFile::exists(f.dbPath()));
        QCOMPARE(userVersion(f.sqlite()), db::AppDatabase::kSchemaVersion);
        QCOMPARE(tableNames(f.sqlite()),
                 QStringList({"settings", "pos_settings_table", "payment_options", "reviews",
                              "categories", "items", "cart_headers", "cart_items", "customers",
                              "tables", "orders", "item_details", "printers"}));
        // SQLite keeps this setting per connection and not in the file, so it is read through the
        // database's own connection.
        QCOMPARE(f.number("PRAGMA foreign_keys"), 1);
    }

    void versionZeroFileKeepsItsTablesAndGetsTheMissingOnes() {
        testsupport::TempHome home;
        const QString path = QDir(home.documentsPath()).filePath("vesk_pos.db");
        // SQLite can create the file but not its folder.
        QDir().mkpath(home.documentsPath());
        writeFileAtVersion(path, 0);
        db::AppDatabase database;
        QCOMPARE(userVersion(database.executor().sqlite()), db::AppDatabase::kSchemaVersion);
        const QStringList names = tableNames(database.executor().sqlite());
        QCOMPARE(names.first(), QStringLiteral("keep_me"));
        // The 13 tables of a fresh file plus keep_me.
        QCOMPARE(names.size(), 14);
    }

    // Files this build cannot handle are refused with a clear message and left byte for byte.
    void unusableVersionsAreRefusedUntouched_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("messagePart");
        // Tied to the constant so that the row stays just past the limit when the schema version
        // is raised.
        QTest::newRow("newer") << db::AppDatabase::kSchemaVersion + 1 << "newer version";
        QTest::newRow("much newer") << 99 << "newer version";
        // Refused because no migration is installed; the upgrade test below shows an older file
        // being accepted with one.
        QTest::newRow("older without upgrade") << 22 << "needs an upgrade";
        QTest::newRow("oldest without upgrade") << 1 << "needs an upgrade";
    }
    void unusableVersionsAreRefusedUntouched() {
        QFETCH(int, version);
        QFETCH(QString, messagePart);
        testsupport::TempHome home;
        QDir().mkpath(home.documentsPath());
        const QString path = QDir(home.documentsPath()).filePath("vesk_pos.db");
        writeFileAtVersion(path, version);
        const QByteArray before = readAll(path);

        db::AppDatabase database;
        try {
            // This read is the first use, so the open and its refusal happen here and not in the
            // constructor.
            database.settingsDao().getString("baseUrl");
            QFAIL("opening should have been refused");
        } catch (const db::StorageError& e) {
            QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
        }
        QVERIFY(!database.isOpen());
        QCOMPARE(readAll(path), before);
        // A write-ahead log beside the file would be a trace that the byte comparison cannot see.
        QVERIFY(!QFile::exists(path + "-wal"));
    }

    void olderFileRunsTheInstalledUpgradeThenIsStamped() {
        testsupport::TempHome home;
        QDir().mkpath(home.documentsPath());
        const QString path = QDir(home.documentsPath()).filePath("vesk_pos.db");
        writeFileAtVersion(path, 21);
        QList<std::pair<int, int>> calls;
        // Installed before the first use of the database. The new table shows that the executor
        // passed in works on the file being opened.
        db::AppDatabase::setMigration([&](db::Executor& ex, int from, int to) {
            calls.append({from, to});
            ex.execute("CREATE TABLE upgraded (x);");
        });
        db::AppDatabase database;
        QCOMPARE(database.schemaVersion(), db::AppDatabase::kSchemaVersion);
        // One entry means one call that goes from 21 straight to the current version, not a call
        // for each version between. It also shows that schemaVersion() above was enough to open
        // the file.
        QCOMPARE(calls, (QList<std::pair<int, int>>{{21, db::AppDatabase::kSchemaVersion}}));
        QVERIFY(tableNames(database.executor().sqlite()).contains("upgraded"));
    }

    void failedUpgradeKeepsTheOldVersion() {
        testsupport::TempHome home;
        QDir().mkpath(home.documentsPath());
        const QString path = QDir(home.documentsPath()).filePath("vesk_pos.db");
        writeFileAtVersion(path, 20);
        // The table does not exist, so SQLite rejects the statement and the upgrade throws.
        db::AppDatabase::setMigration(
            [](db::Executor& ex, int, int) { ex.execute("ALTER TABLE missing ADD COLUMN y;"); });
        {
            // The block destroys this database before the raw connection below reads the file.
            db::AppDatabase database;
            QVERIFY_THROWS_EXCEPTION(std::exception, database.executor());
            QVERIFY(!database.isOpen());
        }
        SQLite::Database raw(path.toStdString());
        // Still 20, so the next open sees an old file again and does not take the failed upgrade
        // for a finished one.
        QCOMPARE(userVersion(raw), 20);
    }

    // Compares addresses, since callers such as the tests below keep references to what the
    // getters return.
    void gettersReturnTheSameObject() {
        StorageFixture f;
        QCOMPARE(&f.db().cartDao(), &f.db().cartDao());
        QCOMPARE(&f.db().settings(), &f.db().settings());
        QCOMPARE(&f.db().items(), &f.db().items());
    }

    void nestedSavepointUndoesOnlyTheInnerPart() {
        StorageFixture f;
        db::SettingsDao& settings = f.db().settingsDao();
        f.db().transaction([&] {
            settings.saveString("outer", "kept");
            try {
                // The inner exception is caught inside the outer body, so the outer transaction
                // never sees it and goes on to commit.
                f.db().transaction([&] {
                    settings.saveString("inner", "undone");
                    throw std::runtime_error("inner step failed");
                });
            } catch (const std::runtime_error&) {
            }
            // Undoing the inner part must not end the outer transaction, or the "outer" value
            // would lose its protection.
            QVERIFY(f.db().inTransaction());
        });
        QCOMPARE(settings.getString("outer"), QStringLiteral("kept"));
        QVERIFY(!settings.getValue("inner"));
        QVERIFY(!f.db().inTransaction());
    }

    void failedTransactionUndoesEverythingAndRethrows() {
        StorageFixture f;
        db::SettingsDao& settings = f.db().settingsDao();
        // Committed beforehand, so the rollback has both an overwritten value to restore and, with
        // "b", a new row to remove.
        settings.saveString("a", "before");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db().transaction([&] {
            settings.saveString("a", "after");
            settings.saveString("b", "new");
            throw std::runtime_error("boom");
        }));
        QCOMPARE(settings.getString("a"), QStringLiteral("before"));
        QVERIFY(!settings.getValue("b"));
        // The connection is usable again.
        settings.saveString("c", "fine");
        QCOMPARE(settings.getString("c"), QStringLiteral("fine"));
    }

    void changesAreAnnouncedOnceAfterCommitAndNeverAfterRollback() {
        StorageFixture f;
        // Opens the file before the spy is attached, so that signals from the opening itself
        // cannot be counted.
        f.db().executor();
        QSignalSpy spy(&f.db(), &db::AppDatabase::tablesChanged);
        f.db().transaction([&] {
            f.db().settingsDao().saveString("x", "1");
            // No such header exists, yet cart_headers is expected in the signal: a table is
            // announced for the delete itself, not for rows removed.
            f.db().cartDao().deleteCartHeader("nothing");
            QCOMPARE(spy.count(), 0); // not before the commit
        });
        // Two writes to two tables give one signal that carries both names.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QSet<QString>>(),
                 (QSet<QString>{"settings", "cart_headers"}));

        const quint64 generation = f.db().writeGeneration("settings");
        try {
            f.db().transaction([&] {
                f.db().settingsDao().saveString("y", "2");
                throw std::runtime_error("undo");
            });
        } catch (const std::runtime_error&) {
        }
        // Still the one signal from the first transaction.
        QCOMPARE(spy.count(), 1);
        // A cache that read inside the undone transaction must not trust what it read.
        QVERIFY(f.db().writeGeneration("settings") > generation + 1);

        f.db().settingsDao().saveString("z", "3"); // outside a transaction: at once
        QCOMPARE(spy.count(), 2);
    }
};

POS_TEST_CLASS(TestAppDatabase)
#include "tst_app_database.moc"
