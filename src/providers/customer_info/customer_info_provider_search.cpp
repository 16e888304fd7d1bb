/*
 * Searches customers by text and publishes the result as m_filteredCustomers. The local database
 * answers when requests are queued and the cart is kept locally; otherwise the back end is asked,
 * and its hits are written to the database as well. Searches may overlap, so each takes a number
 * from m_searchNumber and only the latest one publishes.
 */
#include "providers/customer_info/customer_info_provider.h"
#include "providers/customer_info/customer_replies.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "providers/order/request_identity.h"
#include "utils/user_feedback.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcCustomers, "pos.customers")

// The customers of a "/ListCustomersbyname" answer; throws when one of them cannot be read.
QList<model::CustomerDetailsModel> customersOf(const api::ApiResponse& reply) {
    QList<model::CustomerDetailsModel> out;
    if (!reply.details.is_object() || !reply.details.contains("customers"))
        return out;
    const model::Json& list = reply.details["customers"];
    // A missing list means no hits, but one of the wrong type is an error, which the search
    // reports as a failure.
    if (!list.is_array())
        throw std::runtime_error("\"customers\" is not a list");
    for (const model::Json& entry : list)
        out.append(model::CustomerDetailsModel::fromJson(entry));
    return out;
}
} // namespace

// The caller gets this search's own hits even when a newer search has overtaken it and the shared
// list is left alone.
QCoro::Task<QList<model::CustomerDetailsModel>>
CustomerInfoProvider::getFilteredCustomers(QString text) {
    const QPointer<CustomerInfoProvider> self(this);
    // With searches 1 and 2 under way, the counter stands at 2, so a late answer to 1 fails the
    // comparison at the end.
    const quint64 mine = ++m_searchNumber;
    const Services services = m_services;
    emit changed();
    QList<model::CustomerDetailsModel> found;
    // Set just before the request, so the handler below can tell a failed request from a failed
    // local read.
    bool backEnd = false;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return found;
        const bool queued = services.isQueued && services.isQueued();
        const bool local = services.cartKeptLocally && services.cartKeptLocally(user);
        // Both conditions are needed. When they do not hold, an empty text asks nobody and
        // publishes an empty list.
        if (local && queued) {
            found = text.isEmpty() ? LocalDatabase::getAllCustomersFromLocalDB()
                                   : LocalDatabase::getAllCustomersWithFilter(text);
        } else if (!text.isEmpty() && services.api) {
            backEnd = true;
            const api::Params query = customers::listQuery(user, text);
            const QString path = QStringLiteral("/ListCustomersbyname");
            const api::ApiResponse reply = co_await services.api->postQuery(path, query);
            if (!self)
                co_return found;
            // The code is optional, so its absence is ruled out before it is dereferenced below.
            if (!reply.hasAnswer() || reply.status != 200 || !reply.code) {
                say(kCustomersFailed);
            } else if (*reply.code != 1) {
                say(reply.msg);
            } else {
                found = customersOf(reply);
                for (const model::CustomerDetailsModel& customer : found) {
                    // Caught for each customer, so one failed write costs neither the other writes
                    // nor the list.
                    try {
                        LocalDatabase::saveCustomer(customer);
                    } catch (const std::exception& error) {
                        qCWarning(lcCustomers) << "customer not stored:" << error.what();
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcCustomers) << "customer search failed:" << error.what();
        if (!self)
            co_return QList<model::CustomerDetailsModel>{};
        found.clear();
        // A local read that fails is only logged.
        if (backEnd)
            say(kCustomersFailed);
    }
    // An older search that answers late must not replace a newer one's list.
    if (mine == m_searchNumber) {
        m_filteredCustomers = found;
        emit changed();
    }
    co_return found;
}
