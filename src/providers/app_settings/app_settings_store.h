#pragma once

#include "model/pos_settings_model.h"
#include "model/user_details_model.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Where AppSettingsProvider keeps its values: the typed settings store of the local database and,
// for the merchant key and the POS user's key, the operating system's credential store. Every
// read and write may throw; the provider decides what a failure means.
class AppSettingsStore {
public:
    virtual ~AppSettingsStore() = default;

    virtual bool getIsRetailMode();
    virtual bool getIsMaxHomeMode();
    virtual bool getIsOnMaxHomePage();
    virtual bool getIsOfflineMode();
    virtual std::optional<model::PosSettingsModel> getPosSettings();
    virtual QCoro::Task<model::UserDetailsModel> getUserDetails();
    virtual QCoro::Task<QString> getMerchantKey();

    virtual void saveIsRetailMode(bool value);
    virtual void saveIsMaxHomeMode(bool value);
    virtual void saveIsOnMaxHomePage(bool value);
    virtual void saveIsOfflineMode(bool value);
    virtual QCoro::Task<void> saveUserDetails(model::UserDetailsModel user);
    virtual QCoro::Task<void> saveMerchantKey(QString key);

    // The store over LocalDatabase that the running program uses.
    static AppSettingsStore& localDatabase();
};
