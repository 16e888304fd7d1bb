#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// What the main window hands the customer display: every value is a finished text, so the display
// formats nothing. The writer keeps the key order below; the reader accepts any order and reads
// each value leniently, but a list that is not a list, or a list element that is not an object,
// fails the whole read.

struct CustomerDisplayCartItem {
    using Json = nlohmann::ordered_json;

    QString name;
    qint64 qty = 0;
    QString price;
    QStringList addons;
    QString notes;
    // A weighed line's weight and unit ("0.50 kg"), shown in place of the count; "" when counted.
    QString weight;

    static CustomerDisplayCartItem fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const CustomerDisplayCartItem&) const = default;
};

struct CustomerDisplayBreakdownLine {
    using Json = nlohmann::ordered_json;

    QString label;
    QString value;

    static CustomerDisplayBreakdownLine fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const CustomerDisplayBreakdownLine&) const = default;
};

struct CustomerDisplayCartData {
    using Json = nlohmann::ordered_json;

    QList<CustomerDisplayCartItem> items; // newest first
    QString total;
    QList<CustomerDisplayBreakdownLine> breakdown;

    // Throws model::TypeError when a list or a list element has the wrong kind.
    static CustomerDisplayCartData fromJson(const Json& json);
    Json toJson() const;

    // The file's bytes: compact JSON, UTF-8.
    QByteArray encode() const;
    // The data in a file's bytes; none when they are not JSON (or refused by the bounded parse),
    // not an object, or fail the read.
    static std::optional<CustomerDisplayCartData> decode(const QByteArray& bytes);

    bool operator==(const CustomerDisplayCartData&) const = default;
};
