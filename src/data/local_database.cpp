// The database object, the typed settings store and the credentials.
#include "data/local_database.h"
#include "data/local_database_internal.h"

#include "database/daos/settings_dao.h"
#include "platform/credential_store.h"

#include <QDebug>

namespace {

std::unique_ptr<db::AppDatabase>& databaseSlot() {
    static std::unique_ptr<db::AppDatabase> database;
    return database;
}

platform::CredentialStore*& credentialSlot() {
    static platform::CredentialStore* store = nullptr;
    return store;
}

db::SettingsDao& settingsDao() {
    return LocalDatabase::database().settingsDao();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// A record stored as JSON: an empty map (no row, empty or unreadable text, "{}") gives the empty
// record, and so does a map the record cannot read, so a damaged row never blocks the caller.
template <class Record> Record readRecord(const char* name) {
    const model::Json json = settingsDao().getJson(key(name));
    if (json.empty())
        return Record{};
    try {
        return Record::fromJson(json);
    } catch (const model::TypeError& e) {
        qWarning() << "storage: the stored" << name << "does not read:" << e.what();
        return Record{};
    }
}

} // namespace

// ---- The database object

db::AppDatabase& LocalDatabase::database() {
    auto& slot = databaseSlot();
    if (!slot)
        slot = std::make_unique<db::AppDatabase>();
    return *slot;
}

void LocalDatabase::setDatabase(std::unique_ptr<db::AppDatabase> database) {
    storage_internal::forgetStoredCart();
    databaseSlot() = std::move(database);
    credentials().clearCache();
}

void LocalDatabase::setCredentialStore(platform::CredentialStore* store) {
    credentialSlot() = store;
}

platform::CredentialStore& LocalDatabase::credentials() {
    platform::CredentialStore* store = credentialSlot();
    return store ? *store : platform::CredentialStore::instance();
}

// ---- Texts

QString LocalDatabase::getBaseUrl() {
    return settingsDao().getString(key(kBaseUrl));
}

void LocalDatabase::saveBaseUrl(const QString& value) {
    settingsDao().saveString(key(kBaseUrl), value);
}

void LocalDatabase::saveDeviceId(const QString& value) {
    settingsDao().saveString(key(kDeviceId), value);
}

void LocalDatabase::deleteDeviceId() {
    settingsDao().deleteSetting(key(kDeviceId));
}

void LocalDatabase::deleteMerchantId() {
    settingsDao().deleteSetting(key(kMerchantId));
}

// ---- Credentials

QCoro::Task<QString> LocalDatabase::getMerchantKey() {
    platform::CredentialStore& store = credentials();
    if (const auto stored = co_await store.read(key(kMerchantKey)))
        co_return *stored;
    // A file written before the key moved to the credential store may still hold it in the
    // clear: move it over, then drop the row.
    const auto legacy = settingsDao().getValue(key(kMerchantKey));
    if (!legacy || legacy->isEmpty())
        co_return QString();
    co_await store.write(key(kMerchantKey), *legacy);
    settingsDao().deleteSetting(key(kMerchantKey));
    co_return *legacy;
}

QCoro::Task<void> LocalDatabase::saveMerchantKey(QString value) {
    co_await credentials().write(key(kMerchantKey), value);
    // Never leave an older copy in the clear beside it.
    if (settingsDao().getValue(key(kMerchantKey)))
        settingsDao().deleteSetting(key(kMerchantKey));
}

QCoro::Task<model::UserDetailsModel> LocalDatabase::getUserDetails() {
    model::UserDetailsModel user = readRecord<model::UserDetailsModel>(kUserDetails);
    if (user == model::UserDetailsModel{})
        co_return user;
    platform::CredentialStore& store = credentials();
    if (!user.posKey.isEmpty()) {
        // A record stored before the key moved to the credential store: move it over.
        co_await store.write(key(kPosKeyCredential), user.posKey);
        model::Json json = user.toJson();
        json["pos_key"] = "";
        settingsDao().saveJson(key(kUserDetails), json);
        co_return user;
    }
    user.posKey = (co_await store.read(key(kPosKeyCredential))).value_or(QString());
    co_return user;
}

QCoro::Task<void> LocalDatabase::saveUserDetails(model::UserDetailsModel user) {
    // The key first: when the credential store cannot keep it, nothing at all is stored.
    if (user.posKey.isEmpty())
        co_await credentials().remove(key(kPosKeyCredential));
    else
        co_await credentials().write(key(kPosKeyCredential), user.posKey);
    model::Json json = user.toJson();
    json["pos_key"] = "";
    settingsDao().saveJson(key(kUserDetails), json);
}

QCoro::Task<void> LocalDatabase::deleteUserDetails() {
    settingsDao().deleteSetting(key(kUserDetails));
    // Without the user row the key is never read again; a store that does not answer now keeps
    // it in the credential store (never in the clear) until the next login overwrites it.
    try {
        co_await credentials().remove(key(kPosKeyCredential));
    } catch (const std::exception& e) {
        qWarning() << "storage: the POS key could not be removed from the credential store:"
                   << e.what();
    }
}

// ---- Records

model::MerchantInfo LocalDatabase::getMerchantInfo() {
    return readRecord<model::MerchantInfo>(kMerchantInfo);
}

void LocalDatabase::saveMerchantInfo(const model::MerchantInfo& info) {
    settingsDao().saveJson(key(kMerchantInfo), info.toJson());
}

model::PaymentOptionModel LocalDatabase::getDefaultPaymentMethod() {
    return readRecord<model::PaymentOptionModel>(kDefaultPaymentOption);
}

void LocalDatabase::saveDefaultPaymentMethod(const model::PaymentOptionModel& option) {
    settingsDao().saveJson(key(kDefaultPaymentOption), option.toJson());
}

// ---- Paper size and switches

int LocalDatabase::getPaperSize() {
    try {
        return int(settingsDao().getInt(key(kPaperSize), 80));
    } catch (const std::exception& e) {
        qWarning() << "storage: paper size unreadable, using 80:" << e.what();
        return 80;
    }
}

void LocalDatabase::savePaperSize(int millimetres) {
    settingsDao().saveInt(key(kPaperSize), millimetres);
}

namespace {
// The mode switches read false whatever goes wrong; the receipt switches read true.
bool readSwitch(const char* name, bool fallback) {
    try {
        return settingsDao().getBool(key(name), fallback);
    } catch (const std::exception& e) {
        qWarning() << "storage: switch" << name << "unreadable:" << e.what();
        return fallback;
    }
}
void writeSwitch(const char* name, bool value) {
    settingsDao().saveBool(key(name), value);
}
} // namespace

bool LocalDatabase::getIsOfflineMode() {
    return readSwitch(kIsOfflineMode, false);
}
void LocalDatabase::saveIsOfflineMode(bool value) {
    writeSwitch(kIsOfflineMode, value);
}
bool LocalDatabase::getIsOnMaxHomePage() {
    return readSwitch(kIsOnMaxHomePage, false);
}
void LocalDatabase::saveIsOnMaxHomePage(bool value) {
    writeSwitch(kIsOnMaxHomePage, value);
}
bool LocalDatabase::getIsMaxHomeMode() {
    return readSwitch(kIsMaxHomeMode, false);
}
void LocalDatabase::saveIsMaxHomeMode(bool value) {
    writeSwitch(kIsMaxHomeMode, value);
}
bool LocalDatabase::getIsRetailMode() {
    return readSwitch(kIsRetailMode, false);
}
void LocalDatabase::saveIsRetailMode(bool value) {
    writeSwitch(kIsRetailMode, value);
}

bool LocalDatabase::readReceiptSwitch(const char* name) {
    return readSwitch(name, true);
}

#define POS_DEFINE_RECEIPT_SWITCH(Section, CashierSetter)                                          \
    bool LocalDatabase::getIs##Section##ToBePrintedForCashier() {                                  \
        return readReceiptSwitch("is" #Section "ToBePrintedForCashier");                           \
    }                                                                                              \
    void LocalDatabase::saveIs##CashierSetter##ToBePrintedForCashier(bool value) {                 \
        writeSwitch("is" #Section "ToBePrintedForCashier", value);                                 \
    }                                                                                              \
    bool LocalDatabase::getIs##Section##ToBePrintedForWaiter() {                                   \
        return readReceiptSwitch("is" #Section "ToBePrintedForWaiter");                            \
    }                                                                                              \
    void LocalDatabase::saveIs##Section##ToBePrintedForWaiter(bool value) {                        \
        writeSwitch("is" #Section "ToBePrintedForWaiter", value);                                  \
    }
POS_RECEIPT_SECTIONS(POS_DEFINE_RECEIPT_SWITCH)
#undef POS_DEFINE_RECEIPT_SWITCH
