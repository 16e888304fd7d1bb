/*
 * Holds the settings record in a table keyed by a text instead of a generated number. One column
 * list yields the row, the companion, the definition and the getters, as for the other tables.
 * Writers start from PosSettingsTableCompanion::insert, which fills in the fixed key, so repeated
 * writes address the same row instead of adding new ones. No column is Required: each is either
 * nullable or has a default, so a partial set of settings can still be stored.
 */
#pragma once

#include "database/schema/table.h"

// The merchant's POS settings as last downloaded: at most one row, identified by "pos_settings".
#define POS_DB_POS_SETTINGS_COLUMNS(COL)                                                           \
    COL(identifier, "identifier", Text, NotNull, text("pos_settings"))                             \
    COL(isMerchantOfferActive, "is_merchant_offer_active", Boolean, NotNull, boolean(false))       \
    COL(merchantOfferValidFrom, "merchant_offer_valid_from", DateTime, Nullable, none())           \
    COL(merchantOfferValidTo, "merchant_offer_valid_to", DateTime, Nullable, none())               \
    COL(merchantOfferPercentage, "merchant_offer_percentage", Real, NotNull, real(0.0))            \
    COL(merchantOfferThreshold, "merchant_offer_threshold", Real, NotNull, real(0.0))              \
    COL(isFastOrder, "is_fast_order", Boolean, NotNull, boolean(false))                            \
    COL(googleApiKey, "google_api_key", Text, NotNull, text(""))                                   \
    COL(tax, "tax", Real, NotNull, real(0.0))                                                      \
    COL(taxEnabled, "tax_enabled", Boolean, NotNull, boolean(false))                               \
    COL(applyTax, "apply_tax", Boolean, NotNull, boolean(false))                                   \
    COL(packagingSettingsSource, "packaging_settings_source", Text, NotNull, text(""))             \
    COL(merchantPackagingEnabled, "merchant_packaging_enabled", Boolean, NotNull, boolean(false))  \
    COL(merchantPackagingIncrementDescription, "merchant_packaging_increment_description", Text,   \
        NotNull, text(""))                                                                         \
    COL(merchantPackagingCharges, "merchant_packaging_charges", Real, NotNull, real(0.0))          \
    COL(merchantPackagingIncrement, "merchant_packaging_increment", Boolean, NotNull,              \
        boolean(false))                                                                            \
    COL(merchantDeliveryCharges, "merchant_delivery_charges", Real, NotNull, real(0.0))            \
    COL(googleDefaultCountry, "google_default_country", Boolean, NotNull, boolean(false))          \
    COL(countryCode, "country_code", Text, NotNull, text(""))                                      \
    COL(currencyCode, "currency_code", Text, NotNull, text(""))                                    \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())                                         \
    COL(pointsEnabled, "points_enabled", Boolean, NotNull, boolean(false))                         \
    COL(pointsBaseAmount, "points_base_amount", Real, NotNull, real(1.0))                          \
    COL(pointsMinSpend, "points_min_spend", Real, NotNull, real(0.0))                              \
    COL(pointsRate, "points_rate", Real, NotNull, real(0.0))                                       \
    COL(posUnattendedMinutes, "pos_unattended_minutes", Integer, NotNull, integer(2))              \
    COL(posNumberOfAlert, "pos_number_of_alert", Integer, NotNull, integer(3))

namespace db {

class PosSettingsTableTable;

struct PosSettingsRecord {
    // The two offer dates are the nullable columns, so a missing date has to be told apart from a
    // set one. The other settings have defaults, and some of these aren't zero or empty:
    // pointsBaseAmount starts at 1.0, posUnattendedMinutes at 2 and posNumberOfAlert at 3.
    POS_DB_POS_SETTINGS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(PosSettingsRecord, POS_DB_POS_SETTINGS_COLUMNS)
};

// Written with its own insert functions because there is no Required column to demand as an
// argument. It also takes POS_DB_COMPANION_ROWID and passes true to the members macro, as the
// key-value settings companion does; the companions of tables with a generated id pass false.
struct PosSettingsTableCompanion {
    POS_DB_POS_SETTINGS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_ROWID
    POS_DB_COMPANION_MEMBERS(PosSettingsTableCompanion, PosSettingsRecord,
                             POS_DB_POS_SETTINGS_COLUMNS, true)

    // Every column optional; `identifier` is "pos_settings" unless given, so a companion built
    // here always addresses the one row.
    static PosSettingsTableCompanion insert(PosSettingsTableCompanion values) {
        // Fills the key only when it is absent, so an identifier the caller has set is kept and
        // would address a different row. The text has to match the column's default in the list
        // above; if the two differed, a row relying on the default and one built here would have
        // different keys.
        if (values.identifier.isAbsent())
            values.identifier = QStringLiteral("pos_settings");
        return values;
    }
    // Goes through the other overload so that a companion without any settings still carries the
    // key.
    static PosSettingsTableCompanion insert() { return insert(PosSettingsTableCompanion()); }
};

// The SQL name is "pos_settings_table", while "pos_settings" is the value of the key inside it; a
// handwritten query has to keep the two apart.
struct PosSettingsTableDef {
    POS_DB_TABLE_DEF(PosSettingsTableTable, PosSettingsRecord, PosSettingsTableCompanion,
                     "pos_settings_table", POS_DB_POS_SETTINGS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_identifier}; }
    // Empty because the primary key already makes the identifier unique.
    static std::vector<std::vector<int>> uniqueKeys() { return {}; }
};

class PosSettingsTableTable : public Table<PosSettingsTableDef> {
public:
    using Table::Table;
    POS_DB_POS_SETTINGS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
