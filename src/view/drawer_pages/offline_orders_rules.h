#pragma once

#include "data/local_database.h"
#include "model/offline_sync/offline_sync_response_model.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "utils/enums.h"

#include <QDate>
#include <QString>

#include <optional>

// The decisions of the offline orders page, apart from its widgets.
namespace view::offline {

// The upload state above both tabs.
struct SyncBanner {
    enum class Kind { None, Syncing, Error, Success };
    Kind kind = Kind::None;
    QString text;

    friend bool operator==(const SyncBanner&, const SyncBanner&) = default;
};
// Tested in this order: an upload running, then its error, then its answer.
SyncBanner syncBanner(bool isSyncing, const std::optional<QString>& lastError,
                      const std::optional<model::OfflineSyncResponseModel>& lastResponse);

// "Sync orders" takes a tap only with something pending and no upload running.
bool syncOrdersEnabled(qsizetype pendingCount, bool isSyncing);

// What a press of "Sync orders" ended with.
struct SyncOutcome {
    QString text;
    bool isError = false;

    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};
SyncOutcome syncOutcome(const std::optional<model::OfflineSyncResponseModel>& answer,
                        const std::optional<QString>& lastError);

inline const QString kNothingToSync =
    QStringLiteral("There are no pending offline orders to sync.");

// The range of whole days from `first` to `last`: from the first day's midnight to the last
// day's last millisecond, so that an order taken late on the last day is still inside it. The
// days are swapped when given in reverse.
LocalDatabase::DateRange wholeDaysRange(QDate first, QDate last);
// The range the chooser opens on when none is set: the seven days up to now.
LocalDatabase::DateRange defaultChooserRange(const QDateTime& now);
// "Date range" without a range, else both days as "MMM d" joined by " - ".
QString dateRangeLabel(const std::optional<LocalDatabase::DateRange>& range);

// Told in place of the list when the stored orders could not be read: an empty list then is no
// sign that nothing waits.
inline const QString kOrdersUnreadable =
    QStringLiteral("The stored offline orders could not be read. Restart the app; if they still "
                   "do not show, contact support before signing out.");

// The empty list's text: narrowed by a filter, a range or a search, or nothing saved at all.
QString emptyStateText(OfflineOrderSyncFilter filter, bool hasDateRange,
                       const QString& searchQuery);

// A tile's title: "#" and the order number, or the order id without one.
QString orderTileTitle(const model::OfflineOrderViewModel& order);
// "No customer" for an empty customer.
QString orderTileCustomer(const model::OfflineOrderViewModel& order);

// Dates as the order screens show them.
QString formatDateTime(const QDateTime& time); // "MMM d, y • h:mm a"
QString formatDay(const QDateTime& time);      // "MMM d, y"

} // namespace view::offline
