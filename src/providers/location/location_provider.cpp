/*
 * Turns typed address text into a list of suggestions fetched from a web service. Every call to
 * onSearchChanged() takes a new lookup number and compares it after each wait, so only the latest
 * call may change the list. Failures go through fail(), which records the text and returns false
 * without touching the list or emitting changed(). A true result means the lookup was handled, not
 * that suggestions were found.
 */
#include "providers/location/location_provider.h"

#include "api/api_client.h"
#include "data/shared_pref_helper.h"
#include "utils/user_feedback.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcLocation, "pos.location")

std::optional<QString> readPreference(std::optional<QString> (*read)()) {
    // An unreadable preference becomes an absent one, which lets onSearchChanged() try the
    // settings download.
    try {
        return read();
    } catch (const std::exception& error) {
        qCWarning(lcLocation) << "address lookup preference unreadable:" << error.what();
        return std::nullopt;
    }
}
} // namespace

LocationProvider::LocationProvider(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {}

void LocationProvider::clearSearchedAddresses() {
    m_getList.clear();
    emit changed();
}

bool LocationProvider::fail(const QString& error) {
    m_lastError = error;
    // The error texts never carry the address or its query (the key).
    qCInfo(lcLocation).noquote() << "address lookup failed:" << error;
    return false;
}

QCoro::Task<bool> LocationProvider::onSearchChanged(QString text) {
    const QPointer<LocationProvider> self(this);
    // Taken even for empty text, so clearing the field also overtakes a lookup still waiting. If
    // lookup 4 is waiting when 5 starts, the answer to 4 finds 4 != 5 and is dropped.
    const quint64 mine = ++m_lookupNumber;
    m_lastError.clear();
    if (text.isEmpty()) {
        m_getList.clear();
        emit changed();
        co_return true;
    }
    const QString sessionToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> key = readPreference(&SharedPrefHelper::getMapsApiKey);
    std::optional<QString> country = readPreference(&SharedPrefHelper::getMapsCountry);
    const bool noKey = !key || key->isEmpty();
    if ((noKey || !country) && !m_settingsTried && m_services.downloadSettings) {
        // Set before the wait, so a second lookup started meanwhile does not download again; each
        // provider tries this once.
        m_settingsTried = true;
        co_await m_services.downloadSettings();
        // The provider may have been destroyed during the wait, so this must come before any
        // member is touched.
        if (!self)
            co_return false;
        key = readPreference(&SharedPrefHelper::getMapsApiKey);
        country = readPreference(&SharedPrefHelper::getMapsCountry);
    }
    if (mine != m_lookupNumber)
        co_return fail(QStringLiteral("overtaken by a newer lookup"));
    if (!key || key->isEmpty())
        co_return fail(QStringLiteral("no service key in the settings"));
    if (!m_services.client)
        co_return fail(QStringLiteral("no service host"));
    api::Params query{{QStringLiteral("input"), text},
                      {QStringLiteral("key"), *key},
                      {QStringLiteral("sessiontoken"), sessionToken}};
    if (country && !country->isEmpty())
        query.append({QStringLiteral("components"), QStringLiteral("country:") + *country});
    const api::ApiResponse reply = co_await m_services.client->get(kPath, query, m_timeout);
    if (!self)
        co_return false;
    // A lookup that a newer one overtook must not replace the newer suggestions.
    if (mine != m_lookupNumber)
        co_return fail(QStringLiteral("overtaken by a newer lookup"));
    if (!reply.hasAnswer())
        co_return fail((reply.error == api::TransportError::Timeout ? "Unexpected error: "
                                                                    : "Client exception: ") +
                       reply.errorText);
    // Comes before the status check, so an error page that is not JSON is a failure whatever its
    // status.
    if (reply.json.is_null())
        co_return fail(QStringLiteral("Format exception: the answer is not JSON"));
    // Any other status with a JSON body keeps the earlier suggestions and still returns true.
    if (reply.status != 200) {
        qCInfo(lcLocation) << "address lookup answered with status" << reply.status;
        emit changed();
        co_return true;
    }
    if (!reply.json.is_object())
        co_return fail(QStringLiteral("Unexpected error: the answer is not an object"));
    const model::Json& body = reply.json;
    // A missing or non-text status reads as empty and passes the next check, leaving the
    // predictions to decide.
    const QString status = body.contains("status") && body["status"].is_string()
                               ? model::textForm(body["status"])
                               : QString();
    if (!status.isEmpty() && status != QLatin1String("OK") &&
        status != QLatin1String("ZERO_RESULTS")) {
        const bool explained = body.contains("error_message") &&
                               body["error_message"].is_string() &&
                               !body["error_message"].get<std::string>().empty();
        // Without an explanation the status stands in for it, so the user sees it twice:
        // "(REQUEST_DENIED): REQUEST_DENIED".
        const QString why = explained ? model::textForm(body["error_message"]) : status;
        m_getList.clear();
        if (m_services.feedback)
            m_services.feedback->showMsg(QStringLiteral("Couldn't load address suggestions (") +
                                         status + QStringLiteral("): ") + why);
        emit changed();
        co_return true;
    }
    // The list is replaced only once every record has been read; a missing or malformed one ends
    // in the catch and leaves the earlier suggestions.
    try {
        if (!body.contains("predictions"))
            throw model::TypeError(QStringLiteral("predictions"), QStringLiteral("list"),
                                   QStringLiteral("absent"));
        m_getList = model::readRecordList<model::GooglePlacesModel>(
            body["predictions"], "predictions", &model::GooglePlacesModel::fromJson);
    } catch (const std::exception& error) {
        co_return fail(QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()));
    }
    emit changed();
    co_return true;
}

#include "moc_location_provider.cpp"
