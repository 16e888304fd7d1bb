/*
 * Reads a user's printing preferences from loosely typed JSON and writes them back in fixed types.
 * Each setting is read on its own and has its own fallback, so one bad value leaves the others
 * intact. The font size takes the longest path, because whole numbers, reals and texts each need
 * their own way into the allowed range.
 */
#include "model/pdf_models/printer_soft_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace model {

namespace {

// On for true, the text "1" and the number 1 (whole or real); off for everything else, "true" and
// "yes" included: that is how the settings have always been stored.
bool readSwitch(const Json& object, std::string_view key) {
    const Json* value = findKey(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string())
        return value->get_ref<const std::string&>() == "1";
    // Whole and real numbers are compared alike as doubles: 1 and 1.0 switch on, 2 and 0.5 do not.
    if (value->is_number())
        return value->get<double>() == 1.0;
    return false;
}

QString readTextOrDefault(const Json& object, std::string_view key, const QString& fallback) {
    const Json* value = findKey(object, key);
    // A missing key, a null and an empty text all become an empty string here, so one test below
    // covers them.
    const QString text = (!value || value->is_null()) ? QString() : textForm(*value);
    return text.isEmpty() ? fallback : text;
}

int clampFontSize(qint64 size) {
    // The clamp works on 64 bits and narrows to int afterwards, so a large number cannot wrap into
    // the range. 12 gives 8; 0 and -3 give 1.
    return static_cast<int>(std::clamp<qint64>(size, PrinterSoftSettings::kMinFoodFontSize,
                                               PrinterSoftSettings::kMaxFoodFontSize));
}

int readFontSize(const Json& object) {
    const Json* value = findKey(object, "food_font_size");
    // Whole numbers must be caught before the real branch, since is_number holds for them too.
    // Unsigned ones are capped while still unsigned: 2^64 - 1 read as qint64 would be -1 and end
    // as 1 instead of 8.
    if (value && value->is_number_integer()) {
        // The JSON reader keeps every non-negative whole number unsigned, up to 2^64 - 1.
        if (value->is_number_unsigned())
            return clampFontSize(qint64(std::min<std::uint64_t>(
                value->get<std::uint64_t>(), PrinterSoftSettings::kMaxFoodFontSize)));
        // Signed values come here: negative ones, and numbers set from a signed int in code, as
        // toJson does.
        return clampFontSize(value->get<qint64>());
    }
    if (value && value->is_number()) {
        // Infinity and NaN give 1, even positive infinity. Otherwise the value is bounded to -1..9
        // and then truncated: 3.9 gives 3, 1e300 gives 9 and then 8, and -0.5 gives 0 and then 1.
        const double size = value->get<double>();
        if (!std::isfinite(size))
            return PrinterSoftSettings::kMinFoodFontSize;
        // Clamp before truncating, so a huge real cannot overflow the integer.
        return clampFontSize(static_cast<qint64>(
            std::trunc(qBound(-1.0, size, double(PrinterSoftSettings::kMaxFoodFontSize + 1)))));
    }
    const QString text = (!value || value->is_null()) ? QString() : textForm(*value);
    const std::optional<qint64> size = readWholeNumber(text);
    return size ? clampFontSize(*size) : PrinterSoftSettings::kMinFoodFontSize;
}

} // namespace

PrinterSoftSettings PrinterSoftSettings::fromJson(const Json& json) {
    PrinterSoftSettings out;
    if (!json.is_object())
        return out;
    out.autoPrint = readSwitch(json, "auto_print");
    out.autoPrintAfterAccepted = readSwitch(json, "auto_print_after_accepted");
    out.printTableOrderAfterSave = readSwitch(json, "print_table_order_after_save");
    out.printFormat = readTextOrDefault(json, "print_format", kReceipt);
    out.paperWidth = readTextOrDefault(json, "paper_width", kPaper80);
    out.foodFontSize = readFontSize(json);
    return out;
}

Json PrinterSoftSettings::toJson() const {
    Json out = Json::object();
    out["auto_print"] = autoPrint;
    out["auto_print_after_accepted"] = autoPrintAfterAccepted;
    out["print_table_order_after_save"] = printTableOrderAfterSave;
    out["print_format"] = jsonText(printFormat);
    out["paper_width"] = jsonText(paperWidth);
    out["food_font_size"] = foodFontSize;
    return out;
}

} // namespace model
