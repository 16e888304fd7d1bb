#pragma once

#include "model/cart_item_model.h"
#include "model/json_read.h"

#include <QList>
#include <QString>

namespace model {

// The raw order record: the order's full record as the back end sends it under "data" of an
// order's details (85 keys), with its cart lines. Subsystems that rebuild an order from a locally
// kept payload fill some fields and leave the rest at their defaults.
struct Data {
    QString orderId;
    QString tableNumber;
    QString merchantId;
    QString clientId;
    QString createdBy;
    QString createdName;
    QString cashReceivedBy;
    QList<CartItem> itemsDetailsList; // "json_details"
    QString transType;
    bool isRetail = false;
    QString paymentType;
    QString subTotal;
    QString tax;
    QString taxableTotal;
    QString totalWTax;
    QString status;
    QString statsId;
    QString viewed;
    QString deliveryCharge;
    QString deliveryDate;
    QString deliveryTime;
    QString deliveryAsap;
    QString deliveryInstruction;
    QString voucherCode;
    QString voucherAmount;
    QString voucherType;
    QString ccId;
    QString dateCreated;
    QString dateModified;
    QString ipAddress;
    QString orderChange;
    QString paymentProviderName;
    QString discountedAmount;
    QString discountPercentage;
    QString percentCommision;
    QString totalCommission;
    QString commisionOntop;
    QString merchantEarnings;
    QString packaging;
    QString cartTipPercentage;
    QString cartTipValue;
    QString cardFee;
    QString donotApplyTaxDelivery;
    QString orderLocked;
    QString requestFrom;
    QString mobileCartDetails;
    QString pointsDiscount;
    QString applyFoodTax;
    QString orderIdToken;
    QString adminViewed;
    QString merchantappViewed;
    QString dineinNumberOfGuest;
    QString dineinSpecialInstruction;
    QString critical;
    QString commisionType;
    QString calculationMethod;
    QString requestCancel;
    QString requestCancelViewed;
    QString requestCancelStatus;
    QString sofortTransId;
    QString dineinTableNumber;
    QString paymentGatewayRef;
    QString isSop;
    QString cancelReason;
    QString distance;
    QString autoPrint;
    QString carParkEnable;
    QString numberPlate;
    QString posUserId;
    QString fullName;
    QString locationName;
    QString fullAddress;
    QString contactPhone;
    QString customerPhone;
    QString optContactDelivery;
    QString emailAddress;
    QString customerEmail;
    QString merchantName;
    QString merchantContactPhone;
    QString merchantTaxNumber;
    QString isPhoneOrder = QStringLiteral("0");
    QString clientNames;
    QString email;
    QString phones;
    QString address;
    // The service fee of an order recorded on this device, printed on its receipt. The back
    // end's record has no such key: it is neither read nor written with the JSON form.
    QString serviceFee;

    // Fails on any strict key that is absent or not a text, and on a "json_details" text that is
    // not JSON of the expected shapes or holds a line that does not read.
    static Data fromJson(const Json& json);
    // Log form only: "json_details" is written as a list, so it does not read back.
    Json toJson() const;

    friend bool operator==(const Data&, const Data&) = default;
};

// The lines of a "json_details" text: "" gives none; a JSON list of line objects, or a JSON object
// whose values are line objects, gives the lines in order; anything else throws TypeError.
QList<CartItem> parseJsonDetails(const QString& text);

} // namespace model
