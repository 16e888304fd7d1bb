#pragma once

#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>

namespace api {
class ApiClient;
}
class ConnectivityProvider;
class CustomerInfoProvider;
class TableProvider;

// What the cart's Proceed does with a phone-order cart.
enum class PhoneProceedStep {
    OfflinePopup,   // a server phone order cannot go on without a connection
    PaymentDialog,  // opened with the ready-to-pay switch on
    CustomerForm,   // nobody to send it for yet
    SaveLocally,    // queued mode: kept on this device as a pending phone order
    SendToServer    // uploaded (or already there), ticket printed, cart cleared
};
PhoneProceedStep decideProceed(bool queued, bool isServerCart, bool readyToPay, bool switchShown,
                               bool hasCustomer);

// What Save of the phone-order customer form hands on; the texts come trimmed.
struct PhoneCustomerSave {
    QString address;
    QString contact;
    QString email;
    QString firstName;
    QString lastName;
    // Closes the form that asked, that form and no other.
    std::function<void()> closeForm;
};

// The parked phone orders: the list the phone orders pages show, opening one into the cart,
// releasing and deleting one, and the cart's two steps that send a phone-order cart (Proceed and
// the customer form's Save). Proceed, Save, opening and deleting run one at a time: a second tap
// while one runs is ignored.
class PhoneOrderProvider : public QObject {
    Q_OBJECT
public:
    struct Services {
        api::ApiClient* api = nullptr;
        feedback::UserFeedback* feedback = nullptr;
        OrderProvider* order = nullptr;
        CustomerInfoProvider* customers = nullptr;
        TableProvider* tables = nullptr;
        ConnectivityProvider* connectivity = nullptr;
        std::function<bool()> isOfflineMode;
        // The screens' side; unset members do nothing.
        std::function<bool()> isMobile;
        std::function<void(bool isOfflineMode)> openPaymentDialog;
        std::function<void()> openCustomerForm;
        // The popup of a server phone order without a connection; completes when it closed,
        // true when its "CLOSE" was pressed.
        std::function<QCoro::Task<bool>()> offlineErrorPopup;
        // Replaces the phone orders page by the home screen showing the cart.
        std::function<void()> goToCart;
        OrderProvider::PhoneTicketServices ticket;
    };

    static inline const QString kLoadFailed =
        QStringLiteral("Something went wrong while getting all orders for today. Please check "
                       "internet connectivity & try again.");
    static inline const QString kNoOrdersToday = QStringLiteral("No orders placed today yet.");
    static inline const QString kLocalLoadFailed =
        QStringLiteral("Error loading local phone orders.");
    static inline const QString kOnlineListOffline =
        QStringLiteral("No internet connection. Cannot load online orders.");
    static inline const QString kOpenOffline =
        QStringLiteral("Cannot open online phone order cart while offline. Please connect to the "
                       "internet.");
    static inline const QString kCartIdRequired = QStringLiteral("Cart ID is required");
    static inline const QString kLockCheckFailed =
        QStringLiteral("Failed to check order status. Please try again.");
    static inline const QString kLocked = QStringLiteral("Order is locked");
    static inline const QString kLockError = QStringLiteral("Error checking order status: ");
    static inline const QString kInvalidCartId = QStringLiteral("Invalid cart ID");
    static inline const QString kDeleteLoaded =
        QStringLiteral("Cannot delete cart that is currently loaded. Please clear or process the "
                       "cart first.");
    static inline const QString kDeleteOffline =
        QStringLiteral("No internet connection. Cannot delete online cart.");
    static inline const QString kDeleteRefused = QStringLiteral("Failed to delete cart");
    static inline const QString kDeleteFailedStatus =
        QStringLiteral("Failed to delete cart. Please check internet connectivity and try again.");
    static inline const QString kDeleted = QStringLiteral("Cart deleted successfully");
    static inline const QString kDeleteError =
        QStringLiteral("An error occurred while deleting the cart. Please try again.");
    static inline const QString kLocalDeleteMissing =
        QStringLiteral("This phone order is no longer on this device.");
    static inline const QString kSentToPhoneOrders = QStringLiteral("Order sent to Phone Orders");
    static inline const QString kSentBeforeUnanswered =
        QStringLiteral("This phone order was sent before and no answer came back: nothing was "
                       "sent or saved over it. Sync settles it.");
    static inline const QString kNeedNameContactAddress =
        QStringLiteral("Please enter customer's name, contact and address to proceed.");
    static inline const QString kNeedNameContact =
        QStringLiteral("Please enter customer's name and contact to proceed.");
    static inline const QString kDiscardTitle = QStringLiteral("Open phone order");
    static inline const QString kDiscardQuestion =
        QStringLiteral("The cart holds items. Discard them and open this phone order?");

    explicit PhoneOrderProvider(Services services, QObject* parent = nullptr);

    const QList<PhoneOrderModel>& phoneOrders() const { return m_phoneOrders; }
    bool isLoadingPhoneOrders() const { return m_isLoadingPhoneOrders; }
    PhoneOrderListType listType() const { return m_listType; }
    bool hasPendingPhoneOrders() const { return m_hasPendingPhoneOrders; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<QList<PhoneOrderModel>>
    getPhoneOrders(std::optional<PhoneOrderListType> listType = std::nullopt);
    QCoro::Task<void> setListType(PhoneOrderListType type);
    QCoro::Task<void> initializeDefaultListType();
    QCoro::Task<void> updatePendingPhoneOrdersStatus();
    void clearPhoneOrdersList() { m_phoneOrders.clear(); }
    void changeIsLoadingPhoneOrdersStatus(bool loading);

    QCoro::Task<void> onPhoneOrderTap(PhoneOrderModel row);
    QCoro::Task<bool> checkIfPhoneOrderLocked(QString cartId);
    QCoro::Task<bool> unlockPhoneCart(QString cartId);
    // Gives back, when the back end can be reached, every lock this till took on a server phone
    // order that is no longer on its screen.
    void releaseLocksNotShown();
    QCoro::Task<bool> deletePhoneCart(QString cartId, bool isLocal);
    QCoro::Task<void> phoneOrderHandlerOnCartProcessOnTap();
    QCoro::Task<void> onSaveCustomerInfoDialogSaveTap(PhoneCustomerSave values);

    bool isQueued() const;
    bool isServerPhoneCart() const;

signals:
    void changed();

private:
    // Runs `step` unless one of the guarded steps runs already; a second tap meanwhile gives the
    // empty result and does nothing.
    template <typename R, typename... Params>
    QCoro::Task<R> alone(QCoro::Task<R> (PhoneOrderProvider::*step)(Params...),
                         std::type_identity_t<Params>... args);
    void click() const;
    // A cart in the cart whose order id went out unanswered is put away untouched, with a word
    // to the cashier; true when it was.
    bool refuseSentUnanswered();
    QCoro::Task<void> proceed();
    QCoro::Task<void> save(PhoneCustomerSave values);
    QCoro::Task<void> open(PhoneOrderModel row);
    QCoro::Task<bool> remove(QString cartId, bool isLocal);
    QCoro::Task<void> sendAndReport(bool releaseAfter);
    static QCoro::Task<void> loadOpenedCart(QPointer<PhoneOrderProvider> self, QString cartId,
                                            bool server);
    void say(const QString& text, feedback::Sound sound,
             std::optional<quint32> color = std::nullopt,
             std::optional<std::chrono::milliseconds> time = std::nullopt) const;
    bool readPendingFlag();

    Services m_services;
    QList<PhoneOrderModel> m_phoneOrders;
    bool m_isLoadingPhoneOrders = false;
    PhoneOrderListType m_listType = PhoneOrderListType::offline;
    // The list that m_phoneOrders came from.
    PhoneOrderListType m_rowsType = PhoneOrderListType::offline;
    bool m_hasPendingPhoneOrders = false;
    quint64 m_loadGeneration = 0;
    bool m_busy = false;
};
