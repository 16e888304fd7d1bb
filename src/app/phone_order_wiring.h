#pragma once

#include "providers/phone_order/phone_order_provider.h"

class QWidget;

namespace app {

class MyApp;

// The phone orders' state object with its screens: the payment dialog, the customer form, the
// offline popup, the way back to the cart and the ticket printing.
std::unique_ptr<PhoneOrderProvider> makePhoneOrderProvider(MyApp& root);

// The phone orders page of the window's size; its list is loaded as it opens.
QWidget* makePhoneOrdersPage(MyApp& root);

} // namespace app
