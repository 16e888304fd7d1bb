/*
 * Applies a change of the cart's customer and says whether a new one may be registered. Choosing
 * and clearing follow the same path: play the sound, ask the retail rules for a verdict from the
 * cart's lines and redeemed points, then either show a message or update the customer store and
 * inform the order provider. The verdict comes before any write, so a refused change leaves the
 * store untouched. The order provider must be set; feedback may be null.
 */
#include "view/customer/customer_choice.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/retail_home_rules.h"
#include "utils/user_feedback.h"

namespace view {

namespace {

bool cartHasLines(const CartDeps& deps) {
    return !deps.order->onlineCartItems().isEmpty();
}

// Every change starts with the button sound; without a customer store there is nothing to change.
CustomerInfoProvider* startChange(const CartDeps& deps) {
    if (deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    return deps.customers;
}

void refuse(const CartDeps& deps) {
    if (deps.feedback)
        deps.feedback->showMsg(retail::kPointsKeepCustomer);
}

} // namespace

void chooseCartCustomer(const CartDeps& deps, const model::CustomerDetailsModel& customer) {
    CustomerInfoProvider* customers = startChange(deps);
    if (!customers)
        return;
    OrderProvider& order = *deps.order;
    const retail::CustomerChange change =
        retail::chooseCustomer(cartHasLines(deps), order.onlineCartDetails().pointsApply,
                               customers->selectedCustomer().clientId, customer.clientId);
    if (change == retail::CustomerChange::Refused) {
        refuse(deps);
        return;
    }
    // Compared before the store is written; afterwards both ids would be equal and the change
    // would go unnoticed.
    const bool another = customers->selectedCustomer().clientId != customer.clientId;
    customers->setCustomerFirstName(customer.firstName);
    customers->setCustomerLastName(customer.lastName);
    customers->setCustomerEmail(customer.emailAddress);
    customers->setSelectedCustomer(customer);
    if (another)
        order.handleCheckoutCustomerChanged();
    // Runs last, so that the reload finds the new customer already stored.
    if (change == retail::CustomerChange::ApplyAndReload)
        order.loadCart();
}

// Unlike a choice, a clearing that reloads the cart does not also call
// handleCheckoutCustomerChanged(); that call is made only when no reload follows.
void clearCartCustomer(const CartDeps& deps) {
    CustomerInfoProvider* customers = startChange(deps);
    if (!customers)
        return;
    OrderProvider& order = *deps.order;
    switch (retail::clearCustomer(cartHasLines(deps), order.onlineCartDetails().pointsApply)) {
    case retail::CustomerChange::Refused:
        refuse(deps);
        return;
    case retail::CustomerChange::ApplyAndReload:
        customers->clearSelectedCustomer();
        order.loadCart();
        return;
    case retail::CustomerChange::Apply:
        customers->clearSelectedCustomer();
        order.handleCheckoutCustomerChanged();
        return;
    }
}

// A missing connectivity provider counts as connected, so then offline mode alone decides queued.
// The settings must be set, as they are read without a test.
bool addCustomerAllowed(const CartDeps& deps) {
    const bool queued = deps.appSettings->isOfflineMode() ||
                        (deps.connectivity && !deps.connectivity->isConnected());
    const bool local = deps.order->shouldHandleCartLocally(deps.appSettings->userDetails());
    return retail::addCustomerEnabled(local, queued);
}

} // namespace view
