/*
 * Opens the checkout dialogs as coroutines that finish when the dialog closes; the one-button
 * notice alone doesn't wait. The desktop and phone entry points of payment and success differ only
 * in the flags they pass to a shared routine. A payment opening first resets the order's choice
 * and paid amount, then selects the stored default. Success and e-mail dialogs look for a visible
 * window through navigatorContext and show nothing without one. Each coroutine keeps its own hold
 * on the context, since the object that started it may be gone before it ends.
 */
#include "view/checkout/checkout_dialogs.h"

#include "providers/checkout/payment_rules.h"
#include "providers/order/order_provider.h"
#include "providers/split_bill/stored_split.h"
#include "ui/common_helper.h"
#include "ui/responsive.h"
#include "view/checkout/email_receipt_dialog.h"
#include "view/checkout/order_success_dialog.h"
#include "view/checkout/payment_dialog.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCheckoutDialogs, "pos.view.checkout")

namespace view {

namespace {

// Shared by every CheckoutDialogs object. It turns null when the window is destroyed, and
// navigatorContext then falls back to the caller's widget.
QPointer<QWidget> s_navigator;

// The address in a log line: its first character and its domain only.
QString masked(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    // This covers both a missing "@" (-1) and one in first place (0), where there is no leading
    // character to keep.
    if (at <= 0)
        return QStringLiteral("***");
    // mid(at) includes the "@" itself: with "@" at index 3, the result is character 0, three stars
    // and everything from index 3 on.
    return address.left(1) + QStringLiteral("***") + address.mid(at);
}

// The parameters are copied into the coroutine frame, so the context and the address last until
// the send ends, even if the callback that started it is destroyed. The local CheckoutDialogs
// lives in the same frame for the whole await.
QCoro::Task<bool> sendReceipt(std::shared_ptr<const CheckoutContext> keep, QPointer<QWidget> live,
                              QString address) {
    CheckoutDialogs dialogs(std::move(keep));
    // This is null once the window has been destroyed; navigatorContext accepts that and tries the
    // main window.
    QWidget* from = live;
    co_return co_await dialogs.sendOrderReceiptEmail(from, std::move(address));
}

} // namespace

CheckoutDialogs::CheckoutDialogs(std::shared_ptr<const CheckoutContext> context)
    : m_context(std::move(context)) {}

void CheckoutDialogs::setNavigator(QWidget* window) {
    s_navigator = window;
}

// isVisible() is also false when an ancestor is hidden, so a screen that is hidden but not yet
// deleted doesn't count. Callers must handle the null result.
QWidget* CheckoutDialogs::navigatorContext(QWidget* context) {
    if (s_navigator && s_navigator->isVisible())
        return s_navigator->window();
    if (context && context->isVisible())
        return context->window();
    return nullptr;
}

void CheckoutDialogs::preselectDefault() {
    const CheckoutContext& c = *m_context;
    // The context gives defaultPaymentMethod no default, so it may be unbound; an empty model
    // stands in for it.
    const model::PaymentOptionModel stored =
        c.defaultPaymentMethod ? c.defaultPaymentMethod() : model::PaymentOptionModel{};
    // The stored method is matched by its code against the order's current list, because positions
    // can differ between lists. Without a match nothing is selected here.
    const std::optional<int> position = checkout::positionOfCode(
        c.order->paymentOptionsList(), stored.paymentCode.value_or(QString()));
    if (position)
        c.services.selectPaymentOption(*position, c.order->paymentOptionsList().at(*position));
}

QCoro::Task<void> CheckoutDialogs::createPaymentPopup(QWidget* context, bool isFromRetailHome,
                                                      bool isOfflineMode) {
    return showPayment(context, isFromRetailHome, isOfflineMode, false);
}

QCoro::Task<void> CheckoutDialogs::createPaymentPopupMobile(QWidget* context, bool isOfflineMode) {
    // The phone form has no retail-home variant, so that flag is fixed to false.
    return showPayment(context, false, isOfflineMode, true);
}

QCoro::Task<void> CheckoutDialogs::showPayment(QWidget* context, bool isFromRetailHome,
                                               bool isOfflineMode, bool phone) {
    // The copy lives in the coroutine frame and keeps the context alive while the dialog is open,
    // even if this CheckoutDialogs was a temporary. No member is read after the await for the same
    // reason.
    std::shared_ptr<const CheckoutContext> keep = m_context;
    QWidget* window = context ? context->window() : nullptr;
    if (!window || !keep->order)
        co_return;
    // Shares of this bill are stored: paying the whole bill again would charge the guests twice
    // and its placement would throw the record of the shares away. Whatever drew the button that
    // got here (a panel drawn before the share was stored), the split is the only way on.
    if (split::wholeBillRefused(*keep->order)) {
        // The refusal comes before the resets below, so this path doesn't drop the payment choice
        // or recompute the paid amount.
        keep->feedback->playSound(feedback::Sound::Failure);
        keep->feedback->showMsg(split::kSplitInProgressNotice);
        co_return;
    }
    // A method chosen at an earlier opening may have no tile in this one (a card in the queued
    // form): every opening starts from the default alone.
    keep->order->dropPaymentChoice();
    // This has to follow the drop, which would otherwise discard the default just selected.
    preselectDefault();
    // Every opening starts with "Received" empty: the change and the amount left are what an
    // empty field gives, not what the last opening's field gave.
    keep->order->updatePaidAndChange(QString());
    auto* dialog = new PaymentDialog(window, keep, isFromRetailHome, isOfflineMode, phone);
    co_await dialog->exec();
}

QCoro::Task<void> CheckoutDialogs::orderSuccessPopup(QWidget* context, bool isLocalOrder,
                                                     std::optional<QString> text) {
    return showSuccess(context, isLocalOrder, std::move(text), false);
}

QCoro::Task<void> CheckoutDialogs::orderSuccessPopupMobile(QWidget* context, bool isLocalOrder,
                                                           std::optional<QString> text) {
    return showSuccess(context, isLocalOrder, std::move(text), true);
}

QCoro::Task<void> CheckoutDialogs::showSuccess(QWidget* context, bool isLocalOrder,
                                               std::optional<QString> text, bool phone) {
    std::shared_ptr<const CheckoutContext> keep = m_context;
    // The screen that placed the order may already be closed, so its own window can't be relied on
    // as it is in showPayment.
    QWidget* window = navigatorContext(context);
    if (!window)
        co_return;
    auto* dialog =
        new OrderSuccessDialog(window, keep, isLocalOrder, text.value_or(kDefaultSuccess), phone);
    co_await dialog->exec();
}

QCoro::Task<void> CheckoutDialogs::showEmailReceiptDialog(QWidget* context) {
    std::shared_ptr<const CheckoutContext> keep = m_context;
    QWidget* window = navigatorContext(context);
    if (!window)
        co_return;
    // The callback holds the window weakly, since it may be destroyed while the dialog's callbacks
    // still exist.
    QPointer<QWidget> live(window);
    // The notice needs only the feedback object, which must therefore outlive the callback that
    // captures this plain pointer.
    feedback::UserFeedback* feedback = keep->feedback;
    auto* dialog = new EmailReceiptDialog(
        window,
        [keep, live](QString address) { return sendReceipt(keep, live, std::move(address)); },
        [feedback](QString address) {
            feedback->playSound(feedback::Sound::Success);
            feedback->showMsg(QStringLiteral("Receipt sent to ") + address, feedback::kSuccessGreen,
                              std::chrono::seconds(3));
        },
        ui::Responsive::isMobile(window));
    co_await dialog->exec();
}

// True means the service reported the receipt as sent. A missing order id, a false answer and a
// caught exception each show a message and give false; a missing window or order gives false
// silently.
QCoro::Task<bool> CheckoutDialogs::sendOrderReceiptEmail(QWidget* context, QString address) {
    std::shared_ptr<const CheckoutContext> keep = m_context;
    if (!navigatorContext(context) || !keep->order)
        co_return false;
    const QString orderId = keep->order->orderId();
    if (orderId.isEmpty()) {
        keep->feedback->showMsg(kNotSynced);
        co_return false;
    }
    qCInfo(lcCheckoutDialogs) << "e-mailing the receipt of order" << orderId << "to"
                              << masked(address);
    // The local copy keeps the callable and its captures alive across the await.
    auto send = keep->services.emailOrderReceipt;
    bool sent = false;
    // A std::exception is logged and leaves sent false, so a throw and a plain refusal end in the
    // same message below. Other exception types pass on to the awaiting caller.
    try {
        sent = co_await send(address, orderId);
    } catch (const std::exception& error) {
        qCWarning(lcCheckoutDialogs) << "e-mail receipt failed:" << error.what();
    }
    if (!sent)
        keep->feedback->showMsg(kEmailFailed);
    co_return sent;
}

// The Close handler captures feedback by reference, so it must outlive the notice and not just
// this call.
void CheckoutDialogs::noticePopup(QWidget* context, feedback::UserFeedback& feedback,
                                  const QString& message, bool isSuccess) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return;
    auto* notice = new CheckoutOverlay(
        window, {.widthShare = ui::Responsive::isMobile(window) ? 0.85 : 1.0 / 3});
    notice->setObjectName(QStringLiteral("noticePopup"));
    notice->content()->addWidget(
        statusIcon(isSuccess, ui::Responsive::isMobile(window) ? 75 : 85, notice->card()));
    auto* text = new QLabel(message, notice->card());
    text->setObjectName(QStringLiteral("noticeText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #475467; font-size: 20px; font-weight: 600;"));
    notice->content()->addWidget(text);
    // The handler belongs to a button inside the overlay, so it refers back through a weak pointer
    // and skips the dismissal once the overlay is gone.
    QPointer<CheckoutOverlay> self(notice);
    QPushButton* close = ui::CommonHelper::buttonPrimary(
        QStringLiteral("Close"),
        [self, &feedback] {
            feedback.playSound(feedback::Sound::Button);
            if (self)
                self->dismiss();
        },
        {.bgColor = 0x33808080, .fontColor = 0x80000000, .fontsize = 18});
    close->setObjectName(QStringLiteral("closeButton"));
    notice->content()->addWidget(close);
    // The result isn't awaited, so the caller carries on without waiting for Close.
    notice->exec();
}

} // namespace view
