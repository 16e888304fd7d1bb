/*
 * Turns JSON column text into Json values and back. Each fromSql settles missing or empty text
 * first, then parses through parseJsonLenient and checks the kind, so refused text and JSON of
 * another kind end in the same fallback. The toSql side checks the kind only of empty values;
 * whatever is not empty is dumped as it stands.
 */
#include "database/converters/json_converters.h"

#include "utils/bounded_json.h"

namespace db {

namespace detail {
Json parseJsonLenient(std::string_view text) {
    // A text that is not JSON, or is refused, reads as no value.
    std::optional<Json> parsed = boundedjson::parse(text);
    return parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
}
} // namespace detail

Json JsonListConverter::fromSql(std::string_view text) {
    if (text.empty())
        return Json::array();
    Json parsed = detail::parseJsonLenient(text);
    // A discarded value is not an array either, so this one test covers failed parsing too.
    if (!parsed.is_array())
        return Json::array();
    return parsed;
}

std::string JsonListConverter::toSql(const Json& list) {
    // empty() is also true for a JSON null, which dump() would write as null instead of [].
    if (list.empty() && (list.is_array() || list.is_null()))
        return "[]";
    return list.dump();
}

Json JsonMapConverter::fromSql(std::string_view text) {
    if (text.empty())
        return Json::object();
    Json parsed = detail::parseJsonLenient(text);
    if (!parsed.is_object())
        return Json::object();
    return parsed;
}

std::string JsonMapConverter::toSql(const Json& object) {
    if (object.empty() && (object.is_object() || object.is_null()))
        return "{}";
    return object.dump();
}

std::optional<Json> NullableJsonMapConverter::fromSql(std::optional<std::string_view> text) {
    if (!text || text->empty())
        return std::nullopt;
    Json parsed = detail::parseJsonLenient(*text);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<std::string> NullableJsonMapConverter::toSql(const std::optional<Json>& object) {
    if (!object || object->is_null() || (object->is_object() && object->empty()))
        return std::nullopt;
    return object->dump();
}

} // namespace db
