#pragma once

#include "database/schema/sql_value.h"

#include <optional>
#include <string>
#include <string_view>

// Column converters of plain JSON values kept in TEXT columns. Stateless; stored text is compact
// JSON in the value's own key order. Reading never fails: text that does not parse, or parses to
// the wrong kind, gives the empty (or null) value. Writing lets a JSON encoding failure through,
// so nothing is stored.
namespace db {

// A list of JSON values; "[]" for an empty list.
struct JsonListConverter {
    static Json fromSql(std::string_view text);
    static std::string toSql(const Json& list);
};

// A JSON object; "{}" for an empty object.
struct JsonMapConverter {
    static Json fromSql(std::string_view text);
    static std::string toSql(const Json& object);
};

// An optional JSON object: NULL and an empty object are the same stored value, so an empty object
// reads back as null.
struct NullableJsonMapConverter {
    static std::optional<Json> fromSql(std::optional<std::string_view> text);
    static std::optional<std::string> toSql(const std::optional<Json>& object);
};

namespace detail {
// Parses `text`; a value of kind "discarded" when it is not JSON.
Json parseJsonLenient(std::string_view text);
} // namespace detail

} // namespace db
