/*
 * Converts one paid share of a split bill between its record and JSON. The private readers each
 * take one key and supply the default for an absent or null value. fromJson fills a local record,
 * so an exception from a reader leaves the caller without a half-read one. toJson writes line
 * numbers as text, because JSON object keys are strings, and decimalKey turns them back.
 */
#include "model/split_payment/split_payment_record.h"

#include "model/number_text.h"

#include <QDateTime>

namespace model {

namespace {

// A line number written as a decimal text ("12", "-3"); hexadecimal is not a line number.
std::optional<qint64> decimalKey(const QString& text) {
    // Refused up front, so "0x10" gives none whatever readWholeNumber makes of it.
    if (text.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return std::nullopt;
    return readWholeNumber(text);
}

std::optional<SplitPaymentRecord::ItemQuantities> readItems(const Json& json) {
    const Json* items = findKey(json, "items");
    // An "items" that is no object counts as absent; only the quantities inside it are checked
    // strictly.
    if (!items || !items->is_object())
        return std::nullopt;
    SplitPaymentRecord::ItemQuantities out;
    for (const auto& [key, value] : items->items()) {
        // A null quantity keeps this 0 and is dropped by the check below.
        qint64 quantity = 0;
        if (value.is_number()) {
            // A quantity too large for a whole number is no quantity a bill can hold.
            const auto whole = lenientWhole(value);
            if (!whole)
                continue;
            quantity = *whole;
        } else if (!value.is_null()) {
            // The kind is checked before the key, so a text quantity fails even under a key that
            // is no line number.
            throw TypeError(QStringLiteral("items.") + toQString(key), QStringLiteral("number"),
                            kindName(value));
        }
        const auto line = decimalKey(toQString(key));
        if (!line || quantity <= 0)
            continue;
        // Should two keys read as the same line, the later quantity replaces the earlier one in
        // its place, so a line is listed once.
        auto existing = std::find_if(out.begin(), out.end(),
                                     [&](const auto& entry) { return entry.first == *line; });
        if (existing != out.end())
            existing->second = quantity;
        else
            out.append({*line, quantity});
    }
    // When every entry was dropped the result is none, the same as without "items".
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

qint64 readPersonId(const Json& json) {
    const Json* value = findKey(json, "person_id");
    if (!value || value->is_null())
        return 0;
    if (!value->is_number())
        throw TypeError(QStringLiteral("person_id"), QStringLiteral("number"), kindName(*value));
    const auto whole = lenientWhole(*value);
    // Falling back to 0 here would turn the payer into the balance share.
    if (!whole)
        throw TypeError(QStringLiteral("person_id"), QStringLiteral("number in range"),
                        QStringLiteral("number out of range"));
    return *whole;
}

IsoDateTime readPaidAt(const Json& json) {
    const Json* value = findKey(json, "paid_at");
    if (value && !value->is_null()) {
        if (!value->is_string())
            throw TypeError(QStringLiteral("paid_at"), QStringLiteral("text"), kindName(*value));
        // A text that does not parse falls through to the current time, so reading such JSON twice
        // can give unequal records.
        if (auto parsed = parseIsoDateTime(toQString(value->get<std::string>())))
            return *parsed;
    }
    return IsoDateTime::fromDateTime(QDateTime::currentDateTime());
}

} // namespace

SplitPaymentRecord SplitPaymentRecord::fromJson(const Json& json) {
    requireObject(json, "split payment");
    SplitPaymentRecord record;
    record.items = readItems(json);
    record.personId = readPersonId(json);
    record.personName = readTextOr(json, "person_name");
    record.amount = readRealOr(json, "amount", 0.0);
    record.paymentType = readTextOr(json, "payment_type");
    record.paidAt = readPaidAt(json);
    return record;
}

Json SplitPaymentRecord::toJson() const {
    Json out = Json::object();
    out["person_id"] = personId;
    out["person_name"] = jsonText(personName);
    out["amount"] = amount;
    out["payment_type"] = jsonText(paymentType);
    out["paid_at"] = jsonText(formatIsoDateTime(paidAt));
    if (items && !items->isEmpty()) {
        Json map = Json::object();
        for (const auto& [line, quantity] : *items)
            map[toStdString(wholeText(line))] = quantity;
        out["items"] = std::move(map);
    }
    return out;
}

} // namespace model
