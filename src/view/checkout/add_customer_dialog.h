#pragma once

#include "utils/user_feedback.h"
#include "view/checkout/checkout_overlay.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

class OrderProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Debouncer;

namespace view {

// What Save hands to the phone-order service. The texts are trimmed; the address goes whatever
// the order type.
struct CustomerSaveRequest {
    QString address;
    QString contact;
    QString email;
    QString firstName;
    QString lastName;
    QPointer<QWidget> homeContext;
    // Closes the form that asked, that form and no other.
    std::function<void()> closeForm;
};

// The phone-order and address services the customer form calls. The opener binds every member; a
// member left unset does nothing.
struct CustomerFormServices {
    // Asks for suggestions of the text (an empty text clears them); the answer comes later.
    std::function<void(const QString& text)> searchAddress;
    std::function<void()> clearSuggestions;
    // The suggestions' descriptions as they stand.
    std::function<QStringList()> suggestions;
    // Calls onChange, while context lives, whenever the suggestions change.
    std::function<void(QObject* context, std::function<void()> onChange)> watchSuggestions;
    // The offline-mode switch is off and the device is connected.
    std::function<bool()> online;
    // The phone-order Save: it checks the texts and shows every message itself.
    std::function<QCoro::Task<void>(CustomerSaveRequest)> save;
    // The button sound, played by Escape as it closes the form.
    std::function<void()> playButtonSound;
};

// The phone-order customer form: names, e-mail, contact, order type and, for delivery, the
// address with its suggestions (asked for 300 ms after the last key while online). Save, Enter and
// the keypad's Enter save (ignored while a save runs); Escape closes this form and no other.
// This is the phone-sized form, one field a row.
class CustomerForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSuggestionRowHeight = 40;
    // The suggestions list grows to this height, then scrolls.
    static constexpr int kSuggestionListMaxHeight = 150;

    CustomerForm(OrderProvider& order, CustomerFormServices services, QWidget* homeContext,
                 std::function<void()> closeForm, QWidget* parent = nullptr)
        : CustomerForm(order, std::move(services), homeContext, std::move(closeForm), false,
                       parent) {}
    ~CustomerForm() override;

    QLineEdit* firstName() const { return m_firstName; }
    QLineEdit* lastName() const { return m_lastName; }
    QLineEdit* email() const { return m_email; }
    QLineEdit* contact() const { return m_contact; }
    QLineEdit* address() const { return m_address; }
    QWidget* addressBlock() const { return m_addressBlock; }
    QScrollArea* suggestionList() const { return m_suggestions; }
    QList<QPushButton*> suggestionRows() const { return m_rows; }
    QPushButton* pickupSegment() const { return m_pickup; }
    QPushButton* deliverySegment() const { return m_delivery; }
    QPushButton* saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }
    // What Save, Enter and the keypad's Enter run; nothing while a save runs.
    QCoro::Task<void> saveNow();

signals:
    // The address field took the focus, or suggestions appeared under it while it has the
    // keyboard: scroll them into view.
    void wantsVisible(QWidget* part);

protected:
    // pairs: the names, and the e-mail and contact, side by side (the desktop form).
    CustomerForm(OrderProvider& order, CustomerFormServices services, QWidget* homeContext,
                 std::function<void()> closeForm, bool pairs, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshOrderType();
    void refreshSuggestions();
    void addressEdited(const QString& text);

    QPointer<OrderProvider> m_order;
    CustomerFormServices m_services;
    QPointer<QWidget> m_homeContext;
    std::function<void()> m_closeForm;
    Debouncer* m_debouncer = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_address = nullptr;
    QWidget* m_addressBlock = nullptr;
    QScrollArea* m_suggestions = nullptr;
    QVBoxLayout* m_suggestionRows = nullptr;
    QList<QPushButton*> m_rows;
    QPushButton* m_pickup = nullptr;
    QPushButton* m_delivery = nullptr;
    QPushButton* m_save = nullptr;
    bool m_saving = false;
};

// The desktop form of the dialog: the same form with the names, and the e-mail and contact, side
// by side.
class AlertDialogWidget : public CustomerForm {
    Q_OBJECT
public:
    AlertDialogWidget(OrderProvider& order, CustomerFormServices services, QWidget* homeContext,
                      std::function<void()> closeForm, QWidget* parent = nullptr)
        : CustomerForm(order, std::move(services), homeContext, std::move(closeForm), true,
                       parent) {}
};

// The two openings of the form: a dialog half the window wide on desktop, and the phone form, the
// full width and 80 % of the height. Each opening makes a new, empty form.
class AddCustomerDialogs {
public:
    AddCustomerDialogs(OrderProvider& order, CustomerFormServices services,
                       feedback::UserFeedback& feedback);
    QCoro::Task<void> createAddCustomerPopup(QWidget* context, QWidget* homeContext);
    QCoro::Task<void> createAddCustomerPopupMobile(QWidget* context, QWidget* homeContext);

private:
    QCoro::Task<void> open(QWidget* context, QWidget* homeContext, bool phone);

    QPointer<OrderProvider> m_order;
    CustomerFormServices m_services;
    feedback::UserFeedback& m_feedback;
};

} // namespace view
