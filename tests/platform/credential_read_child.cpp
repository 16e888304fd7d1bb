// Reads one credential as a fresh till does, with or without the secret service's library loaded
// beside it: credential_read_child <service> <key> cold|warm|warm-first. "warm" reads at once,
// while the library may still be loading; "warm-first" lets the load end first. Prints whether
// the load started, then "value: <text>", "none" or "error: <text>".
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

// QCoro::waitFor does not return from a task that throws: the outcome is written here instead.
QCoro::Task<void> readInto(platform::CredentialStore& store, QString key, QByteArray& outcome,
                           QEventLoop& loop) {
    try {
        const std::optional<QString> value = co_await store.read(key);
        outcome = value ? "value: " + value->toUtf8() : QByteArray("none");
    } catch (const platform::CredentialStoreError& e) {
        outcome = QByteArray("error: ") + e.what();
    }
    loop.quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    std::optional<platform::SecretServiceWarmUp> warmUp;
    if (args[3] != QLatin1String("cold"))
        warmUp.emplace();
    std::printf("warm-up started: %s\n", warmUp && warmUp->started() ? "yes" : "no");
    if (args[3] == QLatin1String("warm-first"))
        QThread::msleep(300);
    platform::CredentialStore store(args[1]);
    QEventLoop loop;
    QByteArray outcome;
    QCoro::Task<void> reading = readInto(store, args[2], outcome, loop);
    if (outcome.isNull())
        loop.exec();
    std::printf("%s\n", outcome.constData());
    std::fflush(stdout);
    return 0;
}
