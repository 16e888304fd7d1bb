#pragma once

#include "model/json_read.h"
#include "model/order_total_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace model {

// "checkout_stats" of a cart load.
struct CheckoutStats {
    std::optional<qint64> code;
    std::optional<QString> msg;
    std::optional<QString> button;
    std::optional<qint64> holiday;
    std::optional<qint64> isPreOrder;

    static CheckoutStats fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const CheckoutStats&, const CheckoutStats&) = default;
};

// "services" of a cart load.
struct Services {
    std::optional<QString> delivery;
    std::optional<QString> pickup;
    std::optional<QString> dinein;

    static Services fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const Services&, const Services&) = default;
};

// One add-on of a shown cart line.
struct OnlineCartSubItem {
    QString addonName;
    QString addonCategory;
    QString addonQty;
    QString addonPrice;
    QString subItemId;
    qint64 subcatId = 0;

    static OnlineCartSubItem fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OnlineCartSubItem&, const OnlineCartSubItem&) = default;
};

// One cart line as the cart panels show it, whether it came from the back end or was mapped from a
// local line.
struct OnlineCartItem {
    QString itemId;
    QString rowId;
    QString itemName;
    QString sizeWords;
    qint64 sizeId = 0;
    qint64 qty = 0;
    qint64 isPrinted = 0;
    QString isPrintedAlready;
    std::optional<QString> variablePrice = QString();
    double normalPrice = 0.0;
    double discountedPrice = 0.0;
    QString discount;
    Json promoId; // any value, null allowed
    QString orderNotes;
    QString cookingRef;
    QString ingredients;
    QString nonTaxable;
    QString categoryId;
    QString categoryName;
    QString sizeNameTrans;
    QString cookingNameTrans;
    QList<OnlineCartSubItem> subItem;

    static OnlineCartItem fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OnlineCartItem&, const OnlineCartItem&) = default;
};

// "cart_details" of a cart load: 40 keys, held as the back end sent them.
struct OnlineCartDetails {
    Json createdBy; // any value
    QString createdId;
    QString tableNumber;
    QString tableName;
    QString devicePlatform;
    QString cartCount;
    Json voucherDetails; // any value
    QString street;
    QString city;
    QString state;
    QString zipcode;
    QString deliveryInstruction;
    QString locationName;
    QString contactPhone;
    QString dateModified;
    qint64 tips = 0;
    QString pointsEarn;
    QString pointsApply;
    QString pointsAmount;
    QString countryCode;
    QString deliveryFee;
    QString minDeliveryOrder;
    QString deliveryLat;
    QString deliveryLong;
    QString saveAddress;
    QString distance;
    QString distanceUnit;
    QString stateId;
    QString cityId;
    QString areaId;
    QString cartSubtotal;
    QString removeTip;
    QString merchantId;
    QString isPhoneOrder = QStringLiteral("0");
    QString clientId;
    QString clientName;
    QString email;
    QString phones;
    QString address;
    QString orderType = QStringLiteral("pickup");

    static OnlineCartDetails fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const OnlineCartDetails&, const OnlineCartDetails&) = default;
};

// "data" of a cart load; only its "total" is read (the lines are read by the cart engine itself).
struct LoadCartData {
    QList<OnlineCartItem> item; // never filled by fromJson
    std::optional<OnlineCartTotal> total;

    static LoadCartData fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const LoadCartData&, const LoadCartData&) = default;
};

// The "details" object of "/loadCart" and "/loadCart_cashier". Its JSON form only feeds log lines.
struct LoadCartDetailsModel {
    std::optional<qint64> isApplyTax;
    std::optional<QString> cartId;
    std::optional<CheckoutStats> checkoutStats;
    std::optional<qint64> hasAddressbook;
    std::optional<Services> services;
    std::optional<QString> transactionType;
    std::optional<QDateTime> defaultDeliveryDate;
    std::optional<QString> defaultDeliveryDatePretty;
    std::optional<QString> requiredDeliveryTime;
    std::optional<LoadCartData> data;
    std::optional<OnlineCartDetails> cartDetails;
    std::optional<Json> cartError; // a list
    std::optional<QString> pointsEnabled;
    std::optional<qint64> pointsEarn;
    std::optional<QString> ptsLabelEarn;
    qint64 availablePoints = 0;
    QString availablePointsLabel;
    std::optional<QString> ptsDisabledRedeem;
    std::optional<QString> optContactDelivery;
    Json tableName; // any value, null allowed

    static LoadCartDetailsModel fromJson(const Json& json);
    Json toJson() const;

    // A given value replaces its field; none keeps the current one.
    LoadCartDetailsModel copyWith(std::optional<OnlineCartDetails> cartDetails = std::nullopt,
                                  std::optional<qint64> pointsEarn = std::nullopt,
                                  std::optional<QString> ptsLabelEarn = std::nullopt) const;

    friend bool operator==(const LoadCartDetailsModel&, const LoadCartDetailsModel&) = default;
};

// The lenient whole-number read of "available_points": a whole number itself, a real number or a
// numeric text its whole part toward zero, anything else (and anything not finite) 0.
qint64 parseAvailablePoints(const Json& value);

// The lenient quantity read of a cart line's "qty" and "is_printed" texts: a whole number, else the
// whole part of a real number, else 0.
qint64 parseQuantityText(const QString& text);

} // namespace model
