/*
 * Reads and writes the POS settings through one table of rules, each tying a JSON key to a member
 * and to its way of being read and written. fromJson and toJson pass the same table to readFields
 * and writeFields, so a plain setting needs a single entry. The nested offer and the option lists
 * do not fit that pattern and bring their own functions. The remaining methods work on the loaded
 * values: they decide whether an offer applies and turn the stored reminder numbers into usable
 * ones.
 */
#include "model/pos_settings_model.h"

#include <limits>

namespace model {

namespace {

// Fills four members from one nested object. When it returns early they keep what they held, which
// under fromJson means their defaults.
void readOfferData(const Json& object, PosSettingsModel& r) {
    const Json* offer = findKey(object, "merchant_offer_data");
    // A list, a text or anything but an object means "no offer data".
    if (!offer || !offer->is_object())
        return;
    const auto date = [&](std::string_view key) -> std::optional<QDateTime> {
        const std::optional<IsoDateTime> value = readLenientDate(*offer, key);
        return value ? std::optional<QDateTime>(value->dateTime) : std::nullopt;
    };
    r.validFrom = date("valid_from");
    r.validTo = date("valid_to");
    r.offerPercentage = readLenientReal(*offer, "offer_percentage", 0.0);
    r.offerPrice = readLenientReal(*offer, "offer_price", 0.0);
}

void writeOfferData(const PosSettingsModel& r, Json& object) {
    // An unset date is written as an empty text, neither as null nor left out.
    const auto date = [](const std::optional<QDateTime>& value) {
        return value ? jsonText(formatDateOnly(*value)) : Json("");
    };
    // The nested object is written even when no offer was read, so its four keys are present in
    // each saved record.
    Json offer = Json::object();
    offer["valid_from"] = date(r.validFrom);
    offer["valid_to"] = date(r.validTo);
    offer["offer_percentage"] = jsonText(numberText(r.offerPercentage));
    offer["offer_price"] = jsonText(numberText(r.offerPrice));
    object["merchant_offer_data"] = std::move(offer);
}

// The key is copied into the lambda because the rule outlives this call; a captured reference
// would dangle. It is also passed on without a move, since the order in which the two arguments
// are evaluated is not fixed and the lambda could otherwise capture an emptied string.
FieldRule<PosSettingsModel> optionList(std::string key,
                                       QList<CarouselOptionModel> PosSettingsModel::*member) {
    // Read only: the option lists live in the downloaded record and are never written.
    return custom<PosSettingsModel>(key,
                                    [key, member](const Json& object, PosSettingsModel& r) {
                                        // A missing key assigns an empty list, so it also clears
                                        // entries the member held before.
                                        const Json* value = findKey(object, key);
                                        r.*member = value ? CarouselOptionModel::parseList(*value)
                                                          : QList<CarouselOptionModel>();
                                    },
                                    {});
}

const std::vector<FieldRule<PosSettingsModel>>& settingsRules() {
    using R = PosSettingsModel;
    // Flags are read in one way but not written in one way, so each entry names its write form.
    // Choosing a different form changes the saved record even though the member stays a bool.
    const auto flag = [](std::string key, bool R::*member, Write write) {
        return field(std::move(key), member, Rule::Flag, Or::value(false), Or::value(false), write);
    };
    // Amounts share a lenient read with 0.0 as the fallback, so an entry needs only its key and
    // member.
    const auto real = [](std::string key, double R::*member) {
        return field(std::move(key), member, Rule::LenientReal, Or::value(0.0), Or::value(0.0),
                     Write::TextForm);
    };
    const auto text = [](std::string key, QString R::*member) {
        return field(std::move(key), member, Rule::TextForm, Or::value(""), Or::value(""));
    };
    // Built on the first call and then shared by all reads and writes; C++ makes this
    // initialisation happen once even with several threads. The keys are the names used in the
    // JSON, so renaming one affects reading and writing together.
    static const std::vector<FieldRule<R>> rules = {
        flag("is_merchant_offer_active", &R::isMerchantOfferActive, Write::Flag10),
        custom<R>("merchant_offer_data", readOfferData, writeOfferData),
        flag("is_fast_order", &R::isFastOrder, Write::AsHeld),
        text("google_api_key", &R::googleApiKey),
        real("tax", &R::tax),
        flag("tax_enabled", &R::taxEnabled, Write::Flag10),
        flag("apply_tax", &R::applyTax, Write::Flag10),
        text("get_merchant_packaging_settings", &R::getMerchantPackagingSettings),
        flag("merchant_packaging_enabled", &R::merchantPackagingEnabled, Write::Flag10),
        text("merchant_packaging_increment_description", &R::merchantPackagingIncrementDescription),
        real("merchant_packaging_charges", &R::merchantPackagingCharges),
        flag("merchant_packaging_increment", &R::merchantPackagingIncrement, Write::Flag10),
        real("merchant_delivery_charges", &R::merchantDeliveryCharges),
        flag("google_default_country", &R::googleDefaultCountry, Write::FlagYesNo),
        text("country_set", &R::countrySet),
        text("currency_code", &R::currencyCode),
        field("updated_at", &R::updatedAt, Rule::Date, Or::none(), Or::none(), Write::OmitWhenNone),
        flag("points_enabled", &R::pointsEnabled, Write::AsHeld),
        real("points_base_amount", &R::pointsBaseAmount),
        real("points_min_spend", &R::pointsMinSpend),
        real("points_rate", &R::pointsRate),
        field("pos_unattended_minutes", &R::posUnattendedMinutes, Rule::LenientWhole,
              Or::value(R::kDefaultUnattendedMinutes), Or::value(R::kDefaultUnattendedMinutes)),
        field("pos_number_of_alert", &R::posNumberOfAlert, Rule::LenientWhole,
              Or::value(R::kDefaultNumberOfAlert), Or::value(R::kDefaultNumberOfAlert)),
        optionList("time_list_ready", &R::timeListReady),
        optionList("reason_decline", &R::reasonDecline),
        optionList("order_status_list", &R::orderStatusList),
    };
    return rules;
}

int reminderValue(qint64 value, int fallback) {
    // Zero and negative numbers select the fallback, not 1: with a fallback of 5, both 0 and -2
    // give 5, while 1 stays 1.
    if (value < 1)
        return fallback;
    // Capped before narrowing, so 3000000000 becomes 2147483647 and does not wrap to a negative
    // number.
    return static_cast<int>(qMin<qint64>(value, std::numeric_limits<int>::max()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CarouselOptionModel

CarouselOptionModel CarouselOptionModel::fromJson(const Json& json) {
    CarouselOptionModel out;
    if (!json.is_object())
        return out;
    const Json* value = findKey(json, "value");
    // Null counts as missing and gives an empty value, which parseList uses to drop the entry.
    out.value = (!value || value->is_null()) ? QString() : textForm(*value);
    const Json* label = findKey(json, "label");
    // Must follow the value, which stands in for a missing or null label. A label that is present
    // but empty stays empty.
    out.label = (!label || label->is_null()) ? out.value : textForm(*label);
    return out;
}

// Accepts objects and bare values mixed in one array; anything but an array gives an empty list.
QList<CarouselOptionModel> CarouselOptionModel::parseList(const Json& value) {
    QList<CarouselOptionModel> out;
    if (!value.is_array())
        return out;
    for (const Json& entry : value) {
        CarouselOptionModel option;
        if (entry.is_object()) {
            option = fromJson(entry);
        } else {
            // A bare entry such as "Busy" serves as both value and label.
            option.value = textForm(entry);
            option.label = option.value;
        }
        // An entry without a value is dropped even if it has a label, so positions in the result
        // may differ from those in the array.
        if (!option.value.isEmpty())
            out.append(std::move(option));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// PosSettingsModel

PosSettingsModel PosSettingsModel::fromJson(const Json& json) {
    PosSettingsModel out;
    // The rules run only on an object; for anything else the result keeps its member defaults.
    if (json.is_object())
        readFields(json, out, settingsRules());
    return out;
}

Json PosSettingsModel::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, settingsRules());
    return out;
}

// Replaces the change time alone; all other settings are copied as they are.
PosSettingsModel PosSettingsModel::copyWith(const IsoDateTime& newUpdatedAt) const {
    PosSettingsModel out = *this;
    out.updatedAt = newUpdatedAt;
    return out;
}

// Converts the time and leaves the copying to the other overload.
PosSettingsModel PosSettingsModel::copyWith(const QDateTime& newUpdatedAt) const {
    return copyWith(IsoDateTime::fromDateTime(newUpdatedAt));
}

// Both ends are included, and an unset or invalid end leaves that side open. From the 3rd to the
// 5th, the 3rd and the 5th pass while the 2nd and the 6th fail; with no end date, every day from
// the 3rd on passes.
bool PosSettingsModel::isMerchantOfferValidOn(const QDate& day) const {
    // Calendar days, not instants: an offer "valid to" the 5th is valid all of the 5th, even
    // though the back end's date reads as midnight at its start.
    if (validFrom && validFrom->isValid() && day < validFrom->date())
        return false;
    if (validTo && validTo->isValid() && day > validTo->date())
        return false;
    return true;
}

bool PosSettingsModel::merchantOfferAppliesTo(double amount, const QDate& day) const {
    // offerPrice acts as a threshold the amount must exceed: at 20, an amount of 20.00 does not
    // qualify and 20.01 does.
    return isMerchantOfferActive && isMerchantOfferValidOn(day) && amount > offerPrice;
}

// The member keeps the number as it was read; callers that need a usable interval should take it
// from here. A stored 0 does not mean "off" but gives the default.
int PosSettingsModel::reminderMinutes() const {
    return reminderValue(posUnattendedMinutes, kDefaultUnattendedMinutes);
}

// Follows the same rule as the minutes, with its own default for a count below 1.
int PosSettingsModel::reminderAlertCount() const {
    return reminderValue(posNumberOfAlert, kDefaultNumberOfAlert);
}

} // namespace model
