#include "demo_orders.h"

#include "demo_checkout.h"

#include "demo_json.h"
#include "demo_printing.h"
#include "http_wire.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <utility>

namespace demobackend {

namespace {

using Pairs = QList<std::pair<QString, QString>>;

QString valueOf(const Pairs& pairs, const QString& key) {
    for (const auto& [k, v] : pairs) {
        if (k == key)
            return v;
    }
    return QString();
}

Json answer(int code, const QString& msg, Json details = nullptr) {
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = msg.toStdString();
    body["details"] = std::move(details);
    return body;
}

struct PlacedOrder {
    QString orderId;
    QString orderNumber;
    QString total;
    QString payment;
    QString type;
};

// Orders made by this run of the back end, by the till's local order id.
QHash<QString, PlacedOrder>& ordersByLocalId() {
    static QHash<QString, PlacedOrder> orders;
    return orders;
}

int& nextOrderNumber() {
    static int next = 1001;
    return next;
}

PlacedOrder newOrder(const QString& total, const QString& payment, const QString& type) {
    const int number = nextOrderNumber()++;
    return {QString::number(50000 + number), QString::number(number), total, payment, type};
}

Json placedAnswer(const PlacedOrder& order) {
    return answer(1, QStringLiteral("Order placed successfully!"),
                  Json{{"order_id", order.orderId.toStdString()},
                       {"order_number", order.orderNumber.toStdString()},
                       {"order_detail", demoOrderDetail(order.orderId, order.orderNumber,
                                                        order.total, order.payment, order.type)}});
}

QString historyPaymentName(const QString& code) {
    if (code == QLatin1String("cod"))
        return QStringLiteral("Cash");
    if (code == QLatin1String("windcave"))
        return QStringLiteral("Card");
    if (code == QLatin1String("account"))
        return QStringLiteral("On account");
    return code;
}

} // namespace

Json demoOrderDetail(const QString& orderId, const QString& orderNumber, const QString& total,
                     const QString& paymentCode, const QString& transactionType) {
    // The sample order's record with this order's own header values; its lines are the till's,
    // and so are its voucher and fees: the total the till sent is taken as it stands, its GST
    // inside it.
    Json record = sampleOnlineOrder();
    const QString now =
        QLocale(QLocale::English).toString(QDateTime::currentDateTime(), "MMM d,yyyy h:mm AP");
    const DemoTotals sums = demoTotals(total.toDouble(), 0, 0, 0, 0);
    const std::string money = demoMoney(sums.total);
    Json& header = record["order_data"];
    header["order_id"] = orderId.toStdString();
    header["order_number"] = orderNumber.toStdString();
    header["date_created"] = now.toStdString();
    header["payment_type_raw"] = paymentCode.toStdString();
    header["payment_type"] = historyPaymentName(paymentCode).toStdString();
    header["trans_type"] = header["trans_type_raw"] = transactionType.toStdString();
    header["status"] = header["status_raw"] = "pending";
    header["sub_total"] = QString::number(sums.subtotal, 'f', 2).toStdString();
    header["total"] = money;
    record["order_details"] = Json::array();
    Json& totals = record["total_details"];
    totals["subtotal"] = demoMoney(sums.subtotal);
    totals["tax"]["taxable_total"] = demoMoney(sums.tax);
    totals["delivery_charges"] = demoMoney(0);
    totals["less_voucher"] = demoMoney(0);
    totals["total"] = money;
    Json& data = record["data"];
    data["order_id"] = orderId.toStdString();
    data["trans_type"] = transactionType.toStdString();
    data["payment_type"] = paymentCode.toStdString();
    data["sub_total"] = header["sub_total"];
    data["taxable_total"] = QString::number(sums.tax, 'f', 2).toStdString();
    data["total_w_tax"] = total.toStdString();
    data["delivery_charge"] = "0.00";
    data["voucher_code"] = data["voucher_type"] = "";
    data["voucher_amount"] = "0";
    data["status"] = "pending";
    data["json_details"] = "[]";
    return record;
}

namespace {

bool& payNowRefusal() {
    static bool refuse = false;
    return refuse;
}

// The shares of a split bill that a placement carries, one log line each.
void logSplitShares(const QString& apiPath, const std::string& detailText) {
    const Json detail = Json::parse(detailText, nullptr, false);
    if (!detail.is_array())
        return;
    int position = 0;
    for (const Json& entry : detail) {
        if (!entry.is_object())
            continue;
        const Json amount = entry.value("amount", Json());
        const Json code = entry.value("payment_type", Json());
        qInfo().noquote() << QStringLiteral("[demo orders]") << apiPath
                          << QStringLiteral("payment_detail share %1:").arg(++position)
                          << QString::fromStdString(code.is_string() ? code.get<std::string>()
                                                                     : code.dump())
                          << QString::fromStdString(amount.dump());
    }
}

} // namespace

void refuseNextPayNow() {
    payNowRefusal() = true;
}

std::optional<DemoAnswer> answerOrders(const DemoMerchant& merchant, const QString& apiPath,
                                       const Pairs& query, const QByteArray& body,
                                       const QString& logoHost) {
    static const QStringList paths{QStringLiteral("/loadPaymentListOption"),
                                   QStringLiteral("/payNow_pos"), QStringLiteral("/payNow"),
                                   QStringLiteral("/addtoOrder"),
                                   QStringLiteral("/EmailOrderReceipt")};
    if (!paths.contains(apiPath))
        return std::nullopt;
    QStringList keys;
    for (const auto& [k, v] : query)
        keys << k;
    const Pairs form = apiPath == QLatin1String("/addtoOrder") ? decodeFormPairs(body) : Pairs();
    QStringList formKeys;
    for (const auto& [k, v] : form)
        formKeys << k;
    qInfo().noquote() << QStringLiteral("[demo orders]") << apiPath << QStringLiteral("keys:")
                      << keys.join(QLatin1Char(','))
                      << (formKeys.isEmpty() ? QString()
                                             : QStringLiteral("form: ") + formKeys.join(','));

    const DemoUser* user = merchant.userByPosKey(valueOf(query, QStringLiteral("pos_keys")));
    if (!user || valueOf(query, QStringLiteral("merchant_id")) != merchant.merchantId)
        return DemoAnswer{200, answer(2, QStringLiteral("Invalid POS key"))};

    if (apiPath == QLatin1String("/loadPaymentListOption")) {
        const Json data = demoPaymentMethods(logoHost);
        return DemoAnswer{200, answer(1, QStringLiteral("ok"), Json{{"data", data}})};
    }
    if (apiPath == QLatin1String("/EmailOrderReceipt")) {
        if (!valueOf(query, QStringLiteral("email")).contains(QLatin1Char('@')))
            return DemoAnswer{200, answer(2, QStringLiteral("Invalid e-mail address"))};
        return DemoAnswer{200, answer(1, QStringLiteral("Receipt sent"))};
    }
    const QString payment = valueOf(query, QStringLiteral("payment_provider"));
    const QString type = valueOf(query, QStringLiteral("transaction_type"));
    if (apiPath == QLatin1String("/payNow_pos")) {
        const Json parsed = Json::parse(body.toStdString(), nullptr, false);
        if (!parsed.is_object() || !parsed.contains("items") || !parsed["items"].is_array() ||
            parsed["items"].empty())
            return DemoAnswer{200, answer(2, QStringLiteral("Your cart is empty"))};
        if (parsed.contains("payment_detail") && parsed["payment_detail"].is_string())
            logSplitShares(apiPath, parsed["payment_detail"].get<std::string>());
        const QString localId = valueOf(query, QStringLiteral("local_order_id"));
        auto& orders = ordersByLocalId();
        if (!orders.contains(localId))
            orders.insert(localId,
                          newOrder(valueOf(query, QStringLiteral("total_w_tax")), payment, type));
        return DemoAnswer{200, placedAnswer(orders.value(localId))};
    }
    if (apiPath == QLatin1String("/payNow")) {
        if (std::exchange(payNowRefusal(), false))
            return DemoAnswer{503, answer(503, QStringLiteral("The server is busy. Please try "
                                                              "again."))};
        if (payment.isEmpty())
            return DemoAnswer{200, answer(2, QStringLiteral("Please select a payment method"))};
        if (const QString detail = valueOf(query, QStringLiteral("payment_detail"));
            !detail.isEmpty())
            logSplitShares(apiPath, detail.toStdString());
        return DemoAnswer{200, placedAnswer(newOrder(valueOf(query, QStringLiteral("total_w_tax")),
                                                     payment, type))};
    }
    // "/addtoOrder": one line, priced from its descriptor.
    const QString price = valueOf(form, QStringLiteral("price")).section(QLatin1Char('|'), 0, 0);
    if (valueOf(form, QStringLiteral("item_id")).isEmpty() || price.isEmpty())
        return DemoAnswer{200, answer(2, QStringLiteral("Item not found"))};
    return DemoAnswer{200, placedAnswer(newOrder(price, payment, type))};
}

} // namespace demobackend
