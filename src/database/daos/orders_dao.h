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
    // The number of orders not synced that still wait for an upload: a queued order the back end
    // refused waits for the cashier instead, and one set aside waits for nothing.
    int countOrdersBySyncState();
    // The orders that meet every filter given (created_at bounds included, whole seconds),
    // newest created_at first.
    std::vector<Order> getOrdersFiltered(std::optional<bool> synced,
                                         std::optional<QDateTime> start = std::nullopt,
                                         std::optional<QDateTime> end = std::nullopt);
    // One row of a list of orders as the statement holds it, valid only inside the call that
    // hands it over.
    class StoredOrderRow {
    public:
        qint64 id() const;
        // Every column as SQLite holds it, each led by its kind and length, so that any change
        // to the row changes them.
        QByteArray bytes() const;
        // Whether `bytes`, taken from bytes() of an earlier read, is this row as it is now;
        // compares in place, without building the row's own.
        bool sameAs(const QByteArray& bytes) const;
        Order read() const;

    private:
        friend class OrdersDao;
        StoredOrderRow(SQLite::Statement& statement, const OrdersTable& table)
            : m_statement(statement)
            , m_table(table) {}
        SQLite::Statement& m_statement;
        const OrdersTable& m_table;
        std::vector<SQLite::Column> m_columns;
    };
    // The same orders, in the same order, each handed to `each` as stored: a list that is read
    // again often can keep what it holds of an unchanged row and decode only what changed.
    // `withUnpaidSales` adds to the unsynced rows the orders the back end made whose sale is
    // still kept unfinished in a stored cart.
    void forEachStoredOrder(std::optional<bool> synced, std::optional<QDateTime> start,
                            std::optional<QDateTime> end,
                            const std::function<void(const StoredOrderRow& row)>& each,
                            bool withUnpaidSales = false);
    using OrdersWatch = WatchedQuery<std::vector<Order>>;
    std::unique_ptr<OrdersWatch> watchOrdersFiltered(std::optional<bool> synced,
                                                     std::optional<QDateTime> start,
                                                     std::optional<QDateTime> end,
                                                     QObject* parent = nullptr);
    int deleteAllOrders();
    // Deletes the order of that local id while it is unsynced; the number of rows deleted.
    int deleteUnsyncedOrder(const QString& localOrderId);
};

} // namespace db
