#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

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

private:
    QString m_service;
    QHash<QString, std::optional<QString>> m_cache;
};

} // namespace platform
