#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/pos_settings_table.h"

#include <optional>

namespace db {

// The merchant's POS settings: one row, identifier "pos_settings".
class PosSettingsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Upsert on the identifier.
    void upsert(const PosSettingsTableCompanion& settings);
    // The row, or none when settings were never saved.
    std::optional<PosSettingsRecord> fetch();
};

} // namespace db
