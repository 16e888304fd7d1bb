/*
 * Turns a stored order line into text members and back into the JSON that is uploaded. fromJson
 * works on a copy of the object and removes each key it understands: first the two add-on maps,
 * then the "require_addon_" keys, then the named keys. What is left becomes the extras, so no key
 * is held twice. toJson writes the groups back, merges the extras in and sweeps out empty values
 * last. One key table drives both directions, so a named key added there is both read and written.
 */
#include "model/offline_sync/offline_sync_order_item_model.h"

#include "model/json_members.h"
#include "utils/bounded_json.h"

#include <QDebug>

#include <array>

namespace model {

// Recurses through lists and objects, so ["a", {"k": null}] becomes "[a, {k: null}]"; only single
// values reach textForm.
QString uploadTextForm(const Json& value) {
    if (value.is_array()) {
        QStringList parts;
        for (const Json& element : value)
            parts << uploadTextForm(element);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList parts;
        for (const auto& [key, element] : value.items())
            parts << toQString(key) + QStringLiteral(": ") + uploadTextForm(element);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return textForm(value);
}

namespace {

using Item = OfflineSyncOrderItemModel;

struct NamedKey {
    const char* key;
    QString Item::*member;
};

// The named keys of a line, in upload order.
constexpr std::array<NamedKey, 11> kItemKeys{{
    {"item_id", &Item::itemId},
    {"category_id", &Item::categoryId},
    {"cooking_ref", &Item::cookingRef},
    {"qty", &Item::qty},
    {"price", &Item::price},
    {"two_flavors", &Item::twoFlavors},
    {"notes", &Item::notes},
    {"merchant_id", &Item::merchantId},
    {"discount", &Item::discount},
    {"non_taxable", &Item::nonTaxable},
    {"variable_price", &Item::variablePrice},
}};

// toJson appends the stored value to this prefix to form the key, so the value "12" goes out as
// "require_addon_12": "12". Equal values share one key.
const std::string kRequireAddonPrefix = "require_addon_";

bool isNullOrEmptyText(const Json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Per group: a list gives its elements' text forms, a single value a one-element list, null
// leaves the group out.
TextListMap parseNestedMap(const Json& object) {
    TextListMap out;
    for (const auto& [key, value] : object.items()) {
        if (value.is_null())
            continue;
        // {"5": ["1", "2"], "6": "3", "7": null} gives group 5 with two texts and group 6 with
        // one. An empty list keeps its group, with no texts.
        QStringList texts;
        if (value.is_array()) {
            for (const Json& element : value)
                texts << uploadTextForm(element);
        } else {
            texts << uploadTextForm(value);
        }
        out.append({toQString(key), texts});
    }
    return out;
}

// The add-on maps as stored: normally a JSON object. Some payloads hold the object as a JSON text;
// dropping it would upload the order without its add-ons, so such a text is decoded.
TextListMap readAddonMap(const Json& value, std::string_view key) {
    if (value.is_object())
        return parseNestedMap(value);
    if (value.is_string()) {
        const std::optional<Json> decoded = boundedjson::parse(value.get<std::string>());
        if (decoded && decoded->is_object())
            return parseNestedMap(*decoded);
    }
    // Null and "" simply mean no add-ons and pass silently. Any other value that reaches this
    // point, such as a list or a text that does not decode to an object, is logged because its
    // content is lost.
    if (!value.is_null() && !isNullOrEmptyText(value))
        qWarning().noquote() << "OfflineSyncOrderItemModel: dropped" << detail::keyText(key)
                             << "holding" << kindName(value) << "that is no add-on map";
    return {};
}

// If a group id occurs twice in the map, the later list replaces the earlier one.
Json textListMapJson(const TextListMap& map) {
    Json out = Json::object();
    for (const auto& [key, texts] : map) {
        Json list = Json::array();
        for (const QString& text : texts)
            list.push_back(jsonText(text));
        out[toStdString(key)] = std::move(list);
    }
    return out;
}

} // namespace

OfflineSyncOrderItemModel OfflineSyncOrderItemModel::fromJson(const Json& json) {
    requireObject(json, "line");
    Json rest = json;
    OfflineSyncOrderItemModel line;

    for (const char* key : {"sub_item", "addon_qty"}) {
        const auto found = rest.find(key);
        if (found == rest.end())
            continue;
        // The map is read before the erase, which destroys the value that found points to.
        TextListMap map = readAddonMap(*found, key);
        rest.erase(found);
        (std::string_view(key) == "sub_item" ? line.subItem : line.addonQty) = std::move(map);
    }

    // The predicate also collects: it stores the value and returns true to have the key removed. A
    // null value is removed without being stored.
    eraseMembersIf(rest, [&](const std::string& key, const Json& value) {
        if (key.rfind(kRequireAddonPrefix, 0) != 0)
            return false;
        if (!value.is_null())
            line.requiredAddons << uploadTextForm(value);
        return true;
    });

    for (const NamedKey& named : kItemKeys) {
        const auto found = rest.find(named.key);
        if (found == rest.end())
            continue;
        // A null leaves the member empty; its text form would be the word "null" and would be
        // uploaded as a value.
        if (!found->is_null())
            line.*named.member = uploadTextForm(*found);
        rest.erase(found);
    }

    return line.copyWith(std::move(rest));
}

// Replaces the extras as a whole instead of merging into them; the other members are copied and
// this line stays unchanged.
OfflineSyncOrderItemModel OfflineSyncOrderItemModel::copyWith(Json newExtras) const {
    OfflineSyncOrderItemModel copy = *this;
    copy.extras = objectOrEmpty(newExtras);
    return copy;
}

Json OfflineSyncOrderItemModel::toJson() const {
    Json out = Json::object();
    for (const NamedKey& named : kItemKeys)
        out[named.key] = jsonText(this->*named.member);
    if (!subItem.isEmpty())
        out["sub_item"] = textListMapJson(subItem);
    if (!addonQty.isEmpty())
        out["addon_qty"] = textListMapJson(addonQty);
    for (const QString& group : requiredAddons)
        out[kRequireAddonPrefix + toStdString(group)] = jsonText(group);
    mergeMembers(out, extras);
    // A line uploads no empty values, extras included.
    eraseMembersIf(out,
                   [](const std::string&, const Json& value) { return isNullOrEmptyText(value); });
    return out;
}

} // namespace model
