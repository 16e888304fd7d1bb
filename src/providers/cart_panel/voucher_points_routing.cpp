/*
 * Chooses between the order's on-device and server operations for vouchers and points; one
 * function decides, and the other two take the decision as a flag.
 */
#include "providers/cart_panel/voucher_points_routing.h"

#include "providers/order/order_provider.h"

namespace cartpanel {

bool voucherPointsGoLocal(const OrderProvider& order, const model::UserDetailsModel& user) {
    return order.shouldHandleCartLocally(user) && !order.shouldQueueOrders();
}

QCoro::Task<void> applyVoucherRouted(OrderProvider& order, bool local, double subtotal) {
    if (local)
        co_await order.applyVoucherOfflineCashierOnly(subtotal);
    else
        co_await order.applyVoucher();
}

// `points` is taken by value, so the text outlives the wait.
QCoro::Task<void> redeemPointsRouted(OrderProvider& order, bool local, QString points,
                                     double subtotal) {
    if (local)
        co_await order.redeemPointsOfflineCashierOnly(points, subtotal);
    else
        co_await order.redeemPoints(points, subtotal);
}

} // namespace cartpanel
