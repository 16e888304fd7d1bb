/*
 * Shows the cart's customer in a picker row with buttons to clear the customer and to add one.
 * User actions do not write to the labels: they go through the shared customer functions, and the
 * field's text is refreshed when the customer store signals a change. The add button depends on
 * settings, connection and order, so a change in any of them evaluates it again. Desktop and phone
 * share the whole implementation and differ by a flag that picks sizes, object name and the page
 * to open.
 */
#include "view/customer/customer_dropdown.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/retail_home_rules.h"
#include "utils/user_feedback.h"
#include "view/customer/customer_choice.h"
#include "view/customer/customer_picker_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

// The body reads m_deps throughout, because deps has been moved from by then. The order and
// settings providers must be set, while customers and connectivity may be null.
CustomerDropdownBase::CustomerDropdownBase(CustomerDropdownDeps deps, QWidget* homeContext,
                                           bool mobile, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext)
    , m_mobile(mobile) {
    setObjectName(mobile ? QStringLiteral("customerDropdownMobile")
                         : QStringLiteral("customerDropdown"));
    // Sets the field's height and both sides of the square add button, so the two align; the
    // button's icon is 14 smaller, giving 26 on phone and 30 on desktop.
    const int rowHeight = mobile ? 40 : 44;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mobile ? 4 : 6);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Customer"), this);
    title->setStyleSheet(QStringLiteral("color: #344054; font-size: %1px; font-weight: 600;")
                             .arg(mobile ? 15 : 16));
    header->addWidget(title);
    header->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear Customer"), this);
    m_clear->setObjectName(QStringLiteral("clearCustomerButton"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF5722; color: white; font-size: 14px; "
                       "border: none; border-radius: 6px; padding: 5px 10px; }"));
    connect(m_clear, &QPushButton::clicked, this, &CustomerDropdownBase::pressClear);
    header->addWidget(m_clear);
    column->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Gets the stretch in its row, so the picker takes the width that the fixed-size add button
    // leaves.
    m_picker = new CustomerPickerField(m_deps.cart.customers, m_deps.searchDelay, this);
    m_picker->field()->setFixedHeight(rowHeight);
    m_picker->field()->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: #101828; border: 1px solid "
                       "#D0D5DD; border-radius: 6px; font-size: %1px; text-align: left; "
                       "padding: 0 10px; }")
            .arg(mobile ? 14 : 15));
    // The picker only reports the choice; the cart rules behind choose() may still refuse it, and
    // the field then keeps the old customer's label.
    connect(m_picker, &CustomerPickerField::chosen, this, &CustomerDropdownBase::choose);
    row->addWidget(m_picker, 1);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addCustomerButton"));
    m_add->setFixedSize(rowHeight, rowHeight);
    m_add->setIconSize(QSize(rowHeight - 14, rowHeight - 14));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QToolButton::clicked, this, &CustomerDropdownBase::pressAdd);
    row->addWidget(m_add);
    column->addLayout(row);

    if (m_deps.cart.customers)
        connect(m_deps.cart.customers, &CustomerInfoProvider::changed, this,
                &CustomerDropdownBase::followCustomer);
    // Connected without a null test, as is the order provider below; both are needed to work out
    // the add button's state.
    connect(m_deps.cart.appSettings, &AppSettingsProvider::changed, this,
            &CustomerDropdownBase::followAddButton);
    if (m_deps.cart.connectivity)
        connect(m_deps.cart.connectivity, &ConnectivityProvider::changed, this,
                &CustomerDropdownBase::followAddButton);
    connect(m_deps.cart.order, &OrderProvider::changed, this,
            &CustomerDropdownBase::followAddButton);
    // The signals report only later changes, so the first text and button state are set here, once
    // the picker and the button exist.
    followCustomer();
    followAddButton();
}

QString CustomerDropdownBase::fieldText() const {
    return m_picker->field()->text();
}

// Without a customer store the field is emptied; otherwise the label is built from the selected
// customer by the retail rules.
void CustomerDropdownBase::followCustomer() {
    const CustomerInfoProvider* customers = m_deps.cart.customers;
    m_picker->field()->setText(customers ? retail::customerLabel(customers->selectedCustomer())
                                         : QString());
}

// Runs on each signal from the three providers and works the state out afresh, so it does not
// matter which of them changed.
void CustomerDropdownBase::followAddButton() {
    const bool enabled = addCustomerAllowed(m_deps.cart);
    showAddCustomerButton(m_add, enabled, 6);
}

// Changes no widget itself: the new text arrives through the store's changed signal and
// followCustomer().
void CustomerDropdownBase::choose(const model::CustomerDetailsModel& customer) {
    chooseCartCustomer(m_deps.cart, customer);
}

void CustomerDropdownBase::pressClear() {
    clearCartCustomer(m_deps.cart);
}

// Tests the rule again at the moment of the press instead of relying on how the button was last
// drawn; a refused press makes no sound and opens nothing.
void CustomerDropdownBase::pressAdd() {
    if (!addCustomerAllowed(m_deps.cart))
        return;
    if (m_deps.cart.feedback)
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
    // m_home is a guarded pointer, so if the home screen is gone or was not given, the window
    // holding this widget is used instead. m_mobile tells the callback which layout asked.
    if (m_deps.openAddCustomer)
        m_deps.openAddCustomer(m_home ? m_home.data() : window(), m_mobile);
}

// The desktop form: false selects the 44-high row and the larger text.
CustomerDropdown::CustomerDropdown(CustomerDropdownDeps deps, QWidget* homeContext,
                                   QWidget* parent)
    : CustomerDropdownBase(std::move(deps), homeContext, false, parent) {}

// The phone form: true selects the 40-high row, tighter spacing and smaller text, and is passed on
// to openAddCustomer.
CustomerDropdownMobile::CustomerDropdownMobile(CustomerDropdownDeps deps, QWidget* homeContext,
                                               QWidget* parent)
    : CustomerDropdownBase(std::move(deps), homeContext, true, parent) {}

} // namespace view

#include "moc_customer_dropdown.cpp"
