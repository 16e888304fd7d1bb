#pragma once

#include "data/local_database.h"
#include "database/connection/watched_query.h"
#include "model/offline_sync/offline_sync_order_model.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "utils/enums.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The locally recorded orders for the offline orders page and the phone orders pages: a live
// list of the orders table filtered in the database by sync state and creation date, and in
// memory by a search text. It stays empty until initialize() is first called.
class OfflineOrdersProvider : public QObject {
    Q_OBJECT
public:
    explicit OfflineOrdersProvider(QObject* parent = nullptr);
    ~OfflineOrdersProvider() override;

    OfflineOrderSyncFilter syncFilter() const { return m_syncFilter; }
    const std::optional<LocalDatabase::DateRange>& dateRange() const { return m_dateRange; }
    const QString& searchQuery() const { return m_searchQuery; }
    bool isInitialized() const { return m_initialized; }
    bool isLoading() const { return m_isLoading; }
    // Whether the last read of the list failed; the next good read clears it. The list then
    // holds what an earlier read found, or nothing.
    bool readFailed() const { return m_readFailed; }

    // Subscribes to the orders table on the first call only.
    void initialize();
    // Loads the list once more; an order whose stored row did not change since the last load
    // is not read again.
    QCoro::Task<void> refresh();

    // The loaded list narrowed by the search text.
    QList<model::OfflineOrderViewModel> orders() const;
    // The loaded entries not synced yet, whatever the search text.
    QList<model::OfflineOrderViewModel> pendingOrders() const;
    // How many of them there are, without copying them.
    qsizetype pendingCount() const;
    // The pending entries' payloads read as upload forms; one that does not read is left out.
    QList<model::OfflineSyncOrderModel> buildPendingSyncPayload() const;

    void setSyncFilter(OfflineOrderSyncFilter filter);
    void setDateRange(std::optional<LocalDatabase::DateRange> range);
    void setSearchQuery(const QString& text);

signals:
    void changed();

private:
    void subscribeToOrders();
    // Reads the listed rows; a row whose stored bytes are those of the last read keeps its entry
    // rather than being decoded again. Throws what the storage throws.
    void loadRows();
    std::optional<bool> syncedCondition() const;

    OfflineOrderSyncFilter m_syncFilter = OfflineOrderSyncFilter::pending;
    std::optional<LocalDatabase::DateRange> m_dateRange;
    QString m_searchQuery;
    bool m_initialized = false;
    bool m_isLoading = false;
    bool m_readFailed = false;
    QList<model::OfflineOrderViewModel> m_orders;
    // The rows of the last load, one for each entry of m_orders and in its order: the row id and
    // the stored bytes the entry was read from. Only loadRows() replaces them.
    struct Loaded {
        qint64 id = 0;
        QByteArray bytes;
    };
    QList<Loaded> m_rows;
    std::unique_ptr<db::QueryWatcher> m_subscription;
};
