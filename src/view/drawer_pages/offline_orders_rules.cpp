/*
 * Turns the upload state, the list filters and an order's fields into the texts, flags and date
 * ranges of the orders page. The functions work from their arguments alone and keep no state, so
 * even the current time is passed in. An upload is judged in two places, by syncBanner for its
 * standing state and by syncOutcome for a single press.
 */
#include "view/drawer_pages/offline_orders_rules.h"

#include <QLocale>

namespace view::offline {

namespace {
// Pinned so that month names and AM/PM stay English whatever the device's language.
QLocale english() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
} // namespace

SyncBanner syncBanner(bool isSyncing, const std::optional<QString>& lastError,
                      const std::optional<model::OfflineSyncResponseModel>& lastResponse) {
    if (isSyncing)
        return {SyncBanner::Kind::Syncing, QStringLiteral("Syncing offline orders...")};
    // An empty error text counts as no error and falls through to the answer.
    if (lastError && !lastError->isEmpty())
        return {SyncBanner::Kind::Error, *lastError};
    if (lastResponse)
        return {SyncBanner::Kind::Success,
                lastResponse->msg.isEmpty() ? QStringLiteral("Offline orders synced successfully.")
                                            : lastResponse->msg};
    return {};
}

bool syncOrdersEnabled(qsizetype pendingCount, bool isSyncing) {
    return pendingCount > 0 && !isSyncing;
}

SyncOutcome syncOutcome(const std::optional<model::OfflineSyncResponseModel>& answer,
                        const std::optional<QString>& lastError) {
    // An error outranks the answer: even code 1 ends as a failure while a non-empty error stands.
    const bool noError = !lastError || lastError->isEmpty();
    if (answer && answer->code == 1 && noError)
        return {answer->msg.isEmpty() ? QStringLiteral("Offline orders queued for syncing.")
                                      : answer->msg,
                false};
    if (!noError)
        return {*lastError, true};
    if (answer)
        return {answer->msg, true};
    return {QStringLiteral("Unable to sync offline orders."), true};
}

LocalDatabase::DateRange wholeDaysRange(QDate first, QDate last) {
    if (last < first)
        std::swap(first, last);
    // May 3 to May 1 becomes May 1 00:00:00.000 to May 3 23:59:59.999, in local time.
    return {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 999))};
}

LocalDatabase::DateRange defaultChooserRange(const QDateTime& now) {
    // 604800 is 7 * 24 * 3600 elapsed seconds, so across a clock change the local hour of the
    // start shifts.
    return {now.addSecs(-604800), now};
}

QString dateRangeLabel(const std::optional<LocalDatabase::DateRange>& range) {
    if (!range)
        return QStringLiteral("Date range");
    const QString pattern = QStringLiteral("MMM d");
    // A single-day range still names the day twice, as in "May 3 - May 3".
    return english().toString(range->start, pattern) + QStringLiteral(" - ") +
           english().toString(range->end, pattern);
}

QString emptyStateText(OfflineOrderSyncFilter filter, bool hasDateRange,
                       const QString& searchQuery) {
    if (filter != OfflineOrderSyncFilter::all || hasDateRange || !searchQuery.isEmpty())
        return QStringLiteral("No offline orders match the current filters.");
    return QStringLiteral("No offline orders saved yet.");
}

QString orderTileTitle(const model::OfflineOrderViewModel& order) {
    if (!order.orderNumber.isEmpty())
        return QLatin1Char('#') + order.orderNumber;
    return order.orderId;
}

QString orderTileCustomer(const model::OfflineOrderViewModel& order) {
    return order.customer.isEmpty() ? QStringLiteral("No customer") : order.customer;
}

QString formatDateTime(const QDateTime& time) {
    // AP switches h to the 12-hour clock: 15:05 reads "3:05 PM".
    return english().toString(time, QStringLiteral("MMM d, yyyy \u2022 h:mm AP"));
}

QString formatDay(const QDateTime& time) {
    return english().toString(time, QStringLiteral("MMM d, yyyy"));
}

} // namespace view::offline
