#include "platform/credential_store.h"
#include "test_paths.h"
#include "test_registry.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <vector>

namespace {

// A session bus of its own with nothing else on it, for as long as the object lives.
class BareBus {
public:
    BareBus() {
        if (!m_folder.isValid())
            return;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   m_folder.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~BareBus() {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

struct ChildRead {
    bool ended = false;
    QString warmUpLine;
    QString result;
};

// One fresh process's read; the connection to the store is made once per process.
ChildRead readInChild(const QProcessEnvironment& environment, const QString& service,
                      const QString& key, const QString& mode) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(testsupport::besideTest(CREDENTIAL_READ_CHILD_PATH), {service, key, mode});
    ChildRead read;
    read.ended = child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit &&
                 child.exitCode() == 0;
    if (!read.ended)
        child.kill();
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    read.warmUpLine = lines.value(0);
    read.result = lines.value(1);
    return read;
}

} // namespace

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

    // A till loads the secret service's library beside its start; its first read, whether it
    // comes while the load is under way or after, ends exactly as a read without it would: the
    // same value, the same absence, the same error when there is no store to reach.
    void aReadBesideTheLibraryLoadEndsAsWithoutIt_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("prepared");
        QTest::newRow("value stored") << "session" << true << "value: pk-s3cret-\u00e9" << "yes";
        QTest::newRow("nothing stored") << "session" << false << "none" << "yes";
        QTest::newRow("no session bus") << "no bus" << true << "error: " << "yes";
        QTest::newRow("a bus without a secret service") << "bare bus" << true << "error: " << "yes";
        // The wallet is QtKeychain's choice there: nothing is loaded for it.
        QTest::newRow("KDE desktop") << "kde" << true << "value: pk-s3cret-\u00e9" << "no";
    }
    void aReadBesideTheLibraryLoadEndsAsWithoutIt()
    {
        QFETCH(QString, environment);
        QFETCH(bool, stored);
        QFETCH(QString, expected);
        QFETCH(QString, prepared);
        const QString service = QStringLiteral("Mirtavo POS test ") + QUuid::createUuid().toString();
        const QString key = QStringLiteral("pos_key");
        platform::CredentialStore store(service);
        if (stored)
            QCoro::waitFor(store.write(key, QStringLiteral("pk-s3cret-\u00e9")));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID"})
            env.remove(QString::fromLatin1(name));
        BareBus bareBus;
        if (environment == QLatin1String("no bus"))
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/mirtavo-test-bus"));
        if (environment == QLatin1String("bare bus")) {
            QVERIFY(!bareBus.address().isEmpty());
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bareBus.address());
        }
        if (environment == QLatin1String("kde")) {
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
            env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        }

        const ChildRead unprepared = readInChild(env, service, key, QStringLiteral("cold"));
        QVERIFY(unprepared.ended);
        QCOMPARE(unprepared.warmUpLine, QStringLiteral("warm-up started: no"));
        if (expected.endsWith(QLatin1Char(' ')))
            QVERIFY2(unprepared.result.startsWith(expected) &&
                         unprepared.result.size() > expected.size(),
                     qPrintable(unprepared.result));
        else
            QCOMPARE(unprepared.result, expected);
        for (const QString mode : {QStringLiteral("warm"), QStringLiteral("warm-first")}) {
            const ChildRead read = readInChild(env, service, key, mode);
            QVERIFY2(read.ended, qPrintable(mode));
            QCOMPARE(read.warmUpLine, QStringLiteral("warm-up started: ") + prepared);
            QCOMPARE(read.result, unprepared.result);
        }
        if (stored)
            QCoro::waitFor(store.remove(key));
    }

    // GLib may deadlock when two threads register the same types at once, as a fresh process's
    // first read does while the library loads beside it if the loading thread also calls GLib.
    // The race is narrow: many fresh processes start at once, and every one must end with the
    // value.
    void freshStartsAlwaysEndTheirRead()
    {
        const QString service = QStringLiteral("Mirtavo POS test ") + QUuid::createUuid().toString();
        const QString key = QStringLiteral("pos_key");
        platform::CredentialStore store(service);
        QCoro::waitFor(store.write(key, QStringLiteral("pk-1")));
        int ended = 0;
        constexpr int kRounds = 12;
        constexpr int kAtOnce = 8;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = 0; i < kAtOnce; ++i) {
                children.push_back(std::make_unique<QProcess>());
                children.back()->start(testsupport::besideTest(CREDENTIAL_READ_CHILD_PATH),
                                       {service, key, QStringLiteral("warm")});
            }
            for (const auto& child : children) {
                if (child->waitForFinished(10000) && child->exitStatus() == QProcess::NormalExit &&
                    child->readAllStandardOutput().contains("\nvalue: pk-1\n"))
                    ++ended;
                else
                    child->kill();
                child->waitForFinished();
            }
        }
        QCoro::waitFor(store.remove(key));
        QCOMPARE(ended, kRounds * kAtOnce);
    }

    void environmentsWhoseStoreIsTheSecretService_data()
    {
        QTest::addColumn<QByteArray>("currentDesktop");
        QTest::addColumn<QByteArray>("desktopSession");
        QTest::addColumn<bool>("kdeSession");
        QTest::addColumn<bool>("secretService");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << false << true;
        QTest::newRow("GNOME") << QByteArray("GNOME") << QByteArray("gnome") << false << true;
        QTest::newRow("Ubuntu's GNOME") << QByteArray("ubuntu:GNOME") << QByteArray("ubuntu")
                                        << false << true;
        QTest::newRow("XFCE") << QByteArray("XFCE") << QByteArray("xfce") << false << true;
        QTest::newRow("KDE") << QByteArray("KDE") << QByteArray() << false << false;
        QTest::newRow("KDE among others") << QByteArray("X-Custom:KDE") << QByteArray() << false
                                          << false;
        QTest::newRow("KDE session name only") << QByteArray() << QByteArray("kde-plasma")
                                               << false << false;
        QTest::newRow("Plasma session name only") << QByteArray() << QByteArray("plasma")
                                                  << false << false;
        QTest::newRow("KDE session variables only") << QByteArray() << QByteArray() << true
                                                    << false;
    }
    void environmentsWhoseStoreIsTheSecretService()
    {
        QFETCH(QByteArray, currentDesktop);
        QFETCH(QByteArray, desktopSession);
        QFETCH(bool, kdeSession);
        QFETCH(bool, secretService);
        QCOMPARE(platform::SecretServiceWarmUp::environmentUsesSecretService(
                     currentDesktop, desktopSession, kdeSession),
                 secretService);
    }
};
POS_TEST_CLASS(TestCredentialStore)
#include "tst_credential_store.moc"
