#include "app/startup.h"

#include "ui/common_image.h"

#include "app/background_work.h"
#include "app/my_app.h"
#include "app/window_role.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "database/migrations/migrations.h"
#include "platform/connectivity_source.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_display/customer_display_manager.h"
#include "utils/version_helper.h"
#include "view/customer_display/customer_display_screen.h"

#include <QApplication>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <exception>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "pos.startup")

// A start-up that cannot build its window ends the program rather than leave it running unseen.
QCoro::Task<void> startOrQuit(MainProcess& process) {
    try {
        co_await process.start();
        if (const std::optional<int> code = process.refusedWith())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [code] { QCoreApplication::exit(*code); },
                Qt::QueuedConnection);
    } catch (const std::exception& e) {
        qCCritical(lcStartup).noquote()
            << "the main window could not be started: " << QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

// A load that fails is logged: Home then offers the merchant-key or login page instead of waiting
// for ever.
QCoro::Task<void> loadSettings(AppSettingsProvider* settings) {
    try {
        co_await settings->load();
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote()
            << "the application settings could not be loaded; starting without them: "
            << QString::fromUtf8(e.what());
    }
}
} // namespace

QSslConfiguration backEndSslConfiguration(const QList<QSslCertificate>& extraCaCertificates) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!extraCaCertificates.isEmpty())
        ssl.addCaCertificates(extraCaCertificates);
    return ssl;
}

std::unique_ptr<QWidget> createCustomerDisplayWindow(const QString& dataFile) {
    auto window = std::make_unique<view::CustomerDisplayScreen>(dataFile);
    window->setWindowTitle(QString());
    window->resize(1024, 768);
    return window;
}

void showCustomerDisplayWindow(QWidget& window) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            continue;
        // The customer faces the other screen: the display takes all of it.
        window.setGeometry(screen->geometry());
        window.showFullScreen();
        return;
    }
    window.show();
}

void openCustomerDisplayAtStart(CustomerDisplayManager& display) {
    try {
        if (KioskModeStore::isKioskMode() || !CustomerDisplayManager::getAutoOpen())
            return;
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote()
            << "the customer display choice could not be read: " << QString::fromUtf8(e.what());
        return;
    }
    display.openOrShow();
}

MainProcess::MainProcess(StartupOptions options, QStringList arguments,
                         platform::ConnectivitySource* links)
    : m_options(std::move(options))
    , m_arguments(std::move(arguments))
    , m_links(links) {}

MainProcess::~MainProcess() {
    // The root reads the settings object to its end.
    m_root.reset();
    m_appSettings.reset();
}

void MainProcess::loadCaFiles() {
    for (const QString& file : std::as_const(m_options.extraCaFiles)) {
        const QList<QSslCertificate> read = QSslCertificate::fromPath(file);
        if (read.isEmpty()) {
            m_unusableCaFile = file;
            return;
        }
        m_caFromFiles += read;
    }
}

QCoro::Task<void> MainProcess::start() {
    // Every first screen measures text, and the first text measured reads the system's font
    // list: it is read on another thread while this one reads the settings and the credentials.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_fontDatabaseLoad.start(&loadFontDatabase);
    if (!m_options.extraCaFiles.isEmpty())
        m_caFilesLoad.start([this] { loadCaFiles(); });
    // Files written by earlier versions are upgraded when the database first opens.
    db::installMigrations();
    // The database object: nothing is opened until the first statement.
    LocalDatabase::database();

    qCInfo(lcStartup).noquote() << "args: " + m_arguments.join(QLatin1Char(' '));

    // The settings hold the credentials, read from another process over the session bus: they
    // are asked for first, and what start-up reads besides them is read while the answers are on
    // their way. The credential jobs start from the event loop, so it runs once before that.
    m_appSettings = std::make_unique<AppSettingsProvider>();
    QCoro::Task<void> settingsLoaded = loadSettings(m_appSettings.get());
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    QString baseAddress;
    try {
        baseAddress = LocalDatabase::getBaseUrl();
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote()
            << "the base address could not be read: " << QString::fromUtf8(e.what());
    }

    VersionHelper::initialize();

    bool isSignedIn = false;
    try {
        isSignedIn = SharedPrefHelper::getIsSignedIn().value_or(false);
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote()
            << "the sign-in flag could not be read: " << QString::fromUtf8(e.what());
    }

    platform::ConnectivitySource* links =
        m_links ? m_links : platform::ConnectivitySource::instance();
    const QList<platform::LinkKind> current = links->currentLinks();
    const bool hasInitialConnection = ConnectivityProvider::hasConnection(current);
    qCInfo(lcStartup).noquote() << "Initial connectivity check in main: " +
                                       platform::linkKindsText(current) +
                                       ", hasInitialConnection: " +
                                       (hasInitialConnection ? "true" : "false");

    co_await settingsLoaded;

    m_caFilesLoad.wait();
    if (!m_unusableCaFile.isEmpty()) {
        if (m_options.unusableCaFile) {
            m_refusedWith = m_options.unusableCaFile(m_unusableCaFile);
        } else {
            qCCritical(lcStartup).noquote()
                << "no certificate authority could be read from " + m_unusableCaFile;
            m_refusedWith = 1;
        }
        co_return;
    }
    QList<QSslCertificate> authorities = m_options.extraCaCertificates;
    authorities += m_caFromFiles;
    const QSslConfiguration ssl = backEndSslConfiguration(authorities);

    RootValues values;
    values.appSettings = m_appSettings.get();
    values.isSignedIn = isSignedIn;
    values.merchantKey = m_appSettings->merchantKey();
    values.hasInitialConnection = hasInitialConnection;
    values.baseAddress = baseAddress;
    values.ssl = ssl;
    values.extraCaCertificates = authorities;
    ui::CommonImage::setSslConfiguration(values.ssl);
    values.connectivitySource = links;
    values.printTransportFactory = m_options.printTransportFactory;
    values.customerDisplay = m_options.customerDisplay;
    values.addressLookupHost = m_options.addressLookupHost;
    values.kioskTimers = m_options.kioskTimers;
    m_root = std::make_unique<MyApp>(std::move(values));
    m_root->show();

    // The kiosk's customers see their own screens: the display opens at start only outside it.
    openCustomerDisplayAtStart(m_root->customerDisplay());
}

void setApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Mirtavo POS"));
    QCoreApplication::setOrganizationName(QStringLiteral("Mirtavo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(POS_APP_VERSION));
}

int runApplication(int& argc, char** argv, const StartupOptions& options) {
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<QApplication>(argc, argv);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCCritical(lcStartup) << "the program's windows need a QApplication";
        return 1;
    }
    setApplicationIdentity();
    const QStringList arguments = QCoreApplication::arguments();

    if (windowRoleOf(windowArgumentOf(arguments)) == WindowRole::CustomerDisplay) {
        qCInfo(lcStartup) << "starting as the customer display window";
        const std::unique_ptr<QWidget> display = createCustomerDisplayWindow();
        showCustomerDisplayWindow(*display);
        return QApplication::exec();
    }

    MainProcess process(options, arguments);
    // Runs on inside the event loop; the window appears when it completes.
    auto starting = startOrQuit(process);
    return QApplication::exec();
}

} // namespace app
