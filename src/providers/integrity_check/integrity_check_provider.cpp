/*
 * Downloads and verifies the data the till needs as a series of attempts, each going through
 * settings, menu and validation in that order. ensureIntegrity owns the loop and the final state,
 * while performSyncAttempt does the work and turns a failure into m_errorMessage and false. Both
 * remember the run number they started with and compare it after their waits, because reset and
 * retry raise it to make an older run stop without touching the newer state. Listeners follow
 * status, progress and timeline through changed().
 */
#include "providers/integrity_check/integrity_check_provider.h"

#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/data_sync/data_sync_progress.h"
#include "providers/order/order_provider.h"
#include "providers/setting/setting_provider.h"
#include "utils/enums.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcIntegrity, "pos.integrity")

QCoro::Task<void> timerWait(std::chrono::milliseconds duration) {
    // Suspends on the event loop's timer and does not block the thread, so the window stays
    // responsive during a retry delay.
    co_await QCoro::sleepFor(duration);
}

// Removes a connection on every way out of the menu stage.
class ScopedConnection {
public:
    explicit ScopedConnection(QMetaObject::Connection connection)
        : m_connection(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    // A copy would disconnect the same connection when it is destroyed, ending the progress
    // updates too early.
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};
} // namespace

IntegrityStageTimelineEntry
IntegrityStageTimelineEntry::copyWith(std::optional<StageProgressState> newStatus,
                                      std::optional<double> newProgress) const {
    IntegrityStageTimelineEntry copy = *this;
    if (newStatus)
        copy.status = *newStatus;
    if (newProgress)
        copy.progress = *newProgress;
    return copy;
}

QList<IntegrityStageTimelineEntry> IntegrityCheckProvider::initialTimeline() {
    return {
        {IntegrityStage::settings, QStringLiteral("Download POS settings"),
         StageProgressState::pending, 0},
        {IntegrityStage::menu, QStringLiteral("Refresh menu categories & items"),
         StageProgressState::pending, 0},
        {IntegrityStage::validation, QStringLiteral("Validate downloaded snapshots"),
         StageProgressState::pending, 0},
    };
}

IntegrityCheckProvider::IntegrityCheckProvider(ConnectivityProvider& connectivity,
                                               SettingProvider& settings,
                                               AppSettingsProvider& appSettings,
                                               CatItemProvider& catalogue, OrderProvider& order,
                                               DataSyncProgress& dataSync, QObject* parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_settings(settings)
    , m_appSettings(appSettings)
    , m_catalogue(catalogue)
    , m_order(order)
    , m_dataSync(dataSync)
    , m_wait(&timerWait) {}

void IntegrityCheckProvider::ensureInitialization() {
    // Holds until reset clears it. retry leaves it set, so a forced run normally does not read the
    // preference again.
    if (m_isInitialized)
        return;
    bool synced = false;
    try {
        synced = SharedPrefHelper::getInitialDataSynced();
    } catch (const std::exception& error) {
        // An unreadable preference counts as never synced: the check downloads again.
        qCWarning(lcIntegrity) << "initialDataSynced could not be read:" << error.what();
    }
    if (synced) {
        m_status = IntegrityCheckStatus::success;
        m_progress = 1;
        m_statusMessage = kAllDownloaded;
        setAllStages(StageProgressState::completed, 1);
    }
    m_isInitialized = true;
    // Sent even when nothing was synced, since isInitialized has changed too.
    emit changed();
}

bool IntegrityCheckProvider::hasStoredData() {
    ensureInitialization();
    return m_status == IntegrityCheckStatus::success;
}

QCoro::Task<void> IntegrityCheckProvider::ensureIntegrity(bool force) {
    ensureInitialization();
    // A locked status is not stopped here, so a plain call in that state starts a new series of
    // attempts.
    if (m_status == IntegrityCheckStatus::running ||
        (m_status == IntegrityCheckStatus::success && !force))
        co_return;

    // The object can be destroyed during an await. The pointer is therefore tested before
    // stillRunning, which reads a member and would otherwise touch freed memory.
    const QPointer<IntegrityCheckProvider> self(this);
    const quint64 run = ++m_run;
    m_status = IntegrityCheckStatus::running;
    m_progress = 0;
    m_errorMessage.reset();
    m_statusMessage = kPreparing;
    setAllStages(StageProgressState::pending, 0);
    emit changed();

    bool succeeded = false;
    for (int n = 1; n <= kMaxAttempts; ++n) {
        m_attempt = n;
        emit changed();
        succeeded = co_await performSyncAttempt(run);
        if (!self || !stillRunning(run))
            co_return;
        if (succeeded)
            break;
        // Also after the last failure, before the gate locks.
        const Waiter wait = m_wait;
        // The waiter is called through a local copy, which stays valid if the object dies or
        // setWaiter replaces the member during the wait. Five failures mean five waits of 1000 ms,
        // so about 5 seconds of delay before the status becomes locked.
        co_await wait(kRetryDelay);
        if (!self || !stillRunning(run))
            co_return;
    }

    if (succeeded) {
        m_status = IntegrityCheckStatus::success;
        m_statusMessage = kAllDownloaded;
        // updateProgress stops at 0.99, so the run reaches a full 1 only once its attempt has
        // returned success.
        m_progress = 1;
        try {
            SharedPrefHelper::setInitialDataSynced(true);
        } catch (const std::exception& error) {
            // The data is there; only the next start downloads it again.
            qCWarning(lcIntegrity) << "initialDataSynced could not be stored:" << error.what();
        }
    } else {
        m_status = IntegrityCheckStatus::locked;
        // The text left by the last failed attempt is kept. The general one steps in when an
        // exception carried an empty message.
        if (!m_errorMessage || m_errorMessage->isEmpty())
            m_errorMessage = kUnableToDownload;
    }
    emit changed();
}

void IntegrityCheckProvider::reset() {
    // A check that is waiting finds another number when it resumes and returns before it can
    // overwrite the values set below.
    ++m_run;
    m_status = IntegrityCheckStatus::unknown;
    m_progress = 0;
    m_attempt = 0;
    m_errorMessage.reset();
    // The stored preference is not changed here. If it still says synced, the next initialization
    // goes straight back to success without a download.
    m_isInitialized = false;
    m_statusMessage = kPreparing;
    setAllStages(StageProgressState::pending, 0);
    emit changed();
}

QCoro::Task<void> IntegrityCheckProvider::retry() {
    try {
        // Cleared before the download so that a restart in the middle of the retry does not take
        // the old data as complete.
        SharedPrefHelper::setInitialDataSynced(false);
    } catch (const std::exception& error) {
        qCWarning(lcIntegrity) << "initialDataSynced could not be cleared:" << error.what();
    }
    // A run still going (there is none while the gate is locked) must not finish over this one.
    ++m_run;
    // Needed even with force, because ensureIntegrity returns at once while the status is running.
    m_status = IntegrityCheckStatus::unknown;
    m_progress = 0;
    m_attempt = 0;
    m_errorMessage.reset();
    m_statusMessage = kPreparing;
    emit changed();
    // Forcing also covers a preference that could not be cleared: if initialization reads it as
    // synced, the run still goes ahead.
    co_await ensureIntegrity(true);
}

QCoro::Task<bool> IntegrityCheckProvider::performSyncAttempt(quint64 run) {
    const QPointer<IntegrityCheckProvider> self(this);
    const auto gone = [&self, this, run] { return !self || !stillRunning(run); };
    try {
        // Being offline counts as a failed attempt: the exception is caught below, and the loop
        // waits and tries again.
        if (!m_connectivity.isConnected())
            throw IntegrityCheckException(kOffline);

        m_statusMessage = kDownloadingSettings;
        // The signal sent by updateStage also announces the status message set just before it, so
        // the two belong in this order.
        updateStage(IntegrityStage::settings, StageProgressState::running, std::nullopt);
        {
            SettingsCallContext context;
            context.owner = this;
            SettingDetailsOptions options;
            options.appSettingsOverride = &m_appSettings;
            options.showUserMessages = false;
            options.dismissActiveDialogs = false;
            // A return without an exception is all this stage asks for. Whether settings were
            // really stored is decided later by validateLocalSnapshots.
            co_await m_settings.getSettingDetails(context, options);
        }
        if (gone())
            co_return false;
        updateProgress(1);
        updateStage(IntegrityStage::settings, StageProgressState::completed, 1.0);
        co_await pauseForUi();
        if (gone())
            co_return false;

        m_statusMessage = kRefreshingMenu;
        updateStage(IntegrityStage::menu, StageProgressState::running, 0.0);
        CatItemProvider::CategoriesLoad received;
        {
            // The connection lasts only for this block. Left in place, later progress signals
            // would go on rewriting the menu entry after it was completed.
            const ScopedConnection follow(
                connect(&m_dataSync, &DataSyncProgress::changed, this, [this] {
                    const double raw = m_dataSync.progress();
                    // The value -1 means no progress is shown, so it is skipped and the entry
                    // keeps its last value. A raw 0.4 sets the entry to 0.4, and a value above 1
                    // is held at 1.
                    if (raw >= 0)
                        updateStage(IntegrityStage::menu, std::nullopt, std::clamp(raw, 0.0, 1.0));
                }));
            const QString orderType = lowerCaseName(m_order.orderCategory());
            received = co_await m_catalogue.replaceCatalogue(orderType);
        }
        if (gone())
            co_return false;
        // Nothing arrived, or not all of it: the menu stored before stays, and this attempt has
        // not refreshed it.
        if (received.categories.isEmpty())
            throw IntegrityCheckException(kNoCategories);
        if (!received.menuReplaced)
            throw IntegrityCheckException(kNoItems);
        updateProgress(2);
        updateStage(IntegrityStage::menu, StageProgressState::completed, 1.0);
        co_await pauseForUi();
        if (gone())
            co_return false;

        m_statusMessage = kValidating;
        updateStage(IntegrityStage::validation, StageProgressState::running, 0.0);
        // The order category in force now, which the home opens with.
        validateLocalSnapshots(lowerCaseName(m_order.orderCategory()));
        updateProgress(3);
        updateStage(IntegrityStage::validation, StageProgressState::completed, 1.0);
        co_await pauseForUi(kValidationPause);
        if (gone())
            co_return false;
        co_return true;
    } catch (const IntegrityCheckException& failure) {
        // A stale run must not leave its message in the state of a newer one. This handler comes
        // before the general one because IntegrityCheckException is a std::exception too and would
        // be logged there as an unexpected error.
        if (gone())
            co_return false;
        m_errorMessage = failure.message();
    } catch (const std::exception& error) {
        if (gone())
            co_return false;
        qCWarning(lcIntegrity).noquote()
            << QStringLiteral("Integrity check failed: ") + QString::fromUtf8(error.what());
        m_errorMessage = QString::fromUtf8(error.what());
    }
    emit changed();
    co_return false;
}

void IntegrityCheckProvider::validateLocalSnapshots(const QString& orderCategory) const {
    // Checks what the local database holds, not what the download returned, so data that arrived
    // but was not stored fails the attempt. The first missing part decides the message: settings,
    // then categories, then items.
    if (!LocalDatabase::getPosSettings()) {
        qCWarning(lcIntegrity) << "Settings download failed.";
        throw IntegrityCheckException(kNoSettings);
    }
    if (LocalDatabase::getCategoriesFromHive(orderCategory).isEmpty()) {
        qCWarning(lcIntegrity) << "Categories failed to download.";
        throw IntegrityCheckException(kNoCategories);
    }
    if (LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive(orderCategory) <= 0) {
        qCWarning(lcIntegrity) << "Menu items failed to download.";
        throw IntegrityCheckException(kNoItems);
    }
}

void IntegrityCheckProvider::updateProgress(int completedStages) {
    // One stage gives about 0.33 and two about 0.67. Three would give 1 but are cut to 0.99, which
    // leaves the last step to ensureIntegrity.
    m_progress = std::clamp(completedStages / 3.0, 0.0, 0.99);
    emit changed();
}

void IntegrityCheckProvider::updateStage(IntegrityStage stage,
                                         std::optional<StageProgressState> status,
                                         std::optional<double> progress) {
    for (IntegrityStageTimelineEntry& entry : m_timeline) {
        if (entry.stage != stage)
            continue;
        // Each stage occurs once in the timeline, so the first match ends the search. An empty
        // status or progress keeps the entry's present value.
        entry = entry.copyWith(status, progress);
        emit changed();
        return;
    }
}

QCoro::Task<void> IntegrityCheckProvider::pauseForUi(std::chrono::milliseconds duration) {
    // Copied for the same reason as in ensureIntegrity: the callable has to outlive this object if
    // it is destroyed during the pause.
    const Waiter wait = m_wait;
    co_await wait(duration);
}

// Sends no signal itself. Its callers emit changed() once their other fields are set, so listeners
// do not see a half-updated state.
void IntegrityCheckProvider::setAllStages(StageProgressState status, double progress) {
    for (IntegrityStageTimelineEntry& entry : m_timeline)
        entry = entry.copyWith(status, progress);
}

#include "moc_integrity_check_provider.cpp"
