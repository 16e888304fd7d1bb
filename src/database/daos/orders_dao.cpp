#include "database/daos/orders_dao.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cstring>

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
    return int(
        m_db.orders().count("\"synced\" = 0 AND \"status\" NOT IN ('refused', 'set_aside')"));
}

namespace {

// The filters of a list of orders as a statement tail and its values, in binding order.
struct OrderFilter {
    std::string tail;
    std::vector<qint64> values;
};

OrderFilter orderFilter(std::optional<bool> synced, const std::optional<QDateTime>& start,
                        const std::optional<QDateTime>& end, bool withUnpaidSales = false) {
    // One statement shape per combination of filters; every value is bound.
    OrderFilter filter;
    auto add = [&](const char* condition, qint64 value) {
        filter.tail += filter.tail.empty() ? "WHERE " : " AND ";
        filter.tail += condition;
        filter.values.push_back(value);
    };
    if (synced && !*synced && withUnpaidSales) {
        // The back end made the card order, and its sale is still kept here unfinished (the
        // card page that was to pay it closed with the till): it is not done either. A cash
        // order the back end made is paid. A row whose stored request is unreadable names no
        // method (CASE, unlike AND, never reads it).
        add("(\"synced\" = ? OR (CASE WHEN json_valid(\"orders\".\"order_data_json\")"
            " THEN json_extract(\"orders\".\"order_data_json\", '$.payment_provider') END"
            " = 'windcave' AND EXISTS (SELECT 1 FROM \"cart_headers\" h"
            " WHERE h.\"local_cart_id\" = \"orders\".\"local_cart_id\""
            " AND h.\"linked_local_order_id\" = \"orders\".\"local_order_id\""
            " AND h.\"item_count\" > 0 AND h.\"has_queued_order\" = 0"
            " AND COALESCE(h.\"status\", '') <> 'phone_order_pending')))",
            0);
    } else if (synced) {
        add("\"synced\" = ?", *synced ? 1 : 0);
    }
    if (start)
        add("\"created_at\" >= ?", dateTimeToSeconds(*start));
    if (end)
        add("\"created_at\" <= ?", dateTimeToSeconds(*end));
    filter.tail += filter.tail.empty() ? "" : " ";
    filter.tail += "ORDER BY \"created_at\" DESC, \"id\" DESC";
    return filter;
}

} // namespace

std::vector<Order> OrdersDao::getOrdersFiltered(std::optional<bool> synced,
                                                std::optional<QDateTime> start,
                                                std::optional<QDateTime> end) {
    const OrderFilter filter = orderFilter(synced, start, end);
    const std::string& tail = filter.tail;
    const std::vector<qint64>& v = filter.values;
    const OrdersTable& t = m_db.orders();
    switch (v.size()) {
    case 0:
        return t.select(tail);
    case 1:
        return t.select(tail, v[0]);
    case 2:
        return t.select(tail, v[0], v[1]);
    default:
        return t.select(tail, v[0], v[1], v[2]);
    }
}

qint64 OrdersDao::StoredOrderRow::id() const {
    return m_columns.front().getInt64();
}

// Numbers are read as numbers: reading one as text would convert the column in place.
QByteArray OrdersDao::StoredOrderRow::bytes() const {
    QByteArray out;
    for (const SQLite::Column& column : m_columns) {
        const int type = column.getType();
        out.append(char(type));
        if (type == SQLite::INTEGER) {
            const qint64 value = column.getInt64();
            out.append(reinterpret_cast<const char*>(&value), sizeof value);
        } else if (type == SQLite::FLOAT) {
            const double value = column.getDouble();
            out.append(reinterpret_cast<const char*>(&value), sizeof value);
        } else if (type != SQLite::Null) {
            const auto* data = static_cast<const char*>(column.getBlob());
            const qint64 size = column.getBytes();
            out.append(reinterpret_cast<const char*>(&size), sizeof size);
            out.append(data, qsizetype(size));
        }
    }
    return out;
}

bool OrdersDao::StoredOrderRow::sameAs(const QByteArray& bytes) const {
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    const auto take = [&](const void* value, qint64 size) {
        if (end - at < size || (size > 0 && std::memcmp(at, value, size_t(size)) != 0))
            return false;
        at += size;
        return true;
    };
    for (const SQLite::Column& column : m_columns) {
        const int type = column.getType();
        if (at == end || *at != char(type))
            return false;
        ++at;
        if (type == SQLite::INTEGER) {
            const qint64 value = column.getInt64();
            if (!take(&value, sizeof value))
                return false;
        } else if (type == SQLite::FLOAT) {
            const double value = column.getDouble();
            if (!take(&value, sizeof value))
                return false;
        } else if (type != SQLite::Null) {
            const void* data = column.getBlob();
            const qint64 size = column.getBytes();
            if (!take(&size, sizeof size) || !take(data, size))
                return false;
        }
    }
    return at == end;
}

Order OrdersDao::StoredOrderRow::read() const {
    return m_table.map(m_statement);
}

void OrdersDao::forEachStoredOrder(std::optional<bool> synced, std::optional<QDateTime> start,
                                   std::optional<QDateTime> end,
                                   const std::function<void(const StoredOrderRow& row)>& each,
                                   bool withUnpaidSales) {
    const OrderFilter filter = orderFilter(synced, start, end, withUnpaidSales);
    Executor::Lease st = m_db.executor().prepare("SELECT " + OrdersTable::selectList() +
                                                 " FROM \"orders\" " + filter.tail);
    for (size_t i = 0; i < filter.values.size(); ++i)
        st->bind(int(i) + 1, static_cast<int64_t>(filter.values[i]));
    StoredOrderRow row(*st, m_db.orders());
    while (st->executeStep()) {
        // A column reads whatever row the statement is on: taken once, not for every row.
        if (row.m_columns.empty())
            for (int c = 0; c < st->getColumnCount(); ++c)
                row.m_columns.push_back(st->getColumn(c));
        each(row);
    }
}

std::unique_ptr<OrdersDao::OrdersWatch>
OrdersDao::watchOrdersFiltered(std::optional<bool> synced, std::optional<QDateTime> start,
                               std::optional<QDateTime> end, QObject* parent) {
    return std::make_unique<OrdersWatch>(
        m_db, QSet<QString>{kOrdersTable},
        [this, synced, start, end] { return getOrdersFiltered(synced, start, end); }, parent);
}

int OrdersDao::deleteUnsyncedOrder(const QString& localOrderId) {
    const int n =
        m_db.orders().deleteWhere("\"local_order_id\" = ? AND \"synced\" = 0", localOrderId);
    if (n > 0)
        written(kOrdersTable);
    return n;
}

int OrdersDao::deleteAllOrders() {
    // A queued order the back end refused is the only record of a sale whose money was taken:
    // it outlives the sign-out until the cashier sent it again or set it aside.
    const int n = m_db.orders().deleteWhere(
        "NOT (\"synced\" = 0 AND \"status\" IN ('refused', 'set_aside'))");
    written(kOrdersTable);
    return n;
}

} // namespace db
