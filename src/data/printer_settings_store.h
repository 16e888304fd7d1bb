#pragma once

#include "model/pdf_models/printer_soft_settings.h"

#include <QString>

// Each POS user's settings for each printer, kept in the preference file under
// "printer_soft_settings_v1" as one JSON object keyed "<posUserId>::<deviceName>". Nothing is
// cached: every read and save goes to the stored text, so two users on one till never see each
// other's choices.
class PrinterSettingsStore {
public:
    static constexpr const char* kPreferenceKey = "printer_soft_settings_v1";

    static PrinterSettingsStore& instance();

    model::PrinterSoftSettings get(const QString& posUserId, const QString& deviceName) const;
    // Read-modify-write of the whole object; throws when the preference file cannot be written.
    void save(const QString& posUserId, const QString& deviceName,
              const model::PrinterSoftSettings& settings);

private:
    static QString keyFor(const QString& posUserId, const QString& deviceName);
    model::Json loadAll() const;
    void saveAll(const model::Json& all);
};
