#pragma once

#include "model/user_details_model.h"

#include <QString>

#include <QCoroTask>

class OrderProvider;

// Which of the order state's voucher and points operations a cart panel's buttons run. The
// desktop and phone carts and the retail home route alike through these.
namespace cartpanel {

// True for a cart kept on this device while online: the back end only prices the voucher or the
// points and the cart keeps them (the offline-cashier operations). Anything else, a server cart
// or queued mode, goes to the server operations, which refuse in queued mode themselves.
bool voucherPointsGoLocal(const OrderProvider& order, const model::UserDetailsModel& user);

// "Use Voucher" with the order state's voucher input; `subtotal` is the shown subtotal.
QCoro::Task<void> applyVoucherRouted(OrderProvider& order, bool local, double subtotal);
// "Redeem" with the points as typed (trimmed).
QCoro::Task<void> redeemPointsRouted(OrderProvider& order, bool local, QString points,
                                     double subtotal);

} // namespace cartpanel
