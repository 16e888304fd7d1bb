// Reads one credential as a fresh till does, with or without the secret service prepared beside
// it: credential_read_child <service> <key> cold|warm|warm-first. "warm" reads at once, while the
// preparation is still under way; "warm-first" lets it finish first. Prints whether the
// preparation started, then "value: <text>", "none" or "error: <text>".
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
    // As the till's start-up does: jobs wait for the preparation's end.
    store.setWarmUp(warmUp ? &*warmUp : nullptr);
    QEventLoop loop;
    QByteArray outcome;
    QCoro::Task<void> reading = readInto(store, args[2], outcome, loop);
    if (outcome.isNull())
        loop.exec();
    std::printf("%s\n", outcome.constData());
    std::fflush(stdout);
    store.setWarmUp(nullptr);
    return 0;
}
