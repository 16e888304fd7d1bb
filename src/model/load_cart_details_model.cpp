/*
 * Reads the cart-load reply into plain value types and writes them back as JSON.
 * LoadCartDetailsModel::fromJson is the top of the descent: it hands each nested object to that
 * type's own fromJson through readNullableRecord, and toJson mirrors it with nullableRecordJson.
 * The two wide records, the cart line and the cart details, go through rule tables instead, where
 * one entry per key serves both reading and writing. Loose spots of the back end, such as numbers
 * sent as text, are absorbed by small helpers with a 0 fallback, while a wrong kind elsewhere can
 * throw TypeError, which nothing here catches.
 */
#include "model/load_cart_details_model.h"

#include "model/iso_date.h"
#include "model/number_text.h"

namespace model {

// JSON numbers go through lenientWhole and texts through parseQuantityText; both routes end in a 0
// fallback. Booleans, null, lists and objects fall to the last return, so no kind of value is
// rejected. For example 12.9 and "12.9" both give 12, while true gives 0.
qint64 parseAvailablePoints(const Json& value) {
    if (value.is_number_integer() || value.is_number_float())
        return lenientWhole(value).value_or(0);
    if (value.is_string())
        return parseQuantityText(toQString(value.get<std::string>()));
    return 0;
}

// The whole-number read comes first because a double holds whole numbers exactly only up to 2^53:
// 9007199254740993 read as a real number would come back as 9007199254740992. The second read
// catches texts such as "2.75", which gives 2, and "-2.75", which gives -2. A text that both reads
// refuse, or a real number that truncTowardZero can't turn into a whole one, gives 0, so a caller
// can't tell a bad text from a real "0".
qint64 parseQuantityText(const QString& text) {
    if (const auto whole = readWholeNumber(text))
        return *whole;
    if (const auto real = readRealNumber(text))
        return truncTowardZero(*real).value_or(0);
    return 0;
}

// ---------------------------------------------------------------------------------------------

CheckoutStats CheckoutStats::fromJson(const Json& json) {
    // The object check runs before the key lookups, so these work on an object. The result is
    // built in a local, so a read that throws leaves no half-filled record behind.
    requireObject(json, "checkout_stats");
    CheckoutStats stats;
    stats.code = readNullableWhole(json, "code");
    stats.msg = readNullableText(json, "msg");
    stats.button = readNullableText(json, "button");
    stats.holiday = readNullableWhole(json, "holiday");
    stats.isPreOrder = readNullableWhole(json, "is_pre_order");
    return stats;
}

// Each key is written even when its field is empty, as null, so the set of keys in the output does
// not depend on the reply.
Json CheckoutStats::toJson() const {
    Json out = Json::object();
    out["code"] = code ? Json(*code) : Json(nullptr);
    out["msg"] = jsonNullableText(msg);
    out["button"] = jsonNullableText(button);
    out["holiday"] = holiday ? Json(*holiday) : Json(nullptr);
    out["is_pre_order"] = isPreOrder ? Json(*isPreOrder) : Json(nullptr);
    return out;
}

// The three texts stay optional, which keeps a missing text apart from an empty one; toJson writes
// the first as null.
Services Services::fromJson(const Json& json) {
    requireObject(json, "services");
    Services services;
    services.delivery = readNullableText(json, "delivery");
    services.pickup = readNullableText(json, "pickup");
    services.dinein = readNullableText(json, "dinein");
    return services;
}

Json Services::toJson() const {
    Json out = Json::object();
    out["delivery"] = jsonNullableText(delivery);
    out["pickup"] = jsonNullableText(pickup);
    out["dinein"] = jsonNullableText(dinein);
    return out;
}

// ---------------------------------------------------------------------------------------------

OnlineCartSubItem OnlineCartSubItem::fromJson(const Json& json) {
    // Apart from the price, each key is read by a plain readText or readWhole with no fallback
    // given here. The "sub_item" rule of the cart line calls this once for each list entry.
    requireObject(json, "sub_item");
    OnlineCartSubItem sub;
    sub.addonName = readText(json, "addon_name");
    sub.addonCategory = readText(json, "addon_category");
    sub.addonQty = readText(json, "addon_qty");
    // The back end sends false for an add-on without a price.
    const Json* price = findKey(json, "addon_price");
    // The test is for the kind, not the value, so true gives "0.0" just as false does. An absent
    // key leaves the pointer null and goes on to readText, like a price of any other kind.
    sub.addonPrice =
        price && price->is_boolean() ? QStringLiteral("0.0") : readText(json, "addon_price");
    sub.subItemId = readText(json, "sub_item_id");
    sub.subcatId = readWhole(json, "subcat_id");
    return sub;
}

// The price goes out as the text held, so an add-on that arrived with false is written with "0.0":
// the output is not a copy of what was received.
Json OnlineCartSubItem::toJson() const {
    Json out = Json::object();
    out["addon_name"] = jsonText(addonName);
    out["addon_category"] = jsonText(addonCategory);
    out["addon_qty"] = jsonText(addonQty);
    out["addon_price"] = jsonText(addonPrice);
    out["sub_item_id"] = jsonText(subItemId);
    out["subcat_id"] = subcatId;
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

// "qty" and "is_printed": a text by the lenient quantity rule, otherwise a JSON whole number.
qint64 readQuantity(const Json& json, std::string_view key, std::optional<qint64> ifAbsentOrNull) {
    // Text is tested first, so a text never reaches readWhole: "2.0" gives 2 and "abc" gives 0.
    // The fallback applies only to an absent or null value, and only if the caller passed one;
    // with std::nullopt those cases go on to readWhole like any other non-text value.
    const Json* value = findKey(json, key);
    if (value && value->is_string())
        return parseQuantityText(toQString(value->get<std::string>()));
    if ((!value || value->is_null()) && ifAbsentOrNull)
        return *ifAbsentOrNull;
    return readWhole(json, key);
}

// The table is a function-local static: built on the first call, then shared by all reads and
// writes of cart lines. The returned reference stays valid for later calls, and the table must
// stay free of data from a single line.
const std::vector<FieldRule<OnlineCartItem>>& onlineCartItemRules() {
    using R = OnlineCartItem;
    // Shorthand for a text key whose two fallbacks are both "".
    auto text = [](const char* key, QString R::*member) {
        return field(key, member, Rule::Text, Or::value(""), Or::value(""));
    };
    // One entry per key, used by readFields and writeFields alike, so a key added here is both
    // read and written. The custom entries cover what a plain rule can't: "qty" and "is_printed"
    // share readQuantity, but only "is_printed" gets a fallback, 0. Likewise "normal_price" names
    // no fallback, while "discounted_price" falls back to 0.0.
    static const std::vector<FieldRule<R>> rules = {
        text("item_id", &R::itemId),
        text("row_id", &R::rowId),
        text("item_name", &R::itemName),
        text("size_words", &R::sizeWords),
        field("size_id", &R::sizeId, Rule::Whole, Or::value(0), Or::value(0)),
        custom<R>(
            "qty", [](const Json& j, R& r) { r.qty = readQuantity(j, "qty", std::nullopt); },
            [](const R& r, Json& o) { o["qty"] = r.qty; }),
        custom<R>(
            "is_printed",
            [](const Json& j, R& r) { r.isPrinted = readQuantity(j, "is_printed", 0); },
            [](const R& r, Json& o) { o["is_printed"] = r.isPrinted; }),
        text("is_printed_already", &R::isPrintedAlready),
        field("variable_price", &R::variablePrice, Rule::TextForm, Or::value(""), Or::value("")),
        field("normal_price", &R::normalPrice, Rule::Real),
        field("discounted_price", &R::discountedPrice, Rule::Real, Or::value(0.0), Or::value(0.0)),
        text("discount", &R::discount),
        custom<R>(
            "promo_id",
            [](const Json& j, R& r) {
                // Kept as raw JSON because its kind is open. An absent key and an explicit null
                // both end as null, and the writer then puts null under the key.
                const Json* v = findKey(j, "promo_id");
                r.promoId = v ? *v : Json();
            },
            [](const R& r, Json& o) { o["promo_id"] = r.promoId; }),
        text("order_notes", &R::orderNotes),
        text("cooking_ref", &R::cookingRef),
        text("ingredients", &R::ingredients),
        text("non_taxable", &R::nonTaxable),
        text("category_id", &R::categoryId),
        text("category_name", &R::categoryName),
        text("size_name_trans", &R::sizeNameTrans),
        text("cooking_name_trans", &R::cookingNameTrans),
        custom<R>(
            "sub_item",
            [](const Json& j, R& r) {
                r.subItem = readRecordListOrEmpty<OnlineCartSubItem>(j, "sub_item",
                                                                     OnlineCartSubItem::fromJson);
            },
            [](const R& r, Json& o) {
                // Starting from Json::array() matters for a line without add-ons: it is written as
                // [], whereas a default Json would stay null.
                Json list = Json::array();
                for (const auto& sub : r.subItem)
                    list.push_back(sub.toJson());
                o["sub_item"] = std::move(list);
            }),
    };
    return rules;
}

// Built once and shared like the cart line table. The three helpers below sort the keys by
// strictness: no fallback given, the same fallback in both slots, or any JSON value accepted as it
// is.
const std::vector<FieldRule<OnlineCartDetails>>& onlineCartDetailsRules() {
    using R = OnlineCartDetails;
    auto required = [](const char* key, QString R::*member) {
        return field(key, member, Rule::Text);
    };
    // The fallbacks "0" for "is_phone_order" and "pickup" for "order_type" repeat the member
    // initialisers in the struct. Change both places together, or a default-built record and one
    // read without these keys will differ.
    auto orDefault = [](const char* key, QString R::*member, const char* fallback) {
        return field(key, member, Rule::Text, Or::value(fallback), Or::value(fallback));
    };
    // The lambdas keep the key as a bare pointer and live as long as the static table, so pass
    // string literals only; a pointer into a temporary string would dangle.
    auto anyValue = [](const char* key, Json R::*member) {
        return custom<R>(
            key,
            [key, member](const Json& j, R& r) {
                const Json* v = findKey(j, key);
                r.*member = v ? *v : Json();
            },
            [key, member](const R& r, Json& o) { o[key] = r.*member; });
    };
    // "table_name" is the one entry whose two fallback slots differ: one gives "", the other
    // fails. It can't be folded into required or orDefault without changing which replies are
    // accepted.
    static const std::vector<FieldRule<R>> rules = {
        anyValue("created_by", &R::createdBy),
        required("created_id", &R::createdId),
        required("table_number", &R::tableNumber),
        field("table_name", &R::tableName, Rule::Text, Or::value(""), Or::fail()),
        required("device_platform", &R::devicePlatform),
        required("cart_count", &R::cartCount),
        anyValue("voucher_details", &R::voucherDetails),
        required("street", &R::street),
        required("city", &R::city),
        required("state", &R::state),
        required("zipcode", &R::zipcode),
        required("delivery_instruction", &R::deliveryInstruction),
        required("location_name", &R::locationName),
        required("contact_phone", &R::contactPhone),
        required("date_modified", &R::dateModified),
        field("tips", &R::tips, Rule::Whole),
        required("points_earn", &R::pointsEarn),
        required("points_apply", &R::pointsApply),
        required("points_amount", &R::pointsAmount),
        required("country_code", &R::countryCode),
        required("delivery_fee", &R::deliveryFee),
        required("min_delivery_order", &R::minDeliveryOrder),
        required("delivery_lat", &R::deliveryLat),
        required("delivery_long", &R::deliveryLong),
        required("save_address", &R::saveAddress),
        required("distance", &R::distance),
        required("distance_unit", &R::distanceUnit),
        required("state_id", &R::stateId),
        required("city_id", &R::cityId),
        required("area_id", &R::areaId),
        required("cart_subtotal", &R::cartSubtotal),
        required("remove_tip", &R::removeTip),
        required("merchant_id", &R::merchantId),
        orDefault("is_phone_order", &R::isPhoneOrder, "0"),
        orDefault("client_id", &R::clientId, ""),
        orDefault("client_name", &R::clientName, ""),
        orDefault("email", &R::email, ""),
        orDefault("phones", &R::phones, ""),
        orDefault("address", &R::address, ""),
        orDefault("order_type", &R::orderType, "pickup"),
    };
    return rules;
}

// Reads a nested record that may be absent or null; any other kind than an object fails.
template <class T> std::optional<T> readNullableRecord(const Json& json, std::string_view key) {
    // Absent and null are settled here, before readRecordAt sees the value, so T::fromJson runs
    // only for a value that is there. T needs a static fromJson taking a Json.
    const Json* value = findKey(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    return readRecordAt<T>(*value, key, T::fromJson);
}

// The writing side of readNullableRecord: an empty optional becomes null, which reads back as an
// empty optional.
template <class T> Json nullableRecordJson(const std::optional<T>& record) {
    return record ? record->toJson() : Json(nullptr);
}

Json nullableWhole(const std::optional<qint64>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// Starts from a default-built line and lets the table fill it. A member without a table entry
// would keep its initialiser and also be missing from toJson.
OnlineCartItem OnlineCartItem::fromJson(const Json& json) {
    OnlineCartItem item;
    readFields(json, item, onlineCartItemRules());
    return item;
}

Json OnlineCartItem::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, onlineCartItemRules());
    return out;
}

OnlineCartDetails OnlineCartDetails::fromJson(const Json& json) {
    OnlineCartDetails details;
    readFields(json, details, onlineCartDetailsRules());
    return details;
}

Json OnlineCartDetails::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, onlineCartDetailsRules());
    return out;
}

// ---------------------------------------------------------------------------------------------

LoadCartData LoadCartData::fromJson(const Json& json) {
    requireObject(json, "data");
    LoadCartData data;
    data.total = readNullableRecord<OnlineCartTotal>(json, "total");
    return data;
}

// "item" goes out as an empty list whatever the member holds, so lines put into it by other code
// don't show in this JSON.
Json LoadCartData::toJson() const {
    Json out = Json::object();
    out["item"] = Json::array();
    out["total"] = nullableRecordJson(total);
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Only an absent or null date counts as no date. A value of another kind, or a text
// parseIsoDateTime refuses, throws, and since the caller doesn't catch it, the whole details read
// fails with it.
std::optional<QDateTime> readDeliveryDate(const Json& json) {
    const Json* value = findKey(json, "default_delivery_date");
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw TypeError(QStringLiteral("default_delivery_date"), QStringLiteral("date text"),
                        kindName(*value));
    const auto date = parseIsoDateTime(toQString(value->get<std::string>()));
    if (!date)
        throw TypeError(QStringLiteral("default_delivery_date"), QStringLiteral("date text"),
                        QStringLiteral("text that is no date"));
    return date->dateTime;
}

// A text always yields a value: "" and any text readWholeNumber refuses give 0, not an empty
// optional, and there is no second try as a real number as in parseQuantityText. Absent, null and
// non-text values go to readNullableWhole.
std::optional<qint64> readPointsEarn(const Json& json) {
    const Json* value = findKey(json, "points_earn");
    if (value && value->is_string()) {
        const QString text = toQString(value->get<std::string>());
        return text.isEmpty() ? 0 : readWholeNumber(text).value_or(0);
    }
    return readNullableWhole(json, "points_earn");
}

// Pads with zeros to four, two and two digits, so 7 March 2025 gives "2025-03-07" and the texts
// sort by date.
QString paddedDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

// Fills a local model key by key, so an exception from any read discards everything read so far.
// The keys are independent of each other; their order only decides which bad key is reported
// first.
LoadCartDetailsModel LoadCartDetailsModel::fromJson(const Json& json) {
    requireObject(json, "details");
    LoadCartDetailsModel m;
    m.isApplyTax = readNullableWhole(json, "is_apply_tax");
    m.cartId = readNullableText(json, "cart_id");
    m.checkoutStats = readNullableRecord<CheckoutStats>(json, "checkout_stats");
    m.hasAddressbook = readNullableWhole(json, "has_addressbook");
    m.services = readNullableRecord<Services>(json, "services");
    m.transactionType = readNullableText(json, "transaction_type");
    m.defaultDeliveryDate = readDeliveryDate(json);
    m.defaultDeliveryDatePretty = readNullableText(json, "default_delivery_date_pretty");
    m.requiredDeliveryTime = readNullableText(json, "required_delivery_time");
    m.data = readNullableRecord<LoadCartData>(json, "data");
    m.cartDetails = readNullableRecord<OnlineCartDetails>(json, "cart_details");
    m.cartError = readListOrEmpty(json, "cart_error");
    m.pointsEnabled = readNullableText(json, "points_enabled");
    m.pointsEarn = readPointsEarn(json);
    m.ptsLabelEarn = readNullableText(json, "pts_label_earn");
    // findKey gives a null pointer for an absent key, so it is checked before the dereference. A
    // present null also ends as 0, inside parseAvailablePoints.
    const Json* points = findKey(json, "available_points");
    m.availablePoints = points ? parseAvailablePoints(*points) : 0;
    m.availablePointsLabel = readTextOr(json, "available_points_label");
    m.ptsDisabledRedeem = readNullableText(json, "pts_disabled_redeem");
    m.optContactDelivery = readNullableText(json, "opt_contact_delivery");
    // Unlike the "table_name" inside "cart_details", this one is held as raw JSON of any kind,
    // with null standing for an absent key.
    const Json* tableName = findKey(json, "table_name");
    m.tableName = tableName ? *tableName : Json();
    return m;
}

Json LoadCartDetailsModel::toJson() const {
    Json out = Json::object();
    out["is_apply_tax"] = nullableWhole(isApplyTax);
    out["cart_id"] = jsonNullableText(cartId);
    out["checkout_stats"] = nullableRecordJson(checkoutStats);
    out["has_addressbook"] = nullableWhole(hasAddressbook);
    out["services"] = nullableRecordJson(services);
    out["transaction_type"] = jsonNullableText(transactionType);
    // A missing date is logged as 2025-01-01, as the log readers have always seen it.
    out["default_delivery_date"] = jsonText(
        defaultDeliveryDate ? paddedDate(defaultDeliveryDate->date()) : paddedDate({2025, 1, 1}));
    out["default_delivery_date_pretty"] = jsonNullableText(defaultDeliveryDatePretty);
    out["required_delivery_time"] = jsonNullableText(requiredDeliveryTime);
    out["data"] = nullableRecordJson(data);
    out["cart_details"] = nullableRecordJson(cartDetails);
    // Readers of this JSON get a list in every case: an unset error, or one holding some other
    // kind of JSON, is written as [].
    out["cart_error"] = cartError && cartError->is_array() ? *cartError : Json::array();
    out["points_enabled"] = jsonNullableText(pointsEnabled);
    out["points_earn"] = nullableWhole(pointsEarn);
    out["pts_label_earn"] = jsonNullableText(ptsLabelEarn);
    out["available_points"] = availablePoints;
    out["available_points_label"] = jsonText(availablePointsLabel);
    out["pts_disabled_redeem"] = jsonNullableText(ptsDisabledRedeem);
    out["opt_contact_delivery"] = jsonNullableText(optContactDelivery);
    out["table_name"] = tableName;
    return out;
}

// An empty optional means "keep", so this can't clear a field. A value that is set replaces the
// field even when it is 0 or "": copyWith(std::nullopt, 0) sets the points to 0 and leaves the
// other fields as they were. The original model is not changed.
LoadCartDetailsModel LoadCartDetailsModel::copyWith(std::optional<OnlineCartDetails> newCartDetails,
                                                    std::optional<qint64> newPointsEarn,
                                                    std::optional<QString> newPtsLabelEarn) const {
    LoadCartDetailsModel copy = *this;
    if (newCartDetails)
        copy.cartDetails = std::move(newCartDetails);
    if (newPointsEarn)
        copy.pointsEarn = newPointsEarn;
    if (newPtsLabelEarn)
        copy.ptsLabelEarn = std::move(newPtsLabelEarn);
    return copy;
}

} // namespace model
