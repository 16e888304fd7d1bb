/*
 * Turns members of a JSON object into Qt and C++ values, or throws a TypeError that names the key,
 * the kind expected and the kind found. Readers that take a key fetch the member through findKey,
 * which keeps an absent key (null pointer) apart from a null value. Strict readers then throw on a
 * wrong kind, while lenient ones settle for nothing, a fallback or an empty value. readField makes
 * the same choices from data: a Rule picks the conversion and two Or settings decide what absent
 * and null give. No state is kept between calls.
 */
#include "model/json_read.h"

#include <cmath>

namespace model {

// ---------------------------------------------------------------------------------------------
// Kinds and errors

QString kindName(const Json* value) {
    // A null pointer stands for a missing key, so messages can tell "absent" from a JSON "null".
    return value ? kindName(*value) : QStringLiteral("absent");
}

QString kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("whole number");
    case Json::value_t::number_float:
        return QStringLiteral("real number");
    case Json::value_t::boolean:
        return QStringLiteral("boolean");
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::array:
        return QStringLiteral("list");
    case Json::value_t::object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("invalid value");
    }
}

// The base class is built first, so the message is formatted before the three texts are moved into
// the members. Passing them in one arg() call keeps a "%2" inside a key from being taken as a
// placeholder.
TypeError::TypeError(QString key, QString expected, QString found)
    : std::runtime_error(
          QStringLiteral("%1: expected %2, got %3").arg(key, expected, found).toStdString())
    , m_key(std::move(key))
    , m_expected(std::move(expected))
    , m_found(std::move(found)) {}

// Builds the path from the inside out as the error passes through outer readers: "[2]" within
// "prices" gives "prices[2]", and that within "item" gives "item.prices[2]". An empty key adds
// nothing to the parent, and the expected and found texts stay as they were.
TypeError TypeError::within(const QString& parentKey) const {
    QString path = parentKey;
    if (!m_key.isEmpty()) {
        if (!m_key.startsWith(QLatin1Char('[')))
            path += QLatin1Char('.');
        path += m_key;
    }
    return TypeError(path, m_expected, m_found);
}

namespace detail {

QString keyText(std::string_view key) {
    // A string_view need not end in a zero byte, so the length has to be passed.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

void throwTypeError(std::string_view key, const char* expected, const Json* found) {
    throw TypeError(keyText(key), QString::fromUtf8(expected),
                    found ? kindName(*found) : QStringLiteral("absent"));
}

void throwNoneForRequired(std::string_view key) {
    throw TypeError(keyText(key), QStringLiteral("a value"), QStringLiteral("none"));
}

} // namespace detail

using detail::throwTypeError;

// ---------------------------------------------------------------------------------------------
// Conversions

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStdString(const QString& text) {
    return text.toStdString();
}

Json jsonText(const QString& text) {
    return text.toStdString();
}

Json jsonNullableText(const std::optional<QString>& text) {
    return text ? jsonText(*text) : Json(nullptr);
}

QString compactJson(const Json& value) {
    // No indent gives one line, and non-ASCII characters stay as they are. The replace handler
    // puts U+FFFD in place of invalid UTF-8, where the default handler would throw.
    return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Gives a text without quotes, but a text inside a list or object keeps them, because those are
// written as JSON: "a" gives a, while ["a"] gives ["a"].
QString textForm(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return wholeText(value.get<qint64>());
    // Unsigned values have their own case because those above the qint64 maximum would turn
    // negative if read as qint64.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return numberText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        return compactJson(value);
    }
}

// ---------------------------------------------------------------------------------------------
// Looking up keys

void requireObject(const Json& value, std::string_view what) {
    if (!value.is_object())
        throwTypeError(what, "object", &value);
}

// The pointer leads into the caller's object, so it holds only while that object lives and is not
// changed. A container that is not an object throws; only a missing key gives a null pointer.
const Json* findKey(const Json& object, std::string_view key) {
    requireObject(object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isAbsentOrNull(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    return !value || value->is_null();
}

// ---------------------------------------------------------------------------------------------
// Text readers

namespace {

QString stringOf(const Json& value) {
    return toQString(value.get_ref<const std::string&>());
}

// Absent and null both fail here, so a reader that tolerates either must deal with it before
// calling.
QString requireText(std::string_view key, const Json* value) {
    if (!value || !value->is_string())
        throwTypeError(key, "text", value);
    return stringOf(*value);
}

} // namespace

QString readText(const Json& object, std::string_view key) {
    return requireText(key, findKey(object, key));
}

// Only a missing key takes the default; a null still throws, unlike in readTextOrEmpty and
// readTextOr.
QString readTextIfPresent(const Json& object, std::string_view key, const QString& ifAbsent) {
    const Json* value = findKey(object, key);
    return value ? requireText(key, value) : ifAbsent;
}

// Absent and null part ways here: a missing key gives ifAbsent, a null gives an empty text even
// when ifAbsent is something else.
QString readTextOrEmpty(const Json& object, std::string_view key, const QString& ifAbsent) {
    const Json* value = findKey(object, key);
    if (!value)
        return ifAbsent;
    if (value->is_null())
        return QString();
    return requireText(key, value);
}

// Null counts as absent, but a number or another wrong kind still throws instead of taking the
// fallback.
QString readTextOr(const Json& object, std::string_view key, const QString& fallback) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return fallback;
    return requireText(key, value);
}

std::optional<QString> readNullableText(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return requireText(key, value);
}

QString readTextForm(const Json& object, std::string_view key, const QString& ifAbsent,
                     const QString& ifNull) {
    const Json* value = findKey(object, key);
    if (!value)
        return ifAbsent;
    // Null must be caught before textForm, which would turn it into the four-letter text "null".
    if (value->is_null())
        return ifNull;
    return textForm(*value);
}

std::optional<QString> readNullableTextForm(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return textForm(*value);
}

// ---------------------------------------------------------------------------------------------
// Strict numbers and booleans

namespace {

// Whole numbers pass too, so 5 reads as 5.0; a number written as text fails.
double requireReal(std::string_view key, const Json* value) {
    if (!value || !value->is_number())
        throwTypeError(key, "number", value);
    return value->get<double>();
}

// The kind decides, not the value: 5.0 is stored as a real number and fails although it has no
// fraction.
qint64 requireWhole(std::string_view key, const Json* value) {
    if (!value || !value->is_number_integer())
        throwTypeError(key, "whole number", value);
    // Non-negative numbers from the parser are stored unsigned, so the range is checked before the
    // conversion: 9223372036854775808 is one above the qint64 maximum and would otherwise come out
    // negative.
    if (value->is_number_unsigned() &&
        value->get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        throwTypeError(key, "whole number within 64 bits", value);
    return value->get<qint64>();
}

// No conversion takes place: 0, 1 and "true" fail here, whereas flagValue accepts them.
bool requireBool(std::string_view key, const Json* value) {
    if (!value || !value->is_boolean())
        throwTypeError(key, "boolean", value);
    return value->get<bool>();
}

} // namespace

double readReal(const Json& object, std::string_view key) {
    return requireReal(key, findKey(object, key));
}

// The fallback covers absent and null only; a wrong kind throws, as it does in readWholeOr and
// readBoolOr.
double readRealOr(const Json& object, std::string_view key, double fallback) {
    const Json* value = findKey(object, key);
    return !value || value->is_null() ? fallback : requireReal(key, value);
}

std::optional<double> readNullableReal(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return requireReal(key, value);
}

qint64 readWhole(const Json& object, std::string_view key) {
    return requireWhole(key, findKey(object, key));
}

qint64 readWholeOr(const Json& object, std::string_view key, qint64 fallback) {
    const Json* value = findKey(object, key);
    return !value || value->is_null() ? fallback : requireWhole(key, value);
}

std::optional<qint64> readNullableWhole(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return requireWhole(key, value);
}

bool readBool(const Json& object, std::string_view key) {
    return requireBool(key, findKey(object, key));
}

bool readBoolOr(const Json& object, std::string_view key, bool fallback) {
    const Json* value = findKey(object, key);
    return !value || value->is_null() ? fallback : requireBool(key, value);
}

std::optional<bool> readNullableBool(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return requireBool(key, value);
}

// ---------------------------------------------------------------------------------------------
// Objects and lists

Json objectOrEmpty(const Json& value) {
    // A null, a list or a plain value is replaced by {} without an error.
    return value.is_object() ? value : Json::object();
}

Json readObjectOrEmpty(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    return value ? objectOrEmpty(*value) : Json::object();
}

Json readObject(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || !value->is_object())
        throwTypeError(key, "object", value);
    return *value;
}

// Only absent and null give nullopt; a list or a text throws, so a caller can tell missing data
// from malformed data.
std::optional<Json> readNullableObject(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        throwTypeError(key, "object", value);
    return *value;
}

Json readList(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || !value->is_array())
        throwTypeError(key, "list", value);
    return *value;
}

// Stricter than readObjectOrEmpty: absent and null give [], but a value of another kind throws.
Json readListOrEmpty(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return Json::array();
    if (!value->is_array())
        throwTypeError(key, "list", value);
    return *value;
}

std::optional<Json> readNullableList(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_array())
        throwTypeError(key, "list", value);
    return *value;
}

// ---------------------------------------------------------------------------------------------
// Lenient readers

std::optional<qint64> lenientWhole(const Json& value) {
    // Accepts whole numbers, reals by way of truncTowardZero, and texts that readWholeNumber can
    // read. Booleans, null, lists and objects give nothing.
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<quint64>();
        // Too large for qint64 means no value here, where requireWhole throws for the same number.
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    case Json::value_t::number_float:
        return truncTowardZero(value.get<double>());
    case Json::value_t::string:
        return readWholeNumber(stringOf(value));
    default:
        return std::nullopt;
    }
}

qint64 readLenientWhole(const Json& object, std::string_view key, qint64 fallback) {
    const Json* value = findKey(object, key);
    // One fallback serves a missing key, a null and an unreadable value alike, so the caller
    // cannot tell them apart.
    return value ? lenientWhole(*value).value_or(fallback) : fallback;
}

namespace {
// Drops NaN and the infinities, so the lenient real readers hand on a finite number or nothing.
std::optional<double> finiteOnly(std::optional<double> value) {
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> lenientReal(const Json& value) {
    if (value.is_number())
        return finiteOnly(value.get<double>());
    if (value.is_string())
        return finiteOnly(readRealNumber(stringOf(value)));
    return std::nullopt;
}

double readLenientReal(const Json& object, std::string_view key, double fallback) {
    const Json* value = findKey(object, key);
    return value ? lenientReal(*value).value_or(fallback) : fallback;
}

// Goes further than lenientReal: a boolean, list or object is not refused by kind, but its text
// form is offered to readRealNumber, which decides.
std::optional<double> parseDoubleLenient(const Json& value) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_number())
        return finiteOnly(value.get<double>());
    return finiteOnly(readRealNumber(textForm(value)));
}

// Numbers and texts follow different tests: the number 2 is true, the text "2" is false. Texts
// match in any letter case but are not trimmed, so "YES" is true and " yes" is false. Null, lists
// and objects are false.
bool flagValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>() != 0.0; // NaN is "not zero" and so true, as it compares
    case Json::value_t::string: {
        const QString text = stringOf(value).toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") ||
               text == QLatin1String("yes");
    }
    default:
        return false;
    }
}

bool readFlag(const Json& object, std::string_view key, bool ifAbsent) {
    const Json* value = findKey(object, key);
    // The default serves a missing key only; a null goes to flagValue and reads as false even when
    // ifAbsent is true.
    return value ? flagValue(*value) : ifAbsent;
}

std::optional<IsoDateTime> lenientDate(const Json& value) {
    // Without this check textForm would hand the word "null" to the date parser.
    if (value.is_null())
        return std::nullopt;
    return parseIsoDateTime(textForm(value));
}

std::optional<IsoDateTime> readLenientDate(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    return value ? lenientDate(*value) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Key tables

namespace {

// Supplies the wording for readField's errors. Those are thrown for strict rules only, so the
// default text is not reached by the lenient ones.
const char* expectedFor(Rule rule) {
    switch (rule) {
    case Rule::Text:
        return "text";
    case Rule::Real:
        return "number";
    case Rule::Whole:
        return "whole number";
    case Rule::Bool:
        return "boolean";
    case Rule::Object:
    case Rule::ObjectOrEmpty:
        return "object";
    case Rule::List:
        return "list";
    default:
        return "a value";
    }
}

// Under these rules a Fail setting does not throw: readField gives lenientNothing for an absent
// key and lets the rule itself read a null.
bool isLenient(Rule rule) {
    return rule == Rule::TextForm || rule == Rule::LenientWhole || rule == Rule::LenientReal ||
           rule == Rule::Flag || rule == Rule::Date;
}

// The kind of the default, not the field's rule, picks the type of the result: 0 gives a qint64
// and 0.0 a double, even under Rule::Real. A null default gives the empty state, and a list or
// object is returned as Json.
FieldValue fromDefault(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return stringOf(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return value.get<qint64>();
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::null:
        return std::monostate{};
    default:
        return value;
    }
}

// What a lenient rule gives for "no usable value" when its outcome says to fail or read.
FieldValue lenientNothing(Rule rule) {
    // A flag has no third state, so the caller still gets a boolean; the other lenient rules
    // report an empty state.
    if (rule == Rule::Flag)
        return false;
    return std::monostate{};
}

} // namespace

// Decides in a fixed order: ObjectOrEmpty first, then a missing key, then a null, and only then
// the conversion the rule asks for. A null whose setting is Read goes on to that conversion like
// any other value.
FieldValue readField(const Json& object, std::string_view key, Rule rule, const Or& absent,
                     const Or& null) {
    const Json* value = findKey(object, key);
    // This rule ignores both settings: absent, null and wrong kinds all give {}.
    if (rule == Rule::ObjectOrEmpty)
        return value ? objectOrEmpty(*value) : Json::object();

    // The outcome of an absent key, or of an unreadable value under a lenient rule.
    const auto absentOutcome = [&](const Json* found) -> FieldValue {
        switch (absent.kind) {
        case Or::Kind::None:
            return std::monostate{};
        case Or::Kind::Value:
            return fromDefault(absent.given);
        case Or::Kind::Read:
        case Or::Kind::Fail:
            // Tested before Fail can throw, so a lenient rule gives its empty result for Read and
            // Fail alike.
            if (isLenient(rule))
                return lenientNothing(rule);
            // With a strict rule and no key there is nothing to read, so Read gives the empty
            // state.
            if (absent.kind == Or::Kind::Read)
                return std::monostate{};
            throwTypeError(key, expectedFor(rule), found);
        }
        return std::monostate{};
    };

    if (!value)
        return absentOutcome(nullptr);

    if (value->is_null()) {
        switch (null.kind) {
        case Or::Kind::None:
            return std::monostate{};
        case Or::Kind::Value:
            return fromDefault(null.given);
        case Or::Kind::Fail:
            // A strict rule stops here with "got null" in the message.
            if (!isLenient(rule))
                throwTypeError(key, expectedFor(rule), value);
            break; // a lenient rule reads the null itself
        // What Read makes of a null depends on the rule: Text throws, TextForm gives the text
        // "null", Flag gives false, and LenientWhole finds no number and takes the absent outcome.
        case Or::Kind::Read:
            break;
        }
    }

    switch (rule) {
    case Rule::Text:
        return requireText(key, value);
    case Rule::TextForm:
        return textForm(*value);
    case Rule::Real:
        return requireReal(key, value);
    case Rule::Whole:
        return requireWhole(key, value);
    case Rule::Bool:
        return requireBool(key, value);
    case Rule::Object:
        if (!value->is_object())
            throwTypeError(key, "object", value);
        return *value;
    case Rule::List:
        if (!value->is_array())
            throwTypeError(key, "list", value);
        return *value;
    case Rule::LenientWhole:
        if (const auto whole = lenientWhole(*value))
            return *whole;
        // A value that cannot be read counts as missing: true under LenientWhole with an absent
        // default of 5 gives nothing from lenientWhole, and so 5.
        return absentOutcome(value);
    case Rule::LenientReal:
        if (const auto real = lenientReal(*value))
            return *real;
        return absentOutcome(value);
    case Rule::Flag:
        return flagValue(*value);
    case Rule::Date:
        // Unlike the two lenient number rules, an unreadable date gives the empty state and does
        // not take the default set for an absent key.
        if (auto date = lenientDate(*value))
            return *date;
        return std::monostate{};
    case Rule::ObjectOrEmpty:
        // Already answered at the top of the function, so this case has no work left.
        break;
    }
    return std::monostate{};
}

} // namespace model
