#pragma once

#include "model/pos_settings_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class AppSettingsProvider;

namespace api {
class ApiClient;
}
namespace feedback {
class UserFeedback;
}
namespace platform {
class ConnectivitySource;
}

// Who asked for the download. The owner is the calling screen: once it is gone, nothing is
// closed, no message is shown and the cart's currency is left alone (storing and spreading still
// happen).
struct SettingsCallContext {
    QPointer<QObject> owner;
    // Closes the dialog this caller opened and is waiting under, if any. A failed download closes
    // that dialog and nothing else: never whatever page happens to be on top.
    std::function<void()> closeOwnDialog;

    bool isMounted() const { return !owner.isNull(); }
};

struct SettingDetailsOptions {
    // The application settings to use; the provider's own when null.
    AppSettingsProvider* appSettingsOverride = nullptr;
    // On a failed download, close the caller's own dialog.
    bool dismissActiveDialogs = true;
    // On a failed download, show a red message bar.
    bool showUserMessages = true;
};

// Downloads the merchant's POS settings ("/getSettings"), stores them, keeps the last download in
// memory for the online-order dialogs and spreads the maps key and country to the preferences
// and the fast-order permission to the application settings. Without a connection, or after any
// failed download, the copy stored by an earlier download is spread instead.
class SettingProvider : public QObject {
    Q_OBJECT
public:
    // connectivity: the platform's link reports for the direct check (the process-wide source
    // when null).
    SettingProvider(api::ApiClient* api, AppSettingsProvider* appSettings,
                    feedback::UserFeedback* feedback,
                    platform::ConnectivitySource* connectivity = nullptr,
                    QObject* parent = nullptr);

    // The record of the last successful download in this run; none before the first.
    const std::optional<model::PosSettingsModel>& posSettings() const { return m_posSettings; }

    // Brings the cart's currency up to date after a download (OrderProvider's
    // updateCurrencyFromSettings); run only while the caller's screen is still there.
    void setCurrencyUpdater(std::function<QCoro::Task<void>()> updater) {
        m_currencyUpdater = std::move(updater);
    }

    // The maps API key and the maps country, as last set by a download or by the stored copy;
    // both "" when neither got that far. A failure to load the application settings or to read
    // the stored copy after a failed download reaches the caller.
    QCoro::Task<std::pair<QString, QString>> getSettingDetails(SettingsCallContext context,
                                                               SettingDetailsOptions options = {});

    // Starts getSettingDetails with its defaults for a caller that does not wait for it (the
    // home screen's start, the login); its failures end in the log.
    void startSettingDetails(SettingsCallContext context);

    static constexpr const char* kFailedFetchMessage =
        "Something went wrong while fetching the settings. Please check internet connectivity & "
        "try again.";
    static constexpr const char* kUnableToConnectMessage =
        "Unable to connect to the server. Please check your internet connection and try again.";

signals:
    void changed();

private:
    QCoro::Task<void> spread(AppSettingsProvider* appSettings,
                             const model::PosSettingsModel& settings,
                             std::pair<QString, QString>& result);
    QCoro::Task<void> loadFromCache(AppSettingsProvider* appSettings,
                                    std::pair<QString, QString>& result);
    platform::ConnectivitySource* connectivity();

    api::ApiClient* m_api;
    QPointer<AppSettingsProvider> m_appSettings;
    feedback::UserFeedback* m_feedback;
    QPointer<platform::ConnectivitySource> m_connectivity;
    std::optional<model::PosSettingsModel> m_posSettings;
    std::function<QCoro::Task<void>()> m_currencyUpdater;
};
