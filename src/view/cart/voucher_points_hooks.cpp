#include "view/cart/voucher_points_hooks.h"

#include "providers/cart_panel/voucher_points_routing.h"
#include "providers/order/order_provider.h"

#include <QPointer>

#include <QCoroCore>

namespace view {

namespace {

// The operation runs on after the tap returns, tied to the order state, which guards itself
// after each wait; the screen that was tapped may go meanwhile.
void run(OrderProvider* order, QCoro::Task<void> task) {
    QCoro::connect(std::move(task), order, [] {});
}

} // namespace

void bindVoucherPoints(CartDeps& deps) {
    const QPointer<OrderProvider> order(deps.order);
    deps.applyVoucher = [order](QWidget*, bool local, QString, double subtotal) {
        if (order)
            run(order, cartpanel::applyVoucherRouted(*order, local, subtotal));
    };
    deps.removeVoucher = [order](QWidget*) {
        if (order)
            run(order, order->removeVoucher());
    };
    deps.redeemPoints = [order](QWidget*, bool local, QString points, double subtotal) {
        if (order)
            run(order, cartpanel::redeemPointsRouted(*order, local, points, subtotal));
    };
    deps.removeRedeemPoints = [order](QWidget*) {
        if (order)
            run(order, order->removeRedeemPoints());
    };
}

} // namespace view
