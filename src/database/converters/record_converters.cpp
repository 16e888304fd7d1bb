/*
 * Converts price lists, add-on lists and printer kinds between model types and column text, and
 * offers these conversions as column kinds. Both lists share readRecordArray and writeRecordArray
 * but differ when empty: prices are stored as "[]", add-ons as NULL. For both lists, bind and
 * toSql use the same converter, so a bound parameter and an SqlValue carry the same text, while
 * toJson builds a JSON tree from the records directly.
 */
#include "database/converters/record_converters.h"

#include "database/converters/json_converters.h"

#include <exception>

namespace db {

namespace {

// Reads every element with `fromJson`; none when the text is not an array of objects or any
// element fails to read.
template <class T>
std::optional<std::vector<T>> readRecordArray(std::string_view text, T (*fromJson)(const Json&)) {
    // The try spans the parsing and the fromJson calls, so a standard exception from either gives
    // nullopt. Elements already read are dropped: with three elements of which the second is a
    // number, the first is read and then discarded.
    try {
        const Json parsed = detail::parseJsonLenient(text);
        if (!parsed.is_array())
            return std::nullopt;
        std::vector<T> out;
        out.reserve(parsed.size());
        for (const Json& element : parsed) {
            if (!element.is_object())
                return std::nullopt;
            out.push_back(fromJson(element));
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <class T> std::string writeRecordArray(const std::vector<T>& records) {
    // Starts as an array because a default Json is null, and no records would then be written as
    // null.
    Json array = Json::array();
    for (const T& record : records)
        array.push_back(record.toJson());
    return array.dump();
}

} // namespace

std::vector<model::Price> PriceListConverter::fromSql(std::string_view text) {
    if (text.empty() || text == "[]")
        return {};
    // Unreadable text becomes an empty list here, so the caller cannot tell it from a stored "[]".
    return readRecordArray<model::Price>(text, &model::Price::fromJson)
        .value_or(std::vector<model::Price>{});
}

std::string PriceListConverter::toSql(const std::vector<model::Price>& prices) {
    if (prices.empty())
        return "[]";
    return writeRecordArray(prices);
}

std::optional<std::vector<model::AddonItem>>
NullableAddonListConverter::fromSql(std::optional<std::string_view> text) {
    if (!text || text->empty() || *text == "[]")
        return std::nullopt;
    return readRecordArray<model::AddonItem>(*text, &model::AddonItem::fromJson);
}

std::optional<std::string>
NullableAddonListConverter::toSql(const std::optional<std::vector<model::AddonItem>>& addons) {
    if (!addons || addons->empty())
        return std::nullopt;
    return writeRecordArray(*addons);
}

model::MyPrinterType PrinterTypeConverter::fromSql(std::string_view text) {
    // The view need not end in a zero byte, so its length is passed along. Lower-casing comes
    // before the lookup: "USB" is looked up as "usb".
    const QString name = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    return model::myPrinterTypeFromName(name).value_or(model::MyPrinterType::bluetooth);
}

std::string PrinterTypeConverter::toSql(model::MyPrinterType type) {
    return model::myPrinterTypeName(type).toStdString();
}

namespace kind {

void PriceList::bind(SQLite::Statement& st, int i, const Type& v) {
    detail::bindUtf8(st, i, PriceListConverter::toSql(v));
}

PriceList::Type PriceList::read(const RawValue& raw, const ColumnInfo&) {
    // Must outlive the text view that textBytes returns, which may point into it.
    std::string scratch;
    return PriceListConverter::fromSql(read::textBytes(raw, scratch));
}

SqlValue PriceList::toSql(const Type& v) {
    return QString::fromStdString(PriceListConverter::toSql(v));
}

Json PriceList::toJson(const Type& v) {
    Json out = Json::array();
    for (const model::Price& p : v)
        out.push_back(p.toJson());
    return out;
}

void NullableAddonList::bind(SQLite::Statement& st, int i, const Type& v) {
    // NULL is bound explicitly because SQLite keeps earlier bindings when a statement is reset, so
    // a skipped parameter could carry the previous row's text.
    if (auto text = NullableAddonListConverter::toSql(v))
        detail::bindUtf8(st, i, *text);
    else
        detail::bindNull(st, i);
}

std::optional<NullableAddonList::Type> NullableAddonList::readNullable(const RawValue& raw,
                                                                       const ColumnInfo&) {
    if (raw.isNull())
        return NullableAddonListConverter::fromSql(std::nullopt);
    std::string scratch;
    return NullableAddonListConverter::fromSql(read::textBytes(raw, scratch));
}

NullableAddonList::Type NullableAddonList::read(const RawValue& raw, const ColumnInfo& c) {
    // Callers of read get no null: NULL, unreadable text and an empty list all arrive as an empty
    // list. Use readNullable where null has to stay visible.
    return readNullable(raw, c).value_or(Type{});
}

SqlValue NullableAddonList::toSql(const Type& v) {
    if (auto text = NullableAddonListConverter::toSql(v))
        return QString::fromStdString(*text);
    return SqlValue();
}

Json NullableAddonList::toJson(const Type& v) {
    // An empty list gives [] here, although toSql gives an empty SqlValue for it.
    Json out = Json::array();
    for (const model::AddonItem& a : v)
        out.push_back(a.toJson());
    return out;
}

void PrinterType::bind(SQLite::Statement& st, int i, Type v) {
    detail::bindUtf8(st, i, PrinterTypeConverter::toSql(v));
}

PrinterType::Type PrinterType::read(const RawValue& raw, const ColumnInfo&) {
    std::string scratch;
    return PrinterTypeConverter::fromSql(read::textBytes(raw, scratch));
}

} // namespace kind

} // namespace db
