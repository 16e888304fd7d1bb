/*
 * Builds the payment_options table, its row type and its companion from one column list.
 * PaymentOptionsDef joins them with the keys, and PaymentOptionsTable exposes the columns to
 * queries.
 */
#pragma once

#include "database/schema/table.h"

// The merchant's payment methods, cached for offline checkout; one row per payment code.
// is_enabled_offline is the back end's number, not a boolean.
#define POS_DB_PAYMENT_OPTIONS_COLUMNS(COL)                                                        \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(paymentCode, "payment_code", Text, Required, none())                                       \
    COL(paymentName, "payment_name", Text, Required, none())                                       \
    COL(paymentLogo, "payment_logo", Text, Nullable, none())                                       \
    COL(isEnabledOffline, "is_enabled_offline", Integer, NotNull, integer(0))                      \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class PaymentOptionsTable;

struct PaymentOption {
    // paymentLogo may be null, so a method without a logo is a normal row. isEnabledOffline is an
    // integer that becomes 0 when a writer leaves it out; compare it as a number.
    POS_DB_PAYMENT_OPTIONS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(PaymentOption, POS_DB_PAYMENT_OPTIONS_COLUMNS)
};

struct PaymentOptionsCompanion {
    POS_DB_PAYMENT_OPTIONS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(PaymentOptionsCompanion, PaymentOption, POS_DB_PAYMENT_OPTIONS_COLUMNS,
                             false)
    POS_DB_COMPANION_INSERT(PaymentOptionsCompanion, POS_DB_PAYMENT_OPTIONS_COLUMNS)
};

struct PaymentOptionsDef {
    POS_DB_TABLE_DEF(PaymentOptionsTable, PaymentOption, PaymentOptionsCompanion, "payment_options",
                     POS_DB_PAYMENT_OPTIONS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // The payment code alone identifies a method, since the table has no merchant column. Two
    // entries with code "cod" can't coexist, even if their names differ, while two codes may share
    // one name.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_paymentCode}}; }
};

// Gets its constructors from Table and takes its row, companion and keys from PaymentOptionsDef.
class PaymentOptionsTable : public Table<PaymentOptionsDef> {
public:
    using Table::Table;
    POS_DB_PAYMENT_OPTIONS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
