#pragma once

#include "model/iso_date.h"
#include "model/json_read.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace model {

// One choice of the order status dialogs: the code the back end receives and the text shown.
struct CarouselOptionModel {
    QString value;
    QString label;

    // Never throws: value is the text form of "value" ("" when absent or null); label the text
    // form of "label", or value when "label" is absent or null. A non-object gives "" and "".
    static CarouselOptionModel fromJson(const Json& json);

    // Never throws: anything but a list gives an empty list; objects read as above, any other
    // entry gives value and label both its text form; options with an empty value are dropped.
    static QList<CarouselOptionModel> parseList(const Json& value);

    bool operator==(const CarouselOptionModel&) const = default;
};

// The merchant's POS settings from "/getSettings". Every read is lenient: fromJson never throws.
// The API key is a credential: this record has no debug output, and nothing should log toJson().
struct PosSettingsModel {
    static constexpr int kDefaultUnattendedMinutes = 2;
    static constexpr int kDefaultNumberOfAlert = 3;

    bool isMerchantOfferActive = false;
    std::optional<QDateTime> validFrom; // first day of the offer; none: no lower bound
    std::optional<QDateTime> validTo;   // last day of the offer (counts in full); none: no bound
    double offerPercentage = 0.0;
    double offerPrice = 0.0; // the amount must be above this for the offer to apply
    bool isFastOrder = false;
    QString googleApiKey;
    double tax = 0.0;
    bool taxEnabled = false;
    bool applyTax = false;
    QString getMerchantPackagingSettings;
    bool merchantPackagingEnabled = false;
    QString merchantPackagingIncrementDescription;
    double merchantPackagingCharges = 0.0;
    bool merchantPackagingIncrement = false;
    double merchantDeliveryCharges = 0.0;
    bool googleDefaultCountry = false;
    QString countrySet;
    QString currencyCode;
    std::optional<IsoDateTime> updatedAt;
    bool pointsEnabled = false;
    double pointsBaseAmount = 0.0;
    double pointsMinSpend = 0.0;
    double pointsRate = 0.0;
    qint64 posUnattendedMinutes = kDefaultUnattendedMinutes;
    qint64 posNumberOfAlert = kDefaultNumberOfAlert;
    QList<CarouselOptionModel> timeListReady;
    QList<CarouselOptionModel> reasonDecline;
    QList<CarouselOptionModel> orderStatusList;

    // A non-object gives the defaults.
    static PosSettingsModel fromJson(const Json& json);
    // The back end's key order; "updated_at" only when set; the three option lists not written.
    Json toJson() const;

    // Equal to this record but for updatedAt; the option lists are kept.
    PosSettingsModel copyWith(const IsoDateTime& updatedAt) const;
    PosSettingsModel copyWith(const QDateTime& updatedAt) const;

    // Whether `day` lies within the offer's window, comparing calendar days: both the first and
    // the last day count in full; a missing bound does not limit. The active flag is not looked at.
    bool isMerchantOfferValidOn(const QDate& day) const;
    // The offer applies to `amount` on `day`: active, within the window and strictly above
    // offerPrice.
    bool merchantOfferAppliesTo(double amount, const QDate& day) const;

    // What the online-order reminder uses: minutes below 1 count 2, alert counts below 1 count 3.
    int reminderMinutes() const;
    int reminderAlertCount() const;

    bool operator==(const PosSettingsModel&) const = default;
};

} // namespace model
