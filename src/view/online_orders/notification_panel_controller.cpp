#include "view/online_orders/notification_panel_controller.h"

#include "data/local_database.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/printer/printer_provider.h"
#include "ui/responsive.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/all_orders/order_details_page.h"
#include "view/all_orders/order_texts.h"
#include "view/dialogs/print_on_request.h"
#include "view/drawer_pages/print_order_on_request.h"

#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcBell, "pos.bell")

// The printer choice of a panel print, once the panel has gone: it prints the order this print
// loaded, whatever another load has put in the provider since.
void choosePanelPrinterLater(QPointer<QWidget> host, feedback::UserFeedback* feedback,
                             QList<model::PrinterDataModel> printers,
                             QPointer<PrinterProvider> printer, model::OrderDataModel order) {
    QTimer::singleShot(0, host, [host, feedback, printers, printer, order] {
        if (!host || !feedback)
            return;
        printOnRequest(
            host, *feedback, printers,
            printOrderAction(printer, order,
                             QStringLiteral("error printing non-pos order notification: ")),
            noSavedPrinterPopup(feedback));
    });
}

} // namespace

NotificationPanelController::NotificationPanelController(BellDeps deps, QWidget* host,
                                                         QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_host(host) {}

bool NotificationPanelController::isRowBusy(const QString& orderId) const {
    return m_printingOrderId == orderId || m_detailsLoadingOrderId == orderId ||
           m_actionLoadingOrderId == orderId;
}

NotificationContext NotificationPanelController::context() const {
    return {m_host.data(), m_deps.connectivity, m_deps.pages.appSettings};
}

bool NotificationPanelController::isMobile() const {
    if (m_deps.isMobile)
        return m_deps.isMobile(m_host);
    return m_host && ui::Responsive::isMobile(m_host);
}

bool NotificationPanelController::idle() const {
    return !m_printingOrderId && !m_detailsLoadingOrderId && !m_actionLoadingOrderId;
}

void NotificationPanelController::setBusy(std::optional<QString>& mark,
                                          std::optional<QString> value) {
    mark = std::move(value);
    emit busyChanged();
}

bool NotificationPanelController::startAction(std::optional<QString>& mark,
                                              const QString& orderId) {
    if (!m_deps.pages.feedback || !m_deps.pages.allOrders)
        return false;
    m_deps.pages.feedback->playSound(feedback::Sound::Button);
    setBusy(mark, orderId);
    return true;
}

void NotificationPanelController::close() {
    if (closePanel)
        closePanel();
}

void NotificationPanelController::playButtonSound() {
    if (m_deps.pages.feedback)
        m_deps.pages.feedback->playSound(feedback::Sound::Button);
}

void NotificationPanelController::acceptOrder(const QString& orderId) {
    if (idle())
        runStatusAction(this, QStringLiteral("accept"), orderId);
}

void NotificationPanelController::declineOrder(const QString& orderId) {
    if (idle())
        runStatusAction(this, QStringLiteral("decline"), orderId);
}

void NotificationPanelController::printOrder(const QString& orderId) {
    if (!m_printingOrderId && !m_detailsLoadingOrderId)
        runPrint(this, orderId);
}

void NotificationPanelController::openOrderDetails(const QString& orderId) {
    if (!m_printingOrderId && !m_detailsLoadingOrderId)
        runOpenDetails(this, orderId);
}

QCoro::Task<void>
NotificationPanelController::runStatusAction(QPointer<NotificationPanelController> self,
                                             QString key, QString orderId) {
    const bool accept = key == u"accept";
    if (!self->startAction(self->m_actionLoadingOrderId, orderId))
        co_return;
    feedback::UserFeedback* feedback = self->m_deps.pages.feedback;
    AllOrdersProvider* orders = self->m_deps.pages.allOrders;
    try {
        const std::optional<model::OrderDataModel> details =
            co_await orders->getNonPosOrderDetailsForCashier(feedback, orderId, false, false);
        if (self && details) {
            OrderActionOptions options;
            if (accept && details->orderData) {
                const model::OrderData& header = *details->orderData;
                options.isFutureOrder = header.preOrder == u"1";
                options.scheduleText =
                    orderview::scheduleText(header.deliveryDate, header.deliveryTime);
            }
            self->close();
            OrderActionDeps actionDeps;
            actionDeps.orders = orders;
            actionDeps.settings = self->m_deps.pages.settings;
            actionDeps.autoPrint = self->m_deps.pages.autoPrint;
            actionDeps.feedback = feedback;
            actionDeps.dialogParent = self->m_host;
            actionDeps.runDialog = self->m_deps.runDialog;
            const bool done = co_await runOrderStatusAction(key, actionDeps, orderId, options);
            if (self && done) {
                self->m_deps.poller->markOrderViewedLocally(orderId);
                co_await self->m_deps.poller->refreshNow(self->context());
                if (self)
                    feedback->showMsg(accept ? kAccepted : kDeclined, feedback::kSuccessGreen);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcBell).noquote()
            << QStringLiteral("error in _%1Order for non-pos notification: ").arg(key) +
                   QString::fromUtf8(error.what());
        if (self)
            feedback->showMsg(accept ? kAcceptFailed : kDeclineFailed);
    }
    if (self)
        self->setBusy(self->m_actionLoadingOrderId, std::nullopt);
}

QCoro::Task<void> NotificationPanelController::runPrint(QPointer<NotificationPanelController> self,
                                                        QString orderId) {
    if (!self->startAction(self->m_printingOrderId, orderId))
        co_return;
    feedback::UserFeedback* feedback = self->m_deps.pages.feedback;
    AllOrdersProvider* orders = self->m_deps.pages.allOrders;
    try {
        const std::optional<model::OrderDataModel> details =
            co_await orders->getNonPosOrderDetailsForCashier(feedback, orderId, false, false);
        if (self && details) {
            QPointer<AppSettingsProvider> settings = self->m_deps.pages.appSettings;
            if (settings && !settings->isLoaded())
                co_await settings->load();
            const QString posUserId = settings ? settings->userDetails().posUserId : QString();
            if (!self)
                co_return;
            const auto& saved = self->m_deps.pages.savedPrinters;
            const QList<model::PrinterDataModel> printers =
                saved ? saved(posUserId)
                      : LocalDatabase::getPrintersListForASpecificUser(posUserId);
            {
                self->close();
                choosePanelPrinterLater(self->m_host, feedback, printers,
                                        self->m_deps.pages.printer, *details);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcBell).noquote()
            << "error in _printOrder for non-pos notification: " + QString::fromUtf8(error.what());
        if (self)
            feedback->showMsg(kPrintFailed);
    }
    if (self)
        self->setBusy(self->m_printingOrderId, std::nullopt);
}

QCoro::Task<void>
NotificationPanelController::runOpenDetails(QPointer<NotificationPanelController> self,
                                            QString orderId) {
    if (!self->startAction(self->m_detailsLoadingOrderId, orderId))
        co_return;
    feedback::UserFeedback* feedback = self->m_deps.pages.feedback;
    AllOrdersProvider* orders = self->m_deps.pages.allOrders;
    std::optional<model::OrderDataModel> details;
    try {
        details = co_await orders->getNonPosOrderDetailsForCashier(feedback, orderId);
    } catch (const std::exception& error) {
        qCWarning(lcBell) << "the order's details could not be opened:" << error.what();
    }
    if (!self)
        co_return;
    if (!details) {
        self->setBusy(self->m_detailsLoadingOrderId, std::nullopt);
        co_return;
    }
    self->m_deps.poller->markOrderViewedLocally(orderId);
    self->setBusy(self->m_detailsLoadingOrderId, std::nullopt);
    self->close();
    if (!self->m_deps.pages.pushPage)
        co_return;
    QWidget* page = self->isMobile() ? new OrderDetailsPageMobile(self->m_deps.pages, *details)
                                     : new OrderDetailsPage(self->m_deps.pages, *details);
    NonPosOrderNotificationProvider* poller = self->m_deps.poller;
    const NotificationContext context = self->context();
    QPointer<NonPosOrderNotificationProvider> watched(poller);
    // A sign-out closes the page too: the poller has stopped then, and a refresh would bring the
    // last user's orders back after it was emptied.
    connect(page, &QObject::destroyed, self, [self, watched, context] {
        if (self && watched && watched->isPolling())
            watched->refreshNow(context);
    });
    self->m_deps.pages.pushPage(page);
}

} // namespace view

#include "moc_notification_panel_controller.cpp"
