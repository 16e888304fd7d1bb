/*
 * Rings up the same small sale at desktop and phone width and pictures each stage of paying for
 * it: online methods, offline methods, the success dialog and a failed e-mail receipt. Each width
 * builds its own cart, opens the payment dialog three times and pays only the last time, so the
 * first two must be dismissed with the cart intact. A missing dialog or method mostly ends that
 * width early, while a picture that could not be saved only makes the result false. The window
 * size and order category found at the start are put back at the end.
 */
#include "demo_walk_checkout.h"

#include "demo_walk_common.h"
#include "demo_walk_sale.h"

#include "app/my_app.h"
#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "ui/message_bar.h"
#include "view/cart/cart.h"
#include "view/checkout/email_receipt_dialog.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"

#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace demobackend {

namespace {

// Skips a dialog that is on its way out: it can still be visible while closing, and would be taken
// for the one just opened.
template <class T> T* checkoutShown(QWidget* window) {
    for (T* found : window->findChildren<T*>())
        if (found->isVisible() && !found->isClosing())
            return found;
    return nullptr;
}

// One of the menu's dishes added as the product details add it, in its first size.
QCoro::Task<bool> checkoutAddDish(OrderProvider* order, QString itemId) {
    // Every category other than takeaway reads the dine-in menu.
    const QString category = order->orderCategory() == OrderCategory::takeaway
                                 ? QStringLiteral("takeaway")
                                 : QStringLiteral("dinein");
    for (const model::ItemModel& item :
         LocalDatabase::getFilteredItemsFromHive(QString(), false, category)) {
        // A dish without prices is treated as not on the menu, since its first size is needed
        // below.
        if (item.itemId != itemId || item.prices.isEmpty())
            continue;
        const QString size = item.prices.first().size.value_or(QString());
        const std::optional<model::ItemModel> chosen = item;
        co_await order->addToCart(item.catId, QString(), itemId, QString(), QStringLiteral("1"),
                                  size, QString(), std::nullopt, chosen, false);
        co_return true;
    }
    std::fprintf(stderr, "demo: dish %s is not on the till's menu\n", qPrintable(itemId));
    co_return false;
}

// Chooses the method with this code on the open dialog.
bool chooseMethod(OrderProvider& order, const char* code) {
    // The provider wants the method's place in its list as well as the method, hence the search by
    // index. The first method with the code wins.
    const QList<model::PaymentOptionModel> methods = order.paymentOptionsList();
    for (int i = 0; i < methods.size(); ++i)
        if (methods.at(i).paymentCode.value_or(QString()) == QLatin1String(code)) {
            order.selectPaymentOption(i, methods.at(i));
            return true;
        }
    std::fprintf(stderr, "demo: the back end offered no %s method\n", code);
    return false;
}

// The pictures at one width, over a cart the till built itself: Garlic Bread and a Homemade
// Lemonade, 12.50 at the table.
QCoro::Task<bool> checkoutAtWidth(app::MyApp* root, QString folder, QSize size, QString suffix,
                                  bool phone) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    // "payment-online" with the suffix "desktop" gives "payment-online-desktop.png".
    const auto name = [&suffix](const char* stem) {
        return QLatin1String(stem) + u'-' + suffix + QStringLiteral(".png");
    };

    // What an earlier sale said has gone before this one begins.
    const std::function<bool()> quiet = [window] {
        for (const ui::MessageBar* bar : window->findChildren<ui::MessageBar*>())
            if (bar->isVisible())
                return false;
        return true;
    };
    // The result is not looked at: if a message is still up when the time runs out, the walk goes
    // on with it in view.
    co_await walkUntil(quiet, 5000);

    bool ok = co_await checkoutAddDish(&order, QStringLiteral("1101"));
    if (ok)
        ok = co_await checkoutAddDish(&order, QStringLiteral("1502"));
    co_await walkSettled(window);
    const double total = order.orderTotalModel().total.value_or(0.0);
    // Half a cent of slack covers rounding in the double: 12.504 passes, 12.51 does not. A cart
    // without a total counts as 0.00 and fails here, before any dialog is opened.
    if (!ok || std::abs(total - 12.5) > 0.005) {
        std::fprintf(stderr, "demo: the checkout cart comes to %.2f, not 12.50\n", total);
        co_return false;
    }

    // Online, cash chosen, 20 received against 12.50; then the card method, which needs no
    // amount received.
    view::PaymentDialog* payment = co_await walkPayNow(window, &order, phone);
    if (!payment || !chooseMethod(order, "cash"))
        co_return false;
    payment->receivedField()->setText(QStringLiteral("20"));
    co_await walkSettled(window);
    ok &= savePicture(window, folder, name("payment-online"));
    ok &= chooseMethod(order, "windcave");
    co_await walkSettled(window);
    ok &= savePicture(window, folder, name("payment-windcave"));
    // Dismissed without confirming, so the same cart is there for the offline round.
    payment->dismiss();
    co_await walkSettled(window);

    // Queued: only the methods enabled for offline use.
    AppSettingsProvider& settings = root->appSettings();
    settings.setIsOfflineMode(true);
    co_await walkSettled(window);
    view::PaymentDialog* queued = co_await walkPayNow(window, &order, phone);
    if (queued) {
        ok &= chooseMethod(order, "cash");
        co_await walkSettled(window);
        ok &= savePicture(window, folder, name("payment-queued"));
        queued->dismiss();
    }
    // Offline mode is switched off before the missing dialog is acted on, so that the early return
    // does not leave the till offline for the next width.
    settings.setIsOfflineMode(false);
    co_await walkSettled(window);
    if (!queued)
        co_return false;

    // Paid in cash: the success dialog of the placed order, then its e-mail receipt dialog with
    // an address the back end refuses.
    payment = co_await walkPayNow(window, &order, phone);
    if (!payment || !chooseMethod(order, "cash"))
        co_return false;
    payment->receivedField()->setText(QStringLiteral("20"));
    co_await walkSettled(window);
    payment->confirmButton()->click();
    // Both have to hold: the emptied cart shows the order went through, the visible dialog that
    // there is something to picture.
    const std::function<bool()> placed = [window, &order] {
        return order.onlineCartItems().isEmpty() &&
               checkoutShown<view::OrderSuccessDialog>(window) != nullptr;
    };
    if (!co_await walkWaitFor(placed, 8000, "the placed order's success dialog"))
        co_return false;
    co_await walkSettled(window);
    auto* success = checkoutShown<view::OrderSuccessDialog>(window);
    // Taken before the null check, so that a dialog gone by now still leaves a picture of the
    // window.
    ok &= savePicture(window, folder, name("success"));
    if (!success)
        co_return false;
    success->emailButton()->click();
    co_await walkSettled(window);
    auto* email = checkoutShown<view::EmailReceiptDialog>(window);
    if (!email)
        co_return false;
    email->field()->setText(QStringLiteral("mia@example"));
    email->sendButton()->click();
    co_await walkSettled(window);
    ok &= savePicture(window, folder, name("email-error"));
    // The receipt dialog was opened from the success dialog, so it is closed first.
    email->dismiss();
    success->dismiss();
    co_await walkSettled(window);
    co_return ok;
}

QCoro::Task<bool> walkCheckout(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    const QSize size = window->size();
    const OrderCategory category = order.orderCategory();
    order.clearCartLocally();
    // The category switch, as the cashier makes it: the menu comes with it.
    if (category != OrderCategory::dinein)
        co_await order.handleOnCategoryChange(OrderCategory::dinein);
    bool ok =
        co_await checkoutAtWidth(root, folder, QSize(1280, 800), QStringLiteral("desktop"), false);
    // A width that stopped before paying leaves its dishes behind. Without this the phone cart
    // would come to 25.00 and fail the check for 12.50.
    order.clearCartLocally();
    const bool phoneOk =
        co_await checkoutAtWidth(root, folder, QSize(400, 800), QStringLiteral("phone"), true);
    // The phone result has its own variable so that this width is walked even when the desktop one
    // failed.
    ok = phoneOk && ok;
    order.clearCartLocally();
    if (category != OrderCategory::dinein)
        co_await order.handleOnCategoryChange(category);
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    co_return ok;
}

} // namespace

void runCheckoutWalk(app::MyApp& root, const QString& outputFolder,
                     std::function<void(bool)> done) {
    // Parameters instead of captures, as the coroutine goes on after this function and the lambda
    // object are gone.
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkCheckout(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the checkout walk failed: %s\n", error.what());
            co_return false;
        }
    };
    // Tied to `root`: should the app object go first, `done` is not called.
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
