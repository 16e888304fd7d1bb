// The upload killed at each point where a till can die, against mirtavo-demo-backend in its own
// process: every queued order and every waiting phone cart ends up held once by the back end and
// done on the till, and the database file stays whole.
#include "test_paths.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "database/tables/orders_table.h"
#include "model/uuid.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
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

int heldCount(const QString& statePath, const char* list = "orders") {
    const Json state = readJson(statePath);
    return state.is_object() && state.contains(list) ? int(state[list].size()) : 0;
}

// The held orders' "local_order_id"s, sorted.
QStringList heldIds(const QString& statePath, const char* list) {
    QStringList ids;
    const Json state = readJson(statePath);
    if (state.is_object() && state.contains(list))
        for (const Json& order : state[list])
            ids.append(QString::fromStdString(order["local_order_id"].get<std::string>()));
    ids.sort();
    return ids;
}

// The demo back end in a process of its own, keeping what it accepts in a state file, and the
// uploader's arguments for one till's database.
struct KillRun {
    QTemporaryDir dir;
    QString info = dir.filePath(QStringLiteral("info.json"));
    QString state = dir.filePath(QStringLiteral("state.json"));
    QString control = dir.filePath(QStringLiteral("control"));
    QString database = dir.filePath(QStringLiteral("till.db"));
    QString service = QStringLiteral("Mirtavo POS kill test ") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcess backend;
    QProcess client;

    ~KillRun() {
        backend.kill();
        backend.waitForFinished();
    }
    bool start(const QByteArray& mode) {
        writeText(control, mode);
        backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        backend.start(
            testsupport::besideTest(POS_DEMO_BACKEND),
            {QStringLiteral("--port=0"), QStringLiteral("--ca-file=") + dir.filePath("ca.pem"),
             QStringLiteral("--info-file=") + info, QStringLiteral("--sync-state=") + state,
             QStringLiteral("--sync-control=") + control});
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        return backend.waitForStarted() &&
               QTest::qWaitFor([this] { return QFile::exists(info); }, 30000);
    }
    void runClient(QStringList extra) {
        client.start(testsupport::besideTest(POS_SYNC_KILL_CLIENT),
                     QStringList{QStringLiteral("--db=") + database,
                                 QStringLiteral("--info=") + info,
                                 QStringLiteral("--service=") + service}
                         << extra);
    }
    // After a clean second run: nothing waits on the till and the file is whole.
    void checkTill(bool phone) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(database));
        const auto close = qScopeGuard([] { LocalDatabase::setDatabase(nullptr); });
        if (phone) {
            QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
            QVERIFY(LocalDatabase::getPendingPhoneOrderCarts().isEmpty());
        } else {
            const QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
            QCOMPARE(rows.size(), 3);
            for (const db::Order& row : rows) {
                QVERIFY(row.synced);
                QVERIFY(row.orderId.startsWith(QStringLiteral("90")));
            }
        }
        const std::string integrity = LocalDatabase::database()
                                          .executor()
                                          .sqlite()
                                          .execAndGet("PRAGMA integrity_check")
                                          .getString();
        QCOMPARE(QString::fromStdString(integrity), QStringLiteral("ok"));
    }
};

} // namespace

class SyncKillTest : public QObject {
    Q_OBJECT
private slots:
    void killedAndRunAgain_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("dieAt");
        QTest::addColumn<bool>("holdAnswer");
        QTest::addColumn<int>("heldAfterKill");
        for (const bool phone : {false, true}) {
            const auto name = [phone](const char* where) {
                return QByteArray(phone ? "phone carts, " : "queued orders, ") + where;
            };
            QTest::newRow(name("before the request")) << phone << "before-request" << false << 0;
            QTest::newRow(name("stored, answer held")) << phone << "" << true << 3;
            QTest::newRow(name("after the answer")) << phone << "after-answer" << false << 3;
            QTest::newRow(name("inside the transaction"))
                << phone << "inside-transaction" << false << 3;
            QTest::newRow(name("after commit")) << phone << "after-commit" << false << 3;
        }
    }
    void killedAndRunAgain() {
        QFETCH(bool, phone);
        QFETCH(QString, dieAt);
        QFETCH(bool, holdAnswer);
        QFETCH(int, heldAfterKill);
        const char* list = phone ? "phone_orders" : "orders";
        KillRun run;
        QVERIFY(run.start(holdAnswer ? "hold" : "accept"));

        QStringList first{QStringLiteral("--seed=3")};
        if (phone)
            first << QStringLiteral("--phone");
        if (!dieAt.isEmpty())
            first << QStringLiteral("--die-at=") + dieAt;
        run.runClient(first);
        QVERIFY(run.client.waitForStarted());
        if (holdAnswer) {
            // The back end has stored the batch and keeps its answer back: kill the till now.
            QTRY_COMPARE_WITH_TIMEOUT(heldCount(run.state, list), 3, 30000);
            run.client.kill();
        }
        QVERIFY(run.client.waitForFinished(30000));
        QCOMPARE(run.client.exitStatus(), QProcess::CrashExit);
        QCOMPARE(heldCount(run.state, list), heldAfterKill);
        const QStringList heldBefore = heldIds(run.state, list);

        writeText(run.control, "accept");
        run.runClient(phone ? QStringList{QStringLiteral("--phone")} : QStringList{});
        QVERIFY(run.client.waitForFinished(30000));
        QCOMPARE(run.client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.client.exitCode(), 0);

        // Every order is held once, under the id it was first sent with.
        const QStringList ids = heldIds(run.state, list);
        if (phone) {
            QCOMPARE(ids.size(), 3);
            QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
            for (const QString& id : ids)
                QVERIFY2(model::isUuidV4(id), qPrintable(id));
            if (heldAfterKill > 0)
                QCOMPARE(ids, heldBefore);
        } else {
            QCOMPARE(ids, (QStringList{"kill-1", "kill-2", "kill-3"}));
        }
        run.checkTill(phone);
    }

    // Proceed on a phone cart whose answer never comes (the back end stored it and went quiet):
    // the cart is kept waiting with its id, and Sync later sends that same id, so the back end
    // still holds one order.
    void proceedAnswerLostThenSync() {
        KillRun run;
        QVERIFY(run.start("hold"));
        run.runClient({QStringLiteral("--seed=1"), QStringLiteral("--proceed")});
        QVERIFY(run.client.waitForFinished(30000));
        const QByteArray printed = run.client.readAllStandardOutput();
        QCOMPARE(run.client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.client.exitCode(), 0);
        QVERIFY2(printed.startsWith("proceed: kept "), printed.constData());
        const QString id = QString::fromUtf8(printed.mid(14).trimmed());
        QVERIFY2(model::isUuidV4(id), printed.constData());
        QCOMPARE(heldIds(run.state, "phone_orders"), QStringList{id});

        writeText(run.control, "accept");
        run.runClient({QStringLiteral("--phone")});
        QVERIFY(run.client.waitForFinished(30000));
        QCOMPARE(run.client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.client.exitCode(), 0);
        QCOMPARE(heldIds(run.state, "phone_orders"), QStringList{id});
        run.checkTill(true);
    }
};

POS_TEST_CLASS(SyncKillTest)

#include "tst_sync_kill.moc"
