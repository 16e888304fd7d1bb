/*
 * Reads the raw order record from JSON and writes it out again, both driven by one table that ties
 * each key to a member. The cart lines take a detour: their key holds JSON as a text inside the
 * JSON, so that text is parsed a second time before the lines can be read. The table is built on
 * first use and shared by later reads and writes.
 */
#include "model/order_raw_data.h"

#include "utils/bounded_json.h"

namespace model {

// An empty text returns before the parser sees it, so an order without lines is not an error. A
// text such as "12" is valid JSON but neither a list nor an object, so it passes the parse and
// ends at the last throw.
QList<CartItem> parseJsonDetails(const QString& text) {
    if (text.isEmpty())
        return {};
    // A failed parse shows as an empty result here, which is turned into the same TypeError that a
    // wrong shape gives, so callers have one kind of failure to handle.
    const std::optional<Json> read = boundedjson::parse(text);
    if (!read)
        throw TypeError(QStringLiteral("json_details"), QStringLiteral("JSON text"),
                        QStringLiteral("text that is not JSON"));
    const Json& parsed = *read;
    if (parsed.is_array())
        return readRecordList<CartItem>(parsed, "json_details", CartItem::fromJson);
    if (parsed.is_object()) {
        // Keyed by line: the keys carry nothing the lines do not, so only the values are read.
        Json values = Json::array();
        // {"a": x, "b": y} becomes [x, y], in the order the object yields its keys, so both shapes
        // go through the same list reader.
        for (const auto& [key, value] : parsed.items())
            values.push_back(value);
        return readRecordList<CartItem>(values, "json_details", CartItem::fromJson);
    }
    throw TypeError(QStringLiteral("json_details"), QStringLiteral("list or object of lines"),
                    kindName(parsed));
}

namespace {

// A member without a row here is neither read nor written, so a new key needs both the member and
// a row. The helpers below differ in how forgiving a row is.
const std::vector<FieldRule<Data>>& dataRules() {
    using R = Data;
    // No fallback is given, which makes the key strict: a record without it does not read.
    auto s = [](const char* key, QString R::*member) { return field(key, member, Rule::Text); };
    // The fallback is passed twice, once for a missing key and once for a null value, so both end
    // in the same text.
    auto orText = [](const char* key, QString R::*member, const char* fallback) {
        return field(key, member, Rule::Text, Or::value(fallback), Or::value(fallback));
    };
    // Also accepts values that are not texts and keeps them as text: a "discount_percentage" sent
    // as the number 10 is held as "10". With the fallback "null" the member holds that four-letter
    // word, so a test for an empty text does not catch a missing "sub_total" or "packaging".
    auto textForm = [](const char* key, QString R::*member, const char* fallback) {
        return field(key, member, Rule::TextForm, Or::value(fallback), Or::value(fallback));
    };
    static const std::vector<FieldRule<R>> rules = {
        s("order_id", &R::orderId),
        s("table_number", &R::tableNumber),
        s("merchant_id", &R::merchantId),
        s("client_id", &R::clientId),
        s("created_by", &R::createdBy),
        s("created_name", &R::createdName),
        s("cash_received_by", &R::cashReceivedBy),
        custom<R>(
            "json_details",
            [](const Json& j, R& r) {
                // The outer value must be a text, even though its content is a list or an object.
                // An error in a single line fails the whole record.
                r.itemsDetailsList = parseJsonDetails(readText(j, "json_details"));
            },
            [](const R& r, Json& o) {
                // Starting from an array makes an order without lines come out as [] and not as
                // null.
                Json list = Json::array();
                for (const CartItem& line : r.itemsDetailsList)
                    list.push_back(line.toJson());
                o["json_details"] = std::move(list);
            }),
        s("trans_type", &R::transType),
        custom<R>(
            "is_retail",
            [](const Json& j, R& r) {
                // Only the text "1" marks a retail order; the back end never sends a number here.
                const Json* v = findKey(j, "is_retail");
                // The type is tested before get, which throws on a value that is not a string; a
                // missing key, a null or the number 1 gives false without failing the read.
                r.isRetail = v && v->is_string() && v->get<std::string>() == "1";
            },
            [](const R& r, Json& o) { o["is_retail"] = flagText10(r.isRetail); }),
        s("payment_type", &R::paymentType),
        textForm("sub_total", &R::subTotal, "null"),
        s("tax", &R::tax),
        s("taxable_total", &R::taxableTotal),
        s("total_w_tax", &R::totalWTax),
        s("status", &R::status),
        s("stats_id", &R::statsId),
        s("viewed", &R::viewed),
        s("delivery_charge", &R::deliveryCharge),
        s("delivery_date", &R::deliveryDate),
        s("delivery_time", &R::deliveryTime),
        s("delivery_asap", &R::deliveryAsap),
        s("delivery_instruction", &R::deliveryInstruction),
        s("voucher_code", &R::voucherCode),
        s("voucher_amount", &R::voucherAmount),
        s("voucher_type", &R::voucherType),
        s("cc_id", &R::ccId),
        s("date_created", &R::dateCreated),
        s("date_modified", &R::dateModified),
        s("ip_address", &R::ipAddress),
        s("order_change", &R::orderChange),
        s("payment_provider_name", &R::paymentProviderName),
        textForm("discounted_amount", &R::discountedAmount, ""),
        textForm("discount_percentage", &R::discountPercentage, ""),
        s("percent_commision", &R::percentCommision),
        s("total_commission", &R::totalCommission),
        s("commision_ontop", &R::commisionOntop),
        s("merchant_earnings", &R::merchantEarnings),
        textForm("packaging", &R::packaging, "null"),
        s("cart_tip_percentage", &R::cartTipPercentage),
        s("cart_tip_value", &R::cartTipValue),
        s("card_fee", &R::cardFee),
        s("donot_apply_tax_delivery", &R::donotApplyTaxDelivery),
        s("order_locked", &R::orderLocked),
        s("request_from", &R::requestFrom),
        s("mobile_cart_details", &R::mobileCartDetails),
        s("points_discount", &R::pointsDiscount),
        s("apply_food_tax", &R::applyFoodTax),
        s("order_id_token", &R::orderIdToken),
        s("admin_viewed", &R::adminViewed),
        s("merchantapp_viewed", &R::merchantappViewed),
        s("dinein_number_of_guest", &R::dineinNumberOfGuest),
        s("dinein_special_instruction", &R::dineinSpecialInstruction),
        s("critical", &R::critical),
        s("commision_type", &R::commisionType),
        s("calculation_method", &R::calculationMethod),
        s("request_cancel", &R::requestCancel),
        s("request_cancel_viewed", &R::requestCancelViewed),
        s("request_cancel_status", &R::requestCancelStatus),
        s("sofort_trans_id", &R::sofortTransId),
        s("dinein_table_number", &R::dineinTableNumber),
        s("payment_gateway_ref", &R::paymentGatewayRef),
        s("is_sop", &R::isSop),
        s("cancel_reason", &R::cancelReason),
        s("distance", &R::distance),
        s("auto_print", &R::autoPrint),
        s("car_park_enable", &R::carParkEnable),
        s("number_plate", &R::numberPlate),
        s("pos_user_id", &R::posUserId),
        s("full_name", &R::fullName),
        s("location_name", &R::locationName),
        s("full_address", &R::fullAddress),
        s("contact_phone", &R::contactPhone),
        s("customer_phone", &R::customerPhone),
        s("opt_contact_delivery", &R::optContactDelivery),
        s("email_address", &R::emailAddress),
        s("customer_email", &R::customerEmail),
        s("merchant_name", &R::merchantName),
        s("merchant_contact_phone", &R::merchantContactPhone),
        s("merchant_tax_number", &R::merchantTaxNumber),
        orText("is_phone_order", &R::isPhoneOrder, "0"),
        orText("client_names", &R::clientNames, ""),
        orText("email", &R::email, ""),
        orText("phones", &R::phones, ""),
        orText("address", &R::address, ""),
    };
    return rules;
}

} // namespace

// Fills a local record, so a strict key that fails throws before anything is returned and the
// caller never gets a half-read order.
Data Data::fromJson(const Json& json) {
    Data data;
    readFields(json, data, dataRules());
    return data;
}

// Goes through the same table as the read, so the keys stay in step; the lines and the retail flag
// use their own writers from it.
Json Data::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, dataRules());
    return out;
}

} // namespace model
