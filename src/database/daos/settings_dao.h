#pragma once

#include "database/daos/dao_base.h"
#include "database/schema/sql_value.h"

#include <QString>

#include <optional>

namespace db {

// The key-value settings table, read and written by type. Each save is one upsert on the key
// that writes the value, its type tag ("bool", "string", "int", "json") and updated_at; created_at
// keeps the first save's time. Readers never look at the tag.
class SettingsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    void saveBool(const QString& key, bool value);
    // true exactly when the stored text, lower-cased, is "true"; no row gives `fallback`.
    bool getBool(const QString& key, bool fallback);

    void saveString(const QString& key, const QString& value);
    // The stored text; "" when there is no row.
    QString getString(const QString& key);

    void saveInt(const QString& key, qint64 value);
    // The stored text as a whole number; `fallback` when there is no row or it does not parse.
    qint64 getInt(const QString& key, qint64 fallback);

    void saveJson(const QString& key, const Json& object);
    // The stored JSON object; an empty object when there is no row, the text is empty, is not
    // JSON, or is JSON of another kind.
    Json getJson(const QString& key);

    // Deletes the row of the key; nothing happens when there is none.
    void deleteSetting(const QString& key);

    // The stored text, or none when there is no row.
    std::optional<QString> getValue(const QString& key);

private:
    void save(const QString& key, const QString& value, const char* type);
};

} // namespace db
