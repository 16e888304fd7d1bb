/*
 * Takes a payment: it shows the methods and amounts held by the order provider and carries a
 * confirmed order to one of three placements. The provider's changed signal drives refresh(),
 * which fetches missing methods, drops a choice that has no tile and redraws the boxes; the typed
 * amount goes the other way, into updatePaidAndChange(). Confirm runs confirm() and then
 * confirmNow(), which validates, reads the signed-in user, picks a route and awaits the placement.
 * m_placing is up for that whole path, and the coroutines copy what they need because the dialog
 * may be gone after a wait.
 */
#include "view/checkout/payment_dialog.h"

#include "data/signed_in_user.h"
#include "model/money.h"
#include "providers/checkout/payment_rules.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/loading_view.h"
#include "ui/stay_in_view.h"
#include "ui/styles.h"
#include "view/checkout/amount_box.h"
#include "view/checkout/payment_method_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPaymentDialog, "pos.view.payment_dialog")

namespace view {

using constants::ConstantColors;

namespace {

// Shared by every payment dialog in the process, so one opened while another's fetch runs does not
// start its own.
int s_fetchesInFlight = 0;

constexpr quint32 kAmountText = 0xFF475467;
constexpr quint32 kGreyBorder = 0x80808080; // grey at 50 %


} // namespace

int PaymentDialog::fetchesInFlight() {
    return s_fetchesInFlight;
}

PaymentDialog::PaymentDialog(QWidget* window, std::shared_ptr<const CheckoutContext> context,
                             bool isFromRetailHome, bool isOfflineMode, bool phone)
    : CheckoutOverlay(window, Frame{.widthShare = phone ? 1.0 : 0.5})
    , m_context(std::move(context))
    , m_isFromRetailHome(isFromRetailHome)
    , m_isOfflineMode(isOfflineMode)
    , m_phone(phone) {
    setObjectName(QStringLiteral("paymentDialog"));
    OrderProvider& order = *m_context->order;

    m_methods = PaymentMethodGrid::addWithHeading(*this, m_context, QStringLiteral("Create payment"),
                                                  QStringLiteral("paymentTitle"), isOfflineMode,
                                                  phone);

    m_total =
        new AmountBox(QStringLiteral("Total due"), QString(), kGreyBorder, kAmountText, phone);
    m_total->setObjectName(QStringLiteral("totalDue"));
    m_total->setCursor(Qt::PointingHandCursor);
    connect(m_total, &AmountBox::tapped, this, [this] { tapTotal(); });
    m_payLeft =
        new AmountBox(QStringLiteral("Pay left"), QString(), kGreyBorder, kAmountText, phone);
    m_payLeft->setObjectName(QStringLiteral("payLeft"));
    m_change = new AmountBox(QStringLiteral("Change"), QString(), kGreyBorder, kAmountText, phone);
    m_change->setObjectName(QStringLiteral("change"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_total);
    row->addWidget(m_payLeft);
    if (!phone)
        row->addWidget(m_change);
    content()->addLayout(row);
    if (phone)
        content()->addWidget(m_change);

    // Weak, because the callback sits in a widget that does not own the provider; text typed after
    // the provider is gone is ignored.
    QPointer<OrderProvider> watched(&order);
    m_received = new EditableAmountBox(
        QStringLiteral("Received"), order.amountDue(), ConstantColors::successGreen,
        [watched](const QString& text) {
            if (watched)
                watched->updatePaidAndChange(text);
        },
        card());
    content()->addWidget(m_received);

    const PaymentMethodGrid::Buttons buttons =
        PaymentMethodGrid::addCloseAndConfirm(*this, m_context, [this] { confirm(); });
    m_closeButton = buttons.close;
    m_confirm = buttons.confirm;
    ui::markMustStayInView(m_confirm);

    // Connected before the first refresh(): that call may drop a stale choice and return without
    // drawing, and then relies on the changed signal to come back.
    connect(&order, &OrderProvider::changed, this, [this] { refresh(); });
    refresh();
}

QList<QPushButton*> PaymentDialog::methodTiles() const {
    return m_methods->tiles();
}

QLineEdit* PaymentDialog::receivedField() const {
    return m_received->field();
}

QString PaymentDialog::money(double amount) const {
    return m_context->order->currencySymbol() + model::fixedDecimals(amount, 2);
}

void PaymentDialog::refresh() {
    if (isClosing())
        return;
    const OrderProvider& order = *m_context->order;
    // The methods are asked for once per opening, and never while another dialog's ask runs; a
    // failed or empty answer is asked again at the next opening.
    if (order.paymentOptionsList().isEmpty() && !m_fetchAsked) {
        // Set before the fetch starts, so a changed signal raised inside fetchMethods() comes back
        // here without asking again. It is also set when another dialog's fetch is running: this
        // one then asks for nothing itself.
        m_fetchAsked = true;
        if (s_fetchesInFlight == 0)
            fetchMethods();
    }
    // Only a method with a tile can be chosen: one the list or the form no longer offers is
    // dropped, and the redraw that the drop announces shows the rest.
    const QString chosen = order.selectedPaymentOptionCode();
    if (!chosen.isEmpty() &&
        !checkout::positionOfCode(
            checkout::offeredPaymentOptions(order.paymentOptionsList(), m_isOfflineMode), chosen)) {
        m_context->order->dropPaymentChoice();
        return;
    }
    m_methods->refresh();
    m_total->setAmount(money(order.orderTotalModel().total.value_or(0.0)));
    m_payLeft->setAmount(money(order.amountDue()));
    m_change->setAmount(money(order.changeAmount()));
    // Card leaves Total due as the only amount box; the hidden Received field keeps its text, and
    // confirmNow() still passes it to the validator.
    const bool card = order.selectedPaymentOptionCode() == checkout::kCardPaymentCode;
    m_payLeft->setVisible(!card);
    m_change->setVisible(!card);
    m_received->setVisible(!card);
    place();
}

QCoro::Task<void> PaymentDialog::fetchMethods() {
    ++s_fetchesInFlight;
    // The destructor lowers the count on every way out of the coroutine, also when the fetch
    // throws.
    struct Done {
        ~Done() { --s_fetchesInFlight; }
    } done;
    // Copied into the coroutine's frame; after the wait no member is touched, so the dialog may be
    // deleted while the fetch runs.
    auto fetch = m_context->services.getPaymentOptionsList;
    const bool silent = false;
    try {
        co_await fetch(silent);
    } catch (const std::exception& error) {
        qCWarning(lcPaymentDialog) << "payment methods could not be fetched:" << error.what();
    }
}

// Writes the total into the Received field rather than straight into the order, so the shown text
// and the order state stay in step; a missing total is entered as 0.
void PaymentDialog::tapTotal() {
    m_context->feedback->playSound(feedback::Sound::Button);
    const double total = m_context->order->orderTotalModel().total.value_or(0.0);
    // The field's change hands the text to the order state.
    receivedField()->setText(model::fixedDecimals(total, 2));
}

void PaymentDialog::confirm() {
    // A second Confirm, before the placement's loader covers the dialog, is dropped here; the
    // guard goes up before the phone form's wait for the next frame.
    if (m_placing)
        return;
    m_placing = true;
    // The timer has this dialog as its context, so the call is dropped if the dialog is deleted
    // before the event loop gets to it.
    if (m_phone)
        QTimer::singleShot(0, this, [this] { confirmNow(); });
    else
        confirmNow();
}

QCoro::Task<void> PaymentDialog::confirmNow() {
    QPointer<PaymentDialog> self(this);
    std::shared_ptr<const CheckoutContext> context = m_context;
    const OrderProvider& order = *context->order;
    context->feedback->playSound(feedback::Sound::Button);
    const checkout::ConfirmInput input{
        receivedField()->text(), order.orderTotalModel().total.value_or(0.0),
        !order.paymentOptionsList().isEmpty(), order.selectedPaymentOptionCode()};
    const checkout::ConfirmDecision decision = checkout::PaymentConfirmValidator::decide(input);
    if (const auto* refusal = std::get_if<checkout::RefuseConfirm>(&decision)) {
        if (refusal->message == checkout::PaymentConfirmValidator::kShort)
            qCDebug(lcPaymentDialog) << "in total not equal error: " << true;
        context->feedback->playSound(feedback::Sound::Failure);
        context->feedback->showMsg(refusal->message);
        m_placing = false;
        co_return;
    }

    const std::optional<model::UserDetailsModel> user =
        co_await signedin::readSignedInUser(context->userDetails);
    // The order reference taken at the top is not used after the wait, as the provider may be
    // gone; from here it is tested and reached through context.
    if (!self || !context->order) {
        co_return;
    }
    if (!user) {
        // Without a known user the routing cannot tell a local cart from a server one.
        context->feedback->playSound(feedback::Sound::Failure);
        context->feedback->showMsg(signedin::kUserUnreadable);
        m_placing = false;
        co_return;
    }
    // The switch and the connection are read here, after the user is known, so the route follows
    // their state at this moment. No wait lies between the test of self and this use of members.
    const checkout::Route route = checkout::PaymentRouter::route(
        {.cartKeptLocally = context->order->shouldHandleCartLocally(*user),
         .offlineSwitch = context->offlineSwitch(),
         .connected = context->connected(),
         .isFromRetailHome = m_isFromRetailHome,
         .phoneForm = m_phone});
    checkout::PlacementRequest request;
    request.paymentProviderCode = context->order->selectedPaymentOptionCode();
    request.tableNo = context->tableNo();
    // Taken from the route and not from the member that was fed into it, as the router has the
    // last word.
    request.isFromRetailHome = route.isFromRetailHome;
    // The placement decides when the dialog closes; nothing here dismisses it on success. Calling
    // this after the dialog is gone does nothing.
    request.closePaymentDialog = [self] {
        if (self)
            self->dismiss();
    };
    checkout::CheckoutServices::Placement placement;
    switch (route.kind) {
    case checkout::PlacementKind::CompleteLocally:
        placement = context->services.completeOrderLocally;
        break;
    case checkout::PlacementKind::PlaceOfflineCashierOnly:
        placement = context->services.placeOrderOfflineCashierOnly;
        break;
    case checkout::PlacementKind::PlaceOrder:
        placement = context->services.placeOrder;
        break;
    }
    bool placed = false;
    try {
        placed = co_await placement(std::move(request));
    } catch (const std::exception& error) {
        qCWarning(lcPaymentDialog) << "placement failed:" << error.what();
    }
    if (self) {
        // The guard is lowered whatever the result, so a dialog that is still open can confirm
        // again.
        self->m_placing = false;
        qCDebug(lcPaymentDialog) << "placement ended; placed:" << placed;
    }
}

} // namespace view

#include "moc_payment_dialog.cpp"
