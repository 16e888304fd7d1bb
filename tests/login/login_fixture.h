#pragma once

#include "await_task.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "fake_backend.h"
#include "platform/connectivity_source.h"
#include "platform/credential_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/login/login_provider.h"
#include "providers/setting/setting_provider.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace logintest {

using testsupport::await;

// Link reports that the test sets by hand.
class FixedLinks : public platform::ConnectivitySource {
public:
    QList<platform::LinkKind> links{platform::LinkKind::wifi};
    QList<platform::LinkKind> currentLinks() const override { return links; }
};

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString all() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (s_lines)
            s_lines->append(message);
    }
    inline static QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

inline model::UserDetailsModel sampleUser(const QString& type = QStringLiteral("cashier")) {
    return {
        QStringLiteral("501"),          QStringLiteral("casey"),           type,
        QStringLiteral("PK-secret-77"), QStringLiteral("casey@shop.test"), QStringLiteral("31")};
}

inline testsupport::FakeJson userJson(const QString& type = QStringLiteral("cashier")) {
    return sampleUser(type).toJson();
}

// A temporary home with a fresh database, a credential store of its own, the fake back end and
// the state objects of the login wired to it.
class LoginFixture {
public:
    explicit LoginFixture(AppSettingsStore* store = nullptr)
        : m_credentials(QStringLiteral("Mirtavo POS login test ") +
                        QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_credentials);
        api.setBaseAddress(backend.baseAddress());
        appSettings = store ? std::make_unique<AppSettingsProvider>(*store)
                            : std::make_unique<AppSettingsProvider>();
        settings = std::make_unique<SettingProvider>(&api, appSettings.get(), &feedback, &links);
        login = std::make_unique<LoginProvider>(&api, appSettings.get(), settings.get(), &feedback);
    }
    ~LoginFixture() {
        login.reset();
        settings.reset();
        appSettings.reset();
        try {
            await(m_credentials.remove(QString::fromLatin1(LocalDatabase::kMerchantKey)));
            await(m_credentials.remove(QString::fromLatin1(LocalDatabase::kPosKeyCredential)));
        } catch (...) {
        }
        LocalDatabase::setCredentialStore(nullptr);
        LocalDatabase::setDatabase(nullptr);
    }
    LoginFixture(const LoginFixture&) = delete;
    LoginFixture& operator=(const LoginFixture&) = delete;

    // Waits until the fake has seen n requests to the path (or a few seconds passed).
    bool waitForRequests(const QString& apiPath, int n) {
        return QTest::qWaitFor([&] { return backend.requestsTo(apiPath).size() >= n; }, 5000);
    }
    platform::CredentialStore& credentials() { return m_credentials; }
    QString home() const { return m_home.path(); }

private:
    testsupport::TempHome m_home;
    platform::CredentialStore m_credentials;

public:
    testsupport::FakeBackend backend;
    api::ApiClient api{backend.clientSslConfiguration()};
    testsupport::RecordingFeedback feedback;
    FixedLinks links;
    std::unique_ptr<AppSettingsProvider> appSettings;
    std::unique_ptr<SettingProvider> settings;
    std::unique_ptr<LoginProvider> login;
};

// A free port on 127.0.0.1 with nothing listening on it.
quint16 closedPort();

// Where the screenshots go: POS_TEST_OUTPUT (set by CTest), else the temp folder.
QString screenshotDir();

} // namespace logintest
