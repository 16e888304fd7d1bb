#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// A customer as the back end keeps it ("/ListCustomers", "/ListCustomersbyname").
//
// The account secrets that the back end includes (password, lost-password token, token, the
// mobile and e-mail verification codes) are kept in memory only: toJson leaves them out, the
// customer cache never stores them, and this record has no debug output.
struct CustomerDetailsModel {
    QString clientId;
    QString merchantId;
    QString socialStrategy;
    QString firstName;
    QString lastName;
    QString emailAddress;
    QString password;
    QString street;
    QString city;
    QString state;
    QString zipcode;
    QString countryCode;
    QString locationName;
    QString contactPhone;
    QString lostPasswordToken;
    QString dateCreated;
    QString dateModified;
    QString lastLogin;
    QString ipAddress;
    QString status;
    QString token;
    QString mobileVerificationCode;
    QString mobileVerificationDate;
    QString customField1;
    QString customField2;
    QString avatar;
    QString emailVerificationCode;
    QString isGuest;
    QString devicePlatform;
    QString deviceId;
    QString enabledPush;
    QString registrationType;
    QString verifyCodeRequested;
    QString singleAppMerchantId;
    QString socialId;
    QString paymentCustomerId;
    QString singleAppDeviceUiid;
    QString paymentCustomerType;
    Json authorUrl; // whatever the back end sent, null when absent
    double availablePoints = 0.0;
    QString availablePointsLabel;

    // "client_id" must be a text; the other texts may be absent or null (""), else must be texts;
    // "available_points" null/absent gives 0, else must be a number. Throws TypeError otherwise.
    static CustomerDetailsModel fromJson(const Json& json);
    // The back end's keys in its order, without the secret ones (see above).
    Json toJson() const;

    // authorUrl as a text for the customer cache: its text form, "" for null.
    QString authorUrlText() const;

    bool operator==(const CustomerDetailsModel&) const = default;
};

} // namespace model
