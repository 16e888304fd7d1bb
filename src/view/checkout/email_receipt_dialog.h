#pragma once

#include "view/checkout/checkout_overlay.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace view {

// Asks for the address a receipt goes to and hands it to the send callback; closes only when the
// send worked (result true) or on Cancel (false).
class EmailReceiptDialog : public CheckoutOverlay {
    Q_OBJECT
public:
    static inline const QString kEnterAddress = QStringLiteral("Enter an email address");
    static inline const QString kInvalidAddress = QStringLiteral("Enter a valid email address");

    using Send = std::function<QCoro::Task<bool>(QString address)>;
    EmailReceiptDialog(QWidget* window, Send send, std::function<void(QString)> onSent, bool phone);

    QLineEdit* field() const { return m_field; }
    QPushButton* sendButton() const { return m_sendButton; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString errorText() const;
    bool isSending() const { return m_sending; }
    bool result() const { return m_result; }

protected:
    bool mayCloseByKey() const override { return !m_sending; }

private:
    QCoro::Task<void> submit();
    void setSending(bool sending);
    void setError(const QString& text);

    Send m_sendCallback;
    std::function<void(QString)> m_onSent;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_progress = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_sending = false;
    bool m_result = false;
};

} // namespace view
