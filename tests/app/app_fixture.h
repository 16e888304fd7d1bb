#pragma once

#include "await_task.h"
#include "fake_backend.h"

#include "app/my_app.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/connectivity_source.h"
#include "platform/credential_store.h"
#include "temp_home.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace apptest {

// A fresh home folder with its own database file, and the session's credential store under a
// service name of this fixture alone (scripts/test starts an unlocked keyring).
class AppFixture {
public:
    AppFixture()
        : m_credentials(std::make_unique<platform::CredentialStore>(
              QStringLiteral("Mirtavo POS app test ") +
              QUuid::createUuid().toString(QUuid::WithoutBraces))) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(m_credentials.get());
    }
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    QString databasePath() const {
        return QDir(m_home.documentsPath())
            .filePath(QString::fromLatin1(db::AppDatabase::kFileName));
    }
    // Replaces the database file with bytes that are no database at all.
    void damageDatabaseFile() {
        LocalDatabase::setDatabase(nullptr);
        QDir().mkpath(m_home.documentsPath());
        QFile file(databasePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray(4096, 'x'));
        file.close();
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
    }
    platform::CredentialStore& credentials() { return *m_credentials; }

private:
    testsupport::TempHome m_home;
    std::unique_ptr<platform::CredentialStore> m_credentials;
};

using testsupport::await;

// A coroutine started now and watched to its end without blocking the test.
struct Watched {
    bool done = false;
    std::exception_ptr error;
    QString errorText() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
};
inline QCoro::Task<void> watch(QCoro::Task<void> task, std::shared_ptr<Watched> state) {
    try {
        co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}
inline std::shared_ptr<Watched> start(QCoro::Task<void> task) {
    auto state = std::make_shared<Watched>();
    watch(std::move(task), state);
    return state;
}

// Links that the test reports itself.
class ScriptedLinks : public platform::ConnectivitySource {
public:
    QList<platform::LinkKind> current{platform::LinkKind::wifi};
    QList<platform::LinkKind> currentLinks() const override { return current; }
    void report(const QList<platform::LinkKind>& links) {
        current = links;
        emit linksChanged(links);
    }
};

// What a root over the fake back end starts with, signed in or not, with the links the test
// reports.
inline app::RootValues rootValuesOn(testsupport::FakeBackend& backend,
                                    AppSettingsProvider& settings, bool signedIn,
                                    ScriptedLinks& links) {
    app::RootValues values;
    values.appSettings = &settings;
    values.isSignedIn = signedIn;
    values.merchantKey = QStringLiteral("MK-1");
    values.hasInitialConnection = true;
    values.baseAddress = backend.baseAddress();
    values.ssl = backend.clientSslConfiguration();
    values.connectivitySource = &links;
    return values;
}

inline std::unique_ptr<app::MyApp> rootOn(testsupport::FakeBackend& backend,
                                          AppSettingsProvider& settings, bool signedIn,
                                          ScriptedLinks& links) {
    return std::make_unique<app::MyApp>(rootValuesOn(backend, settings, signedIn, links));
}

inline model::UserDetailsModel user(const QString& type) {
    return model::UserDetailsModel{"M-1", "Robin", type, "PK-1", "robin@shop.test", "31"};
}

} // namespace apptest
