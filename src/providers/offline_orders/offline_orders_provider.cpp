/*
 * Keeps an in-memory list of the stored orders in step with the database and hands out filtered
 * views of it. subscribeToOrders sets up a watched query that runs loadRows, and listeners learn
 * of new rows, loading and failures through changed. The sync filter and the date range are
 * applied by the database read, while the search text is applied to the loaded list in orders.
 * m_orders and m_rows run in parallel, the second holding the id and stored bytes by which
 * unchanged rows are recognised.
 */
#include "providers/offline_orders/offline_orders_provider.h"

#include "database/daos/orders_dao.h"
#include "database/tables/orders_table.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcOfflineOrders, "pos.offline_orders")
}

OfflineOrdersProvider::OfflineOrdersProvider(QObject* parent)
    : QObject(parent) {}

OfflineOrdersProvider::~OfflineOrdersProvider() = default;

// No value means no condition on the synced column, so all rows are read.
std::optional<bool> OfflineOrdersProvider::syncedCondition() const {
    switch (m_syncFilter) {
    case OfflineOrderSyncFilter::all:
        return std::nullopt;
    case OfflineOrderSyncFilter::pending:
        return false;
    case OfflineOrderSyncFilter::synced:
        return true;
    }
    return std::nullopt;
}

void OfflineOrdersProvider::initialize() {
    if (m_initialized)
        return;
    // Set before subscribing, because subscribing emits changed at once and a listener that calls
    // initialize again must not subscribe a second time.
    m_initialized = true;
    subscribeToOrders();
}

// Rebuilds the list with as little decoding as possible. If the list holds ids 5, 4, 3 and the
// read gives 6, 5, 4, 3, the first row diverges, 6 is decoded and the other three are copied from
// their old places. The members are replaced only at the end, so a read that throws leaves the
// last list whole.
void OfflineOrdersProvider::loadRows() {
    const std::optional<QDateTime> start =
        m_dateRange ? std::optional<QDateTime>(m_dateRange->start) : std::nullopt;
    const std::optional<QDateTime> end =
        m_dateRange ? std::optional<QDateTime>(m_dateRange->end) : std::nullopt;
    // While every row read so far is the one at the same place in the last list, unchanged,
    // that list is kept as it is: its entries (payloads included) are neither copied nor freed,
    // and no index by id is needed.
    bool same = true;
    QList<model::OfflineOrderViewModel> views;
    QList<Loaded> rows;
    QHash<qint64, qsizetype> lastAt;
    qsizetype at = 0;
    // Called at the first difference: copies the part that matched so far and indexes the old rows
    // by id, so that rows which only moved can be found again. m_orders and m_rows must stay
    // untouched until the read is over, as the index points into them.
    const auto diverge = [&] {
        same = false;
        views = m_orders.first(at);
        rows = m_rows.first(at);
        views.reserve(std::max(m_orders.size(), at + 1));
        rows.reserve(std::max(m_rows.size(), at + 1));
        lastAt.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            lastAt.insert(m_rows.at(i).id, i);
    };
    LocalDatabase::database().ordersDao().forEachStoredOrder(
        syncedCondition(), start, end,
        [&](const db::OrdersDao::StoredOrderRow& row) {
            const qint64 id = row.id();
            if (same && at < m_rows.size() && m_rows.at(at).id == id &&
                row.sameAs(m_rows.at(at).bytes)) {
                ++at;
                return;
            }
            if (same)
                diverge();
            // The id alone is not enough: a row whose bytes changed has to be decoded again.
            const auto known = lastAt.constFind(id);
            if (known != lastAt.cend() && row.sameAs(m_rows.at(*known).bytes)) {
                views.append(m_orders.at(*known));
                rows.append(m_rows.at(*known));
            } else {
                views.append(model::OfflineOrderViewModel::fromOrder(row.read()));
                rows.append(Loaded{id, row.bytes()});
            }
            ++at;
        },
        m_syncFilter == OfflineOrderSyncFilter::pending);
    // Rows missing from the end show no difference during the read. With 5, 4, 3 loaded and only
    // 5, 4 read, this cuts the list to its first two entries.
    if (same && at != m_rows.size())
        diverge();
    if (!same) {
        m_orders = std::move(views);
        m_rows = std::move(rows);
    }
}

void OfflineOrdersProvider::subscribeToOrders() {
    // The old watch goes first, so it cannot report into the list while the new one is set up.
    m_subscription.reset();
    m_isLoading = true;
    emit changed();
    try {
        // Each write to the table reads the list again, decoding only the rows that changed.
        m_subscription = std::make_unique<db::WatchedQuery<bool>>(
            // A sale's stored cart tells whether its made order is still unpaid.
            LocalDatabase::database(),
            QSet<QString>{QStringLiteral("orders"), QStringLiteral("cart_headers")}, [this] {
                // The rows go straight into the members; the returned value carries no
                // information.
                loadRows();
                return true;
            });
    } catch (const std::exception& error) {
        qCWarning(lcOfflineOrders) << "offline orders could not be watched:" << error.what();
        m_readFailed = true;
        m_isLoading = false;
        emit changed();
        return;
    }
    db::QueryWatcher* watch = m_subscription.get();
    const auto emitted = [this] {
        m_readFailed = false;
        m_isLoading = false;
        emit changed();
    };
    // Connected only after the query has run once, so the outcome of that first run is passed on
    // by hand below.
    connect(watch, &db::QueryWatcher::changed, this, emitted);
    connect(watch, &db::QueryWatcher::failed, this, [this] {
        m_readFailed = true;
        m_isLoading = false;
        emit changed();
    });
    // The first result is there at once.
    if (watch->lastError().isEmpty())
        emitted();
    else {
        m_readFailed = true;
        m_isLoading = false;
        emit changed();
    }
}

// Reads the rows within the call, without suspending, and leaves the watch as it is. On failure
// the rows of the last good read stay in place and m_readFailed is set.
QCoro::Task<void> OfflineOrdersProvider::refresh() {
    m_isLoading = true;
    emit changed();
    try {
        loadRows();
        m_readFailed = false;
    } catch (const std::exception& error) {
        qCWarning(lcOfflineOrders) << "offline orders could not be loaded:" << error.what();
        m_readFailed = true;
    }
    m_isLoading = false;
    emit changed();
    co_return;
}

QList<model::OfflineOrderViewModel> OfflineOrdersProvider::orders() const {
    if (m_searchQuery.isEmpty())
        return m_orders;
    // Matches any part of the order number, the order id or the customer, in any case.
    const QString needle = m_searchQuery.toLower();
    QList<model::OfflineOrderViewModel> kept;
    for (const model::OfflineOrderViewModel& order : m_orders)
        if (order.orderNumber.toLower().contains(needle) ||
            order.orderId.toLower().contains(needle) || order.customer.toLower().contains(needle))
            kept.append(order);
    return kept;
}

// Works on the loaded rows and ignores the search text. The sync filter and the date range still
// count: with the synced filter set, nothing is pending here.
QList<model::OfflineOrderViewModel> OfflineOrdersProvider::pendingOrders() const {
    QList<model::OfflineOrderViewModel> pending;
    for (const model::OfflineOrderViewModel& order : m_orders)
        if (!order.synced)
            pending.append(order);
    return pending;
}

// Counts refused and set-aside orders too, so it can exceed the number of orders in
// buildPendingSyncPayload.
qsizetype OfflineOrdersProvider::pendingCount() const {
    return std::count_if(m_orders.cbegin(), m_orders.cend(),
                         [](const model::OfflineOrderViewModel& order) { return !order.synced; });
}

QList<model::OfflineSyncOrderModel> OfflineOrdersProvider::buildPendingSyncPayload() const {
    QList<model::OfflineSyncOrderModel> list;
    for (const model::OfflineOrderViewModel& order : pendingOrders()) {
        // A refused order goes only when the cashier sends it again; one set aside never.
        if (order.isRefused() || order.isSetAside())
            continue;
        // The try is inside the loop, so one unreadable payload does not keep the other orders
        // from being sent.
        try {
            list.append(model::OfflineSyncOrderModel::fromJson(order.payload));
        } catch (const std::exception&) {
            // Left pending: the upload of every unsynced order records why it cannot be read.
        }
    }
    return list;
}

void OfflineOrdersProvider::setSyncFilter(OfflineOrderSyncFilter filter) {
    if (filter == m_syncFilter)
        return;
    m_syncFilter = filter;
    // Subscribing again reads the rows at once under the new filter, without waiting for the next
    // write to the table.
    subscribeToOrders();
    emit changed();
}

void OfflineOrdersProvider::setDateRange(std::optional<LocalDatabase::DateRange> range) {
    // Not compared with the old range, so setting the same one reads the rows again. No range
    // lifts both date limits.
    m_dateRange = std::move(range);
    subscribeToOrders();
    emit changed();
}

void OfflineOrdersProvider::setSearchQuery(const QString& text) {
    // Needs no new read, as orders applies the text on each call. A text of blanks is trimmed to
    // nothing and shows the whole list.
    m_searchQuery = text.trimmed();
    emit changed();
}

#include "moc_offline_orders_provider.cpp"
