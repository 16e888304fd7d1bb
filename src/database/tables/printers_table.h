/*
 * Stores saved printers in a table whose row, companion, definition and getters come from one
 * column list. A printer belongs to a user: the key in PrintersDef pairs the user id with the
 * device name, so users sharing the device keep separate entries and separate state.
 */
#pragma once

#include "database/converters/record_converters.h"
#include "database/schema/table.h"

// The printers each POS user has saved on this device, one row per user and device name.
#define POS_DB_PRINTERS_COLUMNS(COL)                                                               \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(userId, "user_id", Text, Required, none())                                                 \
    COL(deviceName, "device_name", Text, Required, none())                                         \
    COL(displayName, "display_name", Text, Nullable, none())                                       \
    COL(address, "address", Text, Nullable, none())                                                \
    COL(port, "port", Text, Nullable, none())                                                      \
    COL(vendorId, "vendor_id", Text, Nullable, none())                                             \
    COL(productId, "product_id", Text, Nullable, none())                                           \
    COL(isBle, "is_ble", Boolean, NotNull, boolean(false))                                         \
    COL(typePrinter, "type_printer", PrinterType, Required, none())                                \
    COL(state, "state", Boolean, NotNull, boolean(false))                                          \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class PrintersTable;

struct PrinterData {
    // The connection details (address, port, vendorId, productId) are nullable texts, so code that
    // connects has to check the ones it needs. typePrinter is Required and has no default, so an
    // insert must state it.
    POS_DB_PRINTERS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(PrinterData, POS_DB_PRINTERS_COLUMNS)
};

struct PrintersCompanion {
    POS_DB_PRINTERS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(PrintersCompanion, PrinterData, POS_DB_PRINTERS_COLUMNS, false)
    POS_DB_COMPANION_INSERT(PrintersCompanion, POS_DB_PRINTERS_COLUMNS)
};

struct PrintersDef {
    POS_DB_TABLE_DEF(PrintersTable, PrinterData, PrintersCompanion, "printers",
                     POS_DB_PRINTERS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // Users "1" and "2" can each save "Kitchen", but user "1" can't have two rows of that name,
    // even with different addresses. displayName is outside the key, so changing it leaves the
    // row's identity alone.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_userId, idx_deviceName}}; }
};

// Inherits its constructors from Table; the getters expanded below follow the column list.
class PrintersTable : public Table<PrintersDef> {
public:
    using Table::Table;
    POS_DB_PRINTERS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
