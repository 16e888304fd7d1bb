#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// One row of the day's order list ("/getallOrderslisttodaybycashier").
struct OrdersModel {
    QString orderId;
    QString orderNumber;
    QString customer;
    QString dateCreated;
    QString merchantName;
    QString status;
    QString totalWTax;
    qint64 totalQty = 0;
    QString mode;
    QString requestCancel;
    QString transType;
    QString isPhoneOrder = QStringLiteral("0");
    QString deliveryDate;
    QString deliveryTime;
    QString preOrder;
    QString paymentTypeRaw;
    QString paymentType;

    static OrdersModel fromJson(const Json& json);
    Json toJson() const;

    // An order that did not come from the point of sale (an empty mode counts as web).
    bool isWebOrder() const;
    bool isPhone() const;
    // A web order paid on delivery or at pick-up ("cod", "ocr", "pyr") is not paid yet.
    bool isPaid() const;
    bool hasPaymentInfo() const;

    friend bool operator==(const OrdersModel&, const OrdersModel&) = default;
};

} // namespace model
