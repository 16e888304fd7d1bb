#pragma once

#include "database/schema/column_kinds.h"
#include "model/item_model.h"
#include "model/pdf_models/printer_data_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Column converters of catalogue records and of the printer kind kept in TEXT columns. Reading
// never fails: one unreadable element empties the whole list (or makes it null), an unknown
// printer kind reads as Bluetooth.
namespace db {

// A list of model::Price as a JSON array of their JSON objects; "[]" for an empty list.
struct PriceListConverter {
    static std::vector<model::Price> fromSql(std::string_view text);
    static std::string toSql(const std::vector<model::Price>& prices);
};

// An optional list of model::AddonItem as a JSON array, or NULL. NULL, "" and "[]" read as null,
// and null and an empty list are both stored as NULL.
struct NullableAddonListConverter {
    static std::optional<std::vector<model::AddonItem>>
    fromSql(std::optional<std::string_view> text);
    static std::optional<std::string>
    toSql(const std::optional<std::vector<model::AddonItem>>& addons);
};

// model::MyPrinterType by name: "bluetooth", "usb", "network" (read in any letter case).
struct PrinterTypeConverter {
    static model::MyPrinterType fromSql(std::string_view text);
    static std::string toSql(model::MyPrinterType type);
};

namespace kind {

struct PriceList : KindBase<PriceList, std::vector<model::Price>> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, const Type& v);
    static Type read(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(const Type& v);
    static Json toJson(const Type& v);
    static QString describe(const Type& v) { return detail::jsonText(toJson(v)); }
    static size_t hash(const Type& v, size_t seed) { return detail::hashMix(seed, v.size()); }
};

struct NullableAddonList : KindBase<NullableAddonList, std::vector<model::AddonItem>> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, const Type& v);
    static Type read(const RawValue& raw, const ColumnInfo& c);
    static std::optional<Type> readNullable(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(const Type& v);
    static Json toJson(const Type& v);
    static QString describe(const Type& v) { return detail::jsonText(toJson(v)); }
    static size_t hash(const Type& v, size_t seed) { return detail::hashMix(seed, v.size()); }
};

struct PrinterType : KindBase<PrinterType, model::MyPrinterType> {
    static constexpr SqlType sqlType = SqlType::Text;
    static constexpr bool converted = true;
    static void bind(SQLite::Statement& st, int i, Type v);
    static Type read(const RawValue& raw, const ColumnInfo&);
    static SqlValue toSql(Type v) { return model::myPrinterTypeName(v); }
    static Json toJson(Type v) { return model::myPrinterTypeName(v).toStdString(); }
    static QString describe(Type v) { return model::myPrinterTypeName(v); }
    static size_t hash(Type v, size_t seed) { return detail::hashMix(seed, size_t(v)); }
};

} // namespace kind

} // namespace db
