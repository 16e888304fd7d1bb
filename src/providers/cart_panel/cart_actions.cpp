/*
 * Carries out the answered clear, save and reset confirmations of the cart. Clearing first asks
 * the order provider how the sale may leave; if it may simply be cleared, the user is read, the
 * cart is copied and emptied, and a saved table order prints from the copies. Reset awaits the
 * order provider's deletion behind a loading popup. Both share one busy flag, so neither starts
 * while the other runs, and both check after their await that this object still exists.
 */
#include "providers/cart_panel/cart_actions.h"

#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "providers/cart_panel/busy_flag.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"

#include <QLoggingCategory>

namespace cartpanel {

namespace {
Q_LOGGING_CATEGORY(lcCartActions, "pos.cart.actions")
} // namespace

CartActions::CartActions(OrderProvider& order, TableProvider* tables,
                         CustomerInfoProvider* customers, PrinterProvider* printer,
                         feedback::UserFeedback& feedback, Services services, QObject* parent)
    : QObject(parent)
    , m_order(order)
    , m_tables(tables)
    , m_customers(customers)
    , m_printer(printer)
    , m_feedback(feedback)
    , m_services(std::move(services)) {}

bool CartActions::isServerPhoneOrderCart(const OrderProvider& order) {
    // With cart id 57 and local cart id 12 a phone order counts as a server cart; with 57 in both
    // it is this device's own cart.
    const std::optional<QString>& id = order.currentCartId();
    return order.isPhoneOrder() && id && !id->isEmpty() && order.currentLocalCartId() != id;
}

QString CartActions::clearQuestion(const QString& tableName) {
    if (isTableChosen(tableName))
        return QStringLiteral("Are you sure you want to save the order with Table? (") + tableName +
               QLatin1Char(')');
    return QStringLiteral("Are you sure you want to clear the cart?");
}

QCoro::Task<model::UserDetailsModel> CartActions::readUser() {
    if (m_services.readUser)
        co_return co_await m_services.readUser();
    co_return co_await LocalDatabase::getUserDetails();
}

QCoro::Task<void> CartActions::confirmClear(bool tableChosen) {
    if (m_busy)
        co_return;
    // Set before the first co_await, so a second tap during a suspension finds m_busy set. The
    // guard clears it on each co_return and on an exception.
    const BusyFlag<CartActions> busy(this, &CartActions::m_busy);
    const QPointer<CartActions> self(this);

    m_feedback.playSound(feedback::Sound::Button);
    // A sale the back end may hold is never cleared: it leaves the screen and stays listed, or,
    // a card order nobody paid, is let go as the cashier agreed.
    using Leave = OrderProvider::SaleLeave;
    const Leave leave = m_order.saleLeaving(cart::SaleIdentity::Leave::Cleared);
    // saleLeft() does the whole work for these two kinds, and the customer is dropped only when it
    // returns true. Nothing below runs, so no ticket prints and no table is reloaded.
    if (leave.kind == Leave::Kind::TakeOff || leave.kind == Leave::Kind::LetUnpaidGo) {
        if (m_order.saleLeft(leave.kind, cart::SaleIdentity::Leave::Cleared) && m_customers)
            m_customers->clearSelectedCustomer();
        co_return;
    }
    if (leave.kind == Leave::Kind::Refused) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(leave.text);
        co_return;
    }
    // Read before the await, so the unlock and the table reload follow the state at the tap even
    // if the connection changes meanwhile.
    const bool queued = m_order.shouldQueueOrders();
    model::UserDetailsModel user;
    try {
        user = co_await readUser();
    } catch (const std::exception& error) {
        // Clearing goes on with a default user, whose values then decide shouldHandleCartLocally()
        // and the printer lookup.
        qCWarning(lcCartActions) << "stored user not read:" << error.what();
    }
    // This object may have been destroyed during the await; no member may be touched then.
    if (!self)
        co_return;
    // Must stay ahead of the clear, while the order still names the server cart.
    if (isServerPhoneOrderCart(m_order) && !queued && m_services.unlockPhoneCart)
        m_services.unlockPhoneCart(*m_order.currentCartId());
    const bool serverCart = !m_order.shouldHandleCartLocally(user);
    // Clearing empties the list in place and replaces the records: the ticket prints from copies.
    const QList<model::OnlineCartItem> lines = m_order.onlineCartItems();
    const model::OnlineCartTotal totals = m_order.onlineCartTotal();
    const model::OnlineCartDetails details = m_order.onlineCartDetails();
    const QString currency = m_order.currencySymbol();

    m_order.clearCartLocally();
    if (m_customers)
        m_customers->clearSelectedCustomer();
    // The task is dropped, not awaited: a QCoro coroutine starts at once and runs on without its
    // Task. It holds its arguments by value, so it needs nothing from this object.
    if (tableChosen)
        autoPrintTableOrderOnSave(m_printer, user.posUserId, m_services.screenShown, details,
                                  totals, currency, lines);
    if (serverCart && m_tables) {
        m_tables->clearTableSelection();
        if (!queued)
            m_tables->getTables();
    }
}

bool CartActions::resetRefusedOffline() const {
    const bool connected = !m_services.isConnected || m_services.isConnected();
    return isServerPhoneOrderCart(m_order) && !connected;
}

void CartActions::emptyCartOnScreen() {
    m_order.clearCartLocally();
    if (m_customers)
        m_customers->clearSelectedCustomer();
}

QCoro::Task<bool> CartActions::confirmReset() {
    if (m_busy)
        co_return false;
    const BusyFlag<CartActions> busy(this, &CartActions::m_busy);
    const QPointer<CartActions> self(this);

    m_feedback.playSound(feedback::Sound::Button);
    // Taken out of the member because the popup must be closed even if this object is gone after
    // the await. The feedback object therefore has to outlive the coroutine.
    feedback::UserFeedback& shown = m_feedback;
    const feedback::PopupHandle loader = shown.showLoadingPopup();
    const QString tableNo = m_tables ? m_tables->selectedInactiveTable().id : QString();
    try {
        co_await m_order.resetCart(tableNo);
    } catch (const std::exception& error) {
        qCWarning(lcCartActions) << "reset failed:" << error.what();
        // Closed ahead of the check on self, so the popup goes away in either case; the sound and
        // the message need the living object.
        shown.closeLoadingPopup(loader);
        if (self) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kResetFailed);
        }
        co_return false;
    }
    shown.closeLoadingPopup(loader);
    // Even a successful reset returns false once this object is gone, and the customer selection
    // is left alone.
    if (!self)
        co_return false;
    if (m_customers)
        m_customers->clearSelectedCustomer();
    co_return true;
}

QCoro::Task<void> CartActions::autoPrintTableOrderOnSave(
    QPointer<PrinterProvider> printer, QString posUserId, std::function<bool()> screenShown,
    model::OnlineCartDetails details, model::OnlineCartTotal totals, QString currency,
    QList<model::OnlineCartItem> lines) {
    if (lines.isEmpty() || !printer)
        co_return;
    try {
        // The printers are collected before the first print, so no await happens inside the loop
        // over the stored list.
        QList<model::PrinterDataModel> chosen;
        for (const model::PrinterDataModel& candidate :
             LocalDatabase::getPrintersListForASpecificUser(posUserId)) {
            if (PrinterSettingsStore::instance()
                    .get(posUserId, candidate.deviceName)
                    .printTableOrderAfterSave)
                chosen.append(candidate);
        }
        // Asked once, before the first print; a screen that closes during printing does not stop
        // the remaining tickets.
        if (chosen.isEmpty() || (screenShown && !screenShown()))
            co_return;
        for (const model::PrinterDataModel& one : chosen) {
            // The provider may be destroyed while the previous print is awaited, so it is checked
            // again for each printer.
            if (!printer)
                co_return;
            // printWaiterOrderDetails() takes no printer, so the target has to be selected first.
            printer->setSelectedPrinter(one);
            // Caught per printer, so one failed print does not cost the others their ticket.
            try {
                co_await printer->printWaiterOrderDetails(lines, totals, details, currency);
            } catch (const std::exception& error) {
                qCWarning(lcCartActions).noquote()
                    << "_autoPrintTableOrderOnSave: failed printing to " + one.deviceName + ": " +
                           QString::fromUtf8(error.what());
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcCartActions).noquote()
            << "_autoPrintTableOrderOnSave: error: " + QString::fromUtf8(error.what());
    }
}

} // namespace cartpanel

#include "moc_cart_actions.cpp"
