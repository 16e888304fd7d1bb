/*
 * Keeps the list of online orders current and turns changes in it into sounds, prints and one
 * delayed reminder. A poll tick fetches, and the next tick is scheduled only once that fetch has
 * ended. A successful fetch replaces the list and the new-order count, compares the unviewed ids
 * with those already announced, then brings the reminder countdown in line with the count.
 * Coroutines and timer callbacks hold a QPointer to the provider, and those that fetch also
 * compare the generation after each wait, because the provider may be destroyed or the user signed
 * out meanwhile.
 */
#include "providers/online_orders/non_pos_order_notification_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/json_read.h"
#include "model/pos_settings_model.h"
#include "platform/audio_feedback.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/request_identity.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcOnlineOrders, "pos.onlineorders")

namespace {

const QString kNewOrderPollPath = QStringLiteral("/getallordersexceptposToday/");

// "total_new_orders" read through its text form: "3" and 3 count 3; 3.0, absent or anything
// else 0.
int pollNewOrderCount(const api::Json& details) {
    const api::Json* value = model::findKey(details, "total_new_orders");
    if (!value || value->is_null())
        return 0;
    bool ok = false;
    const int count = model::textForm(*value).toInt(&ok);
    return ok ? count : 0;
}

struct ReminderAlertSettings {
    int minutes = model::PosSettingsModel::kDefaultUnattendedMinutes;
    int count = model::PosSettingsModel::kDefaultNumberOfAlert;
};

// Falls back to the defaults when no settings are stored or reading them throws, so a database
// error cannot keep the reminder from being armed.
ReminderAlertSettings readReminderAlertSettings() {
    ReminderAlertSettings out;
    try {
        if (const auto settings = LocalDatabase::getPosSettings()) {
            out.minutes = settings->reminderMinutes();
            out.count = settings->reminderAlertCount();
        }
    } catch (const std::exception& error) {
        qCWarning(lcOnlineOrders) << "the alert settings could not be read:" << error.what();
    }
    return out;
}

// Keeps the order of the list and drops repeated ids, so an order listed twice counts as one for
// sounds, prints and reminders.
QStringList unviewedOrderIds(const QList<NonPosOrderNotificationModel>& list) {
    QStringList ids;
    for (const NonPosOrderNotificationModel& order : list)
        if (order.isUnviewed() && !ids.contains(order.orderId))
            ids.append(order.orderId);
    return ids;
}

// The pause between two sounds of a burst; never shorter than asked (a coarse timer may fire
// early).
QCoro::Task<void> burstGap(std::chrono::milliseconds length) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(length);
    co_await timer;
}

} // namespace

// Only the type "waiter", in any letter case, is shut out. An empty type passes, which is what
// startPolling uses when it has no settings object.
bool nonPosOrderNotificationsEnabledForUser(const QString& userType) {
    return userType.toLower() != QLatin1String("waiter");
}

NonPosOrderNotificationProvider::NonPosOrderNotificationProvider(api::ApiClient& api,
                                                                 ui::TimerService& timers,
                                                                 AutoPrintNewOrder autoPrint,
                                                                 QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_timers(timers)
    , m_autoPrint(std::move(autoPrint)) {}

NonPosOrderNotificationProvider::~NonPosOrderNotificationProvider() {
    stopPolling();
}

void NonPosOrderNotificationProvider::setFilter(NonPosOrderNotificationFilter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit changed();
}

// Any viewed text other than "0", an empty one included, puts an order on the viewed side.
QList<NonPosOrderNotificationModel> NonPosOrderNotificationProvider::filteredOrders() const {
    if (m_filter == NonPosOrderNotificationFilter::all)
        return m_orders;
    const bool wantUnviewed = m_filter == NonPosOrderNotificationFilter::unviewed;
    QList<NonPosOrderNotificationModel> out;
    for (const NonPosOrderNotificationModel& order : m_orders)
        if (order.isUnviewed() == wantUnviewed)
            out.append(order);
    return out;
}

// Rounds down to whole seconds: 29,900 ms left reads as 29. It is 0 both when no poll is planned
// and when the planned time has passed, as during the fetch itself.
int NonPosOrderNotificationProvider::secondsUntilNextPoll() const {
    if (!m_nextPollAt)
        return 0;
    return int(std::max<qint64>(0, now().msecsTo(*m_nextPollAt) / 1000));
}

// Gives no value unless a countdown is running. It uses the minutes stored when the reminder was
// last scheduled, so it agrees with the armed timer: started at 12:00:00 with 5 minutes, it reads
// 90 at 12:03:30.
std::optional<int> NonPosOrderNotificationProvider::secondsUntilReminderSound() const {
    if (m_totalNewOrders <= 0 || m_finalReminderFired || !m_escalationStartedAt ||
        !m_unattendedMinutes)
        return std::nullopt;
    const QDateTime due = m_escalationStartedAt->addSecs(qint64(*m_unattendedMinutes) * 60);
    return int(std::max<qint64>(0, now().msecsTo(due) / 1000));
}

bool NonPosOrderNotificationProvider::hasReminderPlayedFor(const QString& orderId) const {
    return m_reminderPlayedOrderIds.contains(orderId);
}

bool NonPosOrderNotificationProvider::isConnected() const {
    return m_context.connectivity && m_context.connectivity->isConnected();
}

int NonPosOrderNotificationProvider::restingSeconds() const {
    return m_totalNewOrders > 0 || m_isPanelOpen ? 30 : 60;
}

// Safe to repeat: the context is replaced each time, but a poller already running keeps its timer.
// A user type that may not see these orders also stops a poller that is running.
void NonPosOrderNotificationProvider::startPolling(NotificationContext context) {
    m_context = std::move(context);
    const QString userType =
        m_context.appSettings ? m_context.appSettings->userDetails().type : QString();
    if (!nonPosOrderNotificationsEnabledForUser(userType)) {
        stopPolling();
        return;
    }
    if (m_isPolling)
        return;
    m_isPolling = true;
    // Even the first poll goes through the timer, so nothing is fetched inside this call.
    scheduleNextPoll(0);
}

// The orders, the announced ids and the primed flag stay, so polling resumed for the same user
// still announces orders that arrived in between.
void NonPosOrderNotificationProvider::stopPolling() {
    m_isPolling = false;
    cancelPollTimer();
    m_nextPollAt.reset();
    stopAlarm();
}

QCoro::Task<void>
NonPosOrderNotificationProvider::refreshNow(std::optional<NotificationContext> context) {
    if (context)
        m_context = std::move(*context);
    if (isConnected())
        co_await fetchNotifications();
}

void NonPosOrderNotificationProvider::handleConnectivityRestored(NotificationContext context) {
    // The stored screen is kept; only the two state objects are taken from the new context.
    m_context.connectivity = context.connectivity;
    m_context.appSettings = context.appSettings;
    if (!m_isPolling)
        return;
    m_lastFetchFailed = false;
    m_errorBackoffSeconds = kDefaultBackoffSeconds;
    // The waiting timer may hold a long backoff. It is dropped here, and refreshAfterRestore sets
    // the next one after its fetch.
    cancelPollTimer();
    refreshAfterRestore(this);
}

// Static, with the pointer passed by value, so that the coroutine's own copy can still be tested
// after the provider is destroyed during the wait.
QCoro::Task<void>
NonPosOrderNotificationProvider::refreshAfterRestore(QPointer<NonPosOrderNotificationProvider> self) {
    const quint64 generation = self->m_generation;
    co_await self->refreshNow();
    if (self && self->m_generation == generation && self->m_isPolling)
        self->scheduleNextPoll(self->restingSeconds());
}

void NonPosOrderNotificationProvider::setPanelOpen(bool open) {
    if (open == m_isPanelOpen)
        return;
    m_isPanelOpen = open;
    // The panel also affects the polling interval, but the timer already running is left alone;
    // the new interval counts from the next scheduling.
    updateEscalationState();
    emit changed();
}

// The count is taken again from the list rather than lowered by one, so marking the same order
// twice or an unknown id does no harm. With two orders at "0", marking one leaves 1; marking the
// other leaves 0 and stops the reminder.
void NonPosOrderNotificationProvider::markOrderViewedLocally(const QString& orderId) {
    int unviewed = 0;
    for (NonPosOrderNotificationModel& order : m_orders) {
        if (order.orderId == orderId)
            order.viewed = QStringLiteral("1");
        if (order.isUnviewed())
            ++unviewed;
    }
    m_totalNewOrders = unviewed;
    updateEscalationState();
    emit changed();
}

void NonPosOrderNotificationProvider::logout() {
    stopPolling();
    // A fetch still under way belongs to the user who left: it neither lands nor holds back the
    // next user's first poll.
    ++m_generation;
    m_isFetching = false;
    m_orders.clear();
    m_totalNewOrders = 0;
    m_isPanelOpen = false;
    m_filter = NonPosOrderNotificationFilter::unviewed;
    m_errorBackoffSeconds = kDefaultBackoffSeconds;
    // The next user's first list is then taken in silently instead of being announced as new.
    m_hasPrimed = false;
    m_announcedOrderIds.clear();
    m_reminderPlayedOrderIds.clear();
    m_context = NotificationContext{};
    emit changed();
}

QCoro::Task<void> NonPosOrderNotificationProvider::fetchNotifications() {
    if (m_isFetching)
        co_return;
    m_isFetching = true;
    const QPointer<NonPosOrderNotificationProvider> self(this);
    const quint64 generation = m_generation;
    // False once the provider is gone or a logout has raised the generation. The early returns
    // that follow leave m_isFetching alone: logout has already cleared it, and by then it may
    // belong to a newer fetch.
    const auto current = [&self, generation] { return self && self->m_generation == generation; };
    bool failed = false;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!current())
            co_return;
        const QString device = cart::deviceIdForUser(user);
        const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                                {QStringLiteral("merchant_id"), user.merchantId},
                                {QStringLiteral("pos_user_id"), user.posUserId},
                                {QStringLiteral("device_id"), device},
                                {QStringLiteral("device_uiid"), device},
                                {QStringLiteral("device_platform"), QStringLiteral("windows")},
                                {QStringLiteral("code_version"), QStringLiteral("2.3")},
                                {QStringLiteral("lang"), QStringLiteral("en")}};
        const api::ApiResponse reply = co_await m_api.postQuery(kNewOrderPollPath, query);
        if (!current())
            co_return;
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            failed = true;
        } else {
            if (!reply.json.is_object())
                throw std::runtime_error("the answer is not a JSON object");
            const api::Json* code = model::findKey(reply.json, "code");
            if (code && !code->is_number_integer())
                throw std::runtime_error("the answer's code is not a whole number");
            // A missing code counts as 0 and so as a failure. Code 1 brings a list, code 6 empties
            // it and is also a success, and any other value leads to the backoff.
            const qint64 value = code ? code->get<qint64>() : 0;
            if (value == 1) {
                const api::Json details =
                    reply.details.is_null() ? api::Json::object() : reply.details;
                model::requireObject(details, "details");
                const api::Json* data = model::findKey(details, "data");
                // The list is built apart from m_orders, so an entry that throws leaves the
                // previous orders and count in place.
                QList<NonPosOrderNotificationModel> list;
                if (data && !data->is_null()) {
                    if (!data->is_array())
                        throw std::runtime_error("data is not a list");
                    for (const api::Json& entry : *data)
                        list.append(NonPosOrderNotificationModel::fromJson(entry));
                }
                m_lastFetchFailed = false;
                m_errorBackoffSeconds = kDefaultBackoffSeconds;
                m_orders = list;
                // This count comes from the answer, not from the rows, and must be set before the
                // sounds are handled: playNewOrderSounds starts running at once and ends when the
                // count is below 1.
                m_totalNewOrders = pollNewOrderCount(details);
                handleNewOrderSounds(m_orders);
                updateEscalationState();
            } else if (value == 6) {
                m_lastFetchFailed = false;
                m_errorBackoffSeconds = kDefaultBackoffSeconds;
                m_orders.clear();
                m_totalNewOrders = 0;
                // The empty list still matters: it forgets the announced ids, and on a first fetch
                // it primes, so the next order to arrive is announced.
                handleNewOrderSounds({});
                updateEscalationState();
            } else {
                failed = true;
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcOnlineOrders).noquote()
            << "NonPosOrderNotificationProvider fetch error: " + QString::fromUtf8(error.what());
        failed = true;
    }
    if (!current())
        co_return;
    if (failed) {
        m_lastFetchFailed = true;
        increaseErrorBackoff();
    }
    // Cleared before the signal, so a listener sees the fetch as finished and can start another.
    m_isFetching = false;
    emit changed();
}

// Doubles up to the limit. Starting from 60, failures in a row give 120, 240 and then 240 again; a
// successful fetch sets it back to 60.
void NonPosOrderNotificationProvider::increaseErrorBackoff() {
    m_errorBackoffSeconds =
        std::clamp(m_errorBackoffSeconds * 2, kDefaultBackoffSeconds, kMaxBackoffSeconds);
}

void NonPosOrderNotificationProvider::cancelPollTimer() {
    if (m_pollTimer)
        m_timers.stop(m_pollTimer);
    m_pollTimer = 0;
}

void NonPosOrderNotificationProvider::cancelReminderTimer() {
    if (m_finalReminderTimer)
        m_timers.stop(m_finalReminderTimer);
    m_finalReminderTimer = 0;
}

// The single place where a poll timer is armed. It cancels the previous one first, so overlapping
// callers, such as a tick and a restored connection, still leave one timer. After stopPolling it
// arms nothing, which ends the chain when a fetch finishes late.
void NonPosOrderNotificationProvider::scheduleNextPoll(int seconds) {
    cancelPollTimer();
    if (!m_isPolling) {
        m_nextPollAt.reset();
        return;
    }
    m_nextPollAt = now().addSecs(seconds);
    const QPointer<NonPosOrderNotificationProvider> self(this);
    m_pollTimer = m_timers.start(std::chrono::seconds(seconds), [self] {
        if (!self)
            return;
        // The timer has fired, so its id is forgotten before the tick can schedule or cancel
        // another.
        self->m_pollTimer = 0;
        self->runPollTick();
    });
}

void NonPosOrderNotificationProvider::runPollTick() {
    pollTick(this);
}

QCoro::Task<void>
NonPosOrderNotificationProvider::pollTick(QPointer<NonPosOrderNotificationProvider> self) {
    if (!self->m_isPolling)
        co_return;
    // Being offline is not a failure: the fetch is skipped, the backoff is unchanged and the chain
    // goes on at the resting interval.
    if (!self->isConnected()) {
        self->scheduleNextPoll(self->restingSeconds());
        co_return;
    }
    const quint64 generation = self->m_generation;
    co_await self->fetchNotifications();
    // After a logout the timer may already belong to the next user's polling, and scheduling here
    // would replace it.
    if (!self || self->m_generation != generation)
        co_return;
    self->scheduleNextPoll(self->m_lastFetchFailed ? self->m_errorBackoffSeconds
                                                   : self->restingSeconds());
}

// Compares the list with the ids already announced. With A and B announced and B and C now
// unviewed, C gets one sound and one print, and A is forgotten, leaving B and C. A would be
// announced again if it came back unviewed.
void NonPosOrderNotificationProvider::handleNewOrderSounds(
    const QList<NonPosOrderNotificationModel>& list) {
    const QStringList current = unviewedOrderIds(list);
    // Orders already waiting at the first fetch are recorded without sound or print, so only later
    // arrivals are announced.
    if (!m_hasPrimed) {
        m_announcedOrderIds = current;
        m_hasPrimed = true;
        qCInfo(lcOnlineOrders).noquote()
            << "[NotificationSound] First-ever fetch - priming only, no sound played. Primed with: " +
                   current.join(QStringLiteral(", "));
        return;
    }
    QStringList discovered;
    for (const QString& id : current)
        if (!m_announcedOrderIds.contains(id))
            discovered.append(id);
    m_announcedOrderIds.append(discovered);
    if (!discovered.isEmpty()) {
        // A new arrival restarts the countdown for all waiting orders and allows another reminder
        // even if one has already sounded.
        resetEscalationSchedule();
        // Not awaited, so the prints below do not wait for the burst to end.
        playNewOrderSounds(this, int(discovered.size()));
        if (m_context.screen && m_autoPrint) {
            for (const QString& id : std::as_const(discovered))
                m_autoPrint(m_context.screen, id);
        }
    }
    const auto gone = [&current](const QString& id) { return !current.contains(id); };
    m_announcedOrderIds.removeIf(gone);
    m_reminderPlayedOrderIds.removeIf(gone);
}

QCoro::Task<void>
NonPosOrderNotificationProvider::playNewOrderSounds(QPointer<NonPosOrderNotificationProvider> self,
                                                    int count) {
    for (int i = 0; i < count; ++i) {
        if (!self)
            co_return;
        qCInfo(lcOnlineOrders).noquote()
            << QStringLiteral("[NotificationSound] Loop iteration %1/%2, totalNewOrders=%3")
                   .arg(i)
                   .arg(count)
                   .arg(self->m_totalNewOrders);
        // Checked again before each sound, so viewing the last order or signing out cuts the rest
        // of the burst short.
        if (self->m_totalNewOrders < 1) {
            qCInfo(lcOnlineOrders).noquote()
                << QStringLiteral("[NotificationSound] Breaking early at iteration %1 because "
                                  "totalNewOrders is 0")
                       .arg(i);
            co_return;
        }
        co_await platform::AudioFeedback::play(QStringLiteral("success2"), true);
        // No pause follows the last sound: three sounds have two gaps.
        if (i < count - 1)
            co_await burstGap(kBurstGap);
    }
}

// Runs after each successful fetch and each local change, so it must not move a start time already
// set; otherwise regular polls would keep pushing the reminder back.
void NonPosOrderNotificationProvider::updateEscalationState() {
    if (m_totalNewOrders < 1) {
        stopAlarm();
        return;
    }
    if (!m_escalationStartedAt)
        m_escalationStartedAt = now();
    scheduleFinalReminder();
}

void NonPosOrderNotificationProvider::resetEscalationSchedule() {
    m_finalReminderFired = false;
    m_escalationStartedAt = now();
    if (m_totalNewOrders < 1)
        stopAlarm();
    else
        scheduleFinalReminder();
}

void NonPosOrderNotificationProvider::stopAlarm() {
    cancelReminderTimer();
    m_escalationStartedAt.reset();
    m_finalReminderFired = false;
}

// Arms the timer for what is left of the countdown, reading the settings again so that changed
// minutes apply to a running one. Started at 12:00 with 10 minutes, a call at 12:04 arms it for 6
// minutes.
void NonPosOrderNotificationProvider::scheduleFinalReminder() {
    cancelReminderTimer();
    if (m_totalNewOrders < 1 || m_finalReminderFired)
        return;
    const ReminderAlertSettings settings = readReminderAlertSettings();
    m_unattendedMinutes = settings.minutes;
    if (!m_escalationStartedAt)
        return;
    const QDateTime due = m_escalationStartedAt->addSecs(qint64(settings.minutes) * 60);
    // A due time already past, for instance after the minutes were shortened, gives 0, and the
    // reminder follows without further delay.
    const qint64 wait = std::max<qint64>(0, now().msecsTo(due));
    const QPointer<NonPosOrderNotificationProvider> self(this);
    m_finalReminderTimer = m_timers.start(std::chrono::milliseconds(wait), [self] {
        if (!self)
            return;
        self->m_finalReminderTimer = 0;
        self->onFinalReminderTick();
    });
}

void NonPosOrderNotificationProvider::onFinalReminderTick() {
    if (m_totalNewOrders < 1 || m_finalReminderFired) {
        stopAlarm();
        return;
    }
    const ReminderAlertSettings settings = readReminderAlertSettings();
    // Keeps later fetches from arming the timer again while the same orders wait; a new arrival or
    // a stopped alarm clears it.
    m_finalReminderFired = true;
    // Remembered for hasReminderPlayedFor until a later fetch no longer lists the order as
    // unviewed.
    for (const QString& id : unviewedOrderIds(m_orders))
        if (!m_reminderPlayedOrderIds.contains(id))
            m_reminderPlayedOrderIds.append(id);
    cancelReminderTimer();
    playNewOrderSounds(this, settings.count);
    emit changed();
}

#include "moc_non_pos_order_notification_provider.cpp"
