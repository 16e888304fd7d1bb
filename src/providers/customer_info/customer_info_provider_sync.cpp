/*
 * Keeps the merchant record and the customer list in step with the back end, with the local
 * database as the stand-by copy, and holds the provider's helpers for messages, sounds and the
 * back-end test. getAllCustomers() shows the stored list first and leaves the refresh to
 * syncCustomersFromApi(), which downloads, parses on a worker thread, stores the result and then
 * replaces m_customers. Downloads may overlap; m_syncNumber lets only the latest one change the
 * list.
 */
#include "providers/customer_info/customer_info_provider.h"
#include "providers/customer_info/customer_replies.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "providers/order/request_identity.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcCustomerSync, "pos.customers")

const QString kWindows = QStringLiteral("windows");

// The worker's answer, handed back by pointer so that the list is built once.
struct ParsedCustomers {
    QList<model::CustomerDetailsModel> customers;
};

// The JSON is taken by value and moved into the worker, which therefore shares no data with the
// provider or the suspended caller.
QCoro::Task<QList<model::CustomerDetailsModel>> parseInBackground(model::Json details) {
    QFuture<std::shared_ptr<ParsedCustomers>> future =
        QtConcurrent::run([details = std::move(details)] {
            auto parsed = std::make_shared<ParsedCustomers>();
            parsed->customers = CustomerInfoProvider::parseCustomers(details);
            return parsed;
        });
    // Waiting here suspends the coroutine instead of blocking the calling thread while a long list
    // is parsed.
    const std::shared_ptr<ParsedCustomers> parsed = co_await future;
    // The future may still share this pointer, but nothing reads the list through it afterwards,
    // so its contents can be moved out.
    co_return std::move(parsed->customers);
}
} // namespace

// Queued requests count as having no back end even when an api object exists. A false answer also
// promises that the api pointer is not null, which the callers rely on. Without an isQueued
// callback nothing counts as queued.
bool CustomerInfoProvider::worksWithoutBackEnd() const {
    const bool queued = m_services.isQueued && m_services.isQueued();
    return queued || !m_services.api;
}

// Without a feedback service the message is dropped, so callers need no test of their own.
void CustomerInfoProvider::say(const QString& message, std::optional<quint32> color) const {
    if (m_services.feedback)
        m_services.feedback->showMsg(message, color);
}

void CustomerInfoProvider::sound(feedback::Sound which) const {
    if (m_services.feedback)
        m_services.feedback->playSound(which);
}

// Runs on a worker thread during a download, so it must stay free of provider members. An
// unreadable list and a missing one both come back empty, and no std::exception leaves it.
QList<model::CustomerDetailsModel>
CustomerInfoProvider::parseCustomers(const model::Json& details) {
    try {
        if (!details.is_object() || !details.contains("customers"))
            return {};
        return model::readRecordList<model::CustomerDetailsModel>(
            details["customers"], "customers", &model::CustomerDetailsModel::fromJson);
    } catch (const std::exception& error) {
        qCWarning(lcCustomerSync) << "customer list unreadable:" << error.what();
        return {};
    }
}

// Fills m_merchantInfo from the database when there is no back end, and otherwise from the reply,
// which is then stored for the next time. A failure on either way leaves the previous record in
// place.
QCoro::Task<void> CustomerInfoProvider::getMerchantInfo() {
    const QPointer<CustomerInfoProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    if (worksWithoutBackEnd()) {
        try {
            m_merchantInfo = LocalDatabase::getMerchantInfo();
        } catch (const std::exception& error) {
            qCWarning(lcCustomerSync) << "stored merchant info unreadable:" << error.what();
        }
        co_return;
    }
    const QString device = cart::deviceIdForUser(user);
    const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                            {QStringLiteral("merchant_id"), user.merchantId},
                            {QStringLiteral("device_id"), device},
                            {QStringLiteral("device_uiid"), device},
                            {QStringLiteral("device_platform"), kWindows},
                            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
    const api::ApiResponse reply =
        co_await m_services.api->postQuery(QStringLiteral("/getMerchantInfo"), query);
    if (!self)
        co_return;
    customers::Outcome outcome = customers::outcomeOf(reply);
    if (outcome == customers::Outcome::Ok) {
        try {
            // Parsed into a local first, so a record that throws halfway cannot leave
            // m_merchantInfo partly changed. A reply without "data" is parsed as a null value.
            model::MerchantInfo info = model::MerchantInfo::fromJson(
                reply.details.is_object() && reply.details.contains("data") ? reply.details["data"]
                                                                            : model::Json());
            m_merchantInfo = std::move(info);
        } catch (const std::exception& error) {
            qCWarning(lcCustomerSync) << "merchant info unreadable:" << error.what();
            // Sends an accepted but unreadable answer on to the general failure message in the
            // switch below.
            outcome = customers::Outcome::Failed;
        }
        // Asked again because the parse above may have changed the outcome. A failed write is only
        // logged, since the new record is already in memory.
        if (outcome == customers::Outcome::Ok) {
            try {
                LocalDatabase::saveMerchantInfo(m_merchantInfo);
            } catch (const std::exception& error) {
                qCWarning(lcCustomerSync) << "merchant info not stored:" << error.what();
            }
            co_return;
        }
    }
    // Ok never gets here. A refusal shows the reply's text, a lost connection stays silent, and
    // BadStatus and Failed share the default message.
    switch (outcome) {
    case customers::Outcome::Refused:
        sound(feedback::Sound::Failure);
        say(reply.msg);
        break;
    case customers::Outcome::Network:
        qCInfo(lcCustomerSync) << "merchant info: no connection";
        break;
    default:
        sound(feedback::Sound::Failure);
        say(kMerchantInfoFailed);
        break;
    }
}

// With stored customers it returns at once while the refresh runs on its own; with none it
// finishes only when the download has. A caller therefore cannot take its end as proof of fresh
// data.
QCoro::Task<void> CustomerInfoProvider::getAllCustomers() {
    const QPointer<CustomerInfoProvider> self(this);
    QList<model::CustomerDetailsModel> stored;
    try {
        // A read that throws leaves the list empty, which leads to the awaited download just as an
        // empty database does.
        stored = LocalDatabase::getAllCustomersFromLocalDB();
    } catch (const std::exception& error) {
        qCWarning(lcCustomerSync) << "stored customers unreadable:" << error.what();
    }
    if (!stored.isEmpty()) {
        m_customers = std::move(stored);
        emit changed();
        // Refreshed silently: the stored list already shows.
        QCoro::connect(syncCustomersFromApi(), this, [] {});
        co_return;
    }
    co_await syncCustomersFromApi();
}

QCoro::Task<void> CustomerInfoProvider::syncCustomersFromApi() {
    const QPointer<CustomerInfoProvider> self(this);
    // The download looks at the connection alone, not at the offline-mode switch.
    const bool connected = !m_services.isConnected || m_services.isConnected();
    // Without an isConnected callback the connection is assumed to be up. Listeners are still
    // notified when nothing can be downloaded.
    if (!connected || !m_services.api) {
        emit changed();
        co_return;
    }
    // Taken before the first wait, so the numbers follow the order of the calls. If download 2
    // starts while 1 is waiting, 1 later finds the counter at 2 and leaves without touching the
    // list.
    const quint64 mine = ++m_syncNumber;
    emit changed();
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    const api::Params query = customers::listQuery(user);
    api::ApiResponse reply =
        co_await m_services.api->postQuery(QStringLiteral("/ListCustomers"), query);
    if (!self)
        co_return;
    const customers::Outcome outcome = customers::outcomeOf(reply);
    // Stays empty for every outcome but Ok, so the test below covers failures and empty answers
    // alike.
    QList<model::CustomerDetailsModel> downloaded;
    if (outcome == customers::Outcome::Ok) {
        // Only the details are moved away; the status and message of the reply are left in place.
        downloaded = co_await parseInBackground(std::move(reply.details));
        if (!self)
            co_return;
    }
    // A download that a newer one overtook changes nothing.
    if (mine != m_syncNumber)
        co_return;
    // An empty download never clears the list on screen. With 200 customers showing and none
    // received, the 200 stay.
    if (!downloaded.isEmpty()) {
        try {
            // The write comes before the move below, which would leave nothing to store. If it
            // fails, the downloaded list is still shown.
            LocalDatabase::saveCustomersBatch(downloaded);
        } catch (const std::exception& error) {
            qCWarning(lcCustomerSync) << "customers not stored:" << error.what();
        }
        m_customers = std::move(downloaded);
    } else if (outcome == customers::Outcome::Network) {
        qCInfo(lcCustomerSync) << "customer download: no connection";
    } else if (m_customers.isEmpty() &&
               (outcome == customers::Outcome::BadStatus ||
                (outcome == customers::Outcome::Failed && !reply.hasAnswer()))) {
        // With a list on screen the download stays silent; so does an answer with status 200
        // that refuses or does not read: it reads as an empty list, which changes nothing.
        qCWarning(lcCustomerSync) << "customer download failed, status" << reply.status;
        sound(feedback::Sound::Failure);
        say(kCustomersFailed);
    }
    emit changed();
}
