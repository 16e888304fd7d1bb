#pragma once

#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/checkout_overlay.h"

class QPushButton;

namespace view {

// The success dialog after a placement: its sentence, Close, Print and Email receipt. Only Close
// (or the printer chooser's Close) ends it; a tap beside it does not.
class OrderSuccessDialog : public CheckoutOverlay {
    Q_OBJECT
public:
    OrderSuccessDialog(QWidget* window, std::shared_ptr<const CheckoutContext> context,
                       bool isLocalOrder, const QString& sentence, bool phone);

    QPushButton* printButton() const { return m_print; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* emailButton() const { return m_email; }
    QString sentence() const { return m_sentence; }
    bool isPrinting() const { return m_printing; }

private:
    QCoro::Task<void> print();

    std::shared_ptr<const CheckoutContext> m_context;
    bool m_isLocalOrder;
    bool m_phone;
    QString m_sentence;
    bool m_printing = false;
    QPushButton* m_print = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_email = nullptr;
};

// A green check circle (success) or a red error circle.
QLabel* statusIcon(bool success, int size, QWidget* parent);

} // namespace view
