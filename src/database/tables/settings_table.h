#pragma once

#include "database/schema/table.h"

// The application's key-value settings: one row per key, the value as text and a tag saying how
// the text was made ("bool", "string", "json", "int"). The typed settings store decides all three.
#define POS_DB_SETTINGS_COLUMNS(COL)                                                               \
    COL(key, "key", Text, Required, none())                                                        \
    COL(value, "value", Text, Required, none())                                                    \
    COL(type, "type", Text, NotNull, text("string"))                                               \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class SettingsTable;

struct Setting {
    POS_DB_SETTINGS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Setting, POS_DB_SETTINGS_COLUMNS)
};

struct SettingsCompanion {
    POS_DB_SETTINGS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_ROWID
    POS_DB_COMPANION_MEMBERS(SettingsCompanion, Setting, POS_DB_SETTINGS_COLUMNS, true)
    POS_DB_COMPANION_INSERT(SettingsCompanion, POS_DB_SETTINGS_COLUMNS)
};

struct SettingsDef {
    POS_DB_TABLE_DEF(SettingsTable, Setting, SettingsCompanion, "settings", POS_DB_SETTINGS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_key}; }
    static std::vector<std::vector<int>> uniqueKeys() { return {}; }
};

class SettingsTable : public Table<SettingsDef> {
public:
    using Table::Table;
    POS_DB_SETTINGS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
