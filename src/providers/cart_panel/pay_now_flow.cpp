/*
 * Takes one tap on the pay button from the cart to where it leads. payNowRoute picks the
 * destination from plain values, and run() collects those values and acts on the answer. The
 * stored user is read first, because both the route and the local-cart test depend on it. A
 * waiter's tap prints a ticket, reloads the tables and empties the cart; a cashier's goes on to
 * the phone-order handler or the payment dialog once the amount due is set. The object may be
 * destroyed during a wait, so a QPointer is checked before its members are used again.
 */
#include "providers/cart_panel/pay_now_flow.h"

#include "providers/cart_panel/busy_flag.h"

#include "data/local_database.h"
#include "data/signed_in_user.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"

#include <QLoggingCategory>
#include <QPointer>

namespace cartpanel {

namespace {
Q_LOGGING_CATEGORY(lcPayNow, "pos.cart.paynow")
} // namespace

// The order of the tests matters: a waiter is routed before the total is looked at, so a waiter's
// cart with a total of 0 is still submitted, while a cashier's stops at NonPositiveTotal.
PayNowRoute payNowRoute(const PayNowSituation& s) {
    if (!s.hasLines)
        return PayNowRoute::EmptyCart;
    if (!s.storedUserIsCashier)
        return PayNowRoute::Waiter;
    // A missing total counts as 0 and stops here as well.
    if (s.total.value_or(0) <= 0)
        return PayNowRoute::NonPositiveTotal;
    if (s.isPhoneOrder)
        return PayNowRoute::PhoneOrder;
    // Both conditions are needed for PaymentQueued: a server cart in queued mode gives
    // PaymentOnline, and so does a local cart while online.
    return s.cartIsLocal && s.queued ? PayNowRoute::PaymentQueued : PayNowRoute::PaymentOnline;
}

PayNowFlow::PayNowFlow(OrderProvider& order, PrinterProvider* printer,
                       CustomerInfoProvider* customers, feedback::UserFeedback& feedback,
                       PayNowServices services, QObject* parent)
    : QObject(parent)
    , m_order(order)
    , m_printer(printer)
    , m_customers(customers)
    , m_feedback(feedback)
    , m_services(std::move(services)) {}

QCoro::Task<void> PayNowFlow::run() {
    if (m_running)
        co_return;
    const BusyFlag<PayNowFlow> busy(this, &PayNowFlow::m_running);
    const QPointer<PayNowFlow> self(this);

    m_feedback.playSound(feedback::Sound::Button);
    // Answers an empty cart without waiting for the user read. The situation below looks at the
    // lines again, because they may have gone during that wait.
    if (m_order.onlineCartItems().isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kAddSomeItems);
        co_return;
    }
    const std::optional<model::UserDetailsModel> read =
        co_await signedin::readSignedInUser(m_services.readUser);
    if (!self)
        co_return;
    if (!read) {
        // Nothing is submitted, cleared or opened for a user the till cannot tell.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(signedin::kUserUnreadable);
        co_return;
    }
    const model::UserDetailsModel& user = *read;

    // Filled after the wait and used without another one, so all the values describe the same
    // moment.
    const PayNowSituation situation{.hasLines = !m_order.onlineCartItems().isEmpty(),
                                    .storedUserIsCashier = user.isCashier(),
                                    .total = m_order.orderTotalModel().total,
                                    .isPhoneOrder = m_order.isPhoneOrder(),
                                    .cartIsLocal = m_order.shouldHandleCartLocally(user),
                                    .queued = m_order.shouldQueueOrders()};
    const PayNowRoute route = payNowRoute(situation);
    switch (route) {
    case PayNowRoute::EmptyCart:
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kAddSomeItems);
        co_return;
    case PayNowRoute::Waiter:
        co_await submitForWaiter(user);
        co_return;
    case PayNowRoute::NonPositiveTotal:
        if (m_services.messageDialog)
            co_await m_services.messageDialog(kTotalNegative);
        co_return;
    default:
        break;
    }
    m_order.setAmountDue(m_order.orderTotalModel().total.value_or(0));
    if (route == PayNowRoute::PhoneOrder) {
        if (m_services.handlePhoneOrder)
            co_await m_services.handlePhoneOrder();
        co_return;
    }
    if (m_services.openPaymentDialog)
        m_services.openPaymentDialog(route == PayNowRoute::PaymentQueued);
}

// Static, with the guard held by value in the coroutine's own frame, so a print does not depend on
// the lambda that started it.
QCoro::Task<void> PayNowFlow::printIfAlive(QPointer<PayNowFlow> self,
                                           model::PrinterDataModel printer) {
    if (self)
        co_await self->printToPrinter(std::move(printer));
}

QCoro::Task<void> PayNowFlow::submitForWaiter(model::UserDetailsModel user) {
    const QPointer<PayNowFlow> self(this);
    m_feedback.playSound(feedback::Sound::Success);
    m_feedback.showMsg(kOrderSubmitted, feedback::kSuccessGreen);

    QList<model::PrinterDataModel> printers;
    // A throw from either read leaves the list empty: the waiter then gets the missing-printer
    // notice, and the submission still runs to its end.
    try {
        const model::MerchantInfo merchant = LocalDatabase::getMerchantInfo();
        if (m_customers)
            m_customers->setMerchantInfo(merchant);
        if (merchant.merchantName.isEmpty() && m_services.fetchMerchantInfo)
            m_services.fetchMerchantInfo();
        printers = LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
    } catch (const std::exception& error) {
        qCWarning(lcPayNow) << "printers not read:" << error.what();
    }

    if (printers.isEmpty()) {
        if (m_services.noPrinterNotice)
            co_await m_services.noPrinterNotice(kNoSavedPrinters);
        else
            m_feedback.showMsg(kNoSavedPrinters);
    } else if (printers.size() == 1) {
        co_await printToPrinter(printers.first());
    } else if (m_services.choosePrinter) {
        PayNowServices::PrintOne print = [self](model::PrinterDataModel printer) {
            return printIfAlive(self, std::move(printer));
        };
        co_await m_services.choosePrinter(printers, print);
    }
    if (!self)
        co_return;
    if (m_services.refreshTables)
        co_await m_services.refreshTables();
    if (!self)
        co_return;
    // Clearing comes last because printToPrinter copies the lines from the order when it runs; an
    // earlier clear would leave it an empty cart to print.
    m_order.clearCartLocallyForWaiter();
    m_order.clearCartLocally();
}

QCoro::Task<void> PayNowFlow::printToPrinter(model::PrinterDataModel printer) {
    if (!m_printer)
        co_return;
    m_printer->setSelectedPrinter(printer);
    // Copies: the cart on screen may be cleared while the ticket is being sent.
    const QList<model::OnlineCartItem> lines = m_order.onlineCartItemsLocalVar();
    const model::OnlineCartTotal total = m_order.onlineCartTotalLocalVar();
    const model::OnlineCartDetails details = m_order.onlineCartDetailsLocalVar();
    const QString sign = m_order.currencySymbol();
    // A ticket that does not print is told by the printer's own red message, which names what
    // went wrong (not reachable, not the whole job, not prepared); the submission goes on.
    try {
        co_await m_printer->printWaiterOrderDetails(lines, total, details, sign);
    } catch (const std::exception& error) {
        qCWarning(lcPayNow) << "exception:" << error.what();
    }
}

} // namespace cartpanel

#include "moc_pay_now_flow.cpp"
