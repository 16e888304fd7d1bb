#include "demo_orders.h"

#include "http_wire.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QStringList>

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

QString paymentName(const QString& code) {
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
    const QString now =
        QLocale(QLocale::English).toString(QDateTime::currentDateTime(), "MMM d,yyyy h:mm AP");
    const std::string money = "&#36;" + total.toStdString();
    Json header = Json::object();
    for (const char* key : {"order_id",
                            "order_number",
                            "merchant_name",
                            "merchant_contact_phone",
                            "merchant_address",
                            "request_cancel",
                            "customer_name",
                            "date_created",
                            "payment_type_raw",
                            "payment_type",
                            "trans_type",
                            "trans_type_raw",
                            "status",
                            "status_raw",
                            "estimated_time",
                            "estimated_date_time",
                            "car_park_enable",
                            "number_plate",
                            "sub_total",
                            "total",
                            "delivery_address",
                            "location_lat",
                            "location_lng",
                            "contact_phone",
                            "delivery_date",
                            "delivery_time",
                            "pre_order",
                            "pre_order_msg",
                            "delivery_asap",
                            "delivery_instruction",
                            "location_name",
                            "order_change_raw",
                            "order_change",
                            "payment_gateway_ref",
                            "dinein_number_of_guest",
                            "dinein_special_instruction",
                            "dinein_table_number",
                            "opt_contact_delivery"})
        header[key] = "";
    header["order_id"] = orderId.toStdString();
    header["order_number"] = orderNumber.toStdString();
    header["merchant_name"] = "Harbour Street Kitchen";
    header["merchant_contact_phone"] = "09 555 0101";
    header["merchant_address"] = "12 Harbour Street";
    header["date_created"] = now.toStdString();
    header["payment_type_raw"] = paymentCode.toStdString();
    header["payment_type"] = paymentName(paymentCode).toStdString();
    header["trans_type"] = header["trans_type_raw"] = transactionType.toStdString();
    header["status"] = header["status_raw"] = "pending";
    header["sub_total"] = total.toStdString();
    header["total"] = money;
    Json data = Json::object();
    // The back end's full order row: every column, most of them empty for a till order.
    for (const char* key : {"order_id",
                            "table_number",
                            "merchant_id",
                            "client_id",
                            "created_by",
                            "created_name",
                            "cash_received_by",
                            "trans_type",
                            "payment_type",
                            "sub_total",
                            "tax",
                            "taxable_total",
                            "total_w_tax",
                            "status",
                            "stats_id",
                            "viewed",
                            "delivery_charge",
                            "delivery_date",
                            "delivery_time",
                            "delivery_asap",
                            "delivery_instruction",
                            "voucher_code",
                            "voucher_amount",
                            "voucher_type",
                            "cc_id",
                            "date_created",
                            "date_modified",
                            "ip_address",
                            "order_change",
                            "payment_provider_name",
                            "discounted_amount",
                            "discount_percentage",
                            "percent_commision",
                            "total_commission",
                            "commision_ontop",
                            "merchant_earnings",
                            "packaging",
                            "cart_tip_percentage",
                            "cart_tip_value",
                            "card_fee",
                            "donot_apply_tax_delivery",
                            "order_locked",
                            "request_from",
                            "mobile_cart_details",
                            "points_discount",
                            "apply_food_tax",
                            "order_id_token",
                            "admin_viewed",
                            "merchantapp_viewed",
                            "dinein_number_of_guest",
                            "dinein_special_instruction",
                            "critical",
                            "commision_type",
                            "calculation_method",
                            "request_cancel",
                            "request_cancel_viewed",
                            "request_cancel_status",
                            "sofort_trans_id",
                            "dinein_table_number",
                            "payment_gateway_ref",
                            "is_sop",
                            "cancel_reason",
                            "distance",
                            "auto_print",
                            "car_park_enable",
                            "number_plate",
                            "pos_user_id",
                            "full_name",
                            "location_name",
                            "full_address",
                            "contact_phone",
                            "customer_phone",
                            "opt_contact_delivery",
                            "email_address",
                            "customer_email",
                            "merchant_name",
                            "merchant_contact_phone",
                            "merchant_tax_number"})
        data[key] = "";
    data["is_retail"] = "0";
    data["order_id"] = orderId.toStdString();
    data["trans_type"] = transactionType.toStdString();
    data["payment_type"] = paymentCode.toStdString();
    data["total_w_tax"] = total.toStdString();
    data["status"] = "pending";
    data["json_details"] = "[]";
    return Json{{"order_data", header},
                {"order_details", Json::array()},
                {"total_details",
                 {{"subtotal", money},
                  {"total", money},
                  {"tax", {{"taxable_total", "&#36;0.00"}, {"tax_label", "Tax (15%)"}}}}},
                {"data", data},
                {"timezone", "Pacific/Auckland"}};
}

std::optional<DemoAnswer> answerOrders(const DemoMerchant& merchant, const QString& apiPath,
                                       const Pairs& query, const QByteArray& body) {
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
        Json data = Json::array();
        data.push_back({{"payment_code", "cod"},
                        {"payment_name", "Cash"},
                        {"payment_logo", ""},
                        {"is_enabled_offline", 1}});
        data.push_back({{"payment_code", "windcave"},
                        {"payment_name", "Card"},
                        {"payment_logo", ""},
                        {"is_enabled_offline", 0}});
        data.push_back({{"payment_code", "account"},
                        {"payment_name", "On account"},
                        {"payment_logo", ""},
                        {"is_enabled_offline", 0}});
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
        const QString localId = valueOf(query, QStringLiteral("local_order_id"));
        auto& orders = ordersByLocalId();
        if (!orders.contains(localId))
            orders.insert(localId,
                          newOrder(valueOf(query, QStringLiteral("total_w_tax")), payment, type));
        return DemoAnswer{200, placedAnswer(orders.value(localId))};
    }
    if (apiPath == QLatin1String("/payNow")) {
        if (payment.isEmpty())
            return DemoAnswer{200, answer(2, QStringLiteral("Please select a payment method"))};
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
