#pragma once

#include "model/json_read.h"
#include "model/order_raw_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {

// The header of a placed order: 38 texts, held as the back end sent them.
struct OrderData {
    QString orderId;
    QString orderNumber;
    QString merchantName;
    QString merchantContactPhone;
    QString merchantAddress;
    QString requestCancel;
    QString customerName;
    QString dateCreated;
    QString paymentTypeRaw;
    QString paymentType;
    QString transType;
    QString transTypeRaw;
    QString status;
    QString statusRaw;
    QString estimatedTime;
    QString estimatedDateTime;
    QString carParkEnable;
    QString numberPlate;
    QString subTotal;
    QString total;
    QString deliveryAddress;
    QString locationLat;
    QString locationLng;
    QString contactPhone;
    QString deliveryDate;
    QString deliveryTime;
    QString preOrder;
    QString preOrderMsg;
    QString deliveryAsap;
    QString deliveryInstruction;
    QString locationName;
    QString orderChangeRaw;
    QString orderChange;
    QString paymentGatewayRef;
    QString dineinNumberOfGuest;
    QString dineinSpecialInstruction;
    QString dineinTableNumber;
    QString optContactDelivery;

    static OrderData fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OrderData&, const OrderData&) = default;
};

// One chosen add-on of an ordered line.
struct AddonSubItem {
    QString name;
    QString qty;
    QString price;
    QString subItemTotal;

    static AddonSubItem fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const AddonSubItem&, const AddonSubItem&) = default;
};

// One add-on group of an ordered line.
struct OrderDetailSubItem {
    QString addonCategory;
    QList<AddonSubItem> item;

    static OrderDetailSubItem fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OrderDetailSubItem&, const OrderDetailSubItem&) = default;
};

// One ordered line.
struct OrderDetailItem {
    QString name;
    QString qty;
    QString price;
    QString discount;
    QString priceAfterDiscount;
    QString itemTotalPrice;
    std::optional<QString> variablePrice = QStringLiteral("0");
    std::optional<QString> cookingRef = QString();
    std::optional<QString> orderNotes = QString();
    Json ingredients = Json::array();
    QString promoId;
    std::optional<QList<OrderDetailSubItem>> subItem; // none: the line has no add-ons

    // "sub_item" must be present and not null: a JSON object gives one group per value, a JSON
    // list one group per element (an empty list none); the groups themselves are read strictly.
    static OrderDetailItem fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OrderDetailItem&, const OrderDetailItem&) = default;
};

// One category block of an order.
struct OrderDetail {
    QString categoryName;
    QList<OrderDetailItem> item;

    static OrderDetail fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OrderDetail&, const OrderDetail&) = default;
};

struct TaxModel {
    QString taxableTotal;
    QString taxLabel;

    static TaxModel fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const TaxModel&, const TaxModel&) = default;
};

// The money totals of an order. The plain money fields hold the text with its HTML character
// references decoded, ready to show; the escaped fields hold the text as the back end sent it,
// for code that separates the currency from the amount.
struct TotalDetails {
    QString applyFoodTax;
    TaxModel tax;
    QString subtotal;
    QString deliveryCharges;
    QString packagingCharge;
    QString total;
    QString lessVoucher;
    QString escapedLessVoucher;
    QString escapedTotal;
    QString escapedSubtotal;
    QString escapedPtsRedeemAmt;
    QString ptsRedeemAmt;

    static TotalDetails fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const TotalDetails&, const TotalDetails&) = default;
};

// A placed order as the back end reports it, or as rebuilt from a locally kept order. A
// default-constructed record stands for "no order". Its JSON form only feeds the developer log.
struct OrderDataModel {
    std::optional<OrderData> orderData;
    QList<OrderDetail> orderDetails;
    std::optional<TotalDetails> totalDetails;
    std::optional<Data> data;
    QString timezone;

    static OrderDataModel fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OrderDataModel&, const OrderDataModel&) = default;
};

} // namespace model
