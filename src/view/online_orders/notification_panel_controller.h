#pragma once

#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "view/drawer_pages/drawer_pages_deps.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class ConnectivityProvider;

namespace view {

class OrderActionDialog;

// What the bell needs of the root.
struct BellDeps {
    NonPosOrderNotificationProvider* poller = nullptr;
    ConnectivityProvider* connectivity = nullptr;
    // The order services, the pages' pushes and the root's feedback.
    DrawerPagesDeps pages;
    // Shows a status dialog and completes with its result; a modal window when unset.
    std::function<QCoro::Task<bool>(OrderActionDialog*)> runDialog;
    // Whether the host is phone-sized; Responsive when unset.
    std::function<bool(const QWidget*)> isMobile;
};

// The panel's four actions on an order and the three busy marks that keep them one at a time:
// accept and decline start only when nothing else runs; print and opening the details only when
// neither of the two runs.
class NotificationPanelController : public QObject {
    Q_OBJECT
public:
    static inline const QString kAccepted = QStringLiteral("Order accepted");
    static inline const QString kDeclined = QStringLiteral("Order declined");
    static inline const QString kAcceptFailed =
        QStringLiteral("Could not accept this order. Please try again.");
    static inline const QString kDeclineFailed =
        QStringLiteral("Could not decline this order. Please try again.");
    static inline const QString kPrintFailed =
        QStringLiteral("Could not print this order. Please try again.");

    // host: the page hosting the bell; its dialogs, messages, pushes and prints go there.
    NotificationPanelController(BellDeps deps, QWidget* host, QObject* parent = nullptr);

    const std::optional<QString>& printingOrderId() const { return m_printingOrderId; }
    const std::optional<QString>& detailsLoadingOrderId() const { return m_detailsLoadingOrderId; }
    const std::optional<QString>& actionLoadingOrderId() const { return m_actionLoadingOrderId; }
    bool isRowBusy(const QString& orderId) const;

    NotificationContext context() const;
    bool isMobile() const;

    void playButtonSound();
    void acceptOrder(const QString& orderId);
    void declineOrder(const QString& orderId);
    void printOrder(const QString& orderId);
    void openOrderDetails(const QString& orderId);

    // Closes the panel; set by the bell.
    std::function<void()> closePanel;

signals:
    void busyChanged();

private:
    static QCoro::Task<void> runStatusAction(QPointer<NotificationPanelController> self,
                                             QString key, QString orderId);
    static QCoro::Task<void> runPrint(QPointer<NotificationPanelController> self,
                                      QString orderId);
    static QCoro::Task<void> runOpenDetails(QPointer<NotificationPanelController> self,
                                            QString orderId);
    bool idle() const;
    void setBusy(std::optional<QString>& mark, std::optional<QString> value);
    // Every panel action starts alike: nothing without the pages' feedback and orders, else a click
    // and the row marked busy. False when it cannot start.
    bool startAction(std::optional<QString>& mark, const QString& orderId);
    void close();

    BellDeps m_deps;
    QPointer<QWidget> m_host;
    std::optional<QString> m_printingOrderId;
    std::optional<QString> m_detailsLoadingOrderId;
    std::optional<QString> m_actionLoadingOrderId;
};

} // namespace view
