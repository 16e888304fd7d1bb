#include "demo_walk_checkout.h"

#include "demo_checkout.h"
#include "demo_walk_common.h"

#include "app/checkout_wiring.h"
#include "app/my_app.h"
#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "view/checkout/checkout_context.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/email_receipt_dialog.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"

#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

// The walk opens the dialogs without a cart behind them: it sets the total the way a cart would
// (the order state declares this name its friend).
struct OrderProviderTestAccess {
    static void setTotal(OrderProvider& o, std::optional<double> total) {
        o.m_orderTotalModel.total = total;
        o.m_amountDue = total.value_or(0.0);
        emit o.changed();
    }
};

namespace demobackend {

namespace {

template <class T> T* shown(QWidget* window) {
    for (T* found : window->findChildren<T*>())
        if (found->isVisible() && !found->isClosing())
            return found;
    return nullptr;
}

QCoro::Task<bool> walkCheckout(app::MyApp* root, QString logoHost, QString folder) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    const QSize size = window->size();
    view::CheckoutDialogs::setNavigator(window);

    QList<model::PaymentOptionModel> methods;
    for (const auto& entry : demoPaymentMethods(logoHost))
        methods << model::PaymentOptionModel::fromJson(entry);
    order.setPaymentOptionsList(methods);
    OrderProviderTestAccess::setTotal(order, 12.5);

    // The root's own context: the method choice and the list are the order state's.
    const std::shared_ptr<const view::CheckoutContext> context = app::checkoutContext(*root);

    bool ok = true;
    struct Width {
        QSize size;
        const char* suffix;
        bool phone;
    };
    const Width widths[] = {{QSize(1280, 800), "desktop", false}, {QSize(400, 800), "phone", true}};
    auto name = [](const char* stem, const Width& w) {
        return QString::fromLatin1(stem) + u'-' + QLatin1String(w.suffix) + QStringLiteral(".png");
    };

    for (const Width& w : widths) {
        walkAskSize(window, w.size);
        co_await walkSettled(window, w.size);
        view::CheckoutDialogs dialogs(context);

        // Online, cash chosen, 20 received against 12.50.
        order.selectPaymentOption(0, methods.at(0));
        if (w.phone)
            dialogs.createPaymentPopupMobile(window, false);
        else
            dialogs.createPaymentPopup(window, false, false);
        co_await walkSettled(window);
        view::PaymentDialog* payment = shown<view::PaymentDialog>(window);
        if (!payment)
            co_return false;
        payment->receivedField()->setText(QStringLiteral("20"));
        co_await walkSettled(window); // the logos arrive over HTTPS
        ok &= savePicture(window, folder, name("payment-online", w));
        // The card method: what it does not need is hidden.
        order.selectPaymentOption(2, methods.at(2));
        co_await walkSettled(window);
        ok &= savePicture(window, folder, name("payment-windcave", w));
        payment->dismiss();

        // Queued: only the methods enabled for offline use.
        order.selectPaymentOption(0, methods.at(0));
        if (w.phone)
            dialogs.createPaymentPopupMobile(window, true);
        else
            dialogs.createPaymentPopup(window, false, true);
        co_await walkSettled(window);
        ok &= savePicture(window, folder, name("payment-queued", w));
        if (auto* queued = shown<view::PaymentDialog>(window))
            queued->dismiss();

        // The success dialog, then its e-mail receipt dialog with an address it refuses.
        if (w.phone)
            dialogs.orderSuccessPopupMobile(window);
        else
            dialogs.orderSuccessPopup(window);
        co_await walkSettled(window);
        auto* success = shown<view::OrderSuccessDialog>(window);
        ok &= savePicture(window, folder, name("success", w));
        if (!success)
            co_return false;
        success->emailButton()->click();
        co_await walkSettled(window);
        auto* email = shown<view::EmailReceiptDialog>(window);
        if (!email)
            co_return false;
        email->field()->setText(QStringLiteral("mia@example"));
        email->sendButton()->click();
        co_await walkSettled(window);
        ok &= savePicture(window, folder, name("email-error", w));
        email->dismiss();
        success->dismiss();

        co_await walkPause(100);
    }

    walkAskSize(window, size);
    order.setPaymentOptionsList({});
    OrderProviderTestAccess::setTotal(order, std::nullopt);
    co_return ok;
}

} // namespace

void runCheckoutWalk(app::MyApp& root, const QString& logoHost, const QString& outputFolder,
                     std::function<void(bool)> done) {
    auto guarded = [](app::MyApp* root, QString host, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkCheckout(root, host, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the checkout walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, logoHost, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
