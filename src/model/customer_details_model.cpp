/*
 * Maps a customer to and from JSON through a single table of field rules that fromJson and toJson
 * both walk. An ordinary key added to the table is therefore read and written without further
 * code. Rules marked Write::Skip are the exception: they fill the record on reading but are left
 * out on writing, so a customer sent through toJson and back loses those members.
 */
#include "model/customer_details_model.h"

namespace model {

namespace {

// Each entry ties a JSON key to a member through a member pointer, so the table depends on no
// particular customer and can be shared by all calls.
const std::vector<FieldRule<CustomerDetailsModel>>& customerRules() {
    using R = CustomerDetailsModel;
    // Absent or null give ""; a number, a boolean, a list or an object fails.
    const auto text = [](std::string key, QString R::*member) {
        return field(std::move(key), member, Rule::Text, Or::value(""), Or::value(""));
    };
    // Read like any other text but never written: these stay in memory.
    const auto secret = [](std::string key, QString R::*member) {
        return field(std::move(key), member, Rule::Text, Or::value(""), Or::value(""), Write::Skip);
    };
    // Built on the first call and kept for the life of the program; the language makes this
    // initialization thread-safe. The two helpers above are needed only while it runs.
    static const std::vector<FieldRule<R>> rules = {
        field("client_id", &R::clientId, Rule::Text),
        text("merchant_id", &R::merchantId),
        text("social_strategy", &R::socialStrategy),
        text("first_name", &R::firstName),
        text("last_name", &R::lastName),
        text("email_address", &R::emailAddress),
        secret("password", &R::password),
        text("street", &R::street),
        text("city", &R::city),
        text("state", &R::state),
        text("zipcode", &R::zipcode),
        text("country_code", &R::countryCode),
        text("location_name", &R::locationName),
        text("contact_phone", &R::contactPhone),
        secret("lost_password_token", &R::lostPasswordToken),
        text("date_created", &R::dateCreated),
        text("date_modified", &R::dateModified),
        text("last_login", &R::lastLogin),
        text("ip_address", &R::ipAddress),
        text("status", &R::status),
        secret("token", &R::token),
        secret("mobile_verification_code", &R::mobileVerificationCode),
        text("mobile_verification_date", &R::mobileVerificationDate),
        text("custom_field1", &R::customField1),
        text("custom_field2", &R::customField2),
        text("avatar", &R::avatar),
        secret("email_verification_code", &R::emailVerificationCode),
        text("is_guest", &R::isGuest),
        text("device_platform", &R::devicePlatform),
        text("device_id", &R::deviceId),
        text("enabled_push", &R::enabledPush),
        text("registration_type", &R::registrationType),
        text("verify_code_requested", &R::verifyCodeRequested),
        text("single_app_merchant_id", &R::singleAppMerchantId),
        text("social_id", &R::socialId),
        text("payment_customer_id", &R::paymentCustomerId),
        text("single_app_device_uiid", &R::singleAppDeviceUiid),
        text("payment_customer_type", &R::paymentCustomerType),
        custom<R>(
            "author_url",
            [](const Json& o, R& r) {
                // An absent key and an explicit null both end up as a null value, so the writer
                // below emits null for either.
                const Json* value = findKey(o, "author_url");
                r.authorUrl = value ? *value : Json(nullptr);
            },
            [](const R& r, Json& o) { o["author_url"] = r.authorUrl; }),
        field("available_points", &R::availablePoints, Rule::Real, Or::value(0.0), Or::value(0.0)),
        text("available_points_label", &R::availablePointsLabel),
    };
    return rules;
}

} // namespace

CustomerDetailsModel CustomerDetailsModel::fromJson(const Json& json) {
    CustomerDetailsModel out;
    readFields(json, out, customerRules());
    return out;
}

Json CustomerDetailsModel::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, customerRules());
    return out;
}

QString CustomerDetailsModel::authorUrlText() const {
    // Null is sorted out first and does not reach textForm, so the caller gets an empty text for
    // it.
    return authorUrl.is_null() ? QString() : textForm(authorUrl);
}

} // namespace model
