/*
 * Saves settings under whatever identifier the companion carries, but fetch reads only the row
 * named pos_settings, so callers must save under that name.
 */
#include "database/daos/pos_settings_dao.h"

namespace db {

void PosSettingsDao::upsert(const PosSettingsTableCompanion& settings) {
    const PosSettingsTableTable& t = m_db.posSettingsTable();
    t.upsert(settings, {t.identifier()});
    written(QStringLiteral("pos_settings_table"));
}

std::optional<PosSettingsRecord> PosSettingsDao::fetch() {
    return m_db.posSettingsTable().selectOne("WHERE \"identifier\" = 'pos_settings' LIMIT 1");
}

} // namespace db
