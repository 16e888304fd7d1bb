#include "platform/credential_store.h"
#include "test_registry.h"

#include <QCoroTask>
#include <QTest>
#include <QUuid>

// Runs against the session's real credential store (scripts/test starts an unlocked keyring).
class TestCredentialStore : public QObject {
    Q_OBJECT
private slots:
    void writeReadRemove()
    {
        const QString service = QStringLiteral("Mirtavo POS test ") + QUuid::createUuid().toString();
        const QString key = QStringLiteral("merchantKey");
        {
            platform::CredentialStore store(service);
            QCoro::waitFor(store.write(key, QStringLiteral("mk-secret-123")));
        }
        // A fresh object has no cache: the value must come from the OS store.
        platform::CredentialStore store(service);
        QCOMPARE(QCoro::waitFor(store.read(key)), std::optional<QString>("mk-secret-123"));
        QCoro::waitFor(store.remove(key));
        platform::CredentialStore again(service);
        QCOMPARE(QCoro::waitFor(again.read(key)), std::nullopt);
        // Removing twice is no failure.
        QCoro::waitFor(again.remove(key));
    }
};
POS_TEST_CLASS(TestCredentialStore)
#include "tst_credential_store.moc"
