#pragma once

#include "model/user_details_model.h"
#include "providers/app_settings/app_settings_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

// The locally stored application settings mirrored in memory: the mode switches, the signed-in
// user, the merchant key and the merchant's fast-order permission. Start-up loads them once
// before the root exists; screens read the fields and listen to changed().
class AppSettingsProvider : public QObject {
    Q_OBJECT
public:
    explicit AppSettingsProvider(AppSettingsStore& store = AppSettingsStore::localDatabase(),
                                 QObject* parent = nullptr);
    ~AppSettingsProvider() override;

    bool isLoaded() const { return m_isLoaded; }
    // Whether a load is running now.
    bool isLoading() const { return m_loadInFlight != nullptr; }
    // Whether the last load that ended failed (and no load started after it succeeded).
    bool lastLoadFailed() const { return m_lastLoadFailed; }

    bool isRetailMode() const { return m_isRetailMode; }
    // The "Click to Add" mode: a product tile adds the item at once.
    bool isMaxHomeMode() const { return m_isMaxHomeMode; }
    // The compact home layout is shown instead of the normal product grid.
    bool isOnMaxHomePage() const { return m_isOnMaxHomePage; }
    // From the stored POS settings; never stored on its own.
    bool isFastOrderAllowed() const { return m_isFastOrderAllowed; }
    bool isOfflineMode() const { return m_isOfflineMode; }
    const model::UserDetailsModel& userDetails() const { return m_userDetails; }
    const QString& merchantKey() const { return m_merchantKey; }

    // Reads the stored values once: after a successful load it completes at once, and a call
    // while a load runs joins that load. forceRefresh reads again in any case. A waiter never
    // keeps offline mode on: a load that finds it on for a waiter switches it off and stores that.
    // A failure is logged and thrown to every caller of that load; the fields keep what they had.
    // When loads overlap, the values of the one started last win, whichever ends first.
    QCoro::Task<void> load(bool forceRefresh = false);
    QCoro::Task<void> refresh() { return load(true); }

    // The mode setters act only on a change, or before the first load: they store the value
    // (a failure throws and changes nothing in memory), set it and announce it.
    void setIsRetailMode(bool value);
    void setIsMaxHomeMode(bool value);
    void setIsOnMaxHomePage(bool value);
    void setIsOfflineMode(bool value);
    // As the mode setters, but nothing is stored: the POS settings download sets it.
    void setIsFastOrderAllowed(bool value);

    // These always store and announce, even an unchanged value. A failed store throws and changes
    // nothing in memory.
    QCoro::Task<void> setUserDetails(model::UserDetailsModel user);
    QCoro::Task<void> setMerchantKey(QString key);

signals:
    void changed();

private:
    struct Completion;

    QCoro::Task<void> runLoad(std::shared_ptr<Completion> completion);
    QCoro::Task<void> performLoad(quint64 ticket);
    void setSwitch(bool& field, bool value, void (AppSettingsStore::*save)(bool));
    void markLoaded();

    AppSettingsStore& m_store;
    std::shared_ptr<Completion> m_loadInFlight;
    // Loads are numbered as they start; a load applies its values only when no load started
    // after it has applied already.
    quint64 m_loadsStarted = 0;
    quint64 m_appliedLoad = 0;
    // Counted so that a load that read the credentials before a setter stored new ones does not
    // put the older values back.
    quint64 m_userWrites = 0;
    quint64 m_keyWrites = 0;

    bool m_isLoaded = false;
    bool m_lastLoadFailed = false;
    bool m_isRetailMode = false;
    bool m_isMaxHomeMode = false;
    bool m_isOnMaxHomePage = false;
    bool m_isFastOrderAllowed = false;
    bool m_isOfflineMode = false;
    model::UserDetailsModel m_userDetails;
    QString m_merchantKey;
};
