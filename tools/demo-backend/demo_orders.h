#pragma once

#include "demo_backend.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace demobackend {

// Order placement for the sample merchant: "/loadPaymentListOption" (the sample methods, their
// logos on `logoHost`), "/payNow_pos" (a repeated
// "local_order_id" gets the order it already made), "/payNow", "/addtoOrder" and
// "/EmailOrderReceipt". Each request's path and keys (never values) go to the log.
std::optional<DemoAnswer> answerOrders(const DemoMerchant& merchant, const QString& apiPath,
                                       const QList<std::pair<QString, QString>>& query,
                                       const QByteArray& body, const QString& logoHost = QString());

// The next "/payNow" is refused once (503, the back end busy), as a placement that then has to be
// placed again by hand.
void refuseNextPayNow();

// The order record the back end sends under "order_detail" for one placed order.
Json demoOrderDetail(const QString& orderId, const QString& orderNumber, const QString& total,
                     const QString& paymentCode, const QString& transactionType);

} // namespace demobackend
