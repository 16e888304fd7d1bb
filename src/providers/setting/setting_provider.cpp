/*
 * Fetches the merchant's POS settings and applies them, falling back on the stored copy when there
 * is no link or the fetch fails. getSettingDetails loads the application settings, checks the
 * link, sends the request and reduces the answer to one Outcome. Dialogs, sound, messages and the
 * cache are dealt with after that, in the closing switch. Downloaded and stored settings both pass
 * through spread, so they reach the preferences and application settings the same way.
 */
#include "providers/setting/setting_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "platform/connectivity_source.h"
#include "platform/device_info.h"
#include "providers/app_settings/app_settings_provider.h"
#include "utils/log_redactor.h"
#include "utils/user_feedback.h"

#include <QDateTime>
#include <QDebug>

#include <stdexcept>

namespace {

// A failed download, with a text that is safe to log: never an address, a parameter or a key.
class FetchFailure : public std::runtime_error {
public:
    // The flag travels with the text because it later decides which of the two messages the user
    // sees.
    FetchFailure(const QString& text, bool socketFailure)
        : std::runtime_error(text.toStdString())
        , m_socket(socketFailure) {}
    bool isSocketFailure() const { return m_socket; }

private:
    bool m_socket;
};

// Lets the log tell what kind of value arrived, such as "array", without printing the payload.
QString jsonTypeName(const api::Json& value) {
    return QString::fromLatin1(value.type_name());
}

// Nobody waits for this coroutine, so a standard exception has to end here, in the log. The
// pointer and the context are taken by value because the caller returns while the download is
// still running.
QCoro::Task<void> runUnwaited(QPointer<SettingProvider> settings, SettingsCallContext context) {
    if (!settings)
        co_return;
    try {
        co_await settings->getSettingDetails(std::move(context));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("settings download failed: ") +
                                  logging::redact(QString::fromUtf8(e.what()));
    }
}

} // namespace

// A QCoro task starts at once and runs on after its returned object is discarded, so dropping the
// result here does not stop the download.
void SettingProvider::startSettingDetails(SettingsCallContext context) {
    runUnwaited(this, std::move(context));
}

SettingProvider::SettingProvider(api::ApiClient* api, AppSettingsProvider* appSettings,
                                 feedback::UserFeedback* feedback,
                                 platform::ConnectivitySource* connectivity, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_appSettings(appSettings)
    , m_feedback(feedback)
    , m_connectivity(connectivity) {}

// The process-wide source is looked up on first use, and again if the source held so far has been
// destroyed, since the QPointer is then null.
platform::ConnectivitySource* SettingProvider::connectivity() {
    if (!m_connectivity)
        m_connectivity = platform::ConnectivitySource::instance();
    return m_connectivity;
}

QCoro::Task<void> SettingProvider::spread(AppSettingsProvider* appSettings,
                                          const model::PosSettingsModel& settings,
                                          std::pair<QString, QString>& result) {
    // Without googleDefaultCountry the country becomes empty, whatever countrySet holds.
    const QString country = settings.googleDefaultCountry ? settings.countrySet : QString();
    result = {settings.googleApiKey, country};
    // An empty key leaves the key stored earlier in place. The country is written even when empty,
    // so switching the default country off clears the old one.
    if (!settings.googleApiKey.isEmpty())
        SharedPrefHelper::setMapsApiKey(settings.googleApiKey);
    SharedPrefHelper::setMapsCountry(country);
    appSettings->setIsFastOrderAllowed(settings.isFastOrder);
    co_await appSettings->refresh();
}

// With nothing stored, result and the application settings stay as they are.
QCoro::Task<void> SettingProvider::loadFromCache(AppSettingsProvider* appSettings,
                                                 std::pair<QString, QString>& result) {
    const auto stored = LocalDatabase::getPosSettings();
    if (!stored)
        co_return;
    co_await spread(appSettings, *stored, result);
}

QCoro::Task<std::pair<QString, QString>>
SettingProvider::getSettingDetails(SettingsCallContext context, SettingDetailsOptions options) {
    // The caller's override wins over the provider's own settings. The QPointer turns null if the
    // chosen object is destroyed during a wait.
    QPointer<AppSettingsProvider> appSettings =
        options.appSettingsOverride ? options.appSettingsOverride : m_appSettings.data();
    if (!appSettings)
        throw std::logic_error("getSettingDetails: no application settings");
    // The download outlives no one: a provider or settings object destroyed while a request runs
    // (a closing window) ends the call quietly instead of touching freed state.
    const QPointer<SettingProvider> self(this);
    std::pair<QString, QString> result;
    if (!appSettings->isLoaded())
        co_await appSettings->load();
    if (!self || !appSettings)
        co_return result;

    const model::UserDetailsModel user = appSettings->userDetails();
    // The computer name serves as both device_id and device_uiid.
    const QString device = platform::getDeviceInfo().computerName;
    const api::Params query{
        {QStringLiteral("device_id"), device},
        {QStringLiteral("device_uiid"), device},
        {QStringLiteral("device_platform"), QStringLiteral("windows")},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
        {QStringLiteral("lang"), QStringLiteral("en")},
        {QStringLiteral("pos_keys"), user.posKey},
        {QStringLiteral("merchant_id"), user.merchantId},
        {QStringLiteral("pos_user_id"), user.posUserId},
    };
    // Registered before the request goes out, because answers and error texts are logged through
    // redact further down.
    logging::addSecret(user.posKey);

    const QList<platform::LinkKind> links = connectivity()->currentLinks();
    // One link of a kind other than none is enough; an empty list counts as no connection.
    bool connected = false;
    for (const auto kind : links)
        connected = connected || kind != platform::LinkKind::none;
    qDebug().noquote() << QStringLiteral("Direct connectivity check results: ") +
                              platform::linkKindsText(links) + QStringLiteral(", hasConnection: ") +
                              (connected ? QStringLiteral("true") : QStringLiteral("false"));
    if (!connected) {
        qDebug().noquote() << QStringLiteral(
            "No network connectivity detected, loading settings from cache");
        // A missing link takes the quiet path: no dialog is closed and there is neither sound nor
        // message, unlike a failed request.
        co_await loadFromCache(appSettings, result);
        co_return result;
    }

    // Needs the option, a caller's screen that still exists and a callback. An empty std::function
    // would throw when called.
    const auto dismissDialog = [&] {
        if (options.dismissActiveDialogs && context.isMounted() && context.closeOwnDialog)
            context.closeOwnDialog();
    };
    const auto showMessage = [&](const QString& text) {
        if (options.showUserMessages && context.isMounted() && m_feedback)
            m_feedback->showMsg(text, feedback::kDefaultRed);
    };
    // Depends neither on the options nor on the caller's screen, so a failure is heard even where
    // its message is held back.
    const auto failureSound = [&] {
        if (m_feedback)
            m_feedback->playSound(feedback::Sound::Failure);
    };

    // C++ does not allow co_await inside a catch handler, so the try block only records how the
    // request ended and the cache is read in the switch below. Failed is the starting value, and
    // the other three are set where their case is recognised.
    enum class Outcome { Stored, Refused, NotAnObject, Failed };
    Outcome outcome = Outcome::Failed;
    QString failureText;
    bool socketFailure = false;
    try {
        const api::ApiResponse response =
            co_await m_api->get(QStringLiteral("/getSettings"), query);
        // The request may have outlasted either object. Nothing has been stored yet, so the call
        // ends with the empty pair.
        if (!self || !appSettings)
            co_return result;
        if (!response.hasAnswer())
            throw FetchFailure(response.errorText, response.isConnectionFailure());
        // Checked before the status, so an error page without JSON and with status 502, for
        // instance, ends as Failed, not as Refused.
        if (response.json.is_null())
            throw FetchFailure(
                QStringLiteral("the answer is not JSON (status %1)").arg(response.status), false);
        // An answer in JSON with another status is a refusal: the user gets the general message,
        // and the body goes to the log after redaction.
        if (response.status != 200) {
            qDebug().noquote() << QStringLiteral(
                                      "[SettingsFetch] FAILURE - non-200 status code: ") +
                                      QString::number(response.status) +
                                      QStringLiteral(". Response body: ") +
                                      logging::redact(response.text());
            outcome = Outcome::Refused;
            failureText = QString::fromLatin1(kFailedFetchMessage);
        } else {
            qDebug().noquote() << QStringLiteral("jsonResponse getSettingDetails = ") +
                                      (response.code ? QString::number(*response.code)
                                                     : QStringLiteral("null"));
            if (!response.msgIsText())
                throw FetchFailure(QStringLiteral("the answer has no text \"msg\""), false);
            const QString msg = response.msg;
            if (msg != QLatin1String("ok")) {
                qDebug().noquote() << QStringLiteral("[SettingsFetch] FAILURE - backend returned "
                                                     "msg='") +
                                          logging::redact(msg) +
                                          QStringLiteral("' (expected 'ok'). Full response: ") +
                                          logging::redact(response.text());
                outcome = Outcome::Refused;
                // The back end's own words are shown to the user, closed with a full stop:
                // "Invalid key" becomes "Invalid key.".
                failureText = msg + QLatin1Char('.');
            } else if (!response.details.is_object()) {
                qDebug().noquote() << QStringLiteral("Unexpected details payload type: ") +
                                          jsonTypeName(response.details);
                // An "ok" without a settings object is no error for the user: the stored copy is
                // used without sound or message.
                outcome = Outcome::NotAnObject;
            } else {
                // Stored first, then kept in memory, then announced. If storing throws,
                // m_posSettings keeps its former value and the call goes on as Failed.
                const model::PosSettingsModel record =
                    model::PosSettingsModel::fromJson(response.details)
                        .copyWith(QDateTime::currentDateTime());
                LocalDatabase::savePosSettings(record);
                m_posSettings = record;
                emit changed();
                co_await spread(appSettings, record, result);
                if (context.isMounted() && m_currencyUpdater) {
                    // Has its own try block so that a currency error does not turn a stored
                    // download into a failed one.
                    try {
                        co_await m_currencyUpdater();
                    } catch (const std::exception& e) {
                        qDebug().noquote()
                            << QStringLiteral("Could not update currency in OrderProvider: ") +
                                   logging::redact(QString::fromUtf8(e.what()));
                    }
                }
                outcome = Outcome::Stored;
            }
        }
    } catch (const FetchFailure& e) {
        outcome = Outcome::Failed;
        failureText = QString::fromUtf8(e.what());
        socketFailure = e.isSocketFailure();
    } catch (const std::exception& e) {
        // Also reached when spread throws after the store. The copy read back below is then the
        // one just downloaded.
        outcome = Outcome::Failed;
        failureText = QString::fromUtf8(e.what());
    }

    switch (outcome) {
    case Outcome::Stored:
        break;
    case Outcome::NotAnObject:
        co_await loadFromCache(appSettings, result);
        break;
    case Outcome::Refused:
        dismissDialog();
        failureSound();
        showMessage(failureText);
        co_await loadFromCache(appSettings, result);
        break;
    case Outcome::Failed:
        // The precise reason goes to the log only; the user sees one of two fixed texts, chosen by
        // socketFailure.
        qDebug().noquote() << QStringLiteral("[SettingsFetch] FAILURE - exception thrown while "
                                             "fetching/parsing settings: ") +
                                  logging::redact(failureText);
        dismissDialog();
        failureSound();
        showMessage(
            QString::fromLatin1(socketFailure ? kUnableToConnectMessage : kFailedFetchMessage));
        co_await loadFromCache(appSettings, result);
        break;
    }
    co_return result;
}

#include "moc_setting_provider.cpp"
