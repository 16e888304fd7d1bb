#pragma once

#include "model/customer_details_model.h"
#include "model/merchant_info/merchant_info.h"
#include "model/phone_customer_offline_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace api {
class ApiClient;
struct ApiResponse;
} // namespace api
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

    // The phone order's customer, chosen on its form (registered, or typed while the till
    // queues): the cart's totals take its delivery fee before anyone hears of the change.
    void choosePhoneCustomer(model::PhoneCustomerOfflineModel customer);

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

    // What the downloads, the search and the registrations need of the rest of the program.
    // Unset members count as: no back end, nothing shown, online and connected, a cart kept on
    // the back end, a pickup order, and no cart to reload.
    struct Services {
        api::ApiClient* api = nullptr;
        feedback::UserFeedback* feedback = nullptr;
        // The offline-mode switch is on or there is no connection.
        std::function<bool()> isQueued;
        // The connection alone: the customer download ignores the offline-mode switch.
        std::function<bool()> isConnected;
        // The cart of this user lives in the local database.
        std::function<bool(const model::UserDetailsModel&)> cartKeptLocally;
        // The cart's order type is delivery.
        std::function<bool()> isDelivery;
        // Reloads the server cart, so that it carries a newly registered phone customer.
        std::function<QCoro::Task<void>()> reloadServerCart;
    };
    void setServices(Services services) { m_services = std::move(services); }

    static inline const QString kCustomersFailed =
        QStringLiteral("Something went wrong while fetching the customers. Please check internet "
                       "connectivity & try again.");
    static inline const QString kMerchantInfoFailed =
        QStringLiteral("Something went wrong while fetching the merchant info. Please check "
                       "internet connectivity & try again.");
    static inline const QString kSaveCustomerFailed =
        QStringLiteral("Something went wrong while saving customer info. Please check internet "
                       "connectivity & try again.");
    static inline const QString kUnableToConnect =
        QStringLiteral("Unable to connect to the server. Please check your internet connection "
                       "and try again.");
    static inline const QString kInvalidAddress =
        QStringLiteral("Please make sure to add a valid address");
    static inline const QString kSaveCustomerOffline = QStringLiteral(
        "Customer registration is only available when online. Please check your internet "
        "connection and ensure you are not in offline mode.");
    static inline const QString kSavePhoneCustomerOffline = QStringLiteral(
        "Phone customer registration is only available when online. Please check your internet "
        "connection and ensure you are not in offline mode.");
    static inline const QString kSaveOfflinePhoneCustomerOffline =
        QStringLiteral("Phone customer registration requires internet connection. Please check "
                       "your connection and try again.");

    // The customers whose name matches `text`: the local ones while a local cart is queued (all
    // of them for an empty text), else the back end's ("/ListCustomersbyname"; an empty text asks
    // nothing and finds nobody), each found customer also stored locally. Failures are shown
    // and give an empty list. filteredCustomers takes the answer of the newest search only.
    QCoro::Task<QList<model::CustomerDetailsModel>> getFilteredCustomers(QString text);

    // Refreshes merchantInfo from the back end ("/getMerchantInfo"), or from the stored copy
    // while queued. Announces nothing: screens read it when they next build. A failure keeps the
    // value it had.
    QCoro::Task<void> getMerchantInfo();
    // Shows the stored customers at once and refreshes them from the back end in the
    // background; with none stored, waits for the download.
    QCoro::Task<void> getAllCustomers();
    // The customers of a "/ListCustomers" answer's details, read away from the screen's thread;
    // anything unreadable gives an empty list.
    static QList<model::CustomerDetailsModel> parseCustomers(const model::Json& details);

    // What a registration closes: the loading dialog its caller opened (always), and on success
    // the page or form it was opened over.
    struct Closing {
        feedback::PopupHandle loading = 0;
        std::function<void()> closeForm;
    };
    // Registers a customer ("/customerRegisters"). The new customer is listed after the next
    // download or search.
    QCoro::Task<void> saveCustomer(Closing closing, QString firstName, QString lastName,
                                   QString email, QString contactPhone);
    // Registers the phone customer of the server cart ("/PhoneCustomerRegisters") and reloads
    // the cart; true on success.
    QCoro::Task<bool> savePhoneCustomer(Closing closing, QString firstName, QString lastName,
                                        QString email, QString phone, QString address);
    // Registers the phone customer of a locally kept cart ("/PhoneCustomerRegisters_posoffline")
    // and keeps the record as phoneCustomerOfflineData; none on failure. The texts come trimmed.
    QCoro::Task<std::optional<model::PhoneCustomerOfflineModel>>
    savePhoneCustomerOfflineCashierOnly(Closing closing, QString firstName, QString lastName,
                                        QString email, QString phone, QString address);

signals:
    void changed();
    // A phone-order customer was chosen for the cart: its delivery fee is the cart's now.
    void phoneCustomerChosen();

private:
    void resetSelectedCustomerFields();
    QCoro::Task<void> syncCustomersFromApi();
    bool worksWithoutBackEnd() const;
    void say(const QString& message, std::optional<quint32> color = std::nullopt) const;
    void sound(feedback::Sound sound) const;
    void closeLoading(const Closing& closing) const;
    // Closes the caller's loading dialog and form, plays the success sound, shows `message`.
    void registered(const Closing& closing, const QString& message);
    // Closes the caller's loading dialog, plays the failure sound, shows `message`, announces.
    void refuseRegistration(const Closing& closing, const QString& message);
    void registrationFailed(const Closing& closing, const api::ApiResponse& reply,
                            const QString& otherFailure);

    QString m_customerFirstName;
    QString m_customerLastName;
    QString m_customerEmail;
    model::CustomerDetailsModel m_selectedCustomer;
    model::MerchantInfo m_merchantInfo;
    std::optional<model::PhoneCustomerOfflineModel> m_phoneCustomerOfflineData;
    QList<model::CustomerDetailsModel> m_customers;
    QList<model::CustomerDetailsModel> m_filteredCustomers;
    Services m_services;
    quint64 m_searchNumber = 0;
    quint64 m_syncNumber = 0;
};
