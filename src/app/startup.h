#pragma once

#include "app/app_main.h"
#include "app/background_work.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QStringList>

#include <memory>
#include <optional>

class AppSettingsProvider;
class CustomerDisplayManager;
class QWidget;

namespace platform {
class ConnectivitySource;
} // namespace platform

namespace app {

class MyApp;

// The system's trust settings with the extra authorities added.
QSslConfiguration backEndSslConfiguration(const QList<QSslCertificate>& extraCaCertificates);

// The window of a customer display process over the hand-off file (the documents folder's when
// empty). It opens no database, settings or network.
std::unique_ptr<QWidget> createCustomerDisplayWindow(const QString& dataFile = {});
// Shows the display window: filling the first screen that is not the primary one when there is
// one, else at its own size.
void showCustomerDisplayWindow(QWidget& window);
// The start's opening of the customer display: outside kiosk mode, when the auto-open choice is
// on.
void openCustomerDisplayAtStart(CustomerDisplayManager& display);

// The main window's process: start-up prepares, in order, what the first screen needs and then
// builds and shows the root. It owns what it made for the rest of the run.
class MainProcess {
public:
    // links: the platform's link reports (the process-wide source when null).
    MainProcess(StartupOptions options, QStringList arguments,
                platform::ConnectivitySource* links = nullptr);
    ~MainProcess();
    MainProcess(const MainProcess&) = delete;
    MainProcess& operator=(const MainProcess&) = delete;

    // Completes once the root is shown. A step that fails is logged and start-up goes on with
    // what that step would otherwise give when nothing is stored, so a window always opens.
    QCoro::Task<void> start();

    MyApp* root() const { return m_root.get(); }
    // The exit code when start-up ended without a window (an authority file it could not use).
    std::optional<int> refusedWith() const { return m_refusedWith; }
    AppSettingsProvider* appSettings() const { return m_appSettings.get(); }

private:
    // Reads the authority files named in the options (on the thread of m_caFilesLoad).
    void loadCaFiles();

    // First, so that it goes last: the root and the settings go before the wait for it.
    BackgroundWork m_fontDatabaseLoad;
    StartupOptions m_options;
    QStringList m_arguments;
    platform::ConnectivitySource* m_links;
    std::unique_ptr<AppSettingsProvider> m_appSettings;
    std::unique_ptr<MyApp> m_root;
    std::optional<int> m_refusedWith;
    // Written by m_caFilesLoad's thread, read once it has been waited for.
    QList<QSslCertificate> m_caFromFiles;
    QString m_unusableCaFile;
    // After what it writes, so that it is waited for before they go.
    BackgroundWork m_caFilesLoad;
};

} // namespace app
