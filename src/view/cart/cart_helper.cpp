/*
 * Opens the cart's dialogs and carries out what the cashier answers. A dialog is made by newFrame,
 * filled with content and button handlers, then opened; the coroutines wait until it closes, while
 * the payment error popup returns at once and reports through callbacks. Clearing and resetting
 * the cart first pass through askOverHeldSale and go on to their own question only when it returns
 * false. Handlers that close the frame hold it in a QPointer, because it may be gone by the time
 * they run.
 */
#include "view/cart/cart_helper.h"

#include "providers/cart_panel/cart_actions.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/split_bill/stored_split.h"
#include "providers/table/table_provider.h"
#include "utils/user_feedback.h"
#include "view/cart/table_dropdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

namespace {

// One slot shared by all CartHelper instances, which are short-lived. The QPointer turns null when
// the navigator widget is destroyed, so a stale pointer is not handed out.
QPointer<QWidget>& navigatorSlot() {
    static QPointer<QWidget> navigator;
    return navigator;
}

// Null counts as not on screen. isVisible() is also false when an ancestor is hidden, so a shown
// child of a hidden page does not qualify.
bool onScreen(const QWidget* widget) {
    return widget && widget->isVisible();
}

// Dereferences order and feedback, so both must be set. The parent owns the result; with a null
// parent the caller has to delete it.
cartpanel::CartActions* newActions(const CartDeps& deps, QObject* parent) {
    cartpanel::CartActions::Services services;
    services.unlockPhoneCart = deps.unlockPhoneCart;
    ConnectivityProvider* connectivity = deps.connectivity;
    // Without a connectivity provider the cart counts as connected. The lambda keeps the raw
    // pointer, so the provider must outlive the returned actions.
    services.isConnected = [connectivity] { return !connectivity || connectivity->isConnected(); };
    return new cartpanel::CartActions(*deps.order, deps.tables, deps.customers, deps.printer,
                                      *deps.feedback, services, parent);
}

} // namespace

CartHelper::CartHelper(CartDeps deps)
    : m_deps(std::move(deps)) {}

void CartHelper::setNavigatorWidget(QWidget* navigator) {
    navigatorSlot() = navigator;
}

// Prefers the registered navigator, then the caller's own widget; null means that neither is
// visible.
QWidget* CartHelper::navigatorContext(QWidget* context) {
    if (onScreen(navigatorSlot()))
        return navigatorSlot();
    if (onScreen(context))
        return context;
    return nullptr;
}

// Shared first step of the dialogs here. It also records the frame in m_last, so a later dialog
// from the same helper replaces the earlier one there.
ConfirmDialogFrame* CartHelper::newFrame(QWidget* context, ConfirmDialogFrame::Widths widths) {
    auto* frame = new ConfirmDialogFrame(context, *m_deps.feedback, widths);
    m_last = frame;
    return frame;
}

// Coroutines below copy what they need before their first wait: the helper is a temporary of
// its caller and may be gone when they resume.

QCoro::Task<void> CartHelper::customTextPopup(QWidget* context, QString message,
                                              bool isSuccessMessage) {
    feedback::UserFeedback* shown = m_deps.feedback;
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    frame->addIcon(isSuccessMessage, frame->isPhone() ? 75 : 85);
    frame->addText(message, 20, !frame->isPhone());
    // The handler captures the feedback pointer and the frame, not this, because the helper may be
    // gone before the button is tapped.
    frame->addSingleGrey(QStringLiteral("Close"), [shown, frame] {
        shown->playSound(feedback::Sound::Button);
        if (frame)
            frame->finish();
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

// Not a coroutine: it returns as soon as the dialog is open, and the outcome arrives through retry
// or dismiss, either of which may be empty.
void CartHelper::paymentErrorPopup(QWidget* context, std::function<void()> retry,
                                   std::function<void()> dismiss, QString message) {
    QWidget* target = navigatorContext(context);
    if (!target)
        target = context;
    // With no visible widget to open over, no dialog appears and neither callback runs.
    if (!onScreen(target))
        return;
    feedback::UserFeedback* shown = m_deps.feedback;
    QPointer<ConfirmDialogFrame> frame = newFrame(target);
    // Shared by the button and the closed handler, so that one closing leads to retry or dismiss
    // but not both. The button sets it before finish(), so the closed handler already sees it.
    auto retried = std::make_shared<bool>(false);
    frame->addIcon(false, frame->isPhone() ? 75 : 85);
    frame->addText(message, 20, !frame->isPhone());
    frame->addSingleGrey(QStringLiteral("Retry Payment"), [shown, frame, retried, retry] {
        shown->playSound(feedback::Sound::Button);
        *retried = true;
        if (frame)
            frame->finish();
        if (retry)
            retry();
    });
    // The signal's own bool is ignored: a close that did not come from Retry Payment counts as a
    // dismissal.
    QObject::connect(frame, &ConfirmDialogFrame::closed, frame, [retried, dismiss](bool) {
        if (!*retried && dismiss)
            dismiss();
    });
    frame->open();
}

QCoro::Task<void> CartHelper::selectTablePopup(QWidget* context) {
    const CartDeps deps = m_deps;
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    const bool phone = frame->isPhone();
    QLabel* title = frame->addText(QStringLiteral("Select a table"), phone ? 22 : 26, !phone);
    title->setStyleSheet(title->styleSheet() + QStringLiteral("color: #101828;"));
    // The layout adds its own spacing between widgets, so that is subtracted to get 35 pixels in
    // total: with a spacing of 10, 25 are added here.
    frame->body()->addSpacing(35 - frame->body()->spacing());
    frame->body()->addWidget(new TableDropdown(false, deps, frame->card()));
    auto* ok = new QPushButton(QStringLiteral("Ok"), frame->card());
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF5722; color: white; border: "
                       "none; border-radius: 8px; font-size: 18px; padding: 14px; }"));
    QObject::connect(ok, &QPushButton::clicked, frame, [deps, frame] {
        if (frame)
            frame->finish();
        // The choice is read from the table provider, not from the dropdown. An empty id means no
        // table was selected; the dialog closes in both cases, and the item itself is not added
        // here.
        const model::TableDetailsModel table = deps.tables->selectedInactiveTable();
        if (!table.id.isEmpty()) {
            deps.feedback->playSound(feedback::Sound::Success);
            deps.feedback->showMsg(table.name +
                                       QStringLiteral(" selected successfully. Please click on "
                                                      "\"Add to Order\"  again to add the item in "
                                                      "cart."),
                                   feedback::kSuccessGreen);
        } else {
            deps.feedback->playSound(feedback::Sound::Failure);
            deps.feedback->showMsg(kNoTableSelected);
        }
    });
    frame->body()->addWidget(ok);
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

// Returns true when the matter ends here, whether the leave was refused, cancelled or carried out,
// and the caller must then stop. False means that nothing holds the sale, or that there is no
// order, and the caller may ask its own question.
QCoro::Task<bool> CartHelper::askOverHeldSale(QWidget* context, bool reset) {
    const CartDeps deps = m_deps;
    if (!deps.order)
        co_return false;
    using Leave = OrderProvider::SaleLeave;
    const cart::SaleIdentity::Leave why =
        reset ? cart::SaleIdentity::Leave::Reset : cart::SaleIdentity::Leave::Cleared;
    const Leave leave = deps.order->saleLeaving(why);
    if (leave.kind == Leave::Kind::Free)
        co_return false;
    // A refusal offers no choice, so a message is enough and no dialog opens.
    if (leave.kind == Leave::Kind::Refused) {
        deps.feedback->playSound(feedback::Sound::Failure);
        deps.feedback->showMsg(leave.text);
        co_return true;
    }
    // Held weakly because the widget and the customer provider may be destroyed while the question
    // is open.
    const QPointer<QWidget> shownOver(context);
    const QPointer<CustomerInfoProvider> customers(deps.customers);
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    const bool phone = frame->isPhone();
    frame->addIcon(false, phone ? 75 : 85);
    frame->addText(leave.text, phone ? 16 : 20, true)
        ->setObjectName(leave.kind == Leave::Kind::TakeOff ? QStringLiteral("takeOffQuestion")
                                                           : QStringLiteral("letUnpaidGoQuestion"));
    frame->addDecline(QStringLiteral("Cancel"));
    // Shared between the button handler and the code after the wait. It stays false unless the
    // accept button is tapped, so closing the dialog in another way counts as Cancel.
    auto agreed = std::make_shared<bool>(false);
    frame->addAccept(leave.yes, [frame, agreed] {
        *agreed = true;
        if (frame)
            frame->finish();
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
    QPointer<OrderProvider> order(deps.order);
    if (!*agreed || !order)
        co_return true;
    // Only what the cashier agreed to is done: the sale's payment may have changed under the
    // question (an answer or an upload came), and then its gate is asked again as it now stands.
    if (order->saleLeft(leave.kind, why)) {
        // Only a clear drops the selected customer here; a reset leaves the selection alone.
        if (!reset && customers)
            customers->clearSelectedCustomer();
        co_return true;
    }
    // The sale did not leave. If its gate is still of the same kind, stop, as asking again would
    // repeat the same question. If it changed, ask anew: a TakeOff that became Refused now shows
    // the refusal and returns true, while one that became Free returns false and lets the caller
    // go on.
    if (order->saleLeaving(why).kind == leave.kind)
        co_return true;
    // A new helper built from the copied deps, since this one may be gone after the wait. It lives
    // in the coroutine's state until the nested question is answered.
    CartHelper again(deps);
    co_return co_await again.askOverHeldSale(shownOver.data(), reset);
}

// Only asks: true means the accept button was tapped, and any other way of closing gives false.
// Acting on the answer is left to the caller.
QCoro::Task<bool> CartHelper::keepForLaterQuestion(QWidget* context, QString text) {
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    const bool phone = frame->isPhone();
    frame->addText(OrderProvider::kKeepForLaterTitle, phone ? 20 : 24, true);
    frame->addText(text, phone ? 16 : 20, false)->setObjectName(QStringLiteral("keepForLaterText"));
    frame->addDecline(QStringLiteral("Cancel"));
    auto kept = std::make_shared<bool>(false);
    frame->addAccept(OrderProvider::kKeepForLaterTitle, [frame, kept] {
        *kept = true;
        if (frame)
            frame->finish();
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
    co_return *kept;
}

QCoro::Task<void> CartHelper::clearCartConfirmationPopup(QWidget* context, QWidget* homeContext) {
    Q_UNUSED(homeContext);
    const CartDeps deps = m_deps;
    if (co_await askOverHeldSale(context, false))
        co_return;
    // Read after the wait above, so the question names the table selected now. tableChosen is
    // captured from the same reading, which keeps the action in line with what the cashier was
    // asked.
    const QString tableName = deps.tables ? deps.tables->selectedInactiveTableName() : QString();
    const bool tableChosen = TableProvider::isTableChosen(tableName);
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    const bool phone = frame->isPhone();
    frame->addIcon(false, phone ? 75 : 85);
    frame->addText(cartpanel::CartActions::clearQuestion(tableName), phone ? 18 : 27, true);
    frame->addDecline(QStringLiteral("No"));
    // Parented to the frame, so the actions object stays alive while the dialog does and is
    // deleted with it.
    cartpanel::CartActions* actions = newActions(deps, frame);
    // The callback is empty because the real handler needs the button itself, which exists only
    // once addAccept has returned.
    QPushButton* yes = frame->addAccept(QStringLiteral("Yes"), [] {});
    QObject::connect(yes, &QPushButton::clicked, frame, [frame, actions, yes, tableChosen] {
        // The first tap decides: a second one neither unlocks nor prints again.
        yes->setEnabled(false);
        // The dialog stays open until the clear has completed. With the frame as context, the
        // continuation is dropped if the frame is destroyed first.
        QCoro::connect(actions->confirmClear(tableChosen), frame.data(), [frame] {
            if (frame)
                frame->finish();
        });
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

// Works only from its deps parameter, taken by value so that the coroutine keeps its own copy
// across the wait. Without an order or a table provider it does nothing, not even the button
// sound.
QCoro::Task<void> CartHelper::clearTable(CartDeps deps) {
    QPointer<OrderProvider> order(deps.order);
    if (!order || !deps.tables)
        co_return;
    deps.feedback->playSound(feedback::Sound::Button);
    // If the sale may not leave, both the table selection and the cart stay as they are. The order
    // is tested again because it can be destroyed during the wait.
    if (!co_await order->letSaleLeave(cart::SaleIdentity::Leave::ClearTable) || !order)
        co_return;
    deps.tables->clearTableSelection();
    order->clearCartLocally();
}

// Passes three gates before asking: a held sale, a reset refused while offline, and split shares
// already collected. Each gate that stops the reset gives its own message or dialog and returns
// early.
QCoro::Task<void> CartHelper::resetConfirmationPopup(QWidget* context) {
    const CartDeps deps = m_deps;
    if (co_await askOverHeldSale(context, true))
        co_return;
    // Needed for one synchronous check only, so it has no parent and is deleted at once.
    cartpanel::CartActions* check = newActions(deps, nullptr);
    const bool refused = check->resetRefusedOffline();
    delete check;
    if (refused) {
        deps.feedback->playSound(feedback::Sound::Failure);
        CartHelper helper(deps);
        OrderProvider* order = deps.order;
        CustomerInfoProvider* customers = deps.customers;
        TableProvider* tables = deps.tables;
        PrinterProvider* printer = deps.printer;
        feedback::UserFeedback* shown = deps.feedback;
        // Named before the await: GCC 12 destroys a lambda made inside a co_await expression twice.
        const std::function<void()> emptyCart = [order, tables, customers, printer, shown] {
            // Runs when CLOSE is tapped in the error popup. The actions object is a temporary for
            // this single call, with empty services, so it has no unlock or connectivity function
            // to call.
            cartpanel::CartActions(*order, tables, customers, printer, *shown, {})
                .emptyCartOnScreen();
        };
        co_await helper.onlinePhoneOrderOfflineErrorPopup(context, emptyCart, kCannotResetTitle,
                                                          kCannotResetMessage);
        co_return;
    }
    // A reset would clear the bill and the record of the shares already taken for it: with
    // money taken the split is finished instead, from the home's Open.
    if (const std::optional<QString> collected =
            deps.order ? split::storedSplitCollected(*deps.order) : std::nullopt) {
        deps.feedback->playSound(feedback::Sound::Failure);
        deps.feedback->showMsg(split::resetRefusedOverShares(*collected));
        co_return;
    }
    QPointer<ConfirmDialogFrame> frame = newFrame(context, {0.5, 0.5});
    const bool phone = frame->isPhone();
    frame->addIcon(false, phone ? 60 : 75);
    QLabel* text = frame->addText(kResetQuestion, phone ? 18 : 27, true);
    text->setObjectName(QStringLiteral("resetQuestion"));
    // Sets a left margin of a tenth of the parent's width, so a parent 1200 wide gives 120. It is
    // worked out once, before opening, and does not follow a later resize.
    if (!phone)
        text->setContentsMargins(frame->parentWidget() ? frame->parentWidget()->width() / 10 : 0, 0,
                                 0, 0);
    frame->addDecline(QStringLiteral("No"));
    cartpanel::CartActions* actions = newActions(deps, frame);
    QPushButton* yes = frame->addAccept(QStringLiteral("Yes"), [] {});
    QObject::connect(yes, &QPushButton::clicked, frame, [frame, actions, yes] {
        yes->setEnabled(false);
        // A reset that reports false keeps the dialog open and enables Yes again, so the cashier
        // can retry or decline. Until then the disabled button stops a second reset from starting.
        QCoro::connect(actions->confirmReset(), frame.data(), [frame, yes](bool done) {
            if (!frame)
                return;
            if (done)
                frame->finish();
            else
                yes->setEnabled(true);
        });
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

// onClose belongs to the CLOSE button alone, after finish() is called; closing the dialog in
// another way does not run it.
QCoro::Task<void> CartHelper::onlinePhoneOrderOfflineErrorPopup(QWidget* context,
                                                                std::function<void()> onClose,
                                                                QString title, QString message) {
    feedback::UserFeedback* shown = m_deps.feedback;
    QPointer<ConfirmDialogFrame> frame = newFrame(context);
    const bool phone = frame->isPhone();
    frame->addIcon(false, phone ? 75 : 85);
    frame->addText(title, phone ? 20 : 24, !phone);
    frame->addText(message, 20, false);
    frame->addSingleGrey(QStringLiteral("CLOSE"), [shown, frame, onClose] {
        shown->playSound(feedback::Sound::Button);
        if (frame)
            frame->finish();
        if (onClose)
            onClose();
    });
    frame->open();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

QCoro::Task<void> CartHelper::createItemPriceUpdatePopup(QWidget* context, bool isVariable,
                                                         QString quantity, QString rowId,
                                                         double currentPrice) {
    const CartDeps deps = m_deps;
    // The 3.0 makes this a floating-point division; 1 / 3 would be 0.
    QPointer<ConfirmDialogFrame> frame = newFrame(context, {1 / 1.3, 1 / 3.0});
    const bool phone = frame->isPhone();
    QLabel* title = frame->addText(QStringLiteral("Price Override"), 26, true);
    title->setStyleSheet(title->styleSheet() + QStringLiteral("color: #101828;"));
    // Prefilled with two decimals, so a price of 4.5 appears as "4.50".
    auto* input = new QLineEdit(QString::number(currentPrice, 'f', 2), frame->card());
    input->setObjectName(QStringLiteral("priceInput"));
    input->setPlaceholderText(QStringLiteral("New price"));
    // This only suggests a keyboard layout to input methods and does not restrict the text, which
    // is why the Update handler checks it.
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input->setStyleSheet(QStringLiteral("QLineEdit { background: #F0F1F4; border: 1px solid "
                                        "transparent; border-radius: 8px; padding: 12px; "
                                        "font-size: %1px; } QLineEdit:focus { border-color: "
                                        "#FF5722; }")
                             .arg(phone ? 15 : 18));
    frame->body()->addWidget(input);
    frame->addDecline(QStringLiteral("Cancel"));
    QPushButton* update = frame->addAccept(QStringLiteral("Update"), [] {});
    QObject::connect(update, &QPushButton::clicked, frame,
                     [deps, frame, input, update, isVariable, quantity, rowId] {
                         deps.feedback->playSound(feedback::Sound::Button);
                         const QString typed = input->text().trimmed();
                         // Empty or unreadable input leaves the dialog open with the typed text in
                         // place, so it can be corrected.
                         if (typed.isEmpty() || !PriceOverrideProvider::readTypedPrice(typed)) {
                             deps.feedback->playSound(feedback::Sound::Failure);
                             deps.feedback->showMsg(PriceOverrideProvider::kNotSuitable);
                             return;
                         }
                         // An order without a cart id still goes to updatePrice, with kNoCartId in
                         // place of the id.
                         const QString cartId =
                             deps.order->currentCartId().value_or(PriceOverrideProvider::kNoCartId);
                         // Blocks a second tap while the update is running. It is enabled again
                         // whatever the result; closing is left to the callback passed to
                         // updatePrice, so an update that does not call it leaves the dialog ready
                         // for another try.
                         update->setEnabled(false);
                         QCoro::connect(deps.priceOverride->updatePrice(cartId, isVariable,
                                                                        quantity, rowId, typed,
                                                                        [frame] {
                                                                            if (frame)
                                                                                frame->finish();
                                                                        }),
                                        frame.data(), [update](bool) { update->setEnabled(true); });
                     });
    frame->open();
    input->setFocus();
    co_await ConfirmDialogFrame::waitClosed(frame);
}

} // namespace view
