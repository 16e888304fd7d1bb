#pragma once

#include "model/payment_option_model.h"
#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace view {

class KioskAppRoot;
class KioskOrderTypeSelector;

// One line of a kiosk totals panel: the label, and the currency directly followed by the amount
// with two decimals, in parentheses for a deduction.
QString kioskMoneyText(const QString& currency, double amount, bool isDeduction = false);

// The last page before payment: the order type, the order summary with its totals and the
// kiosk's payment method (set up by staff). "Continue to Payment" hands the cart to the
// processing page, once.
class KioskCheckoutScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoPaymentMethod = QStringLiteral(
        "No payment method has been set up for this kiosk yet. Please ask staff to configure one "
        "in Kiosk Setup.");

    explicit KioskCheckoutScreen(KioskAppRoot* shell, QWidget* parent = nullptr);

    QPushButton* continueButton() const { return m_continue; }
    KioskOrderTypeSelector* selector() const { return m_selector; }
    bool isLoadingPayment() const { return m_isLoadingPayment; }
    // The summary's line texts and the totals' labels with their values, as shown.
    QStringList summaryLines() const;
    QStringList totalsLines() const;
    QString paymentText() const;

    // The held payment option whose code is the kiosk's, if any.
    std::optional<model::PaymentOptionModel> resolveDefaultOption() const;
    // Stores the option's code on the order and opens the processing page.
    void continueToPayment();

private:
    void refresh();
    void rebuildSummary();
    friend QCoro::Task<void> loadKioskCheckout(QPointer<KioskCheckoutScreen> screen,
                                               QPointer<OrderProvider> order);

    QPointer<KioskAppRoot> m_shell;
    KioskDeps m_deps;
    KioskOrderTypeSelector* m_selector = nullptr;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    QWidget* m_summaryBody = nullptr;
    QWidget* m_payment = nullptr;
    QVBoxLayout* m_paymentLayout = nullptr;
    QWidget* m_paymentBody = nullptr;
    QPushButton* m_continue = nullptr;
    std::optional<QString> m_kioskPaymentCode;
    bool m_isLoadingPayment = true;
};

QCoro::Task<void> loadKioskCheckout(QPointer<KioskCheckoutScreen> screen,
                                    QPointer<OrderProvider> order);

} // namespace view
