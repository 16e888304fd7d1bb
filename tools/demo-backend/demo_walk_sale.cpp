/*
 * Pays for sales in cash through the till's own cart and dialogs, clicking the buttons a cashier
 * would. At each of two window widths one sale is made online and one in offline mode, and the
 * dialogs are pictured. Every payment fills the cart afresh, opens the payment dialog, picks the
 * cash method, types the amount and confirms, then waits for an empty cart and a success dialog.
 * The helpers for finding the cart and the payment dialog sit outside the unnamed namespace.
 */
#include "demo_walk_sale.h"

#include <QLabel> // before the success dialog's header, which names it without including it

#include "demo_walk_cart.h"
#include "demo_walk_common.h"

#include "app/my_app.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "view/cart/cart.h"
#include "view/checkout/checkout_overlay.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"

#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace demobackend {

// Tells the panels apart by type: a CartMobile is the phone's, any other cart panel the desktop's.
// Null when the window has no panel of the wanted kind.
view::CartPanelBase* walkHomeCart(QWidget* window, bool phone) {
    for (auto* panel : window->findChildren<view::CartPanelBase*>()) {
        const bool isPhonePanel = qobject_cast<view::CartMobile*>(panel) != nullptr;
        if (isPhonePanel == phone)
            return panel;
    }
    return nullptr;
}

view::PaymentDialog* walkShownPaymentDialog(QWidget* window) {
    // A dialog that is closing can still be visible, so it is passed over. Otherwise the dialog of
    // an earlier payment could be taken for the new one.
    for (auto* dialog : window->findChildren<view::PaymentDialog*>())
        if (dialog->isVisible() && !dialog->isClosing())
            return dialog;
    return nullptr;
}

// Returns null when the cart or the dialog does not appear, so callers must check before using the
// result.
QCoro::Task<view::PaymentDialog*> walkPayNow(QWidget* window, OrderProvider* order, bool phone) {
    view::CartPanelBase* cart = walkHomeCart(window, phone);
    if (!cart || !cart->greenButton()) {
        std::fprintf(stderr, "demo: no cart panel with Pay Now on the home\n");
        co_return nullptr;
    }
    cart->greenButton()->click();
    const std::function<bool()> open = [window] {
        return walkShownPaymentDialog(window) != nullptr;
    };
    if (!co_await walkWaitFor(open, 4000, "the payment dialog opened by Pay Now"))
        co_return nullptr;
    // The methods and their logos arrive from the back end.
    const std::function<bool()> methods = [order] {
        // A list that is not empty is not enough, since loading must have ended too.
        return !order->paymentOptionsList().isEmpty() && !order->isPaymentOptionsLoading();
    };
    // Running out of time here does not end the payment. The caller searches the list for cash and
    // reports when there is none.
    co_await walkWaitFor(methods, 8000, "the payment methods");
    co_await walkSettled(window);
    // Searched for again, as the dialog found earlier may have closed during the waits.
    co_return walkShownPaymentDialog(window);
}

namespace {

void closeOverlays(QWidget* window) {
    for (auto* overlay : window->findChildren<view::CheckoutOverlay*>())
        if (overlay->isVisible())
            overlay->dismiss();
}

// Pay Now on the home's cart, cash chosen, `received` typed, Confirm; the picture is taken once
// the sale has ended on its dialog.
QCoro::Task<bool> payByCash(app::MyApp* root, bool phone, QString received, QString folder,
                            QString methodsPicture, QString endPicture) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    // Filled for every payment, because a completed sale empties the cart.
    co_await fillCashierCart(order);
    co_await walkSettled(window);
    view::PaymentDialog* payment = co_await walkPayNow(window, &order, phone);
    if (!payment)
        co_return false;
    const QList<model::PaymentOptionModel> methods = order.paymentOptionsList();
    // Stays -1 until the first cash method is found, which also ends the loop. The position is
    // kept because selecting a method takes both its index and the method itself.
    int cash = -1;
    for (int i = 0; i < methods.size() && cash < 0; ++i)
        if (OrderProvider::isCashPaymentOption(methods.at(i)))
            cash = i;
    if (cash < 0) {
        std::fprintf(stderr, "demo: the back end offered no cash method\n");
        co_return false;
    }
    order.selectPaymentOption(cash, methods.at(cash));
    payment->receivedField()->setText(received);
    co_await walkSettled(window);
    bool ok = true;
    // The offline sale passes an empty name here, so the picture of the methods is taken only for
    // the online one.
    if (!methodsPicture.isEmpty())
        ok &= savePicture(window, folder, methodsPicture);
    payment->confirmButton()->click();
    // The sale ends on its dialog with the cart emptied.
    const std::function<bool()> ended = [window, &order] {
        if (!order.onlineCartItems().isEmpty())
            return false;
        for (auto* dialog : window->findChildren<view::OrderSuccessDialog*>())
            if (dialog->isVisible())
                return true;
        return false;
    };
    co_await walkUntil(ended, 5000);
    co_await walkSettled(window);
    // Tested again after the wait, so a sale that timed out with lines in the cart counts as
    // failed. Its picture is still saved, showing where it stopped.
    ok &= order.onlineCartItems().isEmpty();
    ok &= savePicture(window, folder, endPicture);
    // Clears the dialogs away so that the next payment starts from the home.
    closeOverlays(window);
    co_await walkSettled(window);
    co_return ok;
}

QCoro::Task<bool> walkSale(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    const QSize size = window->size();
    AppSettingsProvider& settings = root->appSettings();
    bool ok = true;
    struct Width {
        QSize size;
        const char* suffix;
        bool phone;
    };
    // The phone flag selects the cart panel to click and has to agree with the layout the home
    // shows at that width. The desktop entry gives names such as "payment-methods-desktop.png".
    const Width widths[] = {{QSize(1280, 800), "desktop", false}, {QSize(438, 800), "phone", true}};
    for (const Width& w : widths) {
        walkAskSize(window, w.size);
        co_await walkSettled(window, w.size);
        const QString suffix = QLatin1Char('-') + QLatin1String(w.suffix) + QStringLiteral(".png");
        const QString received = QStringLiteral("100");
        const QString methods = QStringLiteral("payment-methods") + suffix;
        const QString placed = QStringLiteral("order-placed") + suffix;
        ok &= co_await payByCash(root, w.phone, received, folder, methods, placed);
        // Switched on for the second sale only and off again afterwards, so that the next width
        // starts online.
        settings.setIsOfflineMode(true);
        const QString none;
        const QString queued = QStringLiteral("order-queued") + suffix;
        ok &= co_await payByCash(root, w.phone, received, folder, none, queued);
        settings.setIsOfflineMode(false);
    }
    // A payment that failed may have left lines in the cart, so it is emptied before the earlier
    // window size is restored.
    root->get<OrderProvider>().clearCartLocally();
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    co_return ok;
}

} // namespace

void runSaleWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done) {
    // Reports an exception as false, so done is still called. Everything comes in as parameters,
    // since captures would not outlive this function while the coroutine is suspended.
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkSale(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the sale walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
