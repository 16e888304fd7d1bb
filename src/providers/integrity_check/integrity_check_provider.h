#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class AppSettingsProvider;
class CatItemProvider;
class ConnectivityProvider;
class DataSyncProgress;
class OrderProvider;
class SettingProvider;

enum class IntegrityCheckStatus { unknown, running, success, locked };
enum class IntegrityStage { settings, menu, validation };
enum class StageProgressState { pending, running, completed };

// One stage of the check as the gate shows it. Stage and title never change; a new status or
// progress makes a new entry.
struct IntegrityStageTimelineEntry {
    IntegrityStage stage = IntegrityStage::settings;
    QString title;
    StageProgressState status = StageProgressState::pending;
    double progress = 0;

    // A copy with the status and progress given, each kept when not given.
    IntegrityStageTimelineEntry copyWith(std::optional<StageProgressState> newStatus,
                                         std::optional<double> newProgress) const;
    friend bool operator==(const IntegrityStageTimelineEntry&,
                           const IntegrityStageTimelineEntry&) = default;
};

// A failed attempt, with the text the person at the till is shown.
class IntegrityCheckException : public std::runtime_error {
public:
    explicit IntegrityCheckException(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Makes sure the device holds what selling needs (the POS settings, the menu categories and
// their items) before the home screen opens: up to five attempts one second apart, then the
// gate locks until the person asks for a retry. After a success the preference
// "initialDataSynced" keeps the home open without downloading until the next sign-out.
//
// A failed attempt keeps what was stored before: the menu is replaced only once the new
// categories have arrived, and tables, customers and payment options are not touched.
class IntegrityCheckProvider : public QObject {
    Q_OBJECT
public:
    // Waits that long; the event loop's timer unless a test gives its own clock.
    using Waiter = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr int kMaxAttempts = 5;
    static constexpr std::chrono::milliseconds kRetryDelay{1000};
    static constexpr std::chrono::milliseconds kStagePause{200};
    static constexpr std::chrono::milliseconds kValidationPause{500};

    static inline const QString kPreparing = QStringLiteral("Preparing data sync…");
    static inline const QString kDownloadingSettings = QStringLiteral("Downloading POS settings…");
    static inline const QString kRefreshingMenu =
        QStringLiteral("Refreshing menu categories & items…");
    static inline const QString kValidating = QStringLiteral("Validating downloaded data…");
    static inline const QString kAllDownloaded = QStringLiteral("All required data downloaded");
    static inline const QString kOffline =
        QStringLiteral("Device is offline. Connect to the internet to continue.");
    static inline const QString kNoSettings = QStringLiteral("Settings download produced no data.");
    static inline const QString kNoCategories =
        QStringLiteral("No categories available after sync.");
    static inline const QString kNoItems = QStringLiteral("Menu items failed to download.");
    static inline const QString kUnableToDownload = QStringLiteral(
        "Unable to download required data. Please check your connection and try again.");

    IntegrityCheckProvider(ConnectivityProvider& connectivity, SettingProvider& settings,
                           AppSettingsProvider& appSettings, CatItemProvider& catalogue,
                           OrderProvider& order, DataSyncProgress& dataSync,
                           QObject* parent = nullptr);

    IntegrityCheckStatus status() const { return m_status; }
    double progress() const { return m_progress; }
    int attempt() const { return m_attempt; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isInitialized() const { return m_isInitialized; }
    const QString& statusMessage() const { return m_statusMessage; }
    const QList<IntegrityStageTimelineEntry>& stageTimeline() const { return m_timeline; }

    // Runs the check unless one runs, or unless it succeeded and force is false. The running
    // state is taken before anything is awaited, so a second call meanwhile returns at once.
    QCoro::Task<void> ensureIntegrity(bool force = false);
    // Reads the stored flag once (until a reset) and downloads nothing: true when the device
    // already holds what selling needs, so that the home may open without the gate.
    bool hasStoredData();
    // Back to the state before the first check; the next check reads the stored flag again. A
    // check still running stops at its next step.
    void reset();
    // Clears the stored flag and runs the check again from the first attempt.
    QCoro::Task<void> retry();

    void setWaiter(Waiter waiter) { m_wait = std::move(waiter); }

    static QList<IntegrityStageTimelineEntry> initialTimeline();

signals:
    void changed();

private:
    void ensureInitialization();
    // True when the attempt succeeded; throws nothing.
    QCoro::Task<bool> performSyncAttempt(quint64 run);
    void validateLocalSnapshots(const QString& orderCategory) const;
    void updateProgress(int completedStages);
    void updateStage(IntegrityStage stage, std::optional<StageProgressState> status,
                     std::optional<double> progress);
    QCoro::Task<void> pauseForUi(std::chrono::milliseconds duration = kStagePause);
    void setAllStages(StageProgressState status, double progress);
    // Whether the run that started as `run` may go on: the object lives and no reset came.
    bool stillRunning(quint64 run) const { return run == m_run; }

    ConnectivityProvider& m_connectivity;
    SettingProvider& m_settings;
    AppSettingsProvider& m_appSettings;
    CatItemProvider& m_catalogue;
    OrderProvider& m_order;
    DataSyncProgress& m_dataSync;
    Waiter m_wait;

    IntegrityCheckStatus m_status = IntegrityCheckStatus::unknown;
    double m_progress = 0;
    int m_attempt = 0;
    std::optional<QString> m_errorMessage;
    bool m_isInitialized = false;
    QString m_statusMessage = kPreparing;
    QList<IntegrityStageTimelineEntry> m_timeline = initialTimeline();
    // Counts resets: a run started before one stops at its next step.
    quint64 m_run = 0;
};
