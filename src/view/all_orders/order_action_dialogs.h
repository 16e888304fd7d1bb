#pragma once

#include "model/pos_settings_model.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class AllOrdersProvider;
class AutoPrint;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SettingProvider;

namespace feedback {
class UserFeedback;
}
namespace ui {
class SmallSpinner;
}

namespace view {

// What one status dialog asks for and how it looks.
struct OrderDialogSetup {
    QString title;
    QString message;
    // A list of choices gives a drop-down (empty: a text field); none gives no reason field.
    std::optional<QList<model::CarouselOptionModel>> options;
    QString fieldLabel;
    bool comments = false;         // the "Additional comments (optional)" field
    bool minutes = false;          // the free text takes only a positive whole number
    std::optional<QString> future; // the future-order box (its schedule text); no input then
    quint32 accent = 0;
    // Sends the reason and the comments; true when the back end took them.
    std::function<QCoro::Task<bool>(QString reason, QString notes)> send;
};

// The one submit controller every status dialog runs on: while a request runs, the inputs,
// "Cancel", "Confirm" and Esc do nothing; a success closes the dialog with true; a failure keeps
// it open with what was typed (the request has told the user why).
class OrderActionDialog : public QDialog {
    Q_OBJECT
public:
    explicit OrderActionDialog(OrderDialogSetup setup, QWidget* parent = nullptr);

    // The reason "Confirm" would send now; none when a required one is missing.
    std::optional<QString> currentReason() const;
    QCoro::Task<void> submit();

    bool isSubmitting() const { return m_submitting; }
    QComboBox* picker() const { return m_picker; }
    QLineEdit* reasonField() const { return m_reasonField; }
    QPlainTextEdit* commentsField() const { return m_comments; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* futureBox() const { return m_futureBox; }
    QLabel* fieldLabel() const { return m_fieldLabel; }

    void reject() override;

    // New choices for the reason (a settings download landed): the input is built again from
    // them, a drop-down for a list with entries, else the text field.
    void setOptions(QList<model::CarouselOptionModel> options, QString fieldLabel);

private:
    void buildReasonInput();
    void setSubmitting(bool on);
    void updateConfirm();

    OrderDialogSetup m_setup;
    bool m_submitting = false;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_reasonField = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_futureBox = nullptr;
    QLabel* m_fieldLabel = nullptr;
    QWidget* m_reasonHost = nullptr;
    ui::SmallSpinner* m_spinner = nullptr;
    // White, in Confirm's place of its text while the request is out.
    ui::SmallSpinner* m_confirmRing = nullptr;
};

// The four dialogs of the status actions, each an OrderActionDialog set up for its action.
class AcceptOnlineOrderDialog : public OrderActionDialog {
    Q_OBJECT
public:
    AcceptOnlineOrderDialog(AllOrdersProvider& orders, feedback::UserFeedback* context,
                            QList<model::CarouselOptionModel> times, QString orderId,
                            bool isFutureOrder, QString scheduleText, QWidget* parent = nullptr);
};

class DeclineOnlineOrderDialog : public OrderActionDialog {
    Q_OBJECT
public:
    DeclineOnlineOrderDialog(AllOrdersProvider& orders, feedback::UserFeedback* context,
                             QList<model::CarouselOptionModel> reasons, QString orderId,
                             QWidget* parent = nullptr);
};

class OrderReasonDialog : public OrderActionDialog {
    Q_OBJECT
public:
    OrderReasonDialog(AllOrdersProvider& orders, feedback::UserFeedback* context, QString orderId,
                      QString actionKey, QString title, QString message,
                      std::optional<QList<model::CarouselOptionModel>> options, QString fieldLabel,
                      quint32 accent, QWidget* parent = nullptr);
};

class SimpleOrderActionConfirmDialog : public OrderActionDialog {
    Q_OBJECT
public:
    SimpleOrderActionConfirmDialog(AllOrdersProvider& orders, feedback::UserFeedback* context,
                                   QString orderId, QWidget* parent = nullptr);
};

// What runOrderStatusAction needs of the screen and the root.
struct OrderActionDeps {
    AllOrdersProvider* orders = nullptr;
    SettingProvider* settings = nullptr; // its POS settings hold the option lists
    AutoPrint* autoPrint = nullptr;      // prints after an accept; none: no print
    feedback::UserFeedback* feedback = nullptr;
    QWidget* dialogParent = nullptr;
    // Shows the dialog and completes with its result; a modal window when unset.
    std::function<QCoro::Task<bool>(OrderActionDialog*)> runDialog;
};

struct OrderActionOptions {
    bool isDeliveryTransType = false;
    bool isFutureOrder = false;
    QString scheduleText;
};

// The dialog of `key`, made for the order; null for an unknown key.
OrderActionDialog* makeOrderActionDialog(const QString& key, const OrderActionDeps& deps,
                                         const QString& orderId, const OrderActionOptions& options);

// Runs one status action through its dialog; true when the request went through. An accept that
// went through starts the print after acceptance, not awaited.
QCoro::Task<bool> runOrderStatusAction(QString key, OrderActionDeps deps, QString orderId,
                                       OrderActionOptions options = {});

} // namespace view
