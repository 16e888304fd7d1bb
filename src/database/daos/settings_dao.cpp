/*
 * Stores every setting as text under its key and converts it back on reading. The typed saves all
 * go through save and the typed reads through getValue, with a default when the key has no row.
 * The getter alone decides how the text is understood: a 1 stored by saveInt reads as false
 * through getBool, even when the fallback is true.
 */
#include "database/daos/settings_dao.h"

#include "database/converters/json_converters.h"
#include "database/tables/settings_table.h"

#include <QDateTime>

namespace db {

namespace {
const QString kSettingsTable = QStringLiteral("settings");
// The bare condition serves deleteWhere; kByKey carries the WHERE that selectOne needs.
constexpr std::string_view kKeyIs = "\"key\" = ?";
constexpr std::string_view kByKey = "WHERE \"key\" = ?";
} // namespace

void SettingsDao::save(const QString& key, const QString& value, const char* type) {
    const SettingsTable& t = m_db.settings();
    SettingsCompanion c = SettingsCompanion::insert({.key = key, .value = value});
    c.type = QString::fromLatin1(type);
    c.updatedAt = QDateTime::currentDateTime();
    t.upsert(c, {t.key()});
    written(kSettingsTable);
}

std::optional<QString> SettingsDao::getValue(const QString& key) {
    const auto row = m_db.settings().selectOne(kByKey, key);
    if (!row)
        return std::nullopt;
    return row->value;
}

void SettingsDao::saveBool(const QString& key, bool value) {
    save(key, value ? QStringLiteral("true") : QStringLiteral("false"), "bool");
}

bool SettingsDao::getBool(const QString& key, bool fallback) {
    const auto value = getValue(key);
    if (!value)
        return fallback;
    // The fallback covers only a missing row; stored text such as "yes" gives false.
    return value->toLower() == QLatin1String("true");
}

void SettingsDao::saveString(const QString& key, const QString& value) {
    save(key, value, "string");
}

QString SettingsDao::getString(const QString& key) {
    // A missing row and a stored empty text look the same here; getValue tells them apart.
    return getValue(key).value_or(QString());
}

void SettingsDao::saveInt(const QString& key, qint64 value) {
    save(key, QString::number(value), "int");
}

qint64 SettingsDao::getInt(const QString& key, qint64 fallback) {
    const auto value = getValue(key);
    if (!value)
        return fallback;
    bool ok = false;
    const qint64 parsed = value->toLongLong(&ok);
    // A failed conversion yields 0, so ok is what separates a stored "0" from text like "12a" or a
    // number beyond 64 bits, which both give the fallback.
    return ok ? parsed : fallback;
}

void SettingsDao::saveJson(const QString& key, const Json& object) {
    save(key, QString::fromStdString(JsonMapConverter::toSql(object)), "json");
}

Json SettingsDao::getJson(const QString& key) {
    const auto value = getValue(key);
    if (!value || value->isEmpty())
        return Json::object();
    const Json parsed = detail::parseJsonLenient(value->toStdString());
    return parsed.is_object() ? parsed : Json::object();
}

void SettingsDao::deleteSetting(const QString& key) {
    m_db.settings().deleteWhere(kKeyIs, key);
    written(kSettingsTable);
}

} // namespace db
