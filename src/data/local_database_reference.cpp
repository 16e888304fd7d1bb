// Reference data (customers, dining tables, payment methods, POS settings), printers, and the two
// wipes.
#include "data/local_database.h"

#include "database/daos/cart_dao.h"
#include "database/daos/categories_dao.h"
#include "database/daos/customers_dao.h"
#include "database/daos/item_details_dao.h"
#include "database/daos/items_dao.h"
#include "database/daos/orders_dao.h"
#include "database/daos/payment_options_dao.h"
#include "database/daos/pos_settings_dao.h"
#include "database/daos/printers_dao.h"
#include "database/daos/reviews_dao.h"
#include "database/daos/settings_dao.h"
#include "database/daos/tables_dao.h"
#include "platform/credential_store.h"

#include <QDebug>

namespace {

// Translates between the model types the callers use and the rows the DAOs store, and builds the
// LocalDatabase methods on those conversions. A save turns models into companions and hands them
// to a DAO; a read maps the rows back, and a field must be handled in both directions or it is
// lost on the way. Some conversions flatten absent values to empty ones, so what is read back is
// not always identical to what was saved. The two wipes at the end share deleteReferenceData and
// run it inside a transaction.
db::AppDatabase& referenceDb() {
    return LocalDatabase::database();
}

constexpr qsizetype kCustomerChunk = 100;

// The counterpart of customerFromRow: a field added to one must be added to the other, or it is
// dropped without an error. The author URL is the one field that changes form, from the model's
// JSON value to plain text.
db::CustomersCompanion customerToCompanion(const model::CustomerDetailsModel& customer) {
    db::CustomersCompanion c = db::CustomersCompanion::insert({
        .clientId = customer.clientId,
        .merchantId = customer.merchantId,
        .firstName = customer.firstName,
        .lastName = customer.lastName,
        .emailAddress = customer.emailAddress,
        .contactPhone = customer.contactPhone,
    });
    c.street = customer.street;
    c.city = customer.city;
    c.state = customer.state;
    c.zipcode = customer.zipcode;
    c.countryCode = customer.countryCode;
    c.authorUrl = customer.authorUrlText();
    c.availablePoints = customer.availablePoints;
    c.availablePointsLabel = customer.availablePointsLabel;
    return c;
}

model::CustomerDetailsModel customerFromRow(const db::Customer& row) {
    model::CustomerDetailsModel c;
    c.clientId = row.clientId;
    c.merchantId = row.merchantId;
    c.firstName = row.firstName;
    c.lastName = row.lastName;
    c.emailAddress = row.emailAddress;
    c.contactPhone = row.contactPhone;
    c.street = row.street;
    c.city = row.city;
    c.state = row.state;
    c.zipcode = row.zipcode;
    c.countryCode = row.countryCode;
    // An empty column becomes JSON null and anything else a JSON string, so a customer without a
    // URL does not come back with an empty one.
    c.authorUrl = row.authorUrl.isEmpty() ? model::Json() : model::jsonText(row.authorUrl);
    c.availablePoints = row.availablePoints;
    c.availablePointsLabel = row.availablePointsLabel;
    return c;
}

QList<model::CustomerDetailsModel> customersFromRows(const std::vector<db::Customer>& rows) {
    QList<model::CustomerDetailsModel> out;
    out.reserve(qsizetype(rows.size()));
    for (const db::Customer& row : rows)
        out.push_back(customerFromRow(row));
    return out;
}

// The active flag comes from the caller, not from the model. Active and inactive tables go through
// the same upsert, so saving a table through the other path writes the other flag.
db::TablesCompanion tableToCompanion(const model::TableDetailsModel& table, bool active) {
    db::TablesCompanion c = db::TablesCompanion::insert({
        .tableId = table.id,
        .merchantId = table.mId,
        .posUserId = table.mUserId,
        .name = table.name,
    });
    c.isActive = active;
    return c;
}

// Tables are added or updated but not removed: one missing from the list stays stored until a
// delete method takes it out.
void saveTables(const QList<model::TableDetailsModel>& tables, bool active) {
    db::TablesDao& dao = referenceDb().tablesDao();
    // One commit for the list rather than one per table.
    referenceDb().transaction([&] {
        for (const model::TableDetailsModel& table : tables)
            dao.upsertTable(tableToCompanion(table, active));
    });
}

// Absent values are stored as empty text or 0. An option with no logo is saved with "" and comes
// back from paymentOptionFromRow with a logo that is set but empty, so readers must test for
// empty, not only for absent.
db::PaymentOptionsCompanion paymentOptionToCompanion(const model::PaymentOptionModel& option) {
    db::PaymentOptionsCompanion c = db::PaymentOptionsCompanion::insert({
        .paymentCode = option.paymentCode.value_or(QString()),
        .paymentName = option.paymentName.value_or(QString()),
    });
    c.paymentLogo = option.paymentLogo.value_or(QString());
    c.isEnabledOffline = option.isEnabledOffline.value_or(0);
    return c;
}

model::PaymentOptionModel paymentOptionFromRow(const db::PaymentOption& row) {
    model::PaymentOptionModel option;
    option.paymentCode = row.paymentCode;
    option.paymentName = row.paymentName;
    option.paymentLogo = row.paymentLogo;
    option.isEnabledOffline = row.isEnabledOffline;
    return option;
}

model::PrinterDataModel printerFromRow(const db::PrinterData& row) {
    model::PrinterDataModel printer;
    printer.deviceName = row.deviceName;
    printer.displayName = row.displayName;
    printer.address = row.address;
    printer.vendorId = row.vendorId;
    printer.productId = row.productId;
    printer.typePrinter = row.typePrinter;
    printer.state = row.state;
    return printer;
}

} // namespace

// ---- Customers

void LocalDatabase::saveCustomersBatch(const QList<model::CustomerDetailsModel>& customers) {
    if (customers.isEmpty())
        return;
    db::CustomersDao& dao = referenceDb().customersDao();
    // Chunks of 100, each its own transaction: a long list never holds the database for long.
    for (qsizetype from = 0; from < customers.size(); from += kCustomerChunk) {
        std::vector<db::CustomersCompanion> chunk;
        // The last chunk may be short: 250 customers give the ranges 0 to 100, 100 to 200 and 200
        // to 250, end excluded. If a later upsert throws, the chunks before it stay saved.
        const qsizetype to = std::min(customers.size(), from + kCustomerChunk);
        chunk.reserve(size_t(to - from));
        for (qsizetype i = from; i < to; ++i)
            chunk.push_back(customerToCompanion(customers.at(i)));
        dao.upsertCustomers(chunk);
    }
}

void LocalDatabase::saveCustomer(const model::CustomerDetailsModel& customer) {
    referenceDb().customersDao().upsertCustomer(customerToCompanion(customer));
}

QList<model::CustomerDetailsModel> LocalDatabase::getAllCustomersFromLocalDB() {
    return customersFromRows(referenceDb().customersDao().getAllCustomers());
}

QList<model::CustomerDetailsModel> LocalDatabase::getAllCustomersWithFilter(const QString& query) {
    qDebug().noquote() << "All customers with filters called again...." + query;
    return customersFromRows(referenceDb().customersDao().searchCustomers(query));
}

void LocalDatabase::deleteAllCustomers() {
    referenceDb().customersDao().deleteAllCustomers();
}

// ---- Dining tables

void LocalDatabase::saveAllActiveTables(const QList<model::TableDetailsModel>& tables) {
    saveTables(tables, true);
}

void LocalDatabase::saveActiveTable(const model::TableDetailsModel& table) {
    referenceDb().tablesDao().upsertTable(tableToCompanion(table, true));
}

void LocalDatabase::saveAllInactiveTables(const QList<model::TableDetailsModel>& tables) {
    saveTables(tables, false);
}

void LocalDatabase::saveInactiveTable(const model::TableDetailsModel& table) {
    referenceDb().tablesDao().upsertTable(tableToCompanion(table, false));
}

void LocalDatabase::deleteAllActiveTables() {
    referenceDb().tablesDao().deleteAllActiveTables();
}

void LocalDatabase::deleteAllInactiveTables() {
    referenceDb().tablesDao().deleteAllInactiveTables();
}

void LocalDatabase::deleteAllTables() {
    referenceDb().tablesDao().deleteAllTables();
}

void LocalDatabase::deleteSpecificInactiveTable(const QString& tableId) {
    referenceDb().tablesDao().deleteTableByTableId(tableId);
}

// ---- Payment methods

void LocalDatabase::savePaymentOptions(const QList<model::PaymentOptionModel>& options) {
    // Handed over as a complete replacement, unlike customers and tables, which are upserted. The
    // caller must pass the full list of payment methods, not just the changed ones; an empty list
    // is passed on too and is not treated as nothing to do.
    std::vector<db::PaymentOptionsCompanion> rows;
    rows.reserve(size_t(options.size()));
    for (const model::PaymentOptionModel& option : options)
        rows.push_back(paymentOptionToCompanion(option));
    referenceDb().paymentOptionsDao().replaceAllPaymentOptions(rows);
}

QList<model::PaymentOptionModel> LocalDatabase::getPaymentOptions() {
    QList<model::PaymentOptionModel> out;
    for (const db::PaymentOption& row : referenceDb().paymentOptionsDao().getAllPaymentOptions())
        out.push_back(paymentOptionFromRow(row));
    return out;
}

void LocalDatabase::deletePaymentOptions() {
    referenceDb().paymentOptionsDao().deleteAllPaymentOptions();
}

// ---- POS settings

void LocalDatabase::savePosSettings(const model::PosSettingsModel& s) {
    db::PosSettingsTableCompanion c = db::PosSettingsTableCompanion::insert({});
    // The identifier is the same on each save, so the upsert has one settings row to hit and
    // getPosSettings can fetch without a key.
    c.identifier = QStringLiteral("pos_settings");
    c.isMerchantOfferActive = s.isMerchantOfferActive;
    // Some model fields and columns carry different names: offerPrice goes to
    // merchantOfferThreshold, countrySet to countryCode, getMerchantPackagingSettings to
    // packagingSettingsSource. getPosSettings must undo exactly the same pairs; mixing up two
    // fields of one type would compile and swap their values silently.
    c.merchantOfferValidFrom = s.validFrom;
    c.merchantOfferValidTo = s.validTo;
    c.merchantOfferPercentage = s.offerPercentage;
    c.merchantOfferThreshold = s.offerPrice;
    c.isFastOrder = s.isFastOrder;
    c.googleApiKey = s.googleApiKey;
    c.tax = s.tax;
    c.taxEnabled = s.taxEnabled;
    c.applyTax = s.applyTax;
    c.packagingSettingsSource = s.getMerchantPackagingSettings;
    c.merchantPackagingEnabled = s.merchantPackagingEnabled;
    c.merchantPackagingIncrementDescription = s.merchantPackagingIncrementDescription;
    c.merchantPackagingCharges = s.merchantPackagingCharges;
    c.merchantPackagingIncrement = s.merchantPackagingIncrement;
    c.merchantDeliveryCharges = s.merchantDeliveryCharges;
    c.googleDefaultCountry = s.googleDefaultCountry;
    c.countryCode = s.countrySet;
    c.currencyCode = s.currencyCode;
    // An absent or invalid time is replaced by the moment of the save, so the column gets a valid
    // one. The validity check runs only once the optional is known to hold a value.
    c.updatedAt = s.updatedAt && s.updatedAt->dateTime.isValid() ? s.updatedAt->dateTime
                                                                 : QDateTime::currentDateTime();
    c.pointsEnabled = s.pointsEnabled;
    c.pointsBaseAmount = s.pointsBaseAmount;
    c.pointsMinSpend = s.pointsMinSpend;
    c.pointsRate = s.pointsRate;
    c.posUnattendedMinutes = s.posUnattendedMinutes;
    c.posNumberOfAlert = s.posNumberOfAlert;
    referenceDb().posSettingsDao().upsert(c);
}

std::optional<model::PosSettingsModel> LocalDatabase::getPosSettings() {
    const auto row = referenceDb().posSettingsDao().fetch();
    // No stored row gives nullopt rather than a model of defaults, so the caller can tell missing
    // settings from settings that are switched off.
    if (!row)
        return std::nullopt;
    model::PosSettingsModel s;
    s.isMerchantOfferActive = row->isMerchantOfferActive;
    s.validFrom = row->merchantOfferValidFrom;
    s.validTo = row->merchantOfferValidTo;
    s.offerPercentage = row->merchantOfferPercentage;
    s.offerPrice = row->merchantOfferThreshold;
    s.isFastOrder = row->isFastOrder;
    s.googleApiKey = row->googleApiKey;
    s.tax = row->tax;
    s.taxEnabled = row->taxEnabled;
    s.applyTax = row->applyTax;
    s.getMerchantPackagingSettings = row->packagingSettingsSource;
    s.merchantPackagingEnabled = row->merchantPackagingEnabled;
    s.merchantPackagingIncrementDescription = row->merchantPackagingIncrementDescription;
    s.merchantPackagingCharges = row->merchantPackagingCharges;
    s.merchantPackagingIncrement = row->merchantPackagingIncrement;
    s.merchantDeliveryCharges = row->merchantDeliveryCharges;
    s.googleDefaultCountry = row->googleDefaultCountry;
    s.countrySet = row->countryCode;
    s.currencyCode = row->currencyCode;
    // Settings saved without a valid time come back with the time of that save, not with an absent
    // one.
    s.updatedAt = model::IsoDateTime::fromDateTime(row->updatedAt);
    s.pointsEnabled = row->pointsEnabled;
    s.pointsBaseAmount = row->pointsBaseAmount;
    s.pointsMinSpend = row->pointsMinSpend;
    s.pointsRate = row->pointsRate;
    s.posUnattendedMinutes = row->posUnattendedMinutes;
    s.posNumberOfAlert = row->posNumberOfAlert;
    return s;
}

// ---- Printers

QList<model::PrinterDataModel>
LocalDatabase::getPrintersListForASpecificUser(const QString& posUserId) {
    QList<model::PrinterDataModel> out;
    for (const db::PrinterData& row : referenceDb().printersDao().getPrintersByUserId(posUserId))
        out.push_back(printerFromRow(row));
    return out;
}

void LocalDatabase::savePrinterForASpecificUser(const QString& posUserId,
                                                const model::PrinterDataModel& printer) {
    qDebug().noquote() << "userId: " + posUserId;
    qDebug().noquote() << "deviceName: " + printer.deviceName;
    qDebug().noquote() << "vendorId: " + printer.vendorId.value_or(QStringLiteral("null"));
    qDebug().noquote() << "printer.address: " + printer.address.value_or(QStringLiteral("null")) +
                              " && printer.type: " +
                              model::myPrinterTypeFullText(printer.typePrinter);
    db::PrintersDao& dao = referenceDb().printersDao();
    // A rename the user gave this printer survives a new discovery that carries no name.
    std::optional<QString> displayName = printer.displayName;
    // An absent and an empty name both count as no name. With Kitchen stored for this user and
    // device, a discovery carrying "" keeps Kitchen, while one carrying Bar replaces it. With no
    // stored name either, the value passes on as it came.
    if (!displayName || displayName->isEmpty()) {
        const auto stored = dao.getPrinterByUserAndDevice(posUserId, printer.deviceName);
        if (stored && stored->displayName && !stored->displayName->isEmpty())
            displayName = stored->displayName;
    }
    db::PrintersCompanion c = db::PrintersCompanion::insert({
        .userId = posUserId,
        .deviceName = printer.deviceName,
        .typePrinter = printer.typePrinter,
    });
    c.displayName = displayName;
    // Unlike the name, these fields have no fallback to the stored row: an absent address, vendor
    // id or product id is written as empty text and an absent state as false, even if an earlier
    // save had a value.
    c.address = printer.address.value_or(QString());
    c.vendorId = printer.vendorId.value_or(QString());
    c.productId = printer.productId.value_or(QString());
    c.state = printer.state.value_or(false);
    dao.upsertPrinter(c);
}

bool LocalDatabase::checkIfADeviceIsSaved(const QString& posUserId,
                                          const model::PrinterDataModel& printer) {
    // The lookup gets the printer as a whole, whereas renaming and deleting go by user and device
    // name, so a match here does not by itself mean that the device names are equal.
    return referenceDb()
        .printersDao()
        .getPrinterByUserAndPrinterAddressTypeAndVendor(posUserId, printer)
        .has_value();
}

void LocalDatabase::updatePrinterDisplayName(const QString& posUserId, const QString& deviceName,
                                             const std::optional<QString>& displayName) {
    // The name goes through as given, without the fallback in savePrinterForASpecificUser, so an
    // empty or absent one is not exchanged for the stored name here.
    referenceDb().printersDao().updatePrinterDisplayName(posUserId, deviceName, displayName);
}

void LocalDatabase::deleteASpecificPrinterForASpecificUser(const QString& posUserId,
                                                           const QString& deviceName) {
    referenceDb().printersDao().deletePrinterByUserAndDevice(posUserId, deviceName);
}

// ---- Wipes

namespace {
// The data of the back end that a full reload fetches again.
void deleteReferenceData(db::AppDatabase& d) {
    d.categoriesDao().deleteAllCategories();
    d.itemsDao().deleteAllItems();
    d.itemDetailsDao().deleteAllItemDetails();
    d.tablesDao().deleteAllTables();
    d.customersDao().deleteAllCustomers();
    d.paymentOptionsDao().deleteAllPaymentOptions();
}
} // namespace

void LocalDatabase::refreshLocalData() {
    db::AppDatabase& d = referenceDb();
    // All or nothing: a half-emptied catalogue would look complete to the next reader.
    d.transaction([&] { deleteReferenceData(d); });
}

QCoro::Task<void> LocalDatabase::signOut() {
    db::AppDatabase& d = referenceDb();
    // One transaction covers settings, reference data, orders, cart and reviews, so that a failure
    // does not leave the former user's data half removed. If it throws, the exception leaves the
    // coroutine before the credential store is asked, and the key stays there.
    d.transaction([&] {
        db::SettingsDao& settings = d.settingsDao();
        settings.deleteSetting(QString::fromLatin1(kDeviceId));
        settings.deleteSetting(QString::fromLatin1(kUserDetails));
        settings.deleteSetting(QString::fromLatin1(kMerchantId));
        deleteReferenceData(d);
        d.ordersDao().deleteAllOrders();
        deleteWholeCart();
        d.reviewsDao().deleteAllReviews();
    });
    // The user row is gone, so the POS key is never read again; its removal from the credential
    // store is best effort (a store that does not answer keeps it there, never in the clear).
    try {
        // Awaited after the transaction has ended, so the database is not held while the
        // credential store answers. A std::exception from it is logged and goes no further, and
        // the sign-out still completes.
        co_await credentials().remove(QString::fromLatin1(kPosKeyCredential));
    } catch (const std::exception& e) {
        qWarning() << "storage: the POS key could not be removed from the credential store:"
                   << e.what();
    }
}

void LocalDatabase::deleteReviewList() {
    referenceDb().reviewsDao().deleteAllReviews();
}
