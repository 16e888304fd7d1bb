#pragma once

#include "model/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {

struct OpeningHour {
    QString day;
    QString hours;
    QString openText;

    static OpeningHour fromJson(const Json& json); // three strict texts
    Json toJson() const;

    bool operator==(const OpeningHour&) const = default;
};

struct PaymentList {
    QString cod;
    QString poli;
    QString pyr;

    // An absent key gives ""; a present one must be a text (null fails).
    static PaymentList fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const PaymentList&) const = default;
};

struct Ratings {
    QString ratings;
    QString votes;

    static Ratings fromJson(const Json& json); // two strict texts
    Json toJson() const;

    bool operator==(const Ratings&) const = default;
};

// The merchant's profile from "/getMerchantInfo". MerchantInfo{} is the empty profile.
struct MerchantInfo {
    QString merchantName;
    QString contactPhone;
    QString address;
    QString cuisine;
    QString freeDelivery;
    std::optional<Ratings> ratings;
    QString ratingText;
    QString backgroundImage;
    QString latitude;
    QString longitude; // the back end spells the key "lontitude"
    QString merchantTaxNumber;
    QList<OpeningHour> openingHours;
    std::optional<PaymentList> paymentList;
    QString information;

    // Strict: texts must be texts, "ratings" and "payment_list" objects, "opening_hours" a text
    // (no hours) or a list of objects. Throws TypeError otherwise.
    static MerchantInfo fromJson(const Json& json);
    // The fourteen keys in read order; unset ratings and payment list as null.
    Json toJson() const;

    bool operator==(const MerchantInfo&) const = default;
};

} // namespace model
