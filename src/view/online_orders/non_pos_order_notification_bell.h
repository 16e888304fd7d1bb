#pragma once

#include "view/online_orders/notification_panel_controller.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace view {

// The texts of the bell and its panel.
namespace bell {
inline const QString kOnlineTip = QStringLiteral("Online order notifications");
inline const QString kOfflineTip = QStringLiteral("Notifications unavailable offline");
inline const QString kTitle = QStringLiteral("Online orders");
// The badge: the count, or "99+" from 100 on.
QString badgeText(int newOrders);
// The header's countdown to the next poll.
QString nextRefreshText(int seconds);
// An unviewed row's reminder line; empty when it shows none.
QString reminderText(bool played, std::optional<int> secondsUntilSound);
// The line shown when the filtered list is empty.
QString emptyText(NonPosOrderNotificationFilter filter);
// "Delivery · $12.50".
QString rowDetailText(const NonPosOrderNotificationModel& order);
} // namespace bell

class NotificationPanelRow;

// The list of the day's online orders under the bell: header with the countdown, the three
// filter chips and one row per order with Print, Decline and Accept.
class NonPosOrderNotificationPanel : public QFrame {
    Q_OBJECT
public:
    NonPosOrderNotificationPanel(NonPosOrderNotificationProvider* poller,
                                 NotificationPanelController* controller, bool mobile,
                                 QWidget* parent = nullptr);

    QLabel* countdownLabel() const { return m_countdown; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* chip(NonPosOrderNotificationFilter filter) const;
    QLabel* emptyLabel() const { return m_empty; }
    QList<NotificationPanelRow*> rows() const { return m_rows; }
    NotificationPanelRow* row(const QString& orderId) const;

signals:
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void scheduleRedraw();
    void redraw();
    void tick();

    QPointer<NonPosOrderNotificationProvider> m_poller;
    QPointer<NotificationPanelController> m_controller;
    QLabel* m_countdown = nullptr;
    QPushButton* m_close = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<NotificationPanelRow*> m_rows;
    bool m_redrawQueued = false;
    QTimer m_second;
};

// One order of the panel. A tap on the row opens its details.
class NotificationPanelRow : public QFrame {
    Q_OBJECT
public:
    NotificationPanelRow(const NonPosOrderNotificationModel& order, bool busy, bool printing,
                         bool acting, QWidget* parent = nullptr);

    const NonPosOrderNotificationModel& order() const { return m_order; }
    QLabel* numberLabel() const { return m_number; }
    QLabel* detailLabel() const { return m_detail; }
    QLabel* reminderLabel() const { return m_reminder; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* declineButton() const { return m_decline; }
    QPushButton* acceptButton() const { return m_accept; }
    void setReminder(const QString& text, bool played);

signals:
    void tapped();
    void printRequested();
    void declineRequested();
    void acceptRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NonPosOrderNotificationModel m_order;
    bool m_busy;
    QLabel* m_number = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_reminder = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_decline = nullptr;
    QPushButton* m_accept = nullptr;
};

// The bell of a home's top bar: a badge with the number of new online orders, a pulsing ring
// and a shake every 3 s while any wait, and the panel of the day's online orders on a tap. It
// starts the poller after its first frame and hands it the return to the foreground and the
// return of the connection. Waiters get an empty box of no size.
class NonPosOrderNotificationBell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    static constexpr int kPanelWidth = 380;
    static constexpr int kPanelHeight = 460;

    // host: the page whose context serves every dialog, message, push and print of the bell.
    NonPosOrderNotificationBell(BellDeps deps, QWidget* host, QWidget* parent = nullptr);
    ~NonPosOrderNotificationBell() override;

    bool isForWaiter() const { return m_waiter; }
    bool isOnline() const;
    QString badge() const; // empty while no badge shows
    qreal shakeAngle() const { return m_shakeAngle; }
    bool isShaking() const { return m_shake.state() == QAbstractAnimation::Running; }
    NonPosOrderNotificationPanel* panel() const { return m_panel; }
    QWidget* panelLayer() const { return m_layer; }
    NotificationPanelController* controller() const { return m_controller; }

    void togglePanel();
    void closePanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPanel();
    void placePanel();
    void onConnectivityChanged();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void replayShake();
    void refreshLook();
    bool onScreen() const;

    BellDeps m_deps;
    QPointer<QWidget> m_host;
    NotificationPanelController* m_controller = nullptr;
    bool m_waiter = false;
    bool m_wasConnected = false;
    bool m_firstFrameSeen = false;
    QVariantAnimation m_ripple;
    QVariantAnimation m_shake;
    qreal m_shakeAngle = 0.0;
    QTimer m_shakeTimer;
    QPointer<QWidget> m_layer;
    QPointer<NonPosOrderNotificationPanel> m_panel;
    bool m_panelMobile = false;
};

} // namespace view
