/*
 * Converts the customer display's cart between structs, ordered JSON and the bytes of the hand-off
 * file. Writing goes from encode through the nested toJson calls; reading goes from decode through
 * the bounded parse into the nested fromJson calls. A wrong kind found deep in the tree travels up
 * as model::TypeError, and decode turns it into an empty result, so its caller gets a whole cart
 * or none.
 */
#include "providers/customer_display/customer_display_cart_data.h"

#include "model/json_read.h"
#include "utils/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

QString textOf(const Json& json, std::string_view key) {
    return model::readTextForm(json, key, QString(), QString());
}

// A list under the key: absent or null give an empty one; anything but a list fails.
const Json* listOrNone(const Json& json, std::string_view key) {
    const Json* value = model::findKey(json, key);
    if (!value || value->is_null())
        return nullptr;
    // The error carries the key and the kind that was found, so a caller of fromJson can tell
    // which list was wrong.
    if (!value->is_array())
        throw model::TypeError(model::toQString(std::string(key)), QStringLiteral("list"),
                               model::kindName(*value));
    return value;
}

} // namespace

CustomerDisplayCartItem CustomerDisplayCartItem::fromJson(const Json& json) {
    model::requireObject(json, "item");
    CustomerDisplayCartItem item;
    item.name = textOf(json, "name");
    // A number is truncated; a text is read as a whole number; anything else gives 0.
    item.qty = model::readLenientWhole(json, "qty", 0);
    item.weight = textOf(json, "weight");
    item.price = textOf(json, "price");
    if (const Json* addons = listOrNone(json, "addons")) {
        // Add-ons are taken in text form with no object check here, unlike the elements of items
        // and breakdown.
        for (const Json& addon : *addons)
            item.addons.append(model::textForm(addon));
    }
    item.notes = textOf(json, "notes");
    return item;
}

CustomerDisplayCartItem::Json CustomerDisplayCartItem::toJson() const {
    // Starting from an explicit array makes a line without add-ons write []; a default-constructed
    // Json would write null.
    Json addonList = Json::array();
    for (const QString& addon : addons)
        addonList.push_back(model::jsonText(addon));
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the file.
    Json json = Json::object();
    json["name"] = model::jsonText(name);
    json["qty"] = qty;
    // Only a weighed line has one: a file without it reads as a counted line.
    if (!weight.isEmpty())
        json["weight"] = model::jsonText(weight);
    json["price"] = model::jsonText(price);
    json["addons"] = std::move(addonList);
    json["notes"] = model::jsonText(notes);
    return json;
}

CustomerDisplayBreakdownLine CustomerDisplayBreakdownLine::fromJson(const Json& json) {
    model::requireObject(json, "line");
    // The values fill the struct by position: swapping them, or the two fields in the struct,
    // would still compile and exchange label and value.
    return {textOf(json, "label"), textOf(json, "value")};
}

CustomerDisplayBreakdownLine::Json CustomerDisplayBreakdownLine::toJson() const {
    Json json = Json::object();
    json["label"] = model::jsonText(label);
    json["value"] = model::jsonText(value);
    return json;
}

CustomerDisplayCartData CustomerDisplayCartData::fromJson(const Json& json) {
    model::requireObject(json, "cart");
    CustomerDisplayCartData data;
    if (const Json* items = listOrNone(json, "items"))
        data.items = model::readRecordList<CustomerDisplayCartItem>(
            *items, "items", [](const Json& e) { return CustomerDisplayCartItem::fromJson(e); });
    data.total = textOf(json, "total");
    if (const Json* lines = listOrNone(json, "breakdown"))
        data.breakdown = model::readRecordList<CustomerDisplayBreakdownLine>(
            *lines, "breakdown",
            [](const Json& e) { return CustomerDisplayBreakdownLine::fromJson(e); });
    return data;
}

CustomerDisplayCartData::Json CustomerDisplayCartData::toJson() const {
    Json itemList = Json::array();
    for (const CustomerDisplayCartItem& item : items)
        itemList.push_back(item.toJson());
    Json lineList = Json::array();
    for (const CustomerDisplayBreakdownLine& line : breakdown)
        lineList.push_back(line.toJson());
    Json json = Json::object();
    json["items"] = std::move(itemList);
    json["total"] = model::jsonText(total);
    json["breakdown"] = std::move(lineList);
    return json;
}

QByteArray CustomerDisplayCartData::encode() const {
    const std::string text = toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<CustomerDisplayCartData> CustomerDisplayCartData::decode(const QByteArray& bytes) {
    const std::optional<Json> json = boundedjson::parse(bytes);
    // Valid JSON that is a list, number or text also ends here, before fromJson is tried.
    if (!json || !json->is_object())
        return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const model::TypeError&) {
        return std::nullopt;
    }
}
