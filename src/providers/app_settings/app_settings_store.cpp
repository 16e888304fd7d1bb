/*
 * Passes settings reads and writes on to the static functions of LocalDatabase and keeps no value
 * of its own. The switches and the POS settings are handled within the call, while the user
 * details and the merchant key come back as tasks for the caller to await.
 */
#include "providers/app_settings/app_settings_store.h"

#include "data/local_database.h"

bool AppSettingsStore::getIsRetailMode() {
    return LocalDatabase::getIsRetailMode();
}
bool AppSettingsStore::getIsMaxHomeMode() {
    return LocalDatabase::getIsMaxHomeMode();
}
bool AppSettingsStore::getIsOnMaxHomePage() {
    return LocalDatabase::getIsOnMaxHomePage();
}
bool AppSettingsStore::getIsOfflineMode() {
    return LocalDatabase::getIsOfflineMode();
}
std::optional<model::PosSettingsModel> AppSettingsStore::getPosSettings() {
    return LocalDatabase::getPosSettings();
}
QCoro::Task<model::UserDetailsModel> AppSettingsStore::getUserDetails() {
    // Hands the database's task through instead of awaiting it, so no second coroutine is added
    // here.
    return LocalDatabase::getUserDetails();
}
QCoro::Task<QString> AppSettingsStore::getMerchantKey() {
    return LocalDatabase::getMerchantKey();
}

void AppSettingsStore::saveIsRetailMode(bool value) {
    LocalDatabase::saveIsRetailMode(value);
}
void AppSettingsStore::saveIsMaxHomeMode(bool value) {
    LocalDatabase::saveIsMaxHomeMode(value);
}
void AppSettingsStore::saveIsOnMaxHomePage(bool value) {
    LocalDatabase::saveIsOnMaxHomePage(value);
}
void AppSettingsStore::saveIsOfflineMode(bool value) {
    LocalDatabase::saveIsOfflineMode(value);
}
QCoro::Task<void> AppSettingsStore::saveUserDetails(model::UserDetailsModel user) {
    return LocalDatabase::saveUserDetails(std::move(user));
}
QCoro::Task<void> AppSettingsStore::saveMerchantKey(QString key) {
    return LocalDatabase::saveMerchantKey(std::move(key));
}

AppSettingsStore& AppSettingsStore::localDatabase() {
    // Built on the first call and kept until the program ends, so a reference to it held by a
    // provider stays valid.
    static AppSettingsStore store;
    return store;
}
