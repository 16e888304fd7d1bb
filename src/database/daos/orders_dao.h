#pragma once

#include "database/connection/watched_query.h"
#include "database/daos/dao_base.h"
#include "database/tables/orders_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace db {

// The values of updateOrderSyncState besides the payload; each one that is set is written.
struct OrderSyncUpdate {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> status;
    std::optional<QDateTime> syncAttemptedAt;
    std::optional<bool> synced;
    std::optional<QDateTime> syncedAt;
};

// Queries on the local order queue (table orders).
class OrdersDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Insert, or on a clash of local_order_id an update of the present columns, except that an
    // order already uploaded keeps its synced flag, status, order id and order number. A clash on
    // order_id alone is SQLite's unique-constraint error.
    qint64 upsertOrder(const OrdersCompanion& order);
    std::optional<Order> getOrderByOrderId(const QString& orderId);
    std::optional<Order> getOrderByLocalOrderId(const QString& localOrderId);
    // Writes the payload and the set values to the order of that local id; when another order
    // already holds the given back-end order id, order_id and sync_attempted_at stay as stored.
    // Returns the rows changed.
    int updateOrderSyncState(const QString& localOrderId, const Json& payload,
                             const OrderSyncUpdate& update);
    // The number of orders not synced.
    int countOrdersBySyncState();
    // The orders that meet every filter given (created_at bounds included, whole seconds),
    // newest created_at first.
    std::vector<Order> getOrdersFiltered(std::optional<bool> synced,
                                         std::optional<QDateTime> start = std::nullopt,
                                         std::optional<QDateTime> end = std::nullopt);
    // The same orders, in the same order, each handed to `each` with its stored bytes (every
    // column as SQLite holds it, so that any change to the row changes them) and read into an
    // Order only when `known(id, bytes)` says the caller does not hold it already: a list that is
    // read again often decodes only what changed.
    void forEachStoredOrder(
        std::optional<bool> synced, std::optional<QDateTime> start, std::optional<QDateTime> end,
        const std::function<bool(qint64 id, const QByteArray& bytes)>& known,
        const std::function<void(qint64 id, const QByteArray& bytes, const Order* row)>& each);
    using OrdersWatch = WatchedQuery<std::vector<Order>>;
    std::unique_ptr<OrdersWatch> watchOrdersFiltered(std::optional<bool> synced,
                                                     std::optional<QDateTime> start,
                                                     std::optional<QDateTime> end,
                                                     QObject* parent = nullptr);
    int deleteAllOrders();
};

} // namespace db
