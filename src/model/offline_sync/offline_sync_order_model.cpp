/*
 * Turns a stored order payload into named text members, a list of lines and extras, and back into
 * the upload JSON. fromJson takes "items" and the named keys out of a copy of the payload, hands
 * each line to OfflineSyncOrderItemModel and keeps the remainder as extras. toJson writes the
 * named keys, then the lines, then the extras. Both directions walk the same key table.
 */
#include "model/offline_sync/offline_sync_order_model.h"

#include "model/json_members.h"

#include <array>

namespace model {

namespace {

using Order = OfflineSyncOrderModel;

// Ties a JSON key to the member that holds its text. The table's size is written out: when adding
// an entry raise it too, since a size larger than the list would leave entries with a null key at
// the end, and a smaller one does not compile.
struct NamedOrderKey {
    const char* key;
    QString Order::*member;
};

// The named keys of an order, in upload order: the identity values lead, so the back end finds
// them first whatever order the payload was written in.
constexpr std::array<NamedOrderKey, 32> kOrderKeys{{
    {"device_id", &Order::deviceId},
    {"device_uiid", &Order::deviceUiid},
    {"device_platform", &Order::devicePlatform},
    {"code_version", &Order::codeVersion},
    {"lang", &Order::lang},
    {"pos_keys", &Order::posKeys},
    {"merchant_id", &Order::merchantId},
    {"pos_user_id", &Order::posUserId},
    {"transaction_type", &Order::transactionType},
    {"payment_provider", &Order::paymentProvider},
    {"customer_name", &Order::customerName},
    {"customer_email", &Order::customerEmail},
    {"client_id", &Order::clientId},
    {"phone_order", &Order::phoneOrder},
    {"phone_no", &Order::phoneNo},
    {"sub_total", &Order::subTotal},
    {"tax", &Order::tax},
    {"taxable_total", &Order::taxableTotal},
    {"grand_total", &Order::grandTotal},
    {"delivery_charge", &Order::deliveryCharge},
    {"delivery_instruction", &Order::deliveryInstruction},
    {"packaging_charge", &Order::packagingCharge},
    {"address", &Order::address},
    {"voucher_name", &Order::voucherName},
    {"voucher_type", &Order::voucherType},
    {"voucher_amount", &Order::voucherAmount},
    {"points_apply", &Order::pointsApply},
    {"points_amount", &Order::pointsAmount},
    {"service_fee", &Order::serviceFee},
    {"table_number", &Order::tableNumber},
    {"client_name", &Order::clientName},
    {"local_order_id", &Order::localOrderId},
}};

} // namespace

OfflineSyncOrderModel OfflineSyncOrderModel::fromJson(const Json& payload) {
    requireObject(payload, "order payload");
    Json rest = payload;
    OfflineSyncOrderModel order;

    Json lines = Json::array();
    if (const auto found = rest.find("items"); found != rest.end()) {
        if (!found->is_null() && !found->is_array())
            throw TypeError(QStringLiteral("items"), QStringLiteral("list"), kindName(*found));
        if (found->is_array())
            lines = std::move(*found);
        // "items" must leave rest even when it is null, or it would end up in the extras as well
        // as in the rewritten lines.
        rest.erase(found);
    }

    for (const NamedOrderKey& named : kOrderKeys) {
        const auto found = rest.find(named.key);
        if (found == rest.end())
            continue;
        // A list or object under a named key is flattened to text here, for example {"a": "b"} to
        // "{a: b}".
        if (!found->is_null())
            order.*named.member = uploadTextForm(*found);
        rest.erase(found);
    }

    order.items = readRecordList<OfflineSyncOrderItemModel>(lines, "items",
                                                            OfflineSyncOrderItemModel::fromJson);
    order.extras = std::move(rest);
    return order;
}

Json OfflineSyncOrderModel::toJson() const {
    Json out = Json::object();
    for (const NamedOrderKey& named : kOrderKeys) {
        const QString& value = this->*named.member;
        // Empty named values are skipped one by one, not swept out at the end as the line model
        // does, because a sweep would also remove the empty extras. A payload {"tax": null,
        // "note": ""} therefore uploads "items": [] and "note": "", but no "tax".
        if (!value.isEmpty())
            out[named.key] = jsonText(value);
    }
    Json lines = Json::array();
    for (const OfflineSyncOrderItemModel& line : items)
        lines.push_back(line.toJson());
    out["items"] = std::move(lines);
    // Extras travel exactly as stored, empty ones included: the back end and the later sync
    // bookkeeping rely on them.
    mergeMembers(out, extras);
    return out;
}

} // namespace model
