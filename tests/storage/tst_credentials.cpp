/*
 * Checks where a merchant key and a user's pos key end up after saving, reading and deleting: in
 * the operating system's credential store, with no trace in the settings database. LocalDatabase
 * reaches the store through a pointer set by a static call, so the tests set it before any key
 * access and clear it before the store object dies. The first class uses a working store; its last
 * test starts this executable again to run the second class where no store can be reached.
 */
#include "database/daos/settings_dao.h"
#include "platform/credential_store.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QTest>
#include <QUuid>

using storagetest::StorageFixture;

namespace {

const char* kChildSwitch = "POS_STORAGE_NO_CREDENTIAL_STORE_CHILD";

// A new UUID on each call keeps a test's entries apart from those of other tests, parallel runs
// and real installations in the same keyring.
QString uniqueService() {
    return QStringLiteral("Mirtavo POS test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only the key varies, so a whole model can be compared with cashier(key).
model::UserDetailsModel cashier(const QString& posKey) {
    return model::UserDetailsModel{"M-1", "Casey", "cashier", posKey, "casey@shop.test", "31"};
}

} // namespace

// Runs against the session's real credential store (scripts/test starts an unlocked keyring).
class TestCredentials : public QObject {
    Q_OBJECT
    QString m_service;
    std::unique_ptr<platform::CredentialStore> m_store;

private slots:
    // Qt Test calls this before each test function, so each one starts with a service name that
    // holds no entries.
    void init() {
        m_service = uniqueService();
        m_store = std::make_unique<platform::CredentialStore>(m_service);
        LocalDatabase::setCredentialStore(m_store.get());
    }
    // Runs after failed tests too. Service names are not reused, so entries left here would pile
    // up in the keyring. The pointer is cleared before the store it refers to is destroyed.
    void cleanup() {
        storagetest::await(m_store->remove(LocalDatabase::kMerchantKey));
        storagetest::await(m_store->remove(LocalDatabase::kPosKeyCredential));
        LocalDatabase::setCredentialStore(nullptr);
        m_store.reset();
    }

    // What a login stores: none of the two keys may be found anywhere in the database's files.
    void loginLikeSaveLeavesNoKeyInTheDatabaseFile() {
        StorageFixture f;
        LocalDatabase::saveBaseUrl("pos.example.test");
        storagetest::await(LocalDatabase::saveMerchantKey("MK-7f3c-SECRET"));
        LocalDatabase::saveDeviceId("till-1");
        storagetest::await(LocalDatabase::saveUserDetails(cashier("PK-91d2-SECRET")));
        // Moves the write-ahead log into the main file and empties it, so the byte search covers
        // what was just saved.
        f.db().executor().execute("PRAGMA wal_checkpoint(TRUNCATE);");

        const QByteArray bytes = f.fileBytes();
        QVERIFY(bytes.contains("pos.example.test")); // the file was read at all
        QVERIFY(!bytes.contains("MK-7f3c-SECRET"));
        QVERIFY(!bytes.contains("PK-91d2-SECRET"));
        QVERIFY(!f.db().settingsDao().getValue("merchantKey"));
        // The row stays with its key blanked; the getter has to put the key back from the store.
        QCOMPARE(f.db().settingsDao().getJson("userDetails").at("pos_key"), "");

        QCOMPARE(storagetest::await(LocalDatabase::getMerchantKey()),
                 QStringLiteral("MK-7f3c-SECRET"));
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()), cashier("PK-91d2-SECRET"));

        // A new run (no copy in memory) finds both in the operating system's store.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        // Same service name, so this second object sees the entries written through m_store.
        platform::CredentialStore fresh(m_service);
        LocalDatabase::setCredentialStore(&fresh);
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()).posKey,
                 QStringLiteral("PK-91d2-SECRET"));
        QCOMPARE(storagetest::await(LocalDatabase::getMerchantKey()),
                 QStringLiteral("MK-7f3c-SECRET"));
        // fresh is a local, so the pointer must leave it before the function ends.
        LocalDatabase::setCredentialStore(m_store.get());
    }

    // A missing key is an empty value, not an error; an unreachable store throws instead. QCOMPARE
    // treats null and empty strings as equal.
    void noKeyStoredReadsEmpty() {
        StorageFixture f;
        QCOMPARE(storagetest::await(LocalDatabase::getMerchantKey()), QString());
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()), model::UserDetailsModel{});
    }

    // A file written before the keys moved out of the database still holds them in the clear.
    void clearTextKeysOfAnOlderFileMoveToTheStore() {
        StorageFixture f;
        // Written through the DAO, because the setters would put the keys in the store.
        f.db().settingsDao().saveString("merchantKey", "MK-OLD");
        f.db().settingsDao().saveJson("userDetails", cashier("PK-OLD").toJson());
        // No setter is called: reading alone triggers the move.
        QCOMPARE(storagetest::await(LocalDatabase::getMerchantKey()), QStringLiteral("MK-OLD"));
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()).posKey,
                 QStringLiteral("PK-OLD"));
        QVERIFY(!f.db().settingsDao().getValue("merchantKey"));
        QCOMPARE(f.db().settingsDao().getJson("userDetails").at("pos_key"), "");
        // Read directly, so a copy held by LocalDatabase cannot satisfy the check.
        platform::CredentialStore fresh(m_service);
        QCOMPARE(storagetest::await(fresh.read("merchantKey")), std::optional<QString>("MK-OLD"));
        QCOMPARE(storagetest::await(fresh.read("pos_key")), std::optional<QString>("PK-OLD"));
    }

    void deletingTheUserRemovesItsKey() {
        StorageFixture f;
        storagetest::await(LocalDatabase::saveUserDetails(cashier("PK-DEL")));
        storagetest::await(LocalDatabase::deleteUserDetails());
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()), model::UserDetailsModel{});
        // Empty details alone could just mean the row is gone, so the store itself is asked.
        platform::CredentialStore fresh(m_service);
        QCOMPARE(storagetest::await(fresh.read("pos_key")), std::nullopt);
    }

    // Without any credential store the setters fail with a clear error and nothing is written in
    // the clear. Run in a child process whose D-Bus session address leads nowhere.
    void withoutACredentialStoreNothingIsWrittenInTheClear() {
        // A separate process is needed because a session bus connection that is already open
        // ignores a changed address.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildSwitch), "1");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pos-test-bus");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"-class", "TestCredentialsWithoutStore"});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        // A skipped test also exits with 0, so the PASS line proves the body ran. Renaming the
        // class or method means changing this text.
        QVERIFY2(output.contains("PASS   : TestCredentialsWithoutStore::saveFailsAndStoresNothing"),
                 output.constData());
    }
};

// The child half of the test above; does nothing in an ordinary run.
class TestCredentialsWithoutStore : public QObject {
    Q_OBJECT
private slots:
    void saveFailsAndStoresNothing() {
        if (qEnvironmentVariableIsEmpty(kChildSwitch))
            QSKIP("runs only as the child of TestCredentials");
        StorageFixture f;
        platform::CredentialStore store(uniqueService());
        LocalDatabase::setCredentialStore(&store);
        // Declared after store, so it runs before store is destroyed, also when a failed check
        // returns early.
        const auto restore = qScopeGuard([] { LocalDatabase::setCredentialStore(nullptr); });
        LocalDatabase::saveBaseUrl("pos.example.test");

        // Caught by hand because the message matters: it must say something, yet not repeat the
        // key.
        try {
            storagetest::await(LocalDatabase::saveMerchantKey("MK-NOSTORE-SECRET"));
            QFAIL("the merchant key must not be reported as stored");
        } catch (const platform::CredentialStoreError& e) {
            QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
            QVERIFY(!QString::fromUtf8(e.what()).contains("MK-NOSTORE-SECRET"));
        }
        QVERIFY_THROWS_EXCEPTION(
            platform::CredentialStoreError,
            storagetest::await(LocalDatabase::saveUserDetails(cashier("PK-NOSTORE-SECRET"))));
        QVERIFY(!f.db().settingsDao().getValue("merchantKey"));
        // The whole row must be absent, not just its key: a failed save leaves no partial user.
        QVERIFY(!f.db().settingsDao().getValue("userDetails"));
        f.db().executor().execute("PRAGMA wal_checkpoint(TRUNCATE);");
        // Deleted rows can leave their bytes in SQLite pages, so this also catches a key written
        // and then removed.
        const QByteArray bytes = f.fileBytes();
        QVERIFY(!bytes.contains("MK-NOSTORE-SECRET"));
        QVERIFY(!bytes.contains("PK-NOSTORE-SECRET"));
        // The getter reports the missing store too, rather than an empty key.
        QVERIFY_THROWS_EXCEPTION(platform::CredentialStoreError,
                                 storagetest::await(LocalDatabase::getMerchantKey()));
    }
};

POS_TEST_CLASS(TestCredentials)
POS_TEST_CLASS(TestCredentialsWithoutStore)
#include "tst_credentials.moc"
