#pragma once

#include "demo_backend.h"

#include <QList>
#include <QString>

#include <utility>

class QTcpSocket;

namespace demobackend {

// The card page of the sample merchant, standing in for the payment gateway: "/paywind.php" shows
// the amount and the order id with "Approve", "Decline", "Cancel" and "Time out", each leading to
// its result address with a fresh "token"; "/pos/api/windverify" marks the order paid. True when
// the request was one of these and has been answered.
bool answerCardPayment(const DemoMerchant& merchant, const QString& path,
                       const QList<std::pair<QString, QString>>& query, QTcpSocket* socket);

// Whether "/pos/api/windverify" has marked this order paid in this run.
bool demoCardOrderPaid(const QString& orderId);

} // namespace demobackend
