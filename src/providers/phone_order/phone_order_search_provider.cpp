/*
 * Sends a search text to the back end's active phone orders and keeps the rows of the newest
 * search. searchItems numbers its search, waits for searchPhoneOrders and stores the rows only if
 * no later search or stop has raised the number meanwhile. searchPhoneOrders can also be awaited
 * alone: it returns the rows without storing them and tells the user about failures itself. After
 * each wait the code checks that the provider still exists before it touches a member.
 */
#include "providers/phone_order/phone_order_search_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "platform/device_info.h"
#include "providers/phone_order/phone_order_provider.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcPhoneSearch, "pos.phone_orders.search")
}

PhoneOrderSearchProvider::PhoneOrderSearchProvider(api::ApiClient* api,
                                                   feedback::UserFeedback* feedback,
                                                   QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_feedback(feedback) {}

void PhoneOrderSearchProvider::startSearching(const QString&) {
    m_isSearching = true;
    emit changed();
}

// Leaves the search mode but keeps the last stored rows; only a later search replaces them.
void PhoneOrderSearchProvider::stopSearching() {
    m_isSearching = false;
    // A search still on its way must not bring its rows back.
    ++m_generation;
    emit changed();
}

QCoro::Task<void> PhoneOrderSearchProvider::searchItems(QString text) {
    startSearching(text);
    const quint64 generation = ++m_generation;
    const QPointer<PhoneOrderSearchProvider> self(this);
    QList<PhoneOrderModel> rows = co_await searchPhoneOrders(text);
    // The pointer is tested first, because reading m_generation through a destroyed provider would
    // be invalid. If search 5 is still waiting when search 6 starts, 5 no longer matches and its
    // rows are dropped.
    if (!self || generation != m_generation)
        co_return;
    m_results = std::move(rows);
    emit changed();
}

QCoro::Task<QList<PhoneOrderModel>> PhoneOrderSearchProvider::searchPhoneOrders(QString text) {
    const QPointer<PhoneOrderSearchProvider> self(this);
    // Captures this, so it may be called only after self has been checked following a wait.
    const auto say = [this](const QString& message, feedback::Sound sound) {
        if (!m_feedback)
            return;
        m_feedback->playSound(sound);
        m_feedback->showMsg(message);
    };
    QList<PhoneOrderModel> rows;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return {};
        const QString device =
            platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
        const api::Params query{{"pos_keys", user.posKey},      {"merchant_id", user.merchantId},
                                {"pos_user_id", user.posUserId}, {"device_id", device},
                                {"device_uiid", device},         {"device_platform", "windows"},
                                {"code_version", "2.3"},         {"phone_order", "1"},
                                {"search", text}};
        const api::ApiResponse reply =
            co_await m_api->postQuery(QStringLiteral("/ActivePhoneOrders"), query);
        if (!self)
            co_return {};
        // Both throws land in the catch below, so a lost connection and an unreadable reply end
        // the same way: logged, no rows, one failure message.
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200 || !reply.msgIsText() || !reply.code)
            throw std::runtime_error("the reply did not read");
        if (*reply.code != 1) {
            say(kRefused, feedback::Sound::Failure);
        } else if (reply.details.is_object() && reply.details.contains("PhoneOrders")) {
            rows = readPhoneOrderRows(reply.details);
        } else {
            say(kNothingFound, feedback::Sound::Success);
        }
    } catch (const std::exception& error) {
        qCWarning(lcPhoneSearch) << "phone order search failed:" << error.what();
        if (!self)
            co_return {};
        rows.clear();
        say(PhoneOrderProvider::kLoadFailed, feedback::Sound::Failure);
    }
    emit changed();
    co_return rows;
}

#include "moc_phone_order_search_provider.cpp"
