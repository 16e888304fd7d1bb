#pragma once

#include "providers/online_orders/non_pos_order_notification_model.h"
#include "ui/timer_service.h"
#include "utils/enums.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace api {
class ApiClient;
}
class AppSettingsProvider;
class ConnectivityProvider;

// Where the poller was started: the host page (automatic prints stop once it is gone) and the
// two state objects it reads.
struct NotificationContext {
    QPointer<QObject> screen;
    QPointer<ConnectivityProvider> connectivity;
    QPointer<AppSettingsProvider> appSettings;
};

// Waiters never see online orders.
bool nonPosOrderNotificationsEnabledForUser(const QString& userType);

// Watches the back end for the day's online orders ("/getallordersexceptposToday/") on a
// self-rearming one-shot timer: 30 s while new orders wait or the panel is open, else 60 s, and
// 120/240 s after failures. Announces each newly seen unviewed order with the new-order sound and
// an automatic print, and sounds one final reminder when new orders stay unattended.
class NonPosOrderNotificationProvider : public QObject {
    Q_OBJECT
public:
    // Starts the automatic print of a newly announced order; the caller does not wait for it.
    using AutoPrintNewOrder = std::function<void(QPointer<QObject> context, QString orderId)>;

    static constexpr int kDefaultBackoffSeconds = 60;
    static constexpr int kMaxBackoffSeconds = 240;
    static constexpr std::chrono::milliseconds kBurstGap{350};

    NonPosOrderNotificationProvider(api::ApiClient& api, ui::TimerService& timers,
                                    AutoPrintNewOrder autoPrint, QObject* parent = nullptr);
    ~NonPosOrderNotificationProvider() override;

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    const QList<NonPosOrderNotificationModel>& orders() const { return m_orders; }
    int totalNewOrders() const { return m_totalNewOrders; }
    bool isPanelOpen() const { return m_isPanelOpen; }
    bool isFetching() const { return m_isFetching; }
    bool isPolling() const { return m_isPolling; }
    bool lastFetchFailed() const { return m_lastFetchFailed; }
    int errorBackoffSeconds() const { return m_errorBackoffSeconds; }
    bool hasPrimed() const { return m_hasPrimed; }
    std::optional<QDateTime> nextPollAt() const { return m_nextPollAt; }
    std::optional<QDateTime> escalationStartedAt() const { return m_escalationStartedAt; }
    bool finalReminderFired() const { return m_finalReminderFired; }
    std::optional<int> unattendedMinutes() const { return m_unattendedMinutes; }

    NonPosOrderNotificationFilter filter() const { return m_filter; }
    void setFilter(NonPosOrderNotificationFilter filter);
    QList<NonPosOrderNotificationModel> filteredOrders() const;

    int secondsUntilNextPoll() const;
    std::optional<int> secondsUntilReminderSound() const;
    bool hasReminderPlayedFor(const QString& orderId) const;

    void startPolling(NotificationContext context);
    void stopPolling();
    // Fetches now when connected; a context given replaces the stored one.
    QCoro::Task<void> refreshNow(std::optional<NotificationContext> context = std::nullopt);
    QCoro::Task<void> fetchNotifications();
    void handleConnectivityRestored(NotificationContext context);
    void setPanelOpen(bool open);
    void markOrderViewedLocally(const QString& orderId);
    void logout();

signals:
    void changed();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    bool isConnected() const;
    int restingSeconds() const;
    void increaseErrorBackoff();
    void scheduleNextPoll(int seconds);
    void runPollTick();
    static QCoro::Task<void> pollTick(QPointer<NonPosOrderNotificationProvider> self);
    static QCoro::Task<void> refreshAfterRestore(QPointer<NonPosOrderNotificationProvider> self);
    void handleNewOrderSounds(const QList<NonPosOrderNotificationModel>& list);
    static QCoro::Task<void> playNewOrderSounds(QPointer<NonPosOrderNotificationProvider> self,
                                                int count);
    void updateEscalationState();
    void resetEscalationSchedule();
    void stopAlarm();
    void scheduleFinalReminder();
    void onFinalReminderTick();
    void cancelPollTimer();
    void cancelReminderTimer();

    api::ApiClient& m_api;
    ui::TimerService& m_timers;
    AutoPrintNewOrder m_autoPrint;
    std::function<QDateTime()> m_clock;

    QList<NonPosOrderNotificationModel> m_orders;
    int m_totalNewOrders = 0;
    bool m_isPanelOpen = false;
    NonPosOrderNotificationFilter m_filter = NonPosOrderNotificationFilter::unviewed;
    ui::TimerService::Id m_pollTimer = 0;
    std::optional<QDateTime> m_nextPollAt;
    bool m_isFetching = false;
    bool m_isPolling = false;
    bool m_lastFetchFailed = false;
    int m_errorBackoffSeconds = kDefaultBackoffSeconds;
    bool m_hasPrimed = false;
    QStringList m_announcedOrderIds;
    QStringList m_reminderPlayedOrderIds;
    ui::TimerService::Id m_finalReminderTimer = 0;
    std::optional<QDateTime> m_escalationStartedAt;
    bool m_finalReminderFired = false;
    std::optional<int> m_unattendedMinutes;
    NotificationContext m_context;
    // Each sign-in's polling is one generation: whatever a fetch of an earlier one brings back
    // is dropped.
    quint64 m_generation = 0;
};
