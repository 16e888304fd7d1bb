#pragma once

#include "model/customer_details_model.h"
#include "model/merchant_info/merchant_info.h"
#include "model/phone_customer_offline_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace api {
class ApiClient;
}
namespace feedback {
class UserFeedback;
}
namespace model {
struct UserDetailsModel;
}

// The merchant's customers and information, and the customer chosen for the current cart.
// Exactly one exists while the main window lives; the cart engine and order placement, which
// have no screen to find it through, reach it through instance().
class CustomerInfoProvider : public QObject {
    Q_OBJECT
public:
    explicit CustomerInfoProvider(QObject* parent = nullptr);
    ~CustomerInfoProvider() override;

    // The instance built last, or null when none lives: readers then have no customer data.
    static CustomerInfoProvider* instance();

    const QString& customerFirstName() const { return m_customerFirstName; }
    const QString& customerLastName() const { return m_customerLastName; }
    const QString& customerEmail() const { return m_customerEmail; }
    const model::CustomerDetailsModel& selectedCustomer() const { return m_selectedCustomer; }
    const model::MerchantInfo& merchantInfo() const { return m_merchantInfo; }
    const std::optional<model::PhoneCustomerOfflineModel>& phoneCustomerOfflineData() const {
        return m_phoneCustomerOfflineData;
    }
    const QList<model::CustomerDetailsModel>& customers() const { return m_customers; }
    const QList<model::CustomerDetailsModel>& filteredCustomers() const {
        return m_filteredCustomers;
    }

    // Plain stores, announcing nothing: the cart engine's restore and the phone-customer saves
    // write these and announce through their own state.
    void setCustomerFirstName(const QString& text) { m_customerFirstName = text; }
    void setCustomerLastName(const QString& text) { m_customerLastName = text; }
    void setCustomerEmail(const QString& text) { m_customerEmail = text; }
    void setPhoneCustomerOfflineData(std::optional<model::PhoneCustomerOfflineModel> customer) {
        m_phoneCustomerOfflineData = std::move(customer);
    }

    // The stored profile, set by the waiter's submission before it prints.
    void setMerchantInfo(model::MerchantInfo info) { m_merchantInfo = std::move(info); }
    void setSelectedCustomer(const model::CustomerDetailsModel& customer);
    // The chosen customer goes; the phone-order customer stays.
    void clearSelectedCustomer();
    // The chosen customer and the phone-order customer go.
    void clearCheckoutContext();
    // What a new POS user must not inherit. The search results and the phone-order customer
    // stay: the cart engine clears the latter with the cart.
    void logout();

    // What the customer search needs of the rest of the program. Unset members count as: no back
    // end, nothing shown, online, a cart kept on the back end.
    struct SearchServices {
        api::ApiClient* api = nullptr;
        feedback::UserFeedback* feedback = nullptr;
        // The offline-mode switch is on or there is no connection.
        std::function<bool()> isQueued;
        // The cart of this user lives in the local database.
        std::function<bool(const model::UserDetailsModel&)> cartKeptLocally;
    };
    void setSearchServices(SearchServices services) { m_searchServices = std::move(services); }
    static inline const QString kCustomersFailed =
        QStringLiteral("Something went wrong while fetching the customers. Please check internet "
                       "connectivity & try again.");
    // The customers whose name matches `text`: the local ones while a local cart is queued (all
    // of them for an empty text), else the back end's ("/ListCustomersbyname"; an empty text asks
    // nothing and finds nobody), each found customer also stored locally. Failures are shown
    // and give an empty list. filteredCustomers takes the answer of the newest search only.
    QCoro::Task<QList<model::CustomerDetailsModel>> getFilteredCustomers(QString text);

signals:
    void changed();

private:
    void resetSelectedCustomerFields();

    QString m_customerFirstName;
    QString m_customerLastName;
    QString m_customerEmail;
    model::CustomerDetailsModel m_selectedCustomer;
    model::MerchantInfo m_merchantInfo;
    std::optional<model::PhoneCustomerOfflineModel> m_phoneCustomerOfflineData;
    QList<model::CustomerDetailsModel> m_customers;
    QList<model::CustomerDetailsModel> m_filteredCustomers;
    SearchServices m_searchServices;
    quint64 m_searchNumber = 0;
};
