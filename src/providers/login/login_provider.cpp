/*
 * Signs a user in with one request and turns a failure into one message. login checks the answer
 * step by step, stores the user, marks the device signed in, starts the settings download and
 * opens the screen that chooseHomeScreen picks. Failures are either thrown or kept in a local
 * text, and both ways end in fail, which closes the popup and shows the message. The order of the
 * stores matters: the application settings are loaded first, then the user is stored, and the
 * signed-in flag comes last.
 */
#include "providers/login/login_provider.h"

#include "data/shared_pref_helper.h"
#include "platform/device_info.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/setting/setting_provider.h"
#include "utils/log_redactor.h"

#include <QDebug>

#include <stdexcept>

namespace {

// A failed login whose text is safe to show and to log: it never quotes the request (whose
// query carries the password and the merchant key) nor the reply's user record.
class LoginFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString kUnreadableAnswer = QStringLiteral("The server's answer could not be read");

// Strips the outer blanks and the trailing stops so that login can add its own: "Timed out.."
// becomes "Timed out".
QString withoutFinalStop(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// The window size wins over the role: a retail cashier on a phone-size window still gets the
// mobile screen. The user type is compared in lower case, so "Cashier" counts too.
HomeScreen chooseHomeScreen(bool isMobileWindow, bool isRetailMode,
                            const model::UserDetailsModel& user) {
    if (isMobileWindow)
        return HomeScreen::BottomNavBarMobile;
    if (isRetailMode && user.type.toLower() == QLatin1String("cashier"))
        return HomeScreen::RetailHomepage;
    return HomeScreen::Homepage;
}

LoginProvider::LoginProvider(api::ApiClient* api, AppSettingsProvider* appSettings,
                             SettingProvider* settings, feedback::UserFeedback* feedback,
                             QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_appSettings(appSettings)
    , m_settings(settings)
    , m_feedback(feedback) {}

api::Params LoginProvider::loginQuery(const QString& merchantKey, const QString& computerName,
                                      const QString& username, const QString& password) {
    return {
        {QStringLiteral("pos_keys"), merchantKey},
        {QStringLiteral("device_id"), computerName},
        {QStringLiteral("device_uiid"), computerName},
        {QStringLiteral("username"), username.trimmed()},
        {QStringLiteral("password"), password.trimmed()},
        {QStringLiteral("device_platform"), QStringLiteral("ios")},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
    };
}

// Does nothing at all without a feedback object; otherwise the loading popup is closed before the
// sound and the message.
void LoginProvider::fail(const LoginContext& context, const QString& message) {
    if (!m_feedback)
        return;
    m_feedback->closeLoadingPopup(context.popup);
    m_feedback->playSound(feedback::Sound::Failure);
    m_feedback->showMsg(message, feedback::kDefaultRed);
}

QCoro::Task<void> LoginProvider::login(LoginContext context, QString merchantKey, QString password,
                                       QString username) {
    // Whatever goes wrong later, neither key may reach a log line.
    logging::addSecret(merchantKey);

    // Set by a refusal or by the catch below, and reported once after the try block; a successful
    // login leaves by co_return and does not reach that report.
    std::optional<QString> failure; // the message bar of a failed login
    try {
        const QString computerName = platform::getDeviceInfo().computerName;
        const api::ApiResponse response = co_await m_api->postQuery(
            QStringLiteral("/login"), loginQuery(merchantKey, computerName, username, password));
        // With no answer there is no status or body to judge, so the client's own error text
        // becomes the first part of the message.
        if (!response.hasAnswer())
            throw LoginFailure(withoutFinalStop(response.errorText).toStdString());
        // The body is read as JSON before the status is looked at: a page of HTML is a broken
        // answer whatever its status.
        if (response.json.is_null())
            throw LoginFailure(kUnreadableAnswer.toStdString());

        // Any other status gives the general message alone; the body's own text is not shown.
        if (response.status != 200) {
            failure = QString::fromLatin1(kFailedMessage);
        } else {
            if (!response.msgIsText())
                throw LoginFailure(kUnreadableAnswer.toStdString());
            // The match is exact, case included. Any other text counts as the back end's refusal
            // and is shown with a stop added.
            if (response.msg != QLatin1String(kSuccessMsg)) {
                failure = response.msg + QLatin1Char('.');
            } else {
                if (!response.details.is_object())
                    throw LoginFailure(kUnreadableAnswer.toStdString());
                model::UserDetailsModel user;
                // The parser's own error text could quote the user record, so a fixed sentence
                // replaces it.
                try {
                    user = model::UserDetailsModel::fromJson(response.details);
                } catch (const std::exception&) {
                    throw LoginFailure(kUnreadableAnswer.toStdString());
                }
                // The key in the reply may differ from the one typed, so it is registered as well,
                // before the user is stored.
                logging::addSecret(user.posKey);
                if (!m_appSettings)
                    throw LoginFailure("The application settings are not available");

                // The user is stored before the device counts as signed in, and every store is
                // awaited: a failure in between leaves the device signed out, never signed in
                // as nobody.
                co_await m_appSettings->load();
                co_await m_appSettings->setUserDetails(user);
                SharedPrefHelper::setIsSignedIn(true);

                // Started but not awaited, so opening the home screen does not depend on how the
                // download ends.
                if (m_settings)
                    m_settings->startSettingDetails(SettingsCallContext{context.page, {}});

                if (m_feedback)
                    m_feedback->closeLoadingPopup(context.popup);
                const bool retail = m_appSettings->isRetailMode();
                qDebug().noquote()
                    << QStringLiteral("isRetailMode: ") +
                           (retail ? QStringLiteral("true") : QStringLiteral("false")) +
                           QStringLiteral(" on login");
                // Asked only after the waits above, as the window may have been resized since the
                // login began.
                const bool mobile = context.isMobileWindow && context.isMobileWindow();
                const HomeScreen home = chooseHomeScreen(mobile, retail, user);
                if (context.openHome)
                    context.openHome(home);
                if (m_feedback) {
                    m_feedback->playSound(feedback::Sound::Success);
                    m_feedback->showMsg(QString::fromLatin1(kLoggedInMessage),
                                        feedback::kSuccessGreen);
                }
                co_return;
            }
        }
    } catch (const std::exception& e) {
        const QString error = withoutFinalStop(QString::fromUtf8(e.what()));
        qDebug().noquote() << QStringLiteral("error in catch login: ") + logging::redact(error);
        // A thrown "Timed out" is shown as "Timed out. Something went wrong while logging in." and
        // the rest of the general message.
        failure = error + QStringLiteral(". ") + QString::fromLatin1(kFailedMessage);
    }
    if (failure)
        fail(context, *failure);
}

#include "moc_login_provider.cpp"
