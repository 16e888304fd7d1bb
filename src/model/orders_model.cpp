/*
 * Reads and writes one row of the order list through a single rule table, and answers questions
 * about the order's origin and payment. The payment answers first ask isWebOrder, so a change to
 * how the mode is judged changes them too.
 */
#include "model/orders_model.h"

namespace model {

namespace {

const std::vector<FieldRule<OrdersModel>>& ordersRules() {
    using R = OrdersModel;
    auto s = [](const char* key, QString R::*member) { return field(key, member, Rule::Text); };
    // Keeps numbers as text, so "is_phone_order" sent as 1 or as "1" ends as "1", which is what
    // isPhone compares with.
    auto form = [](const char* key, QString R::*member, const char* fallback) {
        return field(key, member, Rule::TextForm, Or::value(fallback), Or::value(fallback));
    };
    static const std::vector<FieldRule<R>> rules = {
        s("order_id", &R::orderId),
        s("order_number", &R::orderNumber),
        s("customer", &R::customer),
        s("date_created", &R::dateCreated),
        s("merchant_name", &R::merchantName),
        s("status", &R::status),
        s("total_w_tax", &R::totalWTax),
        field("total_qty", &R::totalQty, Rule::Whole),
        form("mode", &R::mode, ""),
        form("request_cancel", &R::requestCancel, ""),
        form("trans_type", &R::transType, ""),
        form("is_phone_order", &R::isPhoneOrder, "0"),
        form("delivery_date", &R::deliveryDate, ""),
        form("delivery_time", &R::deliveryTime, ""),
        form("pre_order", &R::preOrder, ""),
        form("payment_type_raw", &R::paymentTypeRaw, ""),
        form("payment_type", &R::paymentType, ""),
    };
    return rules;
}

} // namespace

OrdersModel OrdersModel::fromJson(const Json& json) {
    OrdersModel row;
    readFields(json, row, ordersRules());
    return row;
}

Json OrdersModel::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, ordersRules());
    return out;
}

// Case is ignored, so "POS" and "pos" match alike, but spaces are not trimmed.
bool OrdersModel::isWebOrder() const {
    return mode.toLower() != QLatin1String("pos");
}

bool OrdersModel::isPhone() const {
    return isPhoneOrder == QLatin1String("1");
}

// Decided by exclusion: "COD" gives false, while an unlisted or empty code gives true. For a web
// order with an empty code, hasPaymentInfo returns false, which tells that case apart.
bool OrdersModel::isPaid() const {
    if (!isWebOrder())
        return true;
    const QString code = paymentTypeRaw.toLower();
    return code != QLatin1String("cod") && code != QLatin1String("ocr") &&
           code != QLatin1String("pyr");
}

bool OrdersModel::hasPaymentInfo() const {
    return !isWebOrder() || !paymentTypeRaw.isEmpty();
}

} // namespace model
