/*
 * Reads a full order answer into nested records and writes it back as JSON. OrderDataModel is the
 * root: its fromJson hands the header, the categories, the totals and the extra data to their own
 * readers, and categories go down through lines and add-on groups to single add-ons. The header is
 * driven by a rule table, the other records name their keys in code. Shape errors are thrown as
 * TypeError, while totals and line fields have defaults for missing values. toJson follows the
 * same tree.
 */
#include "model/order_data_model.h"

#include "model/html_entities.h"

namespace model {

namespace {

// Built once, on the first call, and shared by OrderData's reader and writer, so a key cannot
// differ between the two. A new header field needs one entry here.
const std::vector<FieldRule<OrderData>>& orderDataRules() {
    using R = OrderData;
    auto s = [](const char* key, QString R::*member) { return field(key, member, Rule::Text); };
    static const std::vector<FieldRule<R>> rules = {
        s("order_id", &R::orderId),
        s("order_number", &R::orderNumber),
        s("merchant_name", &R::merchantName),
        s("merchant_contact_phone", &R::merchantContactPhone),
        s("merchant_address", &R::merchantAddress),
        s("request_cancel", &R::requestCancel),
        s("customer_name", &R::customerName),
        s("date_created", &R::dateCreated),
        s("payment_type_raw", &R::paymentTypeRaw),
        s("payment_type", &R::paymentType),
        s("trans_type", &R::transType),
        s("trans_type_raw", &R::transTypeRaw),
        s("status", &R::status),
        s("status_raw", &R::statusRaw),
        s("estimated_time", &R::estimatedTime),
        s("estimated_date_time", &R::estimatedDateTime),
        s("car_park_enable", &R::carParkEnable),
        s("number_plate", &R::numberPlate),
        s("sub_total", &R::subTotal),
        s("total", &R::total),
        s("delivery_address", &R::deliveryAddress),
        s("location_lat", &R::locationLat),
        s("location_lng", &R::locationLng),
        s("contact_phone", &R::contactPhone),
        s("delivery_date", &R::deliveryDate),
        s("delivery_time", &R::deliveryTime),
        s("pre_order", &R::preOrder),
        s("pre_order_msg", &R::preOrderMsg),
        s("delivery_asap", &R::deliveryAsap),
        s("delivery_instruction", &R::deliveryInstruction),
        s("location_name", &R::locationName),
        s("order_change_raw", &R::orderChangeRaw),
        s("order_change", &R::orderChange),
        s("payment_gateway_ref", &R::paymentGatewayRef),
        s("dinein_number_of_guest", &R::dineinNumberOfGuest),
        s("dinein_special_instruction", &R::dineinSpecialInstruction),
        s("dinein_table_number", &R::dineinTableNumber),
        s("opt_contact_delivery", &R::optContactDelivery),
    };
    return rules;
}

// Starts from an array, so an empty list is written as [] and not as null.
template <class T> Json listJson(const QList<T>& records) {
    Json list = Json::array();
    for (const T& record : records)
        list.push_back(record.toJson());
    return list;
}

// A totals key: absent and null each have their own default; a present value must be a text.
QString totalsText(const Json& json, std::string_view key, const QString& ifAbsent,
                   const QString& ifNull, bool decode) {
    // With decode set, the HTML entities are resolved, so "&#36;12.50" becomes "$12.50"; without
    // it the text stays as sent. The two defaults are returned as passed and are not decoded, so
    // the caller must give them in the form the member needs.
    const Json* value = findKey(json, key);
    if (!value)
        return ifAbsent;
    if (value->is_null())
        return ifNull;
    // A JSON number such as 12.5 is refused here, not formatted.
    if (!value->is_string())
        throw TypeError(detail::keyText(key), QStringLiteral("text"), kindName(*value));
    const QString text = toQString(value->get<std::string>());
    return decode ? decodeHtmlEntities(text) : text;
}

} // namespace

OrderData OrderData::fromJson(const Json& json) {
    OrderData header;
    readFields(json, header, orderDataRules());
    return header;
}

Json OrderData::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, orderDataRules());
    return out;
}

// ---------------------------------------------------------------------------------------------

AddonSubItem AddonSubItem::fromJson(const Json& json) {
    requireObject(json, "add-on");
    AddonSubItem addon;
    addon.name = readText(json, "name");
    addon.qty = readText(json, "qty");
    addon.price = readText(json, "price");
    addon.subItemTotal = readText(json, "sub_item_total");
    return addon;
}

Json AddonSubItem::toJson() const {
    Json out = Json::object();
    out["name"] = jsonText(name);
    out["qty"] = jsonText(qty);
    out["price"] = jsonText(price);
    out["sub_item_total"] = jsonText(subItemTotal);
    return out;
}

OrderDetailSubItem OrderDetailSubItem::fromJson(const Json& json) {
    requireObject(json, "add-on group");
    OrderDetailSubItem group;
    group.addonCategory = readText(json, "addon_category");
    group.item = readRecordListAt<AddonSubItem>(json, "item", AddonSubItem::fromJson);
    return group;
}

Json OrderDetailSubItem::toJson() const {
    Json out = Json::object();
    out["addon_category"] = jsonText(addonCategory);
    out["item"] = listJson(item);
    return out;
}

OrderDetailItem OrderDetailItem::fromJson(const Json& json) {
    requireObject(json, "ordered line");
    // Both defaults are empty, so a missing text field does not stop the line from being read. Of
    // the texts, only variable_price gets "0" in their place.
    auto lenient = [&](std::string_view key) { return readTextForm(json, key, {}, {}); };
    OrderDetailItem line;
    line.name = lenient("name");
    line.qty = lenient("qty");
    line.price = lenient("price");
    line.discount = lenient("discount");
    line.priceAfterDiscount = lenient("price_after_discount");
    line.itemTotalPrice = lenient("item_total_price");
    line.variablePrice =
        readTextForm(json, "variable_price", QStringLiteral("0"), QStringLiteral("0"));
    line.cookingRef = lenient("cooking_ref");
    line.orderNotes = lenient("order_notes");
    line.ingredients = readList(json, "ingredients");
    line.promoId = lenient("promo_id");

    // Unlike the texts above, sub_item is required: a missing or null one throws. A line without
    // add-ons has to carry an empty list or object, which gives a present but empty subItem.
    const Json* sub = findKey(json, "sub_item");
    if (!sub || sub->is_null())
        throw TypeError(QStringLiteral("sub_item"), QStringLiteral("object or list"),
                        kindName(sub));
    if (sub->is_array()) {
        // The back end sends the groups as a list as well as keyed by group; a list must not
        // lose them, or receipts and dockets silently drop the add-ons.
        line.subItem =
            readRecordList<OrderDetailSubItem>(*sub, "sub_item", OrderDetailSubItem::fromJson);
    } else if (sub->is_object()) {
        // Only the values of the keyed form are kept, in the object's own iteration order; the
        // group keys are dropped. {"7": {"addon_category": "Sauce", "item": []}} is read just like
        // a list holding that one group.
        Json groups = Json::array();
        for (const auto& [key, value] : sub->items())
            groups.push_back(value);
        line.subItem =
            readRecordList<OrderDetailSubItem>(groups, "sub_item", OrderDetailSubItem::fromJson);
    } else {
        throw TypeError(QStringLiteral("sub_item"), QStringLiteral("object or list"),
                        kindName(*sub));
    }
    return line;
}

Json OrderDetailItem::toJson() const {
    Json out = Json::object();
    out["name"] = jsonText(name);
    out["qty"] = jsonText(qty);
    out["price"] = jsonText(price);
    out["discount"] = jsonText(discount);
    out["price_after_discount"] = jsonText(priceAfterDiscount);
    out["item_total_price"] = jsonText(itemTotalPrice);
    out["variable_price"] = jsonNullableText(variablePrice);
    out["cooking_ref"] = jsonNullableText(cookingRef);
    out["order_notes"] = jsonNullableText(orderNotes);
    // Anything but a list is written as [].
    out["ingredients"] = ingredients.is_array() ? ingredients : Json::array();
    out["promo_id"] = jsonText(promoId);
    // The groups go out as a list whichever form they came in, and a line without subItem gets [].
    // Null would be refused by fromJson when the text is read again.
    out["sub_item"] = subItem ? listJson(*subItem) : Json::array();
    return out;
}

OrderDetail OrderDetail::fromJson(const Json& json) {
    requireObject(json, "order detail");
    OrderDetail detail;
    detail.categoryName = readText(json, "category_name");
    detail.item = readRecordListAt<OrderDetailItem>(json, "item", OrderDetailItem::fromJson);
    return detail;
}

Json OrderDetail::toJson() const {
    Json out = Json::object();
    out["category_name"] = jsonText(categoryName);
    out["item"] = listJson(item);
    return out;
}

// ---------------------------------------------------------------------------------------------

TaxModel TaxModel::fromJson(const Json& json) {
    requireObject(json, "tax");
    TaxModel tax;
    tax.taxableTotal = readText(json, "taxable_total");
    tax.taxLabel = readText(json, "tax_label");
    return tax;
}

Json TaxModel::toJson() const {
    Json out = Json::object();
    out["taxable_total"] = jsonText(taxableTotal);
    out["tax_label"] = jsonText(taxLabel);
    return out;
}

TotalDetails TotalDetails::fromJson(const Json& json) {
    requireObject(json, "total_details");
    // The plain zero is for the decoded members and the one with the entity for the escaped
    // members, matching the form that real amounts have there.
    const QString zero = QStringLiteral("0.0");
    const QString rawZero = QStringLiteral("&#36;0.0");
    TotalDetails t;
    t.applyFoodTax = totalsText(json, "apply_food_tax", zero, zero, true);
    // The test comes first because findKey yields a null pointer for a missing key, which must not
    // be dereferenced. Without a tax the totals hold an empty TaxModel, so toJson can still write
    // the "tax" object.
    if (isAbsentOrNull(json, "tax"))
        t.tax = TaxModel{};
    else
        t.tax = readRecordAt<TaxModel>(*findKey(json, "tax"), "tax", TaxModel::fromJson);
    t.subtotal = totalsText(json, "subtotal", zero, zero, true);
    // For delivery, packaging and redeemed points, a missing key gives an empty text and a null
    // gives a zero, so the two cases stay distinct. Subtotal, total, voucher and food tax give a
    // zero in both cases.
    t.deliveryCharges = totalsText(json, "delivery_charges", QString(), zero, true);
    t.ptsRedeemAmt = totalsText(json, "pts_redeem_amt", QString(), zero, true);
    // Reads the same key as the line before, this time undecoded. Subtotal, total and voucher are
    // read twice in the same way, so both members of a pair come from one stored text.
    t.escapedPtsRedeemAmt = totalsText(json, "pts_redeem_amt", QString(), rawZero, false);
    t.packagingCharge = totalsText(json, "packaging_charge", QString(), zero, true);
    t.escapedSubtotal = totalsText(json, "subtotal", rawZero, rawZero, false);
    t.total = totalsText(json, "total", zero, zero, true);
    t.escapedTotal = totalsText(json, "total", rawZero, rawZero, false);
    t.lessVoucher = totalsText(json, "less_voucher", zero, zero, true);
    t.escapedLessVoucher = totalsText(json, "less_voucher", rawZero, rawZero, false);
    return t;
}

Json TotalDetails::toJson() const {
    Json out = Json::object();
    // Each amount held in two forms goes out under two keys: the decoded text under its plain
    // name, the undecoded one with "escaped_" in front.
    out["apply_food_tax"] = jsonText(applyFoodTax);
    out["subtotal"] = jsonText(subtotal);
    out["total"] = jsonText(total);
    out["escaped_subtotal"] = jsonText(escapedSubtotal);
    out["escaped_total"] = jsonText(escapedTotal);
    out["escaped_less_voucher"] = jsonText(escapedLessVoucher);
    out["escaped_pts_redeem_amt"] = jsonText(escapedPtsRedeemAmt);
    out["less_voucher"] = jsonText(lessVoucher);
    out["delivery_charges"] = jsonText(deliveryCharges);
    out["packaging_charge"] = jsonText(packagingCharge);
    out["tax"] = tax.toJson();
    out["pts_redeem_amt"] = jsonText(ptsRedeemAmt);
    return out;
}

// ---------------------------------------------------------------------------------------------

OrderDataModel OrderDataModel::fromJson(const Json& json) {
    // The order is built in a local variable, so an exception from a nested reader hands out no
    // half-filled order. The key is passed to readRecordAt a second time, next to the object it
    // names.
    requireObject(json, "order_detail");
    OrderDataModel order;
    order.orderData =
        readRecordAt<OrderData>(readObject(json, "order_data"), "order_data", OrderData::fromJson);
    order.orderDetails =
        readRecordListAt<OrderDetail>(json, "order_details", OrderDetail::fromJson);
    order.totalDetails = readRecordAt<TotalDetails>(readObject(json, "total_details"),
                                                    "total_details", TotalDetails::fromJson);
    order.data = readRecordAt<Data>(readObject(json, "data"), "data", Data::fromJson);
    order.timezone = readText(json, "timezone");
    return order;
}

Json OrderDataModel::toJson() const {
    Json out = Json::object();
    // A missing header or missing totals are written as null, while missing data is written as a
    // default Data record, so "data" gets the keys of that record's own toJson.
    out["order_data"] = orderData ? orderData->toJson() : Json(nullptr);
    out["order_details"] = listJson(orderDetails);
    out["total_details"] = totalDetails ? totalDetails->toJson() : Json(nullptr);
    out["data"] = data ? data->toJson() : Data{}.toJson();
    out["timezone"] = jsonText(timezone);
    return out;
}

} // namespace model
