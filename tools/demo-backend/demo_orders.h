#pragma once

#include "demo_backend.h"
#include "demo_online_orders.h"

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
// The order answered carries what was ordered: the till's lines (named from `catalogue`) for
// "/payNow_pos" and "/addtoOrder", the lines of the cart the back end keeps (`keptCartLines`,
// "/loadCart"'s "item") for "/payNow"; the customer, type, voucher, points and fees the request
// names. Every order made is listed in `day`, when given, among the day's POS orders.
std::optional<DemoAnswer> answerOrders(const DemoMerchant& merchant, const QString& apiPath,
                                       const QList<std::pair<QString, QString>>& query,
                                       const QByteArray& body, const QString& logoHost = QString(),
                                       const DemoCatalogue* catalogue = nullptr,
                                       const Json& keptCartLines = Json::array(),
                                       DemoOnlineOrders* day = nullptr);

// The next "/payNow" is refused once (503, the back end busy), as a placement that then has to be
// placed again by hand.
void refuseNextPayNow();

// An order the till uploaded from its queue ("/sync_offline_request"), under the id and number
// the upload gave it: its "items" and the placement keys it carries, as a placement's.
DemoOnlineOrders::Order demoUploadedOrder(const Json& payload, const QString& id,
                                          const QString& number,
                                          const DemoCatalogue* catalogue = nullptr);

// The order record the back end sends under "order_detail" for one placed order.
Json demoOrderDetail(const DemoOnlineOrders::Order& order);

} // namespace demobackend
