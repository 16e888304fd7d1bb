#pragma once

#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/checkout_overlay.h"

#include <QList>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace view {

class AmountBox;
class EditableAmountBox;
class PaymentMethodGrid;

// "Create payment": the methods, the amounts and Confirm, which hands the order to a placement.
// The chosen method and the amounts live in the order state; the typed amount lives here.
class PaymentDialog : public CheckoutOverlay {
    Q_OBJECT
public:
    PaymentDialog(QWidget* window, std::shared_ptr<const CheckoutContext> context,
                  bool isFromRetailHome, bool isOfflineMode, bool phone);

    QLineEdit* receivedField() const;
    AmountBox* totalBox() const { return m_total; }
    AmountBox* payLeftBox() const { return m_payLeft; }
    AmountBox* changeBox() const { return m_change; }
    EditableAmountBox* receivedBox() const { return m_received; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* closeButton() const { return m_closeButton; }
    // The method tiles as shown, in order.
    QList<QPushButton*> methodTiles() const;
    bool isPlacing() const { return m_placing; }

    // Methods fetches started by payment dialogs and not yet ended.
    static int fetchesInFlight();

private:
    void refresh();
    void tapTotal();
    void confirm();
    QCoro::Task<void> confirmNow();
    QCoro::Task<void> fetchMethods();
    QString money(double amount) const;

    std::shared_ptr<const CheckoutContext> m_context;
    bool m_isFromRetailHome;
    bool m_isOfflineMode;
    bool m_phone;
    bool m_placing = false;
    bool m_fetchAsked = false;
    PaymentMethodGrid* m_methods = nullptr;
    AmountBox* m_total = nullptr;
    AmountBox* m_payLeft = nullptr;
    AmountBox* m_change = nullptr;
    EditableAmountBox* m_received = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace view
