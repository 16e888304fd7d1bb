/*
 * Registers a customer typed into a form with the back end and reports how that ended. The three
 * save coroutines take one path: read the user details, turn away when there is no back end to
 * ask, post the query, sort the reply with customers::outcomeOf, and finish in registered() or
 * refuseRegistration(). The two phone variants share m_phoneCustomerOfflineData, which they empty
 * before posting and which the cashier variant fills again on success. The provider may be
 * destroyed while a coroutine is suspended, so a QPointer is tested after each co_await before a
 * member is used.
 */
#include "providers/customer_info/customer_info_provider.h"
#include "providers/customer_info/customer_replies.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/json_read.h"
#include "providers/order/request_identity.h"
#include "utils/enums.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcRegister, "pos.customers.register")

const QString kPhoneCustomerRegisters = QStringLiteral("/PhoneCustomerRegisters");
const QString kPhoneCustomerRegistersOffline = QStringLiteral("/PhoneCustomerRegisters_posoffline");

// The query of both phone-customer registrations; they differ in "device_platform" only.
api::Params phoneCustomerQuery(const model::UserDetailsModel& user, const QString& firstName,
                               const QString& lastName, const QString& email, const QString& phone,
                               const QString& address, bool delivery, const QString& platform) {
    const QString device = cart::deviceIdForUser(user);
    return {{QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId},
            {QStringLiteral("phone_order"), QStringLiteral("1")},
            {QStringLiteral("first_name"), firstName},
            {QStringLiteral("last_name"), lastName},
            {QStringLiteral("email_address"), email},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("device_id"), device},
            {QStringLiteral("device_uiid"), device},
            {QStringLiteral("order_type"),
             lowerCaseName(delivery ? OrderType::delivery : OrderType::pickup)},
            {QStringLiteral("address"), address},
            {QStringLiteral("device_platform"), platform},
            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
}

// A details value in its text form; none when absent or null.
std::optional<QString> detailText(const model::Json& details, const char* key) {
    // The presence test has to come first: a read-only JSON object cannot create a missing key on
    // access.
    if (!details.contains(key) || details[key].is_null())
        return std::nullopt;
    return model::textForm(details[key]);
}

// Keeps a field left blank on the form apart from a real value, so the record holds none rather
// than empty text.
std::optional<QString> unlessEmpty(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<double> detailNumber(const model::Json& details, const char* key) {
    return details.contains(key) ? model::parseDoubleLenient(details[key]) : std::nullopt;
}
} // namespace

// Does nothing unless both the feedback service and a popup handle exist, so a caller may leave
// loading unset.
void CustomerInfoProvider::closeLoading(const Closing& closing) const {
    if (m_services.feedback && closing.loading)
        m_services.feedback->closeLoadingPopup(closing.loading);
}

// The popup and the form go first, then come the sound and the message, and listeners are told
// last. The closeForm callback is optional.
void CustomerInfoProvider::registered(const Closing& closing, const QString& message) {
    closeLoading(closing);
    if (closing.closeForm)
        closing.closeForm();
    sound(feedback::Sound::Success);
    say(message, feedback::kSuccessGreen);
    emit changed();
}

// Takes the customer by value, so the caller can keep its own record. It is stored before the
// signals go out, because a directly connected listener may read it at once.
void CustomerInfoProvider::choosePhoneCustomer(model::PhoneCustomerOfflineModel customer) {
    m_phoneCustomerOfflineData = std::move(customer);
    emit phoneCustomerChosen();
    emit changed();
}

void CustomerInfoProvider::refuseRegistration(const Closing& closing, const QString& message) {
    closeLoading(closing);
    sound(feedback::Sound::Failure);
    say(message);
    emit changed();
}

// A refusal shows the back end's "msg", a lost connection its own text, anything else
// `otherFailure`; the form stays with its typed values.
void CustomerInfoProvider::registrationFailed(const Closing& closing, const api::ApiResponse& reply,
                                              const QString& otherFailure) {
    // Logged before the outcomes are told apart, so a refusal and a lost connection leave a trace
    // too.
    qCInfo(lcRegister) << "registration failed, status" << reply.status << reply.errorText;
    switch (customers::outcomeOf(reply)) {
    case customers::Outcome::Refused:
        refuseRegistration(closing, reply.msg);
        break;
    case customers::Outcome::Network:
        refuseRegistration(closing, kUnableToConnect);
        break;
    // BadStatus and Failed end here: a status 500, say, shows otherFailure and not the reply's
    // text.
    default:
        refuseRegistration(closing, otherFailure);
        break;
    }
}

// The texts are taken by value because the coroutine goes on after the caller's arguments may be
// gone. The caller gets no result; the outcome shows only in the form, the sound, the message and
// the signal.
QCoro::Task<void> CustomerInfoProvider::saveCustomer(Closing closing, QString firstName,
                                                     QString lastName, QString email,
                                                     QString contactPhone) {
    const QPointer<CustomerInfoProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    // Must come before the query: it is also true when the api pointer is null, and that pointer
    // is used below without another test.
    if (worksWithoutBackEnd()) {
        refuseRegistration(closing, kSaveCustomerOffline);
        co_return;
    }
    const QString device = cart::deviceIdForUser(user);
    const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                            {QStringLiteral("merchant_id"), user.merchantId},
                            {QStringLiteral("pos_user_id"), user.posUserId},
                            {QStringLiteral("first_name"), firstName},
                            {QStringLiteral("last_name"), lastName},
                            {QStringLiteral("email_address"), email},
                            {QStringLiteral("contact_phone"), contactPhone},
                            {QStringLiteral("device_id"), device},
                            {QStringLiteral("device_uiid"), device},
                            {QStringLiteral("device_platform"), QString()},
                            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
    const api::ApiResponse reply =
        co_await m_services.api->postQuery(QStringLiteral("/customerRegisters"), query);
    if (!self)
        co_return;
    if (customers::outcomeOf(reply) == customers::Outcome::Ok)
        registered(closing, reply.msg);
    else
        registrationFailed(closing, reply, kSaveCustomerFailed);
}

// Answers true only after the back end accepted the customer and the provider outlived the cart
// reload. It takes just the message from an accepted reply, unlike the cashier variant, which
// builds a record from the details.
QCoro::Task<bool> CustomerInfoProvider::savePhoneCustomer(Closing closing, QString firstName,
                                                          QString lastName, QString email,
                                                          QString phone, QString address) {
    const QPointer<CustomerInfoProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    if (worksWithoutBackEnd()) {
        refuseRegistration(closing, kSavePhoneCustomerOffline);
        co_return false;
    }
    // An earlier choice must not pass for this customer while the request is under way.
    m_phoneCustomerOfflineData.reset();
    // Without an isDelivery callback the order counts as pickup.
    const bool delivery = m_services.isDelivery && m_services.isDelivery();
    const api::ApiResponse reply = co_await m_services.api->postQuery(
        kPhoneCustomerRegisters,
        phoneCustomerQuery(user, firstName, lastName, email, phone, address, delivery, QString()));
    if (!self)
        co_return false;
    const customers::Outcome outcome = customers::outcomeOf(reply);
    if (outcome == customers::Outcome::Ok) {
        // The cart carries its new customer before the form goes.
        if (m_services.reloadServerCart)
            co_await m_services.reloadServerCart();
        // Needed although the reply was checked above: the cart reload is a further suspension.
        if (!self)
            co_return false;
        registered(closing, reply.msg);
        co_return true;
    }
    // Emptied a second time, since choosePhoneCustomer() may have run during the wait.
    m_phoneCustomerOfflineData.reset();
    registrationFailed(closing, reply, kInvalidAddress);
    co_return false;
}

// Despite its name this needs the back end, and it refuses while requests are queued. On success
// it returns the same record that it makes the chosen customer, put together from the reply and,
// where that is silent, the typed values.
QCoro::Task<std::optional<model::PhoneCustomerOfflineModel>>
CustomerInfoProvider::savePhoneCustomerOfflineCashierOnly(Closing closing, QString firstName,
                                                          QString lastName, QString email,
                                                          QString phone, QString address) {
    const QPointer<CustomerInfoProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return std::nullopt;
    if (worksWithoutBackEnd()) {
        refuseRegistration(closing, kSaveOfflinePhoneCustomerOffline);
        co_return std::nullopt;
    }
    m_phoneCustomerOfflineData.reset();
    // Read once before the wait, so the fee below follows the order type that was sent even if the
    // mode changes meanwhile.
    const bool delivery = m_services.isDelivery && m_services.isDelivery();
    const api::ApiResponse reply = co_await m_services.api->postQuery(
        kPhoneCustomerRegistersOffline,
        phoneCustomerQuery(user, firstName, lastName, email, phone, address, delivery,
                           QStringLiteral("windows")));
    if (!self)
        co_return std::nullopt;
    if (customers::outcomeOf(reply) != customers::Outcome::Ok) {
        m_phoneCustomerOfflineData.reset();
        registrationFailed(closing, reply, kInvalidAddress);
        co_return std::nullopt;
    }
    // Trimming removes the joining space when one part is blank: "Ann" and "" give "Ann", and two
    // blanks give an empty text.
    const QString typedName = (firstName + QLatin1Char(' ') + lastName).trimmed();
    model::PhoneCustomerOfflineModel record;
    const model::Json& details = reply.details;
    if (details.is_object()) {
        // A pickup gets a zero fee whatever the reply says. With a "delivery_fee" of 3.5 a
        // delivery gets 3.5 and a pickup 0.0; a delivery without that key gets none, which is not
        // the same as zero.
        record.deliveryFee = delivery ? detailNumber(details, "delivery_fee") : 0.0;
        record.lat = detailNumber(details, "lat");
        record.lng = detailNumber(details, "lng");
        record.name = detailText(details, "name").value_or(typedName);
        // No typed fallback here, as the form passes in no client id.
        record.clientId = detailText(details, "client_id");
        // The reply wins as soon as its value is present and not null. A null "phone" with 555
        // typed gives 555, and with nothing typed gives none.
        const auto orTyped = [&details](const char* key, const QString& typed) {
            std::optional<QString> text = detailText(details, key);
            return text ? text : unlessEmpty(typed);
        };
        record.email = orTyped("email", email);
        record.address = orTyped("address", address);
        record.phone = orTyped("phone", phone);
    } else {
        // Without a details object only the typed values are known, so the fee, the coordinates
        // and the client id stay as the model initialises them.
        record.name = unlessEmpty(typedName);
        record.email = unlessEmpty(email);
        record.phone = unlessEmpty(phone);
        record.address = unlessEmpty(address);
    }
    // The names are set before choosePhoneCustomer() emits, so its listeners see them together
    // with the record.
    m_customerFirstName = firstName;
    m_customerLastName = lastName;
    // Choosing before registered() means the customer is in place when the form closes.
    choosePhoneCustomer(record);
    registered(closing, reply.msg);
    co_return record;
}
