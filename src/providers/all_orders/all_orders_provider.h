#pragma once

#include "model/order_data_model.h"
#include "model/orders_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace api {
class ApiClient;
}

// The merchant's orders of the day ("/getallOrderslisttodaybycashier") and the details of the
// one order last fetched, with its lines named from the local catalogue; also the status actions
// that move an online order on the back end ("/AcceptOrder", "/OrderOptions").
//
// Every operation takes the feedback of the screen that asked (`context`, the provider's own
// when null), so that its messages appear there.
class AllOrdersProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kListFailed = QStringLiteral(
        "Something went wrong while getting all orders for today. Please check internet "
        "connectivity & try again.");
    static inline const QString kNoOrdersToday = QStringLiteral("No orders placed today yet.");
    static inline const QString kDetailsFailed = QStringLiteral(
        "Something went wrong while fetching order details. Please check internet connectivity "
        "& try again.");
    static inline const QString kAcceptFailed = QStringLiteral("Failed to accept order");
    static inline const QString kAcceptWentWrong = QStringLiteral(
        "Something went wrong while accepting the order. Please check internet connectivity & "
        "try again.");
    static inline const QString kUpdateFailed = QStringLiteral("Failed to update the order");
    static inline const QString kUpdateWentWrong = QStringLiteral(
        "Something went wrong while updating the order. Please check internet connectivity & "
        "try again.");

    // A status action whose answer was lost: what the back end shows of the order now (%1: its
    // status), or that it could not be asked.
    static inline const QString kActionNotDone = QStringLiteral(
        "No answer came for this change. The back end shows the order as %1, so the change was "
        "not made: try it again.");
    static inline const QString kActionUnknown = QStringLiteral(
        "No answer came for this change, and the order could not be checked. Open the order to "
        "see its status before trying again.");

    AllOrdersProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                      QObject* parent = nullptr);

    const QList<model::OrdersModel>& todayOrders() const { return m_todayOrders; }
    double totalSale() const { return m_totalSale; }
    // Still HTML-encoded ("&#36;").
    const QString& listCurrencySign() const { return m_listCurrencySign; }
    const model::OrderDataModel& currentOrderDetails() const { return m_currentOrderDetails; }
    const QString& detailsCurrencySign() const { return m_detailsCurrencySign; }

    // Loads the day's list. Only the latest of overlapping loads changes the fields; an answer
    // that does not read in full changes nothing. Returns the orders read from this answer
    // (empty when it failed).
    QCoro::Task<QList<model::OrdersModel>>
    getAllOrdersOfTodayForCashier(feedback::UserFeedback* context = nullptr);

    // Loads an online order's details ("/getOrderDetails_exceptpos/"). Returns the order this
    // load read, enriched, or none when it failed; callers use this value, not
    // currentOrderDetails(), which a later load may already have replaced.
    QCoro::Task<std::optional<model::OrderDataModel>>
    getNonPosOrderDetailsForCashier(feedback::UserFeedback* context, QString orderId,
                                    bool markViewed = true, bool showLoading = true);
    // Loads the details of an order of the day's list ("/getOrderDetails"), marking it viewed,
    // with the loading popup.
    QCoro::Task<std::optional<model::OrderDataModel>>
    getOrdersDetailsForCashier(feedback::UserFeedback* context, QString orderId);

    static QString getCurrencySign(const QString& moneyText);

    // Forgets the list and the details, without announcing it.
    void logout();

    // The status actions; true when the back end took the change. On failure they have played the
    // failure sound and shown the message on `context`.
    QCoro::Task<bool> acceptOrder(feedback::UserFeedback* context, QString orderId, QString reason);
    QCoro::Task<bool> orderOptions(QString actionKey, feedback::UserFeedback* context,
                                   QString orderId, QString reason, QString notes = QString());
    QCoro::Task<bool> declineOrder(feedback::UserFeedback* context, QString orderId, QString reason,
                                   QString notes);

    // How long the loading popup stays after a details load (a short pause lets it be seen).
    void setLoadingPause(std::chrono::milliseconds pause) { m_loadingPause = pause; }

signals:
    void changed();

private:
    struct StatusRequest {
        QString path;
        QString logLabel;
        QString refusedText;
        QString wentWrongText;
    };
    feedback::UserFeedback& feedbackFor(feedback::UserFeedback* context) const {
        return context ? *context : m_feedback;
    }
    QCoro::Task<std::optional<model::OrderDataModel>>
    fetchOrderDetails(feedback::UserFeedback* context, QString path, QString label, QString orderId,
                      bool markViewed, bool showLoading);
    // The order as the back end holds it, read without a word to the cashier; none when it
    // could not be read.
    QCoro::Task<std::optional<model::OrderDataModel>>
    readOrderDetails(QString path, QString label, QString orderId, bool markViewed);
    QCoro::Task<bool> sendStatusAction(StatusRequest request, feedback::UserFeedback* context,
                                       QString orderId, std::optional<QString> actionKey,
                                       QString reason, std::optional<QString> notes);

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    std::chrono::milliseconds m_loadingPause{1000};
    quint64 m_listRequest = 0;
    quint64 m_detailsRequest = 0;
    // Raised by each sign-out: a details load begun before it hands nothing back and says nothing.
    quint64 m_session = 0;

    QList<model::OrdersModel> m_todayOrders;
    double m_totalSale = 0.0;
    QString m_listCurrencySign;
    model::OrderDataModel m_currentOrderDetails;
    QString m_detailsCurrencySign;
};

// The order's lines named and priced for the details page: each line takes the catalogue item's
// name and picture address and the total of its details entry. Throws what the catalogue read
// throws.
void enrichOrderLines(model::OrderDataModel& order);
