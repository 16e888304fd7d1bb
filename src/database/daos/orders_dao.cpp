#include "database/daos/orders_dao.h"

namespace db {

namespace {
const QString kOrdersTable = QStringLiteral("orders");
} // namespace

qint64 OrdersDao::upsertOrder(const OrdersCompanion& order) {
    const OrdersTable& t = m_db.orders();
    // The table's upsert leaves an uploaded order as it is (see OrdersDef::upsertUpdateWhere).
    const qint64 id = t.upsert(order, {t.localOrderId()});
    written(kOrdersTable);
    return id;
}

std::optional<Order> OrdersDao::getOrderByOrderId(const QString& orderId) {
    return m_db.orders().selectOne("WHERE \"order_id\" = ?", orderId);
}

std::optional<Order> OrdersDao::getOrderByLocalOrderId(const QString& localOrderId) {
    return m_db.orders().selectOne("WHERE \"local_order_id\" = ?", localOrderId);
}

int OrdersDao::updateOrderSyncState(const QString& localOrderId, const Json& payload,
                                    const OrderSyncUpdate& update) {
    const QDateTime now = QDateTime::currentDateTime();
    OrdersCompanion c;
    bool heldElsewhere = false;
    if (update.orderId && !update.orderId->isEmpty()) {
        const auto holder = getOrderByOrderId(*update.orderId);
        heldElsewhere = holder && holder->localOrderId != localOrderId;
    }
    if (heldElsewhere) {
        // Another order already holds this back-end id: writing it again would break the unique
        // key, so this order keeps its own id and only its state moves on.
        if (update.synced)
            c.synced = *update.synced;
        if (update.status)
            c.status = *update.status;
        if (update.syncedAt)
            c.syncedAt = *update.syncedAt;
    } else {
        if (update.orderId)
            c.orderId = *update.orderId;
        if (update.status)
            c.status = *update.status;
        if (update.synced)
            c.synced = *update.synced;
        if (update.syncAttemptedAt)
            c.syncAttemptedAt = *update.syncAttemptedAt;
        if (update.syncedAt)
            c.syncedAt = *update.syncedAt;
    }
    if (update.orderNumber)
        c.orderNumber = *update.orderNumber;
    c.orderDataJson = payload;
    c.updatedAt = now;
    const int n = m_db.orders().update(c, "\"local_order_id\" = ?", localOrderId);
    written(kOrdersTable);
    return n;
}

int OrdersDao::countOrdersBySyncState() {
    return int(m_db.orders().count("\"synced\" = 0"));
}

std::vector<Order> OrdersDao::getOrdersFiltered(std::optional<bool> synced,
                                                std::optional<QDateTime> start,
                                                std::optional<QDateTime> end) {
    // One statement shape per combination of filters; every value is bound.
    std::string tail;
    auto add = [&](const char* condition) {
        tail += tail.empty() ? "WHERE " : " AND ";
        tail += condition;
    };
    if (synced)
        add("\"synced\" = ?");
    if (start)
        add("\"created_at\" >= ?");
    if (end)
        add("\"created_at\" <= ?");
    tail += tail.empty() ? "" : " ";
    tail += "ORDER BY \"created_at\" DESC, \"id\" DESC";

    const OrdersTable& t = m_db.orders();
    const qint64 syncedValue = synced && *synced ? 1 : 0;
    const qint64 startValue = start ? dateTimeToSeconds(*start) : 0;
    const qint64 endValue = end ? dateTimeToSeconds(*end) : 0;
    if (synced && start && end)
        return t.select(tail, syncedValue, startValue, endValue);
    if (synced && start)
        return t.select(tail, syncedValue, startValue);
    if (synced && end)
        return t.select(tail, syncedValue, endValue);
    if (start && end)
        return t.select(tail, startValue, endValue);
    if (synced)
        return t.select(tail, syncedValue);
    if (start)
        return t.select(tail, startValue);
    if (end)
        return t.select(tail, endValue);
    return t.select(tail);
}

std::unique_ptr<OrdersDao::OrdersWatch>
OrdersDao::watchOrdersFiltered(std::optional<bool> synced, std::optional<QDateTime> start,
                               std::optional<QDateTime> end, QObject* parent) {
    return std::make_unique<OrdersWatch>(
        m_db, QSet<QString>{kOrdersTable},
        [this, synced, start, end] { return getOrdersFiltered(synced, start, end); }, parent);
}

int OrdersDao::deleteAllOrders() {
    const int n = m_db.orders().deleteAll();
    written(kOrdersTable);
    return n;
}

} // namespace db
