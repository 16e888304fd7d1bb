#include "platform/credential_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

#include <memory>

#include <dlfcn.h>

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

QCoro::Task<void> CredentialStore::jobMayStart()
{
    if (SecretServiceWarmUp* warmUp = m_warmUp)
        co_await warmUp->settled();
}

std::optional<QString> CredentialStore::cached(const QString& key) const
{
    const auto it = m_cache.constFind(key);
    return it == m_cache.cend() ? std::nullopt : *it;
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key)
{
    if (m_cache.contains(key))
        co_return m_cache.value(key);
    co_await jobMayStart();
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    auto done = co_await run(std::move(job));
    auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(done.get());
    if (readJob->error() == QKeychain::EntryNotFound) {
        m_cache.insert(key, std::nullopt);
        co_return std::nullopt;
    }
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
    co_await jobMayStart();
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    auto done = co_await run(std::move(job));
    if (done->error() != QKeychain::NoError) {
        qWarning() << "credentials: write failed for" << key << "error" << int(done->error());
        throw CredentialStoreError(describe(done->error()).toStdString());
    }
    m_cache.insert(key, value);
}

QCoro::Task<void> CredentialStore::remove(QString key)
{
    co_await jobMayStart();
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    auto done = co_await run(std::move(job));
    const auto error = done->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        qWarning() << "credentials: remove failed for" << key << "error" << int(error);
        throw CredentialStoreError(describe(error).toStdString());
    }
    m_cache.insert(key, std::nullopt);
}

// ---- The secret service

namespace {

// The few entry points used, declared here from GLib's documented interface: they are found
// through the library QtKeychain opens by its soname at run time, so the program neither links
// it nor needs its headers.
struct GErrorRecord;
using BusGetSync = void* (*)(int busType, void* cancellable, GErrorRecord** error);
using CancellableNew = void* (*)();
using CancellableCancel = void (*)(void*);
using ObjectUnref = void (*)(void*);
using ErrorFree = void (*)(GErrorRecord*);

constexpr int kSessionBus = 2; // G_BUS_TYPE_SESSION

} // namespace

struct SecretServiceWarmUp::Awaiter {
    SecretServiceWarmUp* warmUp;
    // A job asked while others still wait queues behind them: jobs start in the order asked.
    bool await_ready() const noexcept
    {
        return warmUp->m_ended.load() && warmUp->m_waiters.empty();
    }
    void await_suspend(std::coroutine_handle<> handle) { warmUp->m_waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

bool SecretServiceWarmUp::environmentUsesSecretService(const QByteArray& currentDesktop,
                                                       const QByteArray& desktopSession,
                                                       bool kdeSession)
{
    if (kdeSession)
        return false;
    if (currentDesktop.toLower().split(':').contains("kde"))
        return false;
    const QByteArray session = desktopSession.toLower();
    return !session.startsWith("kde") && !session.startsWith("plasma");
}

bool SecretServiceWarmUp::environmentUsesSecretService()
{
    return environmentUsesSecretService(qgetenv("XDG_CURRENT_DESKTOP"), qgetenv("DESKTOP_SESSION"),
                                        qEnvironmentVariableIsSet("KDE_FULL_SESSION") ||
                                            qEnvironmentVariableIsSet("KDE_SESSION_VERSION"));
}

SecretServiceWarmUp::SecretServiceWarmUp() : m_mainThreadContext(std::make_unique<QObject>())
{
    if (environmentUsesSecretService())
        m_thread = std::thread([this] { prepare(); });
    else
        m_ended = true;
}

QCoro::Task<void> SecretServiceWarmUp::settled()
{
    Awaiter awaiter{this};
    co_await awaiter;
}

void SecretServiceWarmUp::resumeWaiters()
{
    while (!m_waiters.empty()) {
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
    }
}

SecretServiceWarmUp::~SecretServiceWarmUp()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_cancellable)
            m_cancel(m_cancellable);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void SecretServiceWarmUp::connect()
{
    // Never closed, as QtKeychain never closes it: the library registers types with GLib that
    // must outlive any use of them.
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    const auto busGetSync = reinterpret_cast<BusGetSync>(dlsym(library, "g_bus_get_sync"));
    const auto newCancellable =
        reinterpret_cast<CancellableNew>(dlsym(library, "g_cancellable_new"));
    const auto cancel = reinterpret_cast<CancellableCancel>(dlsym(library, "g_cancellable_cancel"));
    const auto unref = reinterpret_cast<ObjectUnref>(dlsym(library, "g_object_unref"));
    const auto freeError = reinterpret_cast<ErrorFree>(dlsym(library, "g_error_free"));
    if (!busGetSync || !newCancellable || !cancel || !unref || !freeError)
        return;
    void* cancellable = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        cancellable = newCancellable();
        m_cancellable = cancellable;
        m_cancel = cancel;
    }
    GErrorRecord* error = nullptr;
    // GLib keeps the connection for the process; this reference is only ours.
    if (void* connection = busGetSync(kSessionBus, cancellable, &error))
        unref(connection);
    if (error)
        freeError(error);
    const std::lock_guard lock(m_mutex);
    m_cancellable = nullptr;
    unref(cancellable);
}

void SecretServiceWarmUp::prepare()
{
    connect();
    m_ended = true;
    QMetaObject::invokeMethod(
        m_mainThreadContext.get(), [this] { resumeWaiters(); }, Qt::QueuedConnection);
}

} // namespace platform
