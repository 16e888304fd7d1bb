#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/printers_table.h"
#include "model/pdf_models/printer_data_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {

// Queries on the printers each POS user saved on this device.
class PrintersDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Upsert on (user_id, device_name); the row id.
    qint64 upsertPrinter(const PrintersCompanion& printer);
    std::vector<PrinterData> getPrintersByUserId(const QString& userId);
    std::optional<PrinterData> getPrinterByUserAndDevice(const QString& userId,
                                                         const QString& deviceName);
    // The first printer of the user that is the discovered `printer`: the same device name; or,
    // when the printer has an address, the same address and kind; or, for a USB printer, the same
    // vendor id and product id (both known). None when the user saved no such printer.
    std::optional<PrinterData>
    getPrinterByUserAndPrinterAddressTypeAndVendor(const QString& userId,
                                                   const model::PrinterDataModel& printer);
    // Sets display_name (none: NULL) and updated_at; returns the rows changed.
    int updatePrinterDisplayName(const QString& userId, const QString& deviceName,
                                 const std::optional<QString>& displayName);
    int deletePrinterByUserAndDevice(const QString& userId, const QString& deviceName);
};

} // namespace db
