/*
 * Reads and writes phone order rows as JSON and builds the same row from a locally stored cart
 * header. fromJson and toJson use the same five keys, so a change to a key must be made in both.
 * The phone is the one optional field.
 */
#include "providers/phone_order/phone_order_model.h"

using model::Json;

PhoneOrderModel PhoneOrderModel::fromJson(const Json& json) {
    model::requireObject(json, "phone order");
    PhoneOrderModel row;
    row.cartId = model::readTextOr(json, "cart_id");
    row.customerName = model::readTextOr(json, "CustomerName");
    // Absent stays absent; a null phone reads as an empty one.
    if (model::findKey(json, "phone"))
        row.phone = model::readTextOrEmpty(json, "phone");
    row.merchantId = model::readTextOr(json, "merchant_id");
    row.clientId = model::readTextOr(json, "client_id");
    return row;
}

Json PhoneOrderModel::toJson() const {
    Json out = Json::object();
    out["cart_id"] = model::jsonText(cartId);
    out["CustomerName"] = model::jsonText(customerName);
    out["phone"] = model::jsonNullableText(phone);
    out["merchant_id"] = model::jsonText(merchantId);
    out["client_id"] = model::jsonText(clientId);
    return out;
}

// The cart id, name and phone come from the header's own fields, while the merchant and client ids
// are looked up in its stored payload.
PhoneOrderModel PhoneOrderModel::fromCartHeaderSnapshot(const model::CartHeaderSnapshot& header,
                                                        const QString& merchantId) {
    PhoneOrderModel row;
    row.cartId = header.localCartId;
    row.customerName = header.customerName.value_or(QString());
    row.phone = header.customerPhone;
    const Json& payload = header.payloadJson;
    // A payload that is not an object, a missing key and a null all give "", which is what the
    // merchant fallback below tests for.
    const auto stored = [&payload](const char* key) -> QString {
        if (!payload.is_object() || !payload.contains(key) || payload.at(key).is_null())
            return QString();
        return model::textForm(payload.at(key));
    };
    const QString storedMerchant = stored("merchant_id");
    // The merchant id stored with the cart wins; the caller's is used only when the payload has
    // none. The client id has no such fallback and stays empty.
    row.merchantId = storedMerchant.isEmpty() ? merchantId : storedMerchant;
    row.clientId = stored("client_id");
    return row;
}

QList<PhoneOrderModel> readPhoneOrderRows(const Json& details) {
    return model::readRecordListAt<PhoneOrderModel>(details, "PhoneOrders",
                                                    &PhoneOrderModel::fromJson);
}
