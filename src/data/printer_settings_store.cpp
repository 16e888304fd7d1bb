/*
 * Looks up and stores one printer's settings for one user inside a single JSON text preference.
 * Both get and save first parse the whole text through loadAll; save then replaces one entry and
 * writes the whole object back, so the other entries survive.
 */
#include "data/printer_settings_store.h"

#include "platform/preference_store.h"
#include "utils/bounded_json.h"

PrinterSettingsStore& PrinterSettingsStore::instance()
{
    static PrinterSettingsStore store;
    return store;
}

QString PrinterSettingsStore::keyFor(const QString& posUserId, const QString& deviceName)
{
    // User "7" and device "Bar" give "7::Bar"; get and save share this key, or a saved entry would
    // not be found.
    return posUserId + QStringLiteral("::") + deviceName;
}

model::Json PrinterSettingsStore::loadAll() const
{
    const auto text =
        platform::PreferenceStore::instance().getString(QString::fromLatin1(kPreferenceKey));
    if (!text || text->isEmpty())
        return model::Json::object();
    // Text that does not parse, or holds something other than an object, counts as no settings.
    std::optional<model::Json> parsed = boundedjson::parse(*text);
    return parsed && parsed->is_object() ? std::move(*parsed) : model::Json::object();
}

void PrinterSettingsStore::saveAll(const model::Json& all)
{
    platform::PreferenceStore::instance().setString(QString::fromLatin1(kPreferenceKey),
                                                    QString::fromStdString(all.dump()));
}

model::PrinterSoftSettings PrinterSettingsStore::get(const QString& posUserId,
                                                     const QString& deviceName) const
{
    const model::Json all = loadAll();
    const auto it = all.find(keyFor(posUserId, deviceName).toStdString());
    // A missing or non-object entry gives default-constructed settings, not an error.
    if (it == all.end() || !it->is_object())
        return {};
    return model::PrinterSoftSettings::fromJson(*it);
}

void PrinterSettingsStore::save(const QString& posUserId, const QString& deviceName,
                                const model::PrinterSoftSettings& settings)
{
    model::Json all = loadAll();
    all[keyFor(posUserId, deviceName).toStdString()] = settings.toJson();
    saveAll(all);
}
