// The upload killed at each point where a till can die, against mirtavo-demo-backend in its own
// process: every queued order ends up held once by the back end and synced on the till, and the
// database file stays whole.
#include "test_registry.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "database/tables/orders_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

int heldCount(const QString& statePath) {
    const Json state = readJson(statePath);
    return state.is_object() && state.contains("orders") ? int(state["orders"].size()) : 0;
}

} // namespace

class SyncKillTest : public QObject {
    Q_OBJECT
private slots:
    void killedAndRunAgain_data() {
        QTest::addColumn<QString>("dieAt");
        QTest::addColumn<bool>("holdAnswer");
        QTest::addColumn<int>("heldAfterKill");
        QTest::newRow("before the request") << "before-request" << false << 0;
        QTest::newRow("stored, answer held") << "" << true << 3;
        QTest::newRow("after the answer") << "after-answer" << false << 3;
        QTest::newRow("inside the transaction") << "inside-transaction" << false << 3;
        QTest::newRow("after commit") << "after-commit" << false << 3;
    }
    void killedAndRunAgain() {
        QFETCH(QString, dieAt);
        QFETCH(bool, holdAnswer);
        QFETCH(int, heldAfterKill);
        QTemporaryDir dir;
        const QString info = dir.filePath(QStringLiteral("info.json"));
        const QString state = dir.filePath(QStringLiteral("state.json"));
        const QString control = dir.filePath(QStringLiteral("control"));
        const QString database = dir.filePath(QStringLiteral("till.db"));
        const QString service = QStringLiteral("Mirtavo POS kill test ") +
                                QUuid::createUuid().toString(QUuid::WithoutBraces);
        writeText(control, holdAnswer ? "hold" : "accept");

        QProcess backend;
        backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        backend.start(
            QStringLiteral(POS_DEMO_BACKEND),
            {QStringLiteral("--port=0"), QStringLiteral("--ca-file=") + dir.filePath("ca.pem"),
             QStringLiteral("--info-file=") + info, QStringLiteral("--sync-state=") + state,
             QStringLiteral("--sync-control=") + control});
        QVERIFY(backend.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(info), 30000);
        const auto stopBackend = qScopeGuard([&backend] {
            backend.kill();
            backend.waitForFinished();
        });

        const QStringList common{QStringLiteral("--db=") + database,
                                 QStringLiteral("--info=") + info,
                                 QStringLiteral("--service=") + service};
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList first = common;
        first << QStringLiteral("--seed=3");
        if (!dieAt.isEmpty())
            first << QStringLiteral("--die-at=") + dieAt;
        client.start(QStringLiteral(POS_SYNC_KILL_CLIENT), first);
        QVERIFY(client.waitForStarted());
        if (holdAnswer) {
            // The back end has stored the batch and keeps its answer back: kill the till now.
            QTRY_COMPARE_WITH_TIMEOUT(heldCount(state), 3, 30000);
            client.kill();
        }
        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitStatus(), QProcess::CrashExit);
        QCOMPARE(heldCount(state), heldAfterKill);

        writeText(control, "accept");
        client.start(QStringLiteral(POS_SYNC_KILL_CLIENT), common);
        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);

        // Every queued order is held once.
        const Json held = readJson(state)["orders"];
        QStringList ids;
        for (const Json& order : held)
            ids.append(QString::fromStdString(order["local_order_id"].get<std::string>()));
        ids.sort();
        QCOMPARE(ids, (QStringList{"kill-1", "kill-2", "kill-3"}));

        // Every local row is synced, none lost, and the file is whole.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(database));
        const QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
        QCOMPARE(rows.size(), 3);
        for (const db::Order& row : rows) {
            QVERIFY(row.synced);
            QVERIFY(row.orderId.startsWith(QStringLiteral("90")));
        }
        const std::string integrity = LocalDatabase::database()
                                          .executor()
                                          .sqlite()
                                          .execAndGet("PRAGMA integrity_check")
                                          .getString();
        LocalDatabase::setDatabase(nullptr);
        QCOMPARE(QString::fromStdString(integrity), QStringLiteral("ok"));
    }
};

POS_TEST_CLASS(SyncKillTest)

#include "tst_sync_kill.moc"
