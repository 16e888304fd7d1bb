/*
 * Gives its user one signal, changed, for both the search mode and the rows, so a listener reads
 * isSearching and results again after each one.
 */
#pragma once

#include "providers/phone_order/phone_order_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace api {
class ApiClient;
}

// The search among the back end's open phone orders. Only the newest search writes the results.
class PhoneOrderSearchProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kNothingFound =
        QStringLiteral("No active phone order with the given search term found.");
    static inline const QString kRefused =
        QStringLiteral("No active phone order with the given search term found");

    PhoneOrderSearchProvider(api::ApiClient* api, feedback::UserFeedback* feedback,
                             QObject* parent = nullptr);

    bool isSearching() const { return m_isSearching; }
    const QList<PhoneOrderModel>& results() const { return m_results; }

    void startSearching(const QString& text);
    void stopSearching();
    QCoro::Task<void> searchItems(QString text);
    QCoro::Task<QList<PhoneOrderModel>> searchPhoneOrders(QString text);

signals:
    void changed();

private:
    api::ApiClient* m_api;
    // May be null; searches then run without messages or sounds.
    feedback::UserFeedback* m_feedback;
    bool m_isSearching = false;
    QList<PhoneOrderModel> m_results;
    // Raised by each searchItems and each stopSearching. A search remembers the value it started
    // with and may store its rows only while the two still agree.
    quint64 m_generation = 0;
};
