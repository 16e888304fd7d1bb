// The order queue store: orders recorded locally, waiting for upload or uploaded.
#include "data/local_database.h"

#include "database/daos/orders_dao.h"

namespace {

// Each order is one row that starts out queued and is then marked synced, refused or set aside.
// saveOrUpdateOrderSnapshot writes it unsynced under a temporary order id; the sync methods then
// change it through db::OrderSyncUpdate, filling just the fields their outcome concerns and
// passing the order's payload along. The local order id ties these steps together, whatever the
// order id becomes. After a refusal, setRefusedOrderAside keeps the row under another status,
// while dropRefusedOrder deletes it and releases the cart.
db::OrdersDao& ordersDao() {
    return LocalDatabase::database().ordersDao();
}

// Taken by value so that a DAO's temporary result is moved in, and each order with its JSON
// payload is moved on into the list instead of copied.
QList<db::Order> toList(std::vector<db::Order> rows) {
    return QList<db::Order>(std::make_move_iterator(rows.begin()),
                            std::make_move_iterator(rows.end()));
}

} // namespace

void LocalDatabase::saveOrUpdateOrderSnapshot(const OrderSnapshot& order) {
    // A payload that is not a JSON object is replaced by an empty one, since keys are set on it
    // below. The local order id overwrites whatever the payload held; an empty cart id or currency
    // sign leaves the payload's own value in place.
    model::Json payload = order.payload.is_object() ? order.payload : model::Json::object();
    payload["local_order_id"] = model::jsonText(order.localOrderId);
    if (!order.localCartId.isEmpty())
        payload["local_cart_id"] = model::jsonText(order.localCartId);
    if (!order.currencySign.isEmpty())
        payload["currency_sign"] = model::jsonText(order.currencySign);

    // First match wins: the order's own number, then a non-null order_number in the payload, then
    // a generated one. With neither present, local id 17 gives the order number offline-17 and,
    // below, the order id local_17.
    QString orderNumber;
    if (order.orderNumber) {
        orderNumber = *order.orderNumber;
    } else if (const auto it = payload.find("order_number");
               it != payload.end() && !it->is_null()) {
        orderNumber = model::textForm(*it);
    } else {
        orderNumber = QStringLiteral("offline-") + order.localOrderId;
    }

    db::OrdersCompanion c;
    c.orderId = QStringLiteral("local_") + order.localOrderId;
    c.localOrderId = order.localOrderId;
    c.orderNumber = orderNumber;
    c.orderType = order.orderType;
    c.orderCategory = order.orderCategory;
    c.localCartId = order.localCartId;
    c.customer = order.customer;
    c.status = order.status;
    c.totalWTax = order.totalWithTax;
    c.synced = false;
    // Moved only here, because the order number lookup above still reads the payload.
    c.orderDataJson = std::move(payload);
    c.updatedAt = QDateTime::currentDateTime();
    ordersDao().upsertOrder(c);
}

void LocalDatabase::recordOrderSyncAttempt(const QString& localOrderId,
                                           const model::Json& payload) {
    db::OrderSyncUpdate update;
    update.syncAttemptedAt = QDateTime::currentDateTime();
    ordersDao().updateOrderSyncState(localOrderId, payload, update);
}

void LocalDatabase::markOrderSynced(const QString& localOrderId,
                                    const std::optional<QString>& orderNumber,
                                    const model::Json& payload, const QString& serverOrderId) {
    db::OrderSyncUpdate update;
    // An empty id from the back end identifies nothing; the order keeps its local one rather than
    // an empty id that the next such order would clash with.
    if (!serverOrderId.isEmpty())
        update.orderId = serverOrderId;
    update.orderNumber = orderNumber;
    update.status = QStringLiteral("synced");
    update.synced = true;
    update.syncedAt = QDateTime::currentDateTime();
    ordersDao().updateOrderSyncState(localOrderId, payload, update);
}

void LocalDatabase::markQueuedOrderRefused(const QString& localOrderId,
                                           const model::Json& payload) {
    db::OrderSyncUpdate update;
    update.status = QString::fromLatin1(kRefusedStatus);
    update.syncAttemptedAt = QDateTime::currentDateTime();
    ordersDao().updateOrderSyncState(localOrderId, payload, update);
}

bool LocalDatabase::setRefusedOrderAside(const QString& localOrderId) {
    const std::optional<db::Order> row = ordersDao().getOrderByLocalOrderId(localOrderId);
    if (!row || row->synced || row->status != QLatin1String(kRefusedStatus))
        return false;
    // The update takes a whole payload, so the stamp is added to a copy of the stored one and the
    // order's other data is kept.
    model::Json payload =
        row->orderDataJson.is_object() ? row->orderDataJson : model::Json::object();
    payload["set_aside_at"] =
        model::jsonText(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    db::OrderSyncUpdate update;
    update.status = QString::fromLatin1(kSetAsideStatus);
    ordersDao().updateOrderSyncState(localOrderId, payload, update);
    return true;
}

QList<db::Order> LocalDatabase::getLocalOrders(std::optional<bool> synced,
                                               const std::optional<DateRange>& dateRange) {
    if (dateRange)
        return toList(ordersDao().getOrdersFiltered(synced, dateRange->start, dateRange->end));
    return toList(ordersDao().getOrdersFiltered(synced));
}

QList<db::Order> LocalDatabase::getMadeUnpaidOrders() {
    QList<db::Order> made;
    ordersDao().forEachStoredOrder(
        false, std::nullopt, std::nullopt,
        [&made](const db::OrdersDao::StoredOrderRow& row) {
            db::Order order = row.read();
            if (order.synced)
                made.append(std::move(order));
        },
        true);
    return made;
}

std::unique_ptr<LocalDatabase::LocalOrdersWatch>
LocalDatabase::watchLocalOrders(const std::optional<DateRange>& dateRange,
                                std::optional<bool> synced, QObject* parent) {
    // The query runs again after this call has returned, so the lambda holds copies of the range
    // and the flag, not references.
    return std::make_unique<LocalOrdersWatch>(
        database(), QSet<QString>{QStringLiteral("orders")},
        [dateRange, synced] { return getLocalOrders(synced, dateRange); }, parent);
}

int LocalDatabase::getPendingOrderCount() {
    return ordersDao().countOrdersBySyncState();
}

bool LocalDatabase::hasPendingOrders() {
    return getPendingOrderCount() > 0;
}

void LocalDatabase::dropRefusedOrder(const QString& localOrderId, const QString& localCartId) {
    // Order and cart change in one transaction; otherwise a failure between them could leave a
    // cart linked to a deleted order. An empty cart id ends the work after the deletion.
    database().transaction([&] {
        ordersDao().deleteUnsyncedOrder(localOrderId);
        if (localCartId.isEmpty())
            return;
        CartHeaderMeta meta;
        // A plain cart is the cashier's to sell again; a split keeps the status that lists it
        // with the shares it has taken.
        const std::optional<model::CartHeaderSnapshot> header = getCartHeaderById(localCartId);
        bool split = false;
        // Only a JSON true marks a split; a missing key, 1 or the text "true" counts as a plain
        // cart.
        if (header && header->payloadJson.is_object()) {
            const auto flag = header->payloadJson.find("is_split_order");
            split = flag != header->payloadJson.end() && flag->is_boolean() && flag->get<bool>();
        }
        if (!split)
            meta.status = QStringLiteral("active");
        meta.hasQueuedOrder = false;
        meta.linkedLocalOrderId = QString();
        updateCartHeaderMeta(localCartId, meta);
    });
}

void LocalDatabase::deleteAllOrders() {
    ordersDao().deleteAllOrders();
}
