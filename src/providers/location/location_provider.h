#pragma once

#include "model/google_places_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace api {
class ApiClient;
}
namespace feedback {
class UserFeedback;
}

// The address suggestions of the phone-order customer form, from the place-autocomplete service.
// The service key and country come from the merchant's settings, which the settings download
// copies into the preferences.
class LocationProvider : public QObject {
    Q_OBJECT
public:
    struct Services {
        // A client of the service's host (no "/pos/api" root). Unset: nothing is ever sent.
        api::ApiClient* client = nullptr;
        feedback::UserFeedback* feedback = nullptr;
        // The settings download, run when the key or the country is missing; its failures must
        // not close the form the cashier is typing in.
        std::function<QCoro::Task<void>()> downloadSettings;
    };

    static inline const QString kPath = QStringLiteral("/maps/api/place/autocomplete/json");
    static constexpr std::chrono::milliseconds kTimeout{30000};

    explicit LocationProvider(Services services, QObject* parent = nullptr);

    const QList<model::GooglePlacesModel>& getList() const { return m_getList; }
    void clearSearchedAddresses();

    // One lookup of `text` (an empty text clears the list and asks nothing). False when it
    // failed, was overtaken by a newer lookup, or had no key to send; the list then keeps what it
    // had and lastError() tells why. Only the service's refusals are shown.
    QCoro::Task<bool> onSearchChanged(QString text);
    const QString& lastError() const { return m_lastError; }

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void changed();

private:
    bool fail(const QString& error);

    Services m_services;
    QList<model::GooglePlacesModel> m_getList;
    QString m_lastError;
    std::chrono::milliseconds m_timeout = kTimeout;
    quint64 m_lookupNumber = 0;
    // A merchant without a key downloads the settings once per run, not before every lookup.
    bool m_settingsTried = false;
};
