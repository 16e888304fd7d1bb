#pragma once

// Reading and writing the records' JSON forms: the value kinds, the text form of a value, and one
// reader per read rule, so that no record re-writes them.
//
// Usage. A record with a handful of keys calls the named readers directly:
//
//     CartItem item;
//     item.categoryId = readText(json, "category_id");                 // strict
//     item.itemName = readTextIfPresent(json, "item_name");             // absent -> ""
//     item.qty = readTextForm(json, "qty", QStringLiteral("null")); // any kind
//     item.notes = readTextOrEmpty(json, "notes");                      // null -> ""
//     item.subItem = readObjectOrEmpty(json, "sub_item");
//
// A flat record with dozens of keys declares one key table and reads (and writes) through it:
//
//     const std::vector<FieldRule<PosSettingsModel>>& rules() {
//         static const std::vector<FieldRule<PosSettingsModel>> table = {
//             field("tax", &PosSettingsModel::tax, Rule::LenientReal, Or::value(0.0),
//                   Or::value(0.0), Write::TextForm),
//             field("tax_enabled", &PosSettingsModel::taxEnabled, Rule::Flag, {}, {},
//                   Write::Flag10),
//             field("google_api_key", &PosSettingsModel::googleApiKey, Rule::TextForm,
//                   Or::value(""), Or::value("")),
//             custom<PosSettingsModel>("merchant_offer_data", readOffer, writeOffer),
//         };
//         return table;
//     }
//     PosSettingsModel r; readFields(json, r, rules());   Json out; writeFields(r, out, rules());
//
// Every reader first checks that its object argument is a JSON object (TypeError otherwise).
// Strict readers throw TypeError on the wrong kind; the lenient ones never throw on a value.

#include "model/iso_date.h"
#include "model/number_text.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace model {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Kinds and errors

// The kind of a value as error messages name it: "text", "whole number", "real number",
// "boolean", "null", "list", "object"; a null pointer (an absent key) is "absent".
QString kindName(const Json* value);
QString kindName(const Json& value);

// A strict read met the wrong kind of value. what() reads "<key>: expected <expected>, got
// <found>", e.g. "item_id: expected text, got whole number". The key of a value inside a nested
// record or list carries its path: "prices[2].size_id".
class TypeError : public std::runtime_error {
public:
    TypeError(QString key, QString expected, QString found);

    const QString& key() const { return m_key; }
    const QString& expected() const { return m_expected; }
    const QString& found() const { return m_found; }

    // The same failure seen from the enclosing record: "prices[2]" + "size_id" ->
    // "prices[2].size_id". Used by the list and nested-record readers; records may use it too.
    TypeError within(const QString& parentKey) const;

private:
    QString m_key;
    QString m_expected;
    QString m_found;
};

// ---------------------------------------------------------------------------------------------
// Conversions at the JSON edge

QString toQString(const std::string& utf8);                // invalid UTF-8 becomes U+FFFD
std::string toStdString(const QString& text);              // UTF-8
Json jsonText(const QString& text);                        // a JSON text value
Json jsonNullableText(const std::optional<QString>& text); // none -> null

// Compact JSON text of any value (no blanks, non-ASCII kept, invalid UTF-8 replaced); never throws.
QString compactJson(const Json& value);

// The text form of a value: a text unchanged; a whole number its digits; a real number
// numberText() (2.0 -> "2.0", 2.5 -> "2.5"); true/false "true"/"false"; null "null"; a list or an
// object its compact JSON text.
QString textForm(const Json& value);

// ---------------------------------------------------------------------------------------------
// Looking up keys

// Throws TypeError(what, "object", kind) unless `value` is a JSON object.
void requireObject(const Json& value, std::string_view what = "record");

// The value under `key`: nullptr when the key is absent, else the value (which may be null).
// Throws TypeError when `object` is not a JSON object.
const Json* findKey(const Json& object, std::string_view key);

// Absent or holding null.
bool isAbsentOrNull(const Json& object, std::string_view key);

// ---------------------------------------------------------------------------------------------
// Text readers

// Strict: the value must be a text; absent, null and every other kind fail.
QString readText(const Json& object, std::string_view key);

// Absent gives `ifAbsent`; otherwise the value must be a text (null and other kinds fail).
QString readTextIfPresent(const Json& object, std::string_view key, const QString& ifAbsent = {});

// Absent gives `ifAbsent`, null gives ""; otherwise the value must be a text (a number fails).
QString readTextOrEmpty(const Json& object, std::string_view key, const QString& ifAbsent = {});

// Absent or null give `fallback`; otherwise the value must be a text (other kinds fail).
QString readTextOr(const Json& object, std::string_view key, const QString& fallback = {});

// Absent or null give none; otherwise the value must be a text (other kinds fail).
std::optional<QString> readNullableText(const Json& object, std::string_view key);

// Any kind gives its text form; absent gives `ifAbsent`, null gives `ifNull` ("null" unless the
// rule says otherwise). Never fails on a value.
QString readTextForm(const Json& object, std::string_view key, const QString& ifAbsent,
                     const QString& ifNull = QStringLiteral("null"));

// Absent or null give none; any other kind gives its text form.
std::optional<QString> readNullableTextForm(const Json& object, std::string_view key);

// ---------------------------------------------------------------------------------------------
// Strict number and boolean readers

// A whole or a real number as a double; absent, null, a text and every other kind fail.
double readReal(const Json& object, std::string_view key);
// Absent or null give `fallback`; a number as a double; other kinds fail.
double readRealOr(const Json& object, std::string_view key, double fallback);
// Absent or null give none; a number as a double; other kinds fail.
std::optional<double> readNullableReal(const Json& object, std::string_view key);

// A JSON whole number only: a real number (2.0 and 2.5 alike), a text or a boolean fails.
qint64 readWhole(const Json& object, std::string_view key);
qint64 readWholeOr(const Json& object, std::string_view key, qint64 fallback);
std::optional<qint64> readNullableWhole(const Json& object, std::string_view key);

// A JSON boolean only; "1", 1 and every other kind fail.
bool readBool(const Json& object, std::string_view key);
bool readBoolOr(const Json& object, std::string_view key, bool fallback);
std::optional<bool> readNullableBool(const Json& object, std::string_view key);

// ---------------------------------------------------------------------------------------------
// Objects and lists

// A JSON object is copied; anything else (absent, null, a list, a text ...) gives {}.
Json readObjectOrEmpty(const Json& object, std::string_view key);
// The value itself: a JSON object copied, anything else gives {}.
Json objectOrEmpty(const Json& value);

// Strict: must be a JSON object.
Json readObject(const Json& object, std::string_view key);
// Absent or null give none; an object is copied; other kinds fail.
std::optional<Json> readNullableObject(const Json& object, std::string_view key);

// Strict: must be a JSON list.
Json readList(const Json& object, std::string_view key);
// Absent or null give []; a list is copied; other kinds fail.
Json readListOrEmpty(const Json& object, std::string_view key);
// Absent or null give none; a list is copied; other kinds fail.
std::optional<Json> readNullableList(const Json& object, std::string_view key);

// A list of records: `list` must be a JSON list whose every element is a JSON object, each read by
// `fromJson` (a callable Json -> T). A wrong element kind, or a TypeError from an element, fails
// the whole list with the path "key[i]..." ; `key` names the list in messages.
template <class T, class FromJson>
QList<T> readRecordList(const Json& list, std::string_view key, FromJson&& fromJson);

// The same under a key of `object`: strict (absent, null and non-lists fail) ...
template <class T, class FromJson>
QList<T> readRecordListAt(const Json& object, std::string_view key, FromJson&& fromJson);
// ... absent or null give an empty list ...
template <class T, class FromJson>
QList<T> readRecordListOrEmpty(const Json& object, std::string_view key, FromJson&& fromJson);
// ... absent or null give none.
template <class T, class FromJson>
std::optional<QList<T>> readNullableRecordList(const Json& object, std::string_view key,
                                               FromJson&& fromJson);

// A nested record under `key`, read by `fromJson`; its TypeError gets the path "key.inner".
template <class T, class FromJson>
T readRecordAt(const Json& value, std::string_view key, FromJson&& fromJson);

// ---------------------------------------------------------------------------------------------
// Lenient readers: never fail on a value

// Whole number from any kind: a whole number itself; a real number truncated toward zero (none when
// not finite or beyond 64 bits); a text by readWholeNumber (so "2.5" and "" give none); null,
// booleans, lists and objects give none.
std::optional<qint64> lenientWhole(const Json& value);
qint64 readLenientWhole(const Json& object, std::string_view key, qint64 fallback);

// Real number from a number or a text (readRealNumber); every other kind gives none. A value
// that is not finite (1e999 as a text, "NaN", "Infinity") gives none too: one non-finite amount
// would poison every total it reaches.
std::optional<double> lenientReal(const Json& value);
double readLenientReal(const Json& object, std::string_view key, double fallback = 0.0);

// The phone-customer, voucher and points readers' rule: null gives none; a number is returned as a
// double; any other kind (text, boolean, list, object) is turned into its text form and read by
// readRealNumber (true, "", "abc", "12,5" give none; "12.5" gives 12.5). Non-finite results give
// none (see lenientReal).
std::optional<double> parseDoubleLenient(const Json& value);

// Flag: a boolean is itself; a number is true unless it equals zero; a text is true exactly when,
// lower-cased (not trimmed), it is "1", "true" or "yes" ("TRUE", "Yes" true; " 1", "y" false);
// anything else (null, list, object) is false.
bool flagValue(const Json& value);
// Absent gives `ifAbsent`; otherwise flagValue().
bool readFlag(const Json& object, std::string_view key, bool ifAbsent = false);

// Flag writers for the three written forms.
inline Json flagText10(bool on) {
    return on ? "1" : "0";
}
inline Json flagYesNo(bool on) {
    return on ? "yes" : "no";
}

// Date: absent or null give none; any other value's text form is read by parseIsoDateTime; a
// text that does not read gives none.
std::optional<IsoDateTime> lenientDate(const Json& value);
std::optional<IsoDateTime> readLenientDate(const Json& object, std::string_view key);

// ---------------------------------------------------------------------------------------------
// Key tables

// One key's read rule (for readField / field()).
enum class Rule {
    Text,          // a JSON text; any other kind fails
    TextForm,      // any kind gives its text form (null gives "null" under Or::read())
    Real,          // a whole or real number, as a double; a text or any other kind fails
    Whole,         // a JSON whole number only
    Bool,          // a JSON boolean only
    Object,        // a JSON object, copied; any other kind fails
    ObjectOrEmpty, // a JSON object is copied; anything else, absent and null included, gives {}
    List,          // a JSON list, copied; any other kind fails
    LenientWhole,  // lenientWhole(); an unreadable value gives the `absent` outcome
    LenientReal,   // lenientReal(); an unreadable value gives the `absent` outcome
    Flag,          // flagValue(); absent gives the `absent` outcome (false when it fails)
    Date,          // lenientDate(); an unreadable value gives none
};

// What a read gives when the key is absent, or when it holds null.
struct Or {
    enum class Kind {
        Fail,  // TypeError
        None,  // no value (the field must be optional)
        Value, // `given` (a Json: "" for a text, 0.0 for a real, 2 for a whole number ...)
        Read,  // null is handed to the rule itself (TextForm gives "null", Flag false ...)
    };
    Kind kind = Kind::Fail;
    Json given; // the value of Kind::Value

    static Or fail() { return {}; }
    static Or none() { return {Kind::None, nullptr}; }
    static Or read() { return {Kind::Read, nullptr}; }
    static Or value(Json v) { return {Kind::Value, std::move(v)}; }
    // A QString (exactly: Or::value(0) must not turn into a text through QString(const char*)).
    template <class S>
    requires std::is_same_v<S, QString>
    static Or value(const S& text) { return {Kind::Value, text.toStdString()}; }
    // A literal text; a reference to an array so that Or::value(0) stays the number 0 rather
    // than a null pointer.
    template <std::size_t N> static Or value(const char (&text)[N]) {
        return {Kind::Value, Json(std::string(text))};
    }
};

// The outcome of one key's read: none (monostate), or a value of the rule's own kind.
using FieldValue = std::variant<std::monostate, QString, double, qint64, bool, Json, IsoDateTime>;

// Reads one key by `rule`; `absent` and `null` say what a missing key and a null give (Rule::
// ObjectOrEmpty ignores both and gives {}). Throws TypeError on the wrong kind for strict rules.
FieldValue readField(const Json& object, std::string_view key, Rule rule, const Or& absent,
                     const Or& null);

// How a field is written back by writeFields().
enum class Write {
    AsHeld,       // text -> text, number -> number, bool -> boolean, Json as is, date -> ISO
                  // extended text; an optional without value -> null
    Skip,         // never written
    OmitWhenNone, // as AsHeld, but an optional without value leaves the key out
    NoneAsEmpty,  // as AsHeld, but an optional without value -> ""
    TextForm,     // the value's text form: 15.0 -> "15.0", 2 -> "2", true -> "true"; none -> ""
    Flag10,       // bool -> "1" / "0"
    FlagYesNo,    // bool -> "yes" / "no"
    DateOnly,     // date -> formatDateOnly(); none -> ""
};

// One line of a key table: how a key is read into a record and written back from it.
template <class Record> struct FieldRule {
    std::string key;
    std::function<void(const Json& object, Record& record)> read;  // empty: not read
    std::function<void(const Record& record, Json& object)> write; // empty: not written
};

// A key bound to a member. Supported member types: QString, double, qint64, int, bool, Json,
// IsoDateTime, QDateTime, and std::optional of each. A none outcome for a non-optional member, or
// a whole number beyond an int member's range, is a TypeError.
template <class Record, class T>
FieldRule<Record> field(std::string key, T Record::*member, Rule rule, Or absent = Or::fail(),
                        Or null = Or::fail(), Write write = Write::AsHeld);

// A key with hand-written reading and writing (nested objects, unusual rules).
template <class Record>
FieldRule<Record> custom(std::string key, std::function<void(const Json&, Record&)> read,
                         std::function<void(const Record&, Json&)> write);

// Reads every key of the table in table order (a failing key fails the whole read) / writes every
// key in table order into `out` (a JSON object; made one when null).
template <class Record>
void readFields(const Json& object, Record& record, const std::vector<FieldRule<Record>>& rules);
template <class Record>
void writeFields(const Record& record, Json& out, const std::vector<FieldRule<Record>>& rules);

// ---------------------------------------------------------------------------------------------
// Implementation of the templates

namespace detail {

[[noreturn]] void throwTypeError(std::string_view key, const char* expected, const Json* found);
[[noreturn]] void throwNoneForRequired(std::string_view key);
QString keyText(std::string_view key);

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> T fromFieldValue(std::string_view key, FieldValue&& value) {
    if constexpr (IsOptional<T>::value) {
        if (std::holds_alternative<std::monostate>(value))
            return std::nullopt;
        return fromFieldValue<typename T::value_type>(key, std::move(value));
    } else {
        if (std::holds_alternative<std::monostate>(value))
            throwNoneForRequired(key);
        if constexpr (std::is_same_v<T, QString>) {
            if (auto* s = std::get_if<QString>(&value))
                return std::move(*s);
            if (auto* j = std::get_if<Json>(&value))
                return textForm(*j);
            if (auto* d = std::get_if<double>(&value))
                return numberText(*d);
            if (auto* w = std::get_if<qint64>(&value))
                return wholeText(*w);
            if (auto* b = std::get_if<bool>(&value))
                return *b ? QStringLiteral("true") : QStringLiteral("false");
        } else if constexpr (std::is_same_v<T, double>) {
            if (auto* d = std::get_if<double>(&value))
                return *d;
            if (auto* w = std::get_if<qint64>(&value))
                return static_cast<double>(*w);
        } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
            if (auto* w = std::get_if<qint64>(&value)) {
                if constexpr (std::is_same_v<T, int>) {
                    if (*w < std::numeric_limits<int>::min() ||
                        *w > std::numeric_limits<int>::max())
                        throwTypeError(key, "whole number in 32-bit range", nullptr);
                }
                return static_cast<T>(*w);
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto* b = std::get_if<bool>(&value))
                return *b;
        } else if constexpr (std::is_same_v<T, Json>) {
            if (auto* j = std::get_if<Json>(&value))
                return std::move(*j);
        } else if constexpr (std::is_same_v<T, IsoDateTime>) {
            if (auto* d = std::get_if<IsoDateTime>(&value))
                return std::move(*d);
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            if (auto* d = std::get_if<IsoDateTime>(&value))
                return d->dateTime;
        } else {
            static_assert(!sizeof(T*), "unsupported member type for model::field()");
        }
        throwTypeError(key, "a value of the field's type", nullptr);
    }
}

template <class T> Json toFieldJson(const T& value, Write write) {
    if constexpr (IsOptional<T>::value) {
        if (!value.has_value()) {
            switch (write) {
            case Write::NoneAsEmpty:
            case Write::TextForm:
            case Write::DateOnly:
                return "";
            default:
                return nullptr;
            }
        }
        return toFieldJson(*value, write);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (write == Write::Flag10)
            return flagText10(value);
        if (write == Write::FlagYesNo)
            return flagYesNo(value);
        if (write == Write::TextForm)
            return value ? "true" : "false";
        return value;
    } else if constexpr (std::is_same_v<T, QString>) {
        return jsonText(value);
    } else if constexpr (std::is_same_v<T, double>) {
        if (write == Write::TextForm)
            return jsonText(numberText(value));
        return value;
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
        if (write == Write::TextForm)
            return jsonText(wholeText(value));
        return static_cast<qint64>(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        if (write == Write::TextForm)
            return jsonText(textForm(value));
        return value;
    } else if constexpr (std::is_same_v<T, IsoDateTime>) {
        if (write == Write::DateOnly)
            return jsonText(formatDateOnly(value.dateTime));
        return jsonText(formatIsoDateTime(value));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (write == Write::DateOnly)
            return jsonText(formatDateOnly(value));
        return jsonText(formatIsoDateTime(value));
    } else {
        static_assert(!sizeof(T*), "unsupported member type for model::field()");
    }
}

} // namespace detail

template <class T, class FromJson>
QList<T> readRecordList(const Json& list, std::string_view key, FromJson&& fromJson) {
    if (!list.is_array())
        detail::throwTypeError(key, "list", &list);
    QList<T> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    qsizetype index = 0;
    for (const Json& element : list) {
        const QString path =
            detail::keyText(key) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        if (!element.is_object())
            throw TypeError(path, QStringLiteral("object"), kindName(element));
        try {
            out.append(fromJson(element));
        } catch (const TypeError& error) {
            throw error.within(path);
        }
        ++index;
    }
    return out;
}

template <class T, class FromJson>
QList<T> readRecordListAt(const Json& object, std::string_view key, FromJson&& fromJson) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        detail::throwTypeError(key, "list", value);
    return readRecordList<T>(*value, key, std::forward<FromJson>(fromJson));
}

template <class T, class FromJson>
QList<T> readRecordListOrEmpty(const Json& object, std::string_view key, FromJson&& fromJson) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return {};
    return readRecordList<T>(*value, key, std::forward<FromJson>(fromJson));
}

template <class T, class FromJson>
std::optional<QList<T>> readNullableRecordList(const Json& object, std::string_view key,
                                               FromJson&& fromJson) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return readRecordList<T>(*value, key, std::forward<FromJson>(fromJson));
}

template <class T, class FromJson>
T readRecordAt(const Json& value, std::string_view key, FromJson&& fromJson) {
    if (!value.is_object())
        detail::throwTypeError(key, "object", &value);
    try {
        return fromJson(value);
    } catch (const TypeError& error) {
        throw error.within(detail::keyText(key));
    }
}

template <class Record, class T>
FieldRule<Record> field(std::string key, T Record::*member, Rule rule, Or absent, Or null,
                        Write write) {
    FieldRule<Record> out;
    out.key = key;
    out.read = [key, member, rule, absent = std::move(absent),
                null = std::move(null)](const Json& object, Record& record) {
        record.*member = detail::fromFieldValue<T>(key, readField(object, key, rule, absent, null));
    };
    if (write != Write::Skip) {
        out.write = [key, member, write](const Record& record, Json& object) {
            const T& value = record.*member;
            if constexpr (detail::IsOptional<T>::value) {
                if (write == Write::OmitWhenNone && !value.has_value())
                    return;
            }
            object[key] = detail::toFieldJson(value, write);
        };
    }
    return out;
}

template <class Record>
FieldRule<Record> custom(std::string key, std::function<void(const Json&, Record&)> read,
                         std::function<void(const Record&, Json&)> write) {
    return FieldRule<Record>{std::move(key), std::move(read), std::move(write)};
}

template <class Record>
void readFields(const Json& object, Record& record, const std::vector<FieldRule<Record>>& rules) {
    requireObject(object);
    for (const auto& rule : rules) {
        if (rule.read)
            rule.read(object, record);
    }
}

template <class Record>
void writeFields(const Record& record, Json& out, const std::vector<FieldRule<Record>>& rules) {
    if (out.is_null())
        out = Json::object();
    for (const auto& rule : rules) {
        if (rule.write)
            rule.write(record, out);
    }
}

} // namespace model
