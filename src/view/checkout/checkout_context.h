#pragma once

#include "view/checkout/checkout_dialogs.h"

class AppSettingsProvider;
class ConnectivityProvider;
class TableProvider;

namespace view {

// The dialogs' context from the root's state objects: the offline switch and the connection as
// they stand at each use, the stored user and default method, the chosen free table, and the
// receipt settings and user that Print reads. `services` are the order placement's bindings.
std::shared_ptr<CheckoutContext>
makeCheckoutContext(OrderProvider& order, feedback::UserFeedback& feedback,
                    AppSettingsProvider& settings, ConnectivityProvider& connectivity,
                    TableProvider* tables, PrinterProvider& printer,
                    checkout::CheckoutServices services);

} // namespace view
