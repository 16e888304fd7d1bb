#pragma once

#include "utils/user_feedback.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>

namespace api {
class ApiClient;
}

// Asks the back end whether the merchant's stock allows an add ("/inventorychk"). The check fails
// open: whenever the question cannot be answered, the add is allowed and inventory counts as off.
class InventoryProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kCheckFailed = QStringLiteral("Inventory check failed");
    static inline const QString kVerifyFailed = QStringLiteral(
        "Something went wrong while verifying inventory. Please check internet connectivity & "
        "try again.");
    // The back end has been seen to hang on this call; an add waits behind it with the whole
    // screen blocked, so the question is given up after this long and the add goes ahead.
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    struct Result {
        bool enabled = false; // the merchant uses inventory checks
        bool allowed = true;  // this add may go ahead
        bool operator==(const Result&) const = default;
    };

    InventoryProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                      QObject* parent = nullptr);

    bool inventoryEnabled() const { return m_inventoryEnabled; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    QCoro::Task<Result> checkInventory(QString categoryId, QString itemId, QString notes,
                                       QString price, qint64 qty, QString transactionType,
                                       QString twoFlavors);

signals:
    void changed();

private:
    void setInventoryEnabled(bool enabled);
    Result failOpen();

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    bool m_inventoryEnabled = false;
};
