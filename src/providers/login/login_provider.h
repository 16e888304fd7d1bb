#pragma once

#include "api/api_client.h"
#include "model/user_details_model.h"
#include "utils/user_feedback.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppSettingsProvider;
class SettingProvider;

// The screen a successful login opens behind the kiosk and initial-sync gates.
enum class HomeScreen {
    BottomNavBarMobile, // phone-size window: from login on, load data on, from proceed off, tab 0
    RetailHomepage,     // a cashier in retail mode: from login and load initial data on
    Homepage,           // everyone else: from login and load initial data on
};

// The phone-size test of the login is Responsive's (below 650 logical pixels), not Home's.
HomeScreen chooseHomeScreen(bool isMobileWindow, bool isRetailMode,
                            const model::UserDetailsModel& user);

// What the login page hands to LoginProvider::login.
struct LoginContext {
    // The loading popup the page opened before the call; login closes it on every path.
    feedback::PopupHandle popup = 0;
    // The calling page; the settings download started by the login runs in its name.
    QPointer<QObject> page;
    // Whether the page's window is phone-sized now (Responsive::isMobile); asked when the home
    // screen is chosen. None: not phone-sized.
    std::function<bool()> isMobileWindow;
    // Resets the integrity check and replaces the login page with the kiosk and initial-sync
    // gates around the chosen home screen.
    std::function<void(HomeScreen)> openHome;
};

// Signs a POS user in: asks the back end ("/login"), stores the user, starts the POS settings
// download and opens the home screen.
class LoginProvider : public QObject {
    Q_OBJECT
public:
    LoginProvider(api::ApiClient* api, AppSettingsProvider* appSettings, SettingProvider* settings,
                  feedback::UserFeedback* feedback, QObject* parent = nullptr);

    // username and password arrive trimmed from the page; they are trimmed again here, as the
    // back end must never see the blanks around them.
    QCoro::Task<void> login(LoginContext context, QString merchantKey, QString password,
                            QString username);

    // The "/login" query, in the order the back end reads it.
    static api::Params loginQuery(const QString& merchantKey, const QString& computerName,
                                  const QString& username, const QString& password);

    static constexpr const char* kSuccessMsg = "Login successful";
    static constexpr const char* kFailedMessage =
        "Something went wrong while logging in. Please check internet connectivity & try again.";
    static constexpr const char* kLoggedInMessage = "Successfully Logged In.";

signals:
    void changed();

private:
    void fail(const LoginContext& context, const QString& message);

    api::ApiClient* m_api;
    QPointer<AppSettingsProvider> m_appSettings;
    QPointer<SettingProvider> m_settings;
    feedback::UserFeedback* m_feedback;
};
