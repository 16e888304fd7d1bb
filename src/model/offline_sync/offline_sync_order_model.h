#pragma once

#include "model/json_read.h"
#include "model/offline_sync/offline_sync_order_item_model.h"

#include <QList>
#include <QString>

namespace model {

// The upload form of one locally recorded order ("/sync_offline_request"). It names 32 keys and the
// lines; every other key of the stored payload is carried unread in `extras` and uploaded after the
// named keys, so nothing of the payload is lost but named keys whose value is empty.
struct OfflineSyncOrderModel {
    QString deviceId;
    QString deviceUiid;
    QString devicePlatform;
    QString codeVersion;
    QString lang;
    QString posKeys;
    QString merchantId;
    QString posUserId;
    QString transactionType;
    QString paymentProvider;
    QString customerName;
    QString customerEmail;
    QString clientId;
    QString phoneOrder;
    QString phoneNo;
    QString subTotal;
    QString tax;
    QString taxableTotal;
    QString grandTotal;
    QString deliveryCharge;
    QString deliveryInstruction;
    QString packagingCharge;
    QString address;
    QString voucherName;
    QString voucherType;
    QString voucherAmount;
    QString pointsApply;
    QString pointsAmount;
    QString serviceFee;
    QString tableNumber;
    QString clientName;
    QString localOrderId;
    QList<OfflineSyncOrderItemModel> items;
    Json extras = Json::object();

    // Fails with TypeError when "items" is present, not null and not a list, or holds an element
    // that is not an object (and when `payload` is not an object). The payload is not changed.
    static OfflineSyncOrderModel fromJson(const Json& payload);
    Json toJson() const;

    friend bool operator==(const OfflineSyncOrderModel&, const OfflineSyncOrderModel&) = default;
};

} // namespace model
