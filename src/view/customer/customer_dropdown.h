#pragma once

#include "model/customer_details_model.h"
#include "view/cart/cart_deps.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace view {

class CustomerPickerField;

struct CustomerDropdownDeps {
    CartDeps cart;
    // Opens the add-customer page over the home (its phone form when `mobile`); unset: the add
    // button does nothing.
    std::function<void(QWidget* homeContext, bool mobile)> openAddCustomer;
    // How long the search box waits after the last keystroke.
    std::chrono::milliseconds searchDelay{700};
};

// The customer picker above the cart lines: "Customer" with "Clear Customer" beside it, then
// the searchable picker and the add-customer button. CustomerDropdown is the desktop form,
// CustomerDropdownMobile the phone form.
class CustomerDropdownBase : public QWidget {
    Q_OBJECT
public:
    CustomerPickerField* picker() const { return m_picker; }
    QPushButton* clearButton() const { return m_clear; }
    QToolButton* addButton() const { return m_add; }
    // The text the picker's field shows.
    QString fieldText() const;
    void choose(const model::CustomerDetailsModel& customer);
    void pressClear();

protected:
    CustomerDropdownBase(CustomerDropdownDeps deps, QWidget* homeContext, bool mobile,
                         QWidget* parent);

private:
    void followCustomer();
    void followAddButton();
    void pressAdd();

    CustomerDropdownDeps m_deps;
    QPointer<QWidget> m_home;
    bool m_mobile = false;
    CustomerPickerField* m_picker = nullptr;
    QPushButton* m_clear = nullptr;
    QToolButton* m_add = nullptr;
};

class CustomerDropdown : public CustomerDropdownBase {
    Q_OBJECT
public:
    CustomerDropdown(CustomerDropdownDeps deps, QWidget* homeContext, QWidget* parent = nullptr);
};

class CustomerDropdownMobile : public CustomerDropdownBase {
    Q_OBJECT
public:
    CustomerDropdownMobile(CustomerDropdownDeps deps, QWidget* homeContext,
                           QWidget* parent = nullptr);
};

} // namespace view
