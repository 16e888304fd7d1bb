#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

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

    // Work on the store's connection under way on another thread, whose end every job waits for;
    // none makes jobs start at once. The caller keeps it alive until it sets none again.
    void setWarmUp(SecretServiceWarmUp* warmUp) { m_warmUp = warmUp; }

private:
    // Completes when a job may start.
    QCoro::Task<void> jobMayStart();

    QString m_service;
    SecretServiceWarmUp* m_warmUp = nullptr;
    QHash<QString, std::optional<QString>> m_cache;
};

// QtKeychain reaches the desktop's secret service through a library it opens at its first job,
// over the session bus, to which the process connects at that moment. Opening the library and
// connecting take a while, and a first job starts only once start-up has its event loop turning:
// this object does both on a thread of its own as soon as the program starts, so that the first
// job finds the library loaded and the connection made (GLib keeps one session bus connection
// for the process and hands it to every caller). Nothing is asked of the service itself, so
// whatever the store is like (absent, locked, failing) the first job meets it as it always did.
// A store's jobs wait for the end of this work (setWarmUp): GLib may deadlock when two threads
// register the same types at once, and the first job registers the ones the connection needs.
class SecretServiceWarmUp {
public:
    // Whether QtKeychain would keep this environment's credentials in the secret service: on KDE
    // desktops it prefers the wallet, which this object leaves alone.
    static bool environmentUsesSecretService(const QByteArray& currentDesktop,
                                             const QByteArray& desktopSession, bool kdeSession);
    static bool environmentUsesSecretService();

    // Starts the work when the environment uses the secret service.
    SecretServiceWarmUp();
    // Stops a connection still under way and waits for the thread.
    ~SecretServiceWarmUp();
    SecretServiceWarmUp(const SecretServiceWarmUp&) = delete;
    SecretServiceWarmUp& operator=(const SecretServiceWarmUp&) = delete;

    bool started() const { return m_thread.joinable(); }
    // Completes once the work has ended, whatever came of it (at once when none started).
    // Awaited on the main thread, which must have an event loop turning.
    QCoro::Task<void> settled();

private:
    struct Awaiter;
    // On the thread: connect(), then the end reported.
    void prepare();
    void connect();
    void resumeWaiters();

    // Lives on the main thread: the thread's end is reported there through it.
    std::unique_ptr<QObject> m_mainThreadContext;
    std::atomic<bool> m_ended{false};
    // Kept and resumed on the main thread only, in the order they came.
    std::deque<std::coroutine_handle<>> m_waiters;

    // Guards the cancellable, which the destructor cancels while the thread may be releasing it.
    std::mutex m_mutex;
    void* m_cancellable = nullptr;
    void (*m_cancel)(void*) = nullptr;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace platform
