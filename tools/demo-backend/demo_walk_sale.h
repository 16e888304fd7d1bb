#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

class OrderProvider;
class QWidget;

namespace app {
class MyApp;
}
namespace view {
class CartPanelBase;
class PaymentDialog;
} // namespace view

namespace demobackend {

// A cashier's sale through the cart's own "Pay Now", the payment dialog and the placement on the
// demo back end, at 1280x800 and 438x800 ("-desktop.png", "-phone.png"): "payment-methods" (the
// dialog with the back end's methods), "order-placed" (paid by cash, the success dialog) and
// "order-queued" (the offline switch on: saved on the till for a later upload). Leaves the cart
// empty and the switch off. `done` gets true when all of it worked.
void runSaleWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

// The cart panel the home shows at this width: the desktop panel, or the phone's Cart tab.
view::CartPanelBase* walkHomeCart(QWidget* window, bool phone);
// The payment dialog on screen, or none.
view::PaymentDialog* walkShownPaymentDialog(QWidget* window);
// "Pay Now" on the home's cart; the payment dialog it opened, once the back end's methods (and
// their logos) are on it; none (said on the error output) when there was no dialog.
QCoro::Task<view::PaymentDialog*> walkPayNow(QWidget* window, OrderProvider* order, bool phone);

} // namespace demobackend
