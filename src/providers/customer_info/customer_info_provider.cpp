/*
 * Keeps the customer chosen for the cart and clears that choice to different depths for a new
 * choice, a finished checkout or a sign-out. The provider built last registers itself for
 * instance().
 */
#include "providers/customer_info/customer_info_provider.h"

#include <QPointer>

namespace {
QPointer<CustomerInfoProvider> s_instance;
}

CustomerInfoProvider::CustomerInfoProvider(QObject* parent)
    : QObject(parent) {
    s_instance = this;
}

CustomerInfoProvider::~CustomerInfoProvider() {
    // An older provider destroyed after a newer one was built must not unregister the newer one.
    if (s_instance == this)
        s_instance = nullptr;
}

CustomerInfoProvider* CustomerInfoProvider::instance() {
    return s_instance.data();
}

void CustomerInfoProvider::setSelectedCustomer(const model::CustomerDetailsModel& customer) {
    m_selectedCustomer = customer;
    emit changed();
}

void CustomerInfoProvider::resetSelectedCustomerFields() {
    // Emits nothing itself, so callers can finish their own changes before announcing once.
    m_customerFirstName.clear();
    m_customerLastName.clear();
    m_customerEmail.clear();
    m_selectedCustomer = model::CustomerDetailsModel{};
}

void CustomerInfoProvider::clearSelectedCustomer() {
    resetSelectedCustomerFields();
    emit changed();
}

void CustomerInfoProvider::clearCheckoutContext() {
    resetSelectedCustomerFields();
    m_phoneCustomerOfflineData.reset();
    emit changed();
}

// Unlike the two clears above, this does not emit changed().
void CustomerInfoProvider::logout() {
    resetSelectedCustomerFields();
    m_merchantInfo = model::MerchantInfo{};
    m_customers.clear();
}

#include "moc_customer_info_provider.cpp"
