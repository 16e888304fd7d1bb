/*
 * Saves, finds, renames and deletes printers, always within one user's rows. The user id and
 * device name together are the key for the upsert, the rename and the delete, while the widest
 * lookup also recognises a printer by its address or USB ids. Each write calls written after its
 * statement, even when no row matched.
 */
#include "database/daos/printers_dao.h"

#include <QDateTime>

namespace db {

namespace {
const QString kPrintersTable = QStringLiteral("printers");
// A bare condition, because update and deleteWhere take it without the WHERE that select and
// selectOne expect in their text. The user id binds first, then the device name.
constexpr std::string_view kUserAndDevice = "\"user_id\" = ? AND \"device_name\" = ?";
} // namespace

qint64 PrintersDao::upsertPrinter(const PrintersCompanion& printer) {
    const PrintersTable& t = m_db.printers();
    const qint64 id = t.upsert(printer, {t.userId(), t.deviceName()});
    written(kPrintersTable);
    return id;
}

std::vector<PrinterData> PrintersDao::getPrintersByUserId(const QString& userId) {
    return m_db.printers().select("WHERE \"user_id\" = ? ORDER BY \"id\"", userId);
}

std::optional<PrinterData> PrintersDao::getPrinterByUserAndDevice(const QString& userId,
                                                                  const QString& deviceName) {
    return m_db.printers().selectOne("WHERE \"user_id\" = ? AND \"device_name\" = ? LIMIT 1",
                                     userId, deviceName);
}

// The lowest row id wins, not the closest kind of match: if row 3 shares the address and type and
// row 7 the device name, row 3 is returned.
std::optional<PrinterData> PrintersDao::getPrinterByUserAndPrinterAddressTypeAndVendor(
    const QString& userId, const model::PrinterDataModel& printer) {
    // An empty address or id identifies nothing: without these guards every USB printer without
    // an address, or every printer of one vendor, would count as the one already saved.
    static const std::string tail =
        "WHERE \"user_id\" = ?1 AND ("
        "\"device_name\" = ?2"
        " OR (?3 <> '' AND \"address\" = ?3 AND \"type_printer\" = ?4)"
        " OR (?4 = 'usb' AND \"type_printer\" = 'usb' AND ?5 <> '' AND ?6 <> ''"
        " AND \"vendor_id\" = ?5 AND \"product_id\" = ?6)"
        ") ORDER BY \"id\" LIMIT 1";
    // The arguments fill ?1 to ?6 in this order. A missing address or id goes in as a null
    // QString; whether bound as NULL or as '', it fails its <> '' test, so that branch cannot
    // match.
    return m_db.printers().selectOne(
        tail, userId, printer.deviceName, printer.address.value_or(QString()),
        model::myPrinterTypeName(printer.typePrinter), printer.vendorId.value_or(QString()),
        printer.productId.value_or(QString()));
}

int PrintersDao::updatePrinterDisplayName(const QString& userId, const QString& deviceName,
                                          const std::optional<QString>& displayName) {
    PrintersCompanion c;
    // Assigned even when it holds no name, since that is how a stored name is cleared.
    c.displayName = displayName;
    c.updatedAt = QDateTime::currentDateTime();
    const int n = m_db.printers().update(c, kUserAndDevice, userId, deviceName);
    written(kPrintersTable);
    return n;
}

int PrintersDao::deletePrinterByUserAndDevice(const QString& userId, const QString& deviceName) {
    const int n = m_db.printers().deleteWhere(kUserAndDevice, userId, deviceName);
    written(kPrintersTable);
    return n;
}

} // namespace db
