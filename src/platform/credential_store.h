#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

class SecretServiceWarmUp;

// Raised when the OS credential store cannot keep or give a secret. Its text is safe to show:
// it never contains the secret.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Secrets (the merchant key, the POS user's key) live in the operating system's credential store
// through QtKeychain, never in the database or preference files. Values are kept in memory after
// the first read because every back-end request needs them. There is no plain-text fallback:
// when no store answers, a write fails and nothing is written anywhere.
class CredentialStore {
public:
    static constexpr const char* kServiceName = "Mirtavo POS";

    static CredentialStore& instance();
    explicit CredentialStore(QString service = QString::fromLatin1(kServiceName));

    // The stored secret, or none when none was stored. Throws CredentialStoreError when the store
    // cannot be reached.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Throws CredentialStoreError when the secret could not be stored.
    QCoro::Task<void> write(QString key, QString value);
    // Removing a secret that was never stored is no failure.
    QCoro::Task<void> remove(QString key);

    // The value read or written last in this process, without asking the store.
    std::optional<QString> cached(const QString& key) const;
    // Drops the in-memory copies (tests, and a store that may have changed behind our back).
    void clearCache() { m_cache.clear(); }

    // A connection to the store being prepared elsewhere, which a job waits for so as to use it
    // rather than build a second one beside it; none makes jobs start at once. The caller keeps
    // it alive until it sets none again.
    void setWarmUp(SecretServiceWarmUp* warmUp) { m_warmUp = warmUp; }

private:
    // Completes when a job may start.
    QCoro::Task<void> jobMayStart();

    QString m_service;
    SecretServiceWarmUp* m_warmUp = nullptr;
    QHash<QString, std::optional<QString>> m_cache;
};

// The desktop's secret service answers a first credential read only after this process has
// connected to the session bus, found the service and agreed an encrypted session with it. Those
// steps are taken one event-loop turn at a time on the main thread, which start-up keeps busy
// meanwhile, and they are the bulk of the wait. This object takes them on a thread of its own
// as soon as the program starts: the service library keeps what they built for the process, and
// the first read goes straight to its own questions. It prepares only what that read would
// prepare in the same way, so whatever it meets (no library, no bus, no service, a locked or
// failing one) the read meets again and ends as it always did.
class SecretServiceWarmUp {
public:
    // Whether QtKeychain would keep this environment's credentials in the secret service: it
    // prefers the wallet on KDE desktops, which such a connection would only disturb.
    static bool environmentUsesSecretService(const QByteArray& currentDesktop,
                                             const QByteArray& desktopSession,
                                             bool kdeSession);
    static bool environmentUsesSecretService();

    // Starts the preparation when the environment uses the secret service.
    SecretServiceWarmUp();
    // Stops a preparation still waiting on the service and waits for its thread.
    ~SecretServiceWarmUp();
    SecretServiceWarmUp(const SecretServiceWarmUp&) = delete;
    SecretServiceWarmUp& operator=(const SecretServiceWarmUp&) = delete;

    bool started() const { return m_thread.joinable(); }
    // Completes once the preparation has ended, whatever its outcome (at once when none was
    // started). Awaited on the main thread.
    QCoro::Task<void> settled();

private:
    struct Awaiter;
    void prepare();
    void resumeWaiters();

    // Lives on the main thread: the thread's report of its end is delivered there through it.
    std::unique_ptr<QObject> m_mainThreadContext;
    std::atomic<bool> m_ended{false};
    // Kept and resumed on the main thread only.
    std::vector<std::coroutine_handle<>> m_waiters;
    // Guards the cancellable, which the destructor cancels while the thread may be releasing it.
    std::mutex m_mutex;
    void* m_cancellable = nullptr;
    void (*m_cancel)(void*) = nullptr;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace platform
