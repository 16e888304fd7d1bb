#pragma once

#include "utils/user_feedback.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class OrderProvider;
namespace api {
class ApiClient;
}

// A new price for one cart line. A cashier's local cart changes the line here; a cashier's table
// cart or server phone order asks the back end ("/updateCartPrice") and reloads the cart.
class PriceOverrideProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kUpdated = QStringLiteral("Price updated successfully.");
    static inline const QString kNotPositive = QStringLiteral("Price must be greater than 0.");
    static inline const QString kFailed =
        QStringLiteral("Failed to update price. Please try again.");
    static inline const QString kCouldNot =
        QStringLiteral("Could not update price. Please try again.");
    static inline const QString kNotSuitable = QStringLiteral("Please enter a suitable amount");
    static inline const QString kNoCartId = QStringLiteral("99999");

    PriceOverrideProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                          OrderProvider& order, QObject* parent = nullptr);

    // A typed price: a finite number, or none ("", letters, "nan", "inf").
    static std::optional<double> readTypedPrice(const QString& text);

    // True when the price was changed. Shows its own loading dialog, messages and sounds; on
    // success it also runs closeDialog, which closes the price dialog that asked.
    QCoro::Task<bool> updatePrice(QString cartId, bool isVariable, QString quantity, QString rowId,
                                  QString newPrice, std::function<void()> closeDialog = {});

signals:
    void changed();

private:
    QCoro::Task<bool> update(QString cartId, bool isVariable, QString quantity, QString rowId,
                             QString newPrice, std::function<void()> closeDialog);

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    OrderProvider& m_order;
};
