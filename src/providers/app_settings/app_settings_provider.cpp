/*
 * Keeps the application settings in memory, reads them from the store and writes changes back to
 * it. A load runs as one detached coroutine with a shared completion, on which the caller that
 * started it and those that joined it wait. Loads can overlap when a refresh is forced, so each
 * takes a rising ticket and an older one never overwrites what a newer one applied. Setters save
 * first, then change the field and announce it; write counters keep a load from replacing user
 * details or a key set while it was reading.
 */
#include "providers/app_settings/app_settings_provider.h"

#include "utils/text_helpers.h"

#include <QLoggingCategory>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcAppSettings, "pos.app_settings")

} // namespace

// The completion of one load, awaited by every caller that started or joined it.
struct AppSettingsProvider::Completion {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // Marks the result before resuming anyone, so a coroutine that awaits from now on passes
    // straight through await_ready. The waiters are moved to a local list first, and each is
    // resumed once, inside this call.
    void finish(std::exception_ptr failure) {
        done = true;
        error = std::move(failure);
        const auto resuming = std::move(waiters);
        waiters.clear();
        for (const auto handle : resuming)
            handle.resume();
    }

    // Holds a plain pointer: the awaiting coroutine keeps the completion alive, and a temporary
    // with a destructor inside a co_await expression is not safe with every compiler.
    struct Awaiter {
        Completion* completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> handle) {
            completion->waiters.push_back(handle);
        }
        // Each waiter gets the same stored exception rethrown, so a failed load fails for all who
        // joined it.
        void await_resume() const {
            if (completion->error)
                std::rethrow_exception(completion->error);
        }
    };
};

AppSettingsProvider::AppSettingsProvider(AppSettingsStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store) {}

AppSettingsProvider::~AppSettingsProvider() = default;

// Returns at once when the settings are loaded and no refresh is forced. Otherwise it joins the
// load in flight or starts one, and throws what that load threw. A forced call never joins: it
// starts its own load and takes over the slot, while callers of the earlier load stay with their
// own completion.
QCoro::Task<void> AppSettingsProvider::load(bool forceRefresh) {
    if (m_isLoaded && !forceRefresh)
        co_return;
    std::shared_ptr<Completion> completion;
    if (m_loadInFlight && !forceRefresh) {
        completion = m_loadInFlight;
    } else {
        completion = std::make_shared<Completion>();
        m_loadInFlight = completion;
        // Runs on by itself; every caller waits on the completion instead.
        runLoad(completion);
    }
    // If the load already finished without suspending, `done` is set and this does not suspend.
    // The local shared pointer keeps the completion alive for the awaiter's plain pointer.
    Completion::Awaiter awaiter{completion.get()};
    co_await awaiter;
}

// Wraps performLoad so that the completion is finished on every path: success, failure, or the
// provider being destroyed meanwhile. It catches the load's exception because no one awaits this
// task; the error reaches callers through the completion.
QCoro::Task<void> AppSettingsProvider::runLoad(std::shared_ptr<Completion> completion) {
    QPointer<AppSettingsProvider> self(this);
    const quint64 ticket = ++m_loadsStarted;
    std::exception_ptr failure;
    try {
        co_await performLoad(ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    // No member may be touched past this point once the provider is gone, but the waiters must
    // still be resumed or they would hang.
    if (!self) {
        completion->finish(std::make_exception_ptr(
            std::runtime_error("The application settings were closed before they loaded.")));
        co_return;
    }
    if (failure) {
        qCWarning(lcAppSettings).noquote()
            << "AppSettingsProvider load error: " + describeException(failure);
        // A later load that already succeeded still stands.
        if (m_appliedLoad < ticket)
            m_lastLoadFailed = true;
    }
    // A forced load that started after this one keeps its own slot.
    if (m_loadInFlight == completion)
        m_loadInFlight.reset();
    // Comes last, after the flags and the slot are settled: a resumed caller runs inside this call
    // and may start another load or delete the provider.
    completion->finish(failure);
}

QCoro::Task<void> AppSettingsProvider::performLoad(quint64 ticket) {
    QPointer<AppSettingsProvider> self(this);
    AppSettingsStore& store = m_store;
    // Snapshots of the write counters; a difference after the reads means a setter stored a newer
    // value in between.
    const quint64 userWrites = m_userWrites;
    const quint64 keyWrites = m_keyWrites;
    try {
        // The two credential reads may wait on the operating system: both are asked at once, and
        // both are waited for even when one fails, as each runs on the store. The switches are
        // read after them, with no wait before they are applied, so a switch set meanwhile is
        // never undone.
        QCoro::Task<model::UserDetailsModel> userRead = store.getUserDetails();
        QCoro::Task<QString> keyRead = store.getMerchantKey();
        std::exception_ptr readFailure;
        model::UserDetailsModel user;
        QString merchantKey;
        try {
            user = co_await userRead;
        } catch (...) {
            readFailure = std::current_exception();
        }
        try {
            merchantKey = co_await keyRead;
        } catch (...) {
            if (!readFailure)
                readFailure = std::current_exception();
        }
        if (readFailure)
            std::rethrow_exception(readFailure);
        // The provider may have been destroyed during the reads; runLoad makes the same check and
        // reports it to the waiters.
        if (!self)
            co_return;
        const bool retailMode = store.getIsRetailMode();
        const bool maxHomeMode = store.getIsMaxHomeMode();
        const bool onMaxHomePage = store.getIsOnMaxHomePage();
        const auto posSettings = store.getPosSettings();
        const bool offlineMode = store.getIsOfflineMode();

        // If load 2 applied its values first, m_appliedLoad is 2 and load 1 stops here. It still
        // ends without an error, so its callers go on with the newer values.
        if (ticket < m_appliedLoad) {
            qCInfo(lcAppSettings) << "a newer settings load has been applied; this one is dropped";
            co_return;
        }
        m_appliedLoad = ticket;
        m_isRetailMode = retailMode;
        m_isMaxHomeMode = maxHomeMode;
        m_isOnMaxHomePage = onMaxHomePage;
        m_isFastOrderAllowed = posSettings && posSettings->isFastOrder;
        // User details and key are checked separately, so a key set during the reads does not hold
        // back the freshly read user.
        if (m_userWrites == userWrites)
            m_userDetails = std::move(user);
        if (m_keyWrites == keyWrites)
            m_merchantKey = std::move(merchantKey);
        m_isOfflineMode = offlineMode;

        // A waiter never stays in offline mode after a load: the flag is cleared in memory and in
        // the store, before changed() is emitted.
        if (m_userDetails.isWaiter() && m_isOfflineMode) {
            m_isOfflineMode = false;
            store.saveIsOfflineMode(false);
        }
        m_lastLoadFailed = false;
        m_isLoaded = true;
        emit changed();
    } catch (const std::exception& e) {
        qCWarning(lcAppSettings).noquote()
            << "AppSettingsProvider load exception: " + QString::fromUtf8(e.what());
        throw;
    }
}

void AppSettingsProvider::markLoaded() {
    m_isLoaded = true;
    emit changed();
}

// Shared path of the boolean setters. Saving precedes the assignment, so if the save throws, the
// field keeps its value and nothing is announced.
void AppSettingsProvider::setSwitch(bool& field, bool value, void (AppSettingsStore::*save)(bool)) {
    // Before anything is loaded the field holds only its initial value, so even an equal value is
    // saved and announced.
    if (m_isLoaded && field == value)
        return;
    if (save)
        (m_store.*save)(value);
    field = value;
    markLoaded();
}

void AppSettingsProvider::setIsRetailMode(bool value) {
    setSwitch(m_isRetailMode, value, &AppSettingsStore::saveIsRetailMode);
}
void AppSettingsProvider::setIsMaxHomeMode(bool value) {
    setSwitch(m_isMaxHomeMode, value, &AppSettingsStore::saveIsMaxHomeMode);
}
void AppSettingsProvider::setIsOnMaxHomePage(bool value) {
    setSwitch(m_isOnMaxHomePage, value, &AppSettingsStore::saveIsOnMaxHomePage);
}
void AppSettingsProvider::setIsOfflineMode(bool value) {
    setSwitch(m_isOfflineMode, value, &AppSettingsStore::saveIsOfflineMode);
}
void AppSettingsProvider::setIsFastOrderAllowed(bool value) {
    // Without a save function the value lives in memory only, and the next applied load takes it
    // from the POS settings again.
    setSwitch(m_isFastOrderAllowed, value, nullptr);
}

QCoro::Task<void> AppSettingsProvider::setUserDetails(model::UserDetailsModel user) {
    QPointer<AppSettingsProvider> self(this);
    co_await m_store.saveUserDetails(user);
    if (!self)
        co_return;
    // Counted only after the save has finished, together with the field: a load that took its
    // snapshot earlier will then leave these details alone.
    ++m_userWrites;
    m_userDetails = std::move(user);
    markLoaded();
}

QCoro::Task<void> AppSettingsProvider::setMerchantKey(QString key) {
    QPointer<AppSettingsProvider> self(this);
    co_await m_store.saveMerchantKey(key);
    if (!self)
        co_return;
    ++m_keyWrites;
    m_merchantKey = std::move(key);
    markLoaded();
}

#include "moc_app_settings_provider.cpp"
