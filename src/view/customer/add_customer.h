#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CustomerInfoProvider;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace feedback {
class UserFeedback;
}

namespace view {

struct AddCustomerDeps {
    CustomerInfoProvider* customers = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // Closes the given page, that page and no other.
    std::function<void(QWidget* page)> closePage;
    // The connectivity pill of the desktop page's bar; unset: none.
    std::function<QWidget*()> makeStatusPill;
};

// The page that registers a new customer on the back end: first and last name, e-mail and
// contact number, and Save. AddCustomer is the desktop page (the common bar titled "Add
// Customer" with the connectivity pill), AddCustomerMobile the phone page (a plain white bar
// with a back arrow).
class AddCustomerPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNameAndEmailNeeded =
        QStringLiteral("Please enter user's name and email to save the customer info.");

    ~AddCustomerPage() override;

    QLineEdit* firstName() const { return m_firstName; }
    QLineEdit* lastName() const { return m_lastName; }
    QLineEdit* email() const { return m_email; }
    QLineEdit* contactNumber() const { return m_contact; }
    QPushButton* saveButton() const { return m_save; }
    // A registration started by Save has not ended yet.
    bool isSaving() const { return m_saving; }
    void pressSave();
    void pressBack();

protected:
    AddCustomerPage(AddCustomerDeps deps, bool mobile, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend struct AddCustomerRun;
    AddCustomerDeps m_deps;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_contact = nullptr;
    QPushButton* m_save = nullptr;
    bool m_saving = false;
};

class AddCustomer : public AddCustomerPage {
    Q_OBJECT
public:
    // homeContext: the screen the page was opened from; its bar's pill reads the same state.
    AddCustomer(AddCustomerDeps deps, QWidget* homeContext, QWidget* parent = nullptr);

private:
    QPointer<QWidget> m_home;
};

class AddCustomerMobile : public AddCustomerPage {
    Q_OBJECT
public:
    explicit AddCustomerMobile(AddCustomerDeps deps, QWidget* parent = nullptr);
};

} // namespace view
