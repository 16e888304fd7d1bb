#pragma once

#include "model/payment_option_model.h"
#include "model/user_details_model.h"
#include "providers/checkout/checkout_services.h"
#include "providers/checkout/receipt_print_job.h"
#include "utils/user_feedback.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class OrderProvider;
class PrinterProvider;

namespace view {

// What the checkout dialogs work with. The root fills it once; tests and the demo fill it with
// their own parts.
struct CheckoutContext {
    OrderProvider* order = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    checkout::CheckoutServices services;
    std::function<bool()> offlineSwitch = [] { return false; };
    std::function<bool()> connected = [] { return true; };
    // The signed-in user, read at Confirm.
    std::function<QCoro::Task<model::UserDetailsModel>()> userDetails;
    // The chosen free table's id, "" when none.
    std::function<QString()> tableNo = [] { return QString(); };
    // The stored default method (every field unset when none).
    std::function<model::PaymentOptionModel()> defaultPaymentMethod;
    PrinterProvider* printer = nullptr;
    // Where "Print" reads the settings, the user and the printers; the screens' parts are added by
    // the success dialog.
    checkout::ReceiptPrintJob::Services printServices;
};

// Opens the checkout dialogs: payment, order success, e-mailed receipt. A fresh object serves one
// opening, so every dialog starts empty.
class CheckoutDialogs {
public:
    static inline const QString kDefaultSuccess = QStringLiteral("Order placed successfully!");
    static inline const QString kNotSynced = QStringLiteral(
        "This order hasn't synced yet - email receipt isn't available until it does.");
    static inline const QString kEmailFailed =
        QStringLiteral("Could not email the receipt. Please try again.");

    explicit CheckoutDialogs(std::shared_ptr<const CheckoutContext> context);

    // The window that dialogs opening after their screen has gone use: the main window while it is
    // shown, else the given widget's window while that is shown, else none.
    static void setNavigator(QWidget* window);
    static QWidget* navigatorContext(QWidget* context);

    // The payment dialog, desktop and phone forms; complete when it closes.
    QCoro::Task<void> createPaymentPopup(QWidget* context, bool isFromRetailHome = false,
                                         bool isOfflineMode = false);
    QCoro::Task<void> createPaymentPopupMobile(QWidget* context, bool isOfflineMode = false);

    // The success dialog after an order was placed or saved; completes when it closes.
    QCoro::Task<void> orderSuccessPopup(QWidget* context, bool isLocalOrder = false,
                                        std::optional<QString> text = std::nullopt);
    QCoro::Task<void> orderSuccessPopupMobile(QWidget* context, bool isLocalOrder = false,
                                              std::optional<QString> text = std::nullopt);

    // The e-mail receipt dialog and what its Send does.
    QCoro::Task<void> showEmailReceiptDialog(QWidget* context);
    QCoro::Task<bool> sendOrderReceiptEmail(QWidget* context, QString address);

    // A one-button notice (red icon, or a green check when isSuccess).
    static void noticePopup(QWidget* context, feedback::UserFeedback& feedback,
                            const QString& message, bool isSuccess = false);

private:
    QCoro::Task<void> showPayment(QWidget* context, bool isFromRetailHome, bool isOfflineMode,
                                  bool phone);
    QCoro::Task<void> showSuccess(QWidget* context, bool isLocalOrder, std::optional<QString> text,
                                  bool phone);
    void preselectDefault();

    std::shared_ptr<const CheckoutContext> m_context;
};

} // namespace view
