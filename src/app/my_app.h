#pragma once

#include "app/state_objects.h"
#include "printing/print_transport.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

class AppSettingsProvider;
class AutoPrint;
class CatItemProvider;
class CustomerDisplayManager;
class KioskCredentialVerifier;
class QWidget;

namespace api {
class ApiClient;
}
namespace feedback {
class UserFeedback;
}
namespace platform {
class ConnectivitySource;
} // namespace platform
namespace ui {
class QtTimerService;
class QtUserFeedback;
}

namespace app {

class Home;
class Navigator;

// What start-up hands to the root.
struct RootValues {
    // Created and loaded by start-up, which keeps owning it. Required.
    AppSettingsProvider* appSettings = nullptr;
    // The "isSignedIn" preference as read at start; false when it was never set.
    bool isSignedIn = false;
    // The merchant key that the settings held after their load; "" when none is stored.
    QString merchantKey;
    // The result of the one connectivity check at start.
    bool hasInitialConnection = false;
    // The back end's host (and port) as stored; "" when none is stored yet.
    QString baseAddress;
    // The trust settings of every back-end request; they can add authorities, never switch
    // verification off.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The authorities added to ssl beyond the system's (tests, the demo); none in production.
    QList<QSslCertificate> extraCaCertificates;
    // The platform's link reports; the process-wide one when null.
    platform::ConnectivitySource* connectivitySource = nullptr;
    // How print jobs reach printers; the real transports when empty.
    printing::PrintTransportFactory printTransportFactory;
    // Opens the customer display and receives the cart; the process-wide one when null.
    CustomerDisplayManager* customerDisplay = nullptr;
    // The place-autocomplete service's host; "" sends no address lookups.
    QString addressLookupHost;
    // The kiosk shell's idle timers; the event loop's when empty.
    KioskTimerFactory kioskTimers;
    // The monotonic time the staff gate's pauses are measured in; a steady clock when empty.
    std::function<std::chrono::milliseconds()> kioskClock;
};

// The root of the main window. It owns the long-lived state objects (each made the first time it
// is asked for), the back-end client, the feedback shown over the window, and the window itself
// with its one navigator, whose first page is Home.
class MyApp : public QObject {
    Q_OBJECT
public:
    explicit MyApp(RootValues values, QObject* parent = nullptr);
    ~MyApp() override;

    AppSettingsProvider& appSettings() const { return *m_values.appSettings; }
    bool isSignedIn() const { return m_values.isSignedIn; }
    const QString& merchantKey() const { return m_values.merchantKey; }
    bool hasInitialConnection() const { return m_values.hasInitialConnection; }

    // The state object of that type, made on the first call.
    template <class T> T& get() { return m_stateObjects.get<T>(); }
    const StateObjects& stateObjects() const { return m_stateObjects; }

    // The process's one back-end client; its base address is the process-wide base address.
    api::ApiClient& apiClient() const { return *m_api; }
    // The address lookup's client, or null when lookups are switched off.
    api::ApiClient* addressLookupClient() const {
        return m_values.addressLookupHost.isEmpty() ? nullptr : m_lookupApi.get();
    }
    feedback::UserFeedback& feedback() const;
    ui::QtUserFeedback& qtFeedback() const { return *m_feedback; }
    const QList<QSslCertificate>& extraCaCertificates() const {
        return m_values.extraCaCertificates;
    }

    CustomerDisplayManager& customerDisplay() const;
    // The one check of staff credentials for every kiosk gate of the window.
    KioskCredentialVerifier& kioskVerifier() const { return *m_kioskVerifier; }
    const KioskTimerFactory& kioskTimers() const { return m_values.kioskTimers; }

    QWidget* window() const { return m_window.get(); }
    Navigator& navigator() const { return *m_navigator; }
    Home* home() const { return m_home; }

    void show();

    // Prints online orders as they arrive or are accepted; made on first use, after the state
    // objects it reads, and gone before them.
    AutoPrint& autoPrint();

    static constexpr const char* kWindowTitle = "Mirtavo POS";

private:
    void registerStateObjects();
    void wireRefreshStages(CatItemProvider& catalogue);
    void buildFrame();
    // Reads the stored offline-mode switch at each call, for the objects that must not cache it.
    std::function<bool()> offlineModeReader() const;

    RootValues m_values;
    std::unique_ptr<api::ApiClient> m_api;
    // The address lookup's client: another host, paths taken whole.
    std::unique_ptr<api::ApiClient> m_lookupApi;
    std::unique_ptr<KioskCredentialVerifier> m_kioskVerifier;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ui::QtUserFeedback> m_feedback;
    // The online-order poller's one-shot timers.
    std::unique_ptr<ui::QtTimerService> m_pollTimers;
    StateObjects m_stateObjects;
    std::unique_ptr<AutoPrint> m_autoPrint;
    Navigator* m_navigator = nullptr;
    Home* m_home = nullptr;
};

} // namespace app
