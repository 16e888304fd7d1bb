/*
 * Connects the split engine to the cart's OrderProvider. Table bills are read through it and
 * turned into a Refreshed answer, and a finished split goes out by one of three placements: queued
 * locally, offline at the cashier, or through placeOrder. The provider is held by reference, so
 * after a wait a QPointer tells whether it may still be touched.
 */
#include "providers/split_bill/order_split_placement.h"

#include "data/local_database.h"
#include "providers/order/order_provider.h"

#include <QPointer>

namespace split {

bool OrderSplitPlacement::isQueuedMode() const {
    return m_order.shouldQueueOrders();
}

bool OrderSplitPlacement::isTableServerCart() const {
    return m_order.isActiveTableCartMode();
}

QCoro::Task<SplitOrderPlacement::Refreshed>
OrderSplitPlacement::refreshTableCart(QString cartKey, QString tableNumber) {
    const QPointer<OrderProvider> order(&m_order);
    const bool ok = co_await m_order.refreshTableCartBeforeSplitFinalize(cartKey, tableNumber);
    if (!order || !ok)
        co_return Refreshed{};
    co_return Refreshed{true, order->orderTotalModel().total};
}

QCoro::Task<SplitOrderPlacement::Refreshed>
OrderSplitPlacement::readTableBill(QString cartKey, QString tableNumber) {
    const QPointer<OrderProvider> order(&m_order);
    const auto total = co_await m_order.readTableBillForSplit(cartKey, tableNumber);
    if (!order || !total)
        co_return Refreshed{};
    // A total of zero or less is reported as gone, not as a bill to charge. The engine then tells
    // the cashier that the table was closed elsewhere.
    if (*total <= 0)
        co_return Refreshed{false, std::nullopt, true};
    co_return Refreshed{true, *total, false};
}

QCoro::Task<bool> OrderSplitPlacement::placeSplitOrder(QString tableNumber,
                                                       model::Json paymentDetail,
                                                       QString primaryCode, bool queued) {
    const QPointer<OrderProvider> order(&m_order);
    if (!primaryCode.isEmpty()) {
        const auto& options = m_order.paymentOptionsList();
        // The first option with this code is selected; if none matches, the order's current
        // selection stays.
        for (int i = 0; i < options.size(); ++i)
            if (options[i].paymentCode.value_or(QString()) == primaryCode) {
                m_order.selectPaymentOption(i, options[i]);
                break;
            }
    }
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    // m_order would be a dangling reference if the provider had been destroyed during the wait.
    if (!order)
        co_return false;
    if (tableNumber.isEmpty())
        tableNumber = m_order.resolveTableNoForSplit();
    // The user's details decide between local and server handling. queued matters only for a local
    // cart; the server path does not look at it.
    if (m_order.shouldHandleCartLocally(user)) {
        if (queued) {
            OrderProvider::LocalCompletionOptions options;
            options.paymentDetail = paymentDetail;
            options.paymentProviderCode = primaryCode;
            options.tableNo = tableNumber;
            co_return co_await m_order.completeOrderLocally(std::move(options));
        }
        OrderProvider::PlaceOrderOptions options;
        options.paymentDetail = paymentDetail;
        // The engine places the order only after the shares have been collected, so no further
        // card payment is to start from here.
        options.skipWindcaveLaunch = true;
        options.tableNo = tableNumber;
        co_return co_await m_order.placeOrderOfflineCashierOnly(std::move(options));
    }
    OrderProvider::PlaceOrderOptions options;
    options.paymentDetail = paymentDetail;
    options.skipWindcaveLaunch = true;
    options.tableNo = tableNumber;
    co_return co_await m_order.placeOrder(tableNumber, std::move(options));
}

void OrderSplitPlacement::setSplitInProgress(bool value) {
    m_order.setSplitInProgress(value);
}

} // namespace split
