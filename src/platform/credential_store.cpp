/*
 * Keeps secrets in the system's credential store through QtKeychain jobs, with a cache in front.
 * Each operation builds a job, hands it to run(), awaits it and then checks its error. The cache
 * changes only after the store has given a definite answer, and a cached empty optional means
 * "known to be absent". The store object must outlive its unfinished tasks, which use its members
 * after they resume.
 */
#include "platform/credential_store.h"

#include <QCoroSignal>
#include <QDebug>

#include <qt6keychain/keychain.h>

#include <memory>

namespace platform {

namespace {

QString describe(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QStringLiteral("No credential store is available on this computer.");
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("Access to the credential store was denied.");
    default:
        return QStringLiteral("The credential store did not answer.");
    }
}

// Runs a keychain job to completion. The job deletes itself afterwards only if we let it; we keep
// ownership so that the error can be read after finished().
QCoro::Task<std::unique_ptr<QKeychain::Job>> run(std::unique_ptr<QKeychain::Job> job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto* raw = job.get();
    raw->start();
    // The wait starts after start() has returned, so it counts on finished() not being emitted
    // inside that call.
    co_await qCoro(raw, &QKeychain::Job::finished);
    co_return job;
}

} // namespace

CredentialStore& CredentialStore::instance()
{
    static CredentialStore store;
    return store;
}

CredentialStore::CredentialStore(QString service) : m_service(std::move(service)) {}

std::optional<QString> CredentialStore::cached(const QString& key) const
{
    const auto it = m_cache.constFind(key);
    // None has two meanings here: the key was never asked for, or it is known to be absent.
    return it == m_cache.cend() ? std::nullopt : *it;
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key)
{
    // Tests for the entry, not its value, so a key once found missing is answered without asking
    // the store again. Reads that overlap before the first one ends each run a job.
    if (m_cache.contains(key))
        co_return m_cache.value(key);
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    auto done = co_await run(std::move(job));
    // run() returns the base type; the cast holds because the job passed in was a ReadPasswordJob.
    auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(done.get());
    if (readJob->error() == QKeychain::EntryNotFound) {
        m_cache.insert(key, std::nullopt);
        co_return std::nullopt;
    }
    // Nothing is cached on this path, so the next read asks the store again.
    if (readJob->error() != QKeychain::NoError) {
        qWarning() << "credentials: read failed for" << key << "error" << int(readJob->error());
        throw CredentialStoreError(describe(readJob->error()).toStdString());
    }
    const QString value = readJob->textData();
    m_cache.insert(key, value);
    co_return value;
}

QCoro::Task<void> CredentialStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    auto done = co_await run(std::move(job));
    if (done->error() != QKeychain::NoError) {
        qWarning() << "credentials: write failed for" << key << "error" << int(done->error());
        throw CredentialStoreError(describe(done->error()).toStdString());
    }
    // Reached only once the store has accepted the value; after a failed write cached() still
    // gives the earlier one.
    m_cache.insert(key, value);
}

QCoro::Task<void> CredentialStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    auto done = co_await run(std::move(job));
    const auto error = done->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        qWarning() << "credentials: remove failed for" << key << "error" << int(error);
        throw CredentialStoreError(describe(error).toStdString());
    }
    // Records the absence instead of dropping the entry, which spares the next read a job.
    m_cache.insert(key, std::nullopt);
}

} // namespace platform
