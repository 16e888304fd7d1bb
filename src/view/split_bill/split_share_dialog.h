#pragma once

#include "providers/split_bill/split_share_confirm.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/checkout_overlay.h"

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace view {

class AmountBox;
class EditableAmountBox;
class PaymentMethodGrid;

// "Split payment": the methods, the received amount (or the due, for a card) and Confirm. The
// chosen method is the order state's, so the next share's dialog opens with it.
class SplitPaymentDialog : public CheckoutOverlay {
    Q_OBJECT
public:
    SplitPaymentDialog(QWidget* window, std::shared_ptr<const CheckoutContext> context,
                       QString currencySign, bool isOfflineMode, split::Cents due, bool phone);

    // What Confirm accepted; none while nothing was (Close, a tap outside).
    const std::optional<split::ShareConfirm>& accepted() const { return m_accepted; }
    QString selectedCode() const;

    QLineEdit* receivedField() const;
    AmountBox* dueBox() const { return m_dueBox; }
    split::Cents due() const { return m_due; }
    EditableAmountBox* receivedBox() const { return m_received; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* closeButton() const { return m_close; }
    QList<QPushButton*> methodTiles() const;

    static inline const QString kCardOffline =
        QStringLiteral("Windcave requires an online connection.");
    static inline const QString kNoCardReference =
        QStringLiteral("Could not resolve cart reference for Windcave payment.");

private:
    void refresh();
    void confirm();

    std::shared_ptr<const CheckoutContext> m_context;
    QString m_sign;
    split::Cents m_due;
    PaymentMethodGrid* m_methods = nullptr;
    AmountBox* m_dueBox = nullptr;
    EditableAmountBox* m_received = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_close = nullptr;
    std::optional<split::ShareConfirm> m_accepted;
    QString m_acceptedCode;
};

// The split screens' way to take one share: the dialog, then for a card the card page of the
// share. Each answer is what the till took.
class SplitShareDialogRunner : public split::SplitShareDialog {
public:
    struct Deps {
        std::shared_ptr<const CheckoutContext> context;
        QString currencySign = QStringLiteral("$");
        // The window the dialog covers (the split screen's); none shows nothing.
        std::function<QWidget*()> window;
        std::function<bool()> phone = [] { return false; };
        // The cart reference of a card share; none when there is none.
        std::function<std::optional<QString>(QString fallback)> resolveCardCartId;
        // The card page of one share: true when paid. paidAtOnce runs the moment the page
        // reaches its paid address, before the answer is handled.
        std::function<QCoro::Task<bool>(QString amount, QString cartRef,
                                        std::function<void()> paidAtOnce)>
            launchCardPayment;
        // Where the split is kept: a card charge is noted there before its window opens.
        std::shared_ptr<split::SplitSessionStore> store;
    };
    explicit SplitShareDialogRunner(Deps deps) : m_deps(std::move(deps)) {}

    QCoro::Task<std::optional<Paid>> payShare(split::ShareAsk ask) override;
    // The dialog open now (tests and the demo walk read it).
    SplitPaymentDialog* openDialog() const {
        return m_open && !m_open->isClosing() ? m_open.data() : nullptr;
    }

private:
    Deps m_deps;
    QPointer<SplitPaymentDialog> m_open;
};

} // namespace view
