#include "demo_walk_card.h"

#include "demo_card_payment.h"
#include "demo_walk_cart.h"
#include "demo_walk_common.h"

#include "app/my_app.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "view/cart/cart.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/checkout/checkout_overlay.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QWebEngineView>

#include <cstdio>

namespace demobackend {

// The card window on screen with its page loaded (its title is the page's), else null.
QWebEngineView* cardView(const QString& pageTitle) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle() != card::kWindowTitle)
            continue;
        for (auto* view : top->findChildren<QWebEngineView*>())
            if (view->title() == pageTitle)
                return view;
    }
    return nullptr;
}

static bool blankPicture(const QImage& image) {
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The web view's own picture, else the whole screen's where the view draws outside the widget.
bool saveCardWindow(QWidget* top, const QString& folder, const QString& name) {
    QImage image = top->grab().toImage();
    if (blankPicture(image))
        if (QScreen* screen = QGuiApplication::primaryScreen())
            image = screen->grabWindow(0, 0, 0, top->width(), top->height()).toImage();
    return saveImage(image, folder, name, top);
}

namespace {

view::CartPanelBase* homeCart(QWidget* window, bool phone) {
    for (auto* panel : window->findChildren<view::CartPanelBase*>())
        if ((qobject_cast<view::CartMobile*>(panel) != nullptr) == phone)
            return panel;
    return nullptr;
}

template <class T> T* shown(QWidget* window) {
    for (T* found : window->findChildren<T*>())
        if (found->isVisible())
            return found;
    return nullptr;
}

view::PaymentDialog* openPaymentDialog(QWidget* window) {
    for (auto* dialog : window->findChildren<view::PaymentDialog*>())
        if (dialog->isVisible() && !dialog->isClosing())
            return dialog;
    return nullptr;
}

// Pay Now, the card method, Confirm; then the card page's button tapped. The picture of the card
// window is taken before the tap when windowPicture is given.
QCoro::Task<bool> payByCard(app::MyApp* root, bool phone, bool fill, QString button, QString folder,
                            QString windowPicture) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    if (fill)
        co_await fillCashierCart(order);
    co_await walkSettled(window);
    view::PaymentDialog* payment = openPaymentDialog(window);
    if (!payment) {
        view::CartPanelBase* cart = homeCart(window, phone);
        if (!cart || !cart->greenButton()) {
            std::fprintf(stderr, "demo: no cart panel with Pay Now on the home\n");
            co_return false;
        }
        cart->greenButton()->click();
        const std::function<bool()> dialogOpen = [window] {
            return openPaymentDialog(window) != nullptr;
        };
        co_await walkUntil(dialogOpen, 4000);
        payment = openPaymentDialog(window);
    }
    if (!payment) {
        std::fprintf(stderr, "demo: Pay Now opened no payment dialog\n");
        co_return false;
    }
    // The methods and their logos arrive from the back end.
    const std::function<bool()> methodsArrived = [&order] {
        return !order.paymentOptionsList().isEmpty() && !order.isPaymentOptionsLoading();
    };
    co_await walkUntil(methodsArrived, 8000);
    co_await walkSettled(window);
    const QList<model::PaymentOptionModel> methods = order.paymentOptionsList();
    int cardIndex = -1;
    for (int i = 0; i < methods.size() && cardIndex < 0; ++i)
        if (methods.at(i).paymentCode.value_or(QString()) == QLatin1String("windcave"))
            cardIndex = i;
    if (cardIndex < 0) {
        std::fprintf(stderr, "demo: the back end offered no card method\n");
        co_return false;
    }
    order.selectPaymentOption(cardIndex, methods.at(cardIndex));
    co_await walkSettled(window);
    payment->confirmButton()->click();
    // The first card window starts the web engine: that takes a few seconds.
    const std::function<bool()> pageShown = [] {
        return cardView(QStringLiteral("Card payment")) != nullptr;
    };
    co_await walkUntil(pageShown, 15000);
    QWebEngineView* view = cardView(QStringLiteral("Card payment"));
    if (!view) {
        std::fprintf(stderr, "demo: no card window with the card page\n");
        co_return false;
    }
    bool ok = true;
    if (!windowPicture.isEmpty()) {
        // The web engine paints the page in a process of its own, a moment after it loaded.
        co_await walkPause(800);
        ok &= saveCardWindow(view->window(), folder, windowPicture);
    }
    // The person taps the button on the page.
    view->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click();").arg(button));
    // The sale ends on the success dialog, or on the payment error dialog when declined.
    const std::function<bool()> ended = [window, &order] {
        if (cardView(QStringLiteral("Card payment")))
            return false;
        for (auto* success : window->findChildren<view::OrderSuccessDialog*>())
            if (success->isVisible() && order.onlineCartItems().isEmpty())
                return true;
        for (auto* frame : window->findChildren<view::ConfirmDialogFrame*>())
            if (frame->isVisible() && !frame->isFinished())
                return true;
        return false;
    };
    co_await walkUntil(ended, 15000);
    co_await walkSettled(window);
    co_return ok;
}

void closeOverlays(QWidget* window) {
    for (auto* overlay : window->findChildren<view::CheckoutOverlay*>())
        if (overlay->isVisible())
            overlay->dismiss();
}

// The payment error dialog's dismissal: a tap outside it.
bool dismissPaymentError(QWidget* window) {
    for (auto* frame : window->findChildren<view::ConfirmDialogFrame*>()) {
        if (frame->isVisible() && !frame->isFinished()) {
            frame->finish(true);
            return true;
        }
    }
    return false;
}

QCoro::Task<bool> walkCard(app::MyApp* root, QString folder) {
    QWidget* window = root->window();
    OrderProvider& order = root->get<OrderProvider>();
    const QSize size = window->size();
    bool ok = true;

    walkAskSize(window, QSize(1280, 800));
    co_await walkSettled(window, QSize(1280, 800));
    // Approved: the success dialog on the desk.
    ok &= co_await payByCard(root, false, true, QStringLiteral("approve"), folder,
                             QStringLiteral("card-window.png"));
    const QString paidOrder =
        order.placedOrderData().data ? order.placedOrderData().data->orderId : QString();
    if (!demoCardOrderPaid(paidOrder) || !order.onlineCartItems().isEmpty()) {
        std::fprintf(stderr, "demo: the approved card sale did not end paid\n");
        ok = false;
    }
    ok &= savePicture(window, folder, QStringLiteral("card-paid-desktop.png"));
    closeOverlays(window);
    co_await walkSettled(window);

    // Declined: the payment error dialog; dismissing it brings the payment dialog back.
    ok &= co_await payByCard(root, false, true, QStringLiteral("decline"), folder, QString());
    ok &= savePicture(window, folder, QStringLiteral("card-declined-desktop.png"));
    ok &= dismissPaymentError(window);
    const std::function<bool()> paymentAgain = [window] {
        return openPaymentDialog(window) != nullptr;
    };
    co_await walkUntil(paymentAgain, 3000);
    if (view::PaymentDialog* again = openPaymentDialog(window))
        again->dismiss();
    co_await walkSettled(window);

    // The same cart by card again at phone width: the same order, declined once more, then paid.
    walkAskSize(window, QSize(400, 800));
    co_await walkSettled(window, QSize(400, 800));
    ok &= co_await payByCard(root, true, false, QStringLiteral("decline"), folder, QString());
    ok &= savePicture(window, folder, QStringLiteral("card-declined-phone.png"));
    ok &= dismissPaymentError(window);
    co_await walkUntil(paymentAgain, 3000);
    ok &= co_await payByCard(root, true, false, QStringLiteral("approve"), folder, QString());
    if (!order.onlineCartItems().isEmpty()) {
        std::fprintf(stderr, "demo: the card sale paid again left its cart\n");
        ok = false;
    }
    closeOverlays(window);
    walkAskSize(window, size);
    co_await walkSettled(window, size);
    co_return ok;
}

} // namespace

void runCardWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done) {
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkCard(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the card walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
